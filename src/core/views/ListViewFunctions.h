#pragma once
// The machinery of the list views: which records show in which rows of the
// window, what is current and marked, and what each key, wheel turn, scroll-bar
// action and click does to the shared record set. Only the visible rows are read.
#include "core/app/CCommandContextNC.h"
#include "core/app/CViewNC.h"
#include "core/app/RecordRoutinesNC.h"
#include "core/filter/SortSearchNC.h"
#include "core/lists/CTableau.h"
#include "core/views/SelectionDeletionNC.h"

#include <cstdint>
#include <string>
#include <vector>

namespace nc {

class CNerivoCollectionsDoc;
class CRecordSet;
struct CFilterResult;
class CSettingsStoreNC;
class CUserInteractionNC;

enum class QuickFindResult; // core/views/QuickFindNC.h

struct CListColumnNC {
    std::string header;
    std::string field; // in brackets: "[SpeciesName]"
    int width = 40;
};

enum class NavCode { Home, End, Up, Down, PageUp, PageDown, Jump, Other };

// Value types of the column table (attribute 5).
enum class ListValueType : int32_t {
    Empty = 0,
    Null = 1,
    Integer = 2,
    Long = 3,
    Single = 4,
    Double = 5,
    Text = 8,
    Boolean = 11,
};

// The columns of the Collections and the Work names list windows.
std::vector<CListColumnNC> CollectionsListColumns();
std::vector<CListColumnNC> WorkNamesListColumns();

// Rows that fit a client area of the given height, the top row being the header.
int VisibleRowCount(CUserInteractionNC& port, int clientHeight, int rowHeight);

class CListViewModelNC {
public:
    CListViewModelNC(CUserInteractionNC& port, CSettingsStoreNC& settings,
                     std::vector<CListColumnNC> columns);

    // The document, its shared set and the view that owns this model (sender of notices).
    void Attach(CNerivoCollectionsDoc* doc, CRecordSet* set, CViewNC* view);
    // Initial update: an empty Collections table gets its "unspecified" record, an empty
    // filter result the full table; then the window starts at the current record.
    void InitialUpdate();

    void SetVisibleRows(int rows);
    int VisibleRows() const { return m_rows; }
    // The records known so far; the count is final once CountKnown.
    int64_t RecordCount() const { return m_count; }
    bool CountKnown() const;
    // Reads up to rows more keys of a keyset still being read (idle time); true when complete.
    bool ReadMoreKeys(int64_t rows);

    // Navigation and the other user actions; false when refused (unsaved form edits).
    bool Navigate(NavCode code, int64_t n = 0);
    bool ClickRow(int rowIndex);
    bool ScrollTrack(int64_t trackPosition);
    bool Jump(JumpKind kind);
    // A command works from the current record as it is now: false when it was deleted by
    // another program (skipped to the next one) or cannot be read (the file locked).
    bool Reread();
    // The set was moved by a command (a search): show its record and tell the other views (-9).
    void FollowSet();
    // A notice from another view of the document.
    void OnUpdate(CViewNC* sender, int code, const CZelle& hint);
    // Recount, reposition and reread the window.
    void Refresh();
    // Shows other columns (the user chose fields to show or hide) and reads the window again.
    void SetColumns(std::vector<CListColumnNC> columns);
    // Applies a new filter (code -1) or sort (code -2) text to the set, as the list's own
    // filter and sort commands do; false (previous state kept) when it finds nothing. A filter
    // of a kind ("FilterStandard", "FilterGeneral", "FilterNo") is stored as the one in force,
    // as the form views store theirs, so that every filter line tells it.
    bool ApplyFilterOrSort(int code, const std::string& text, const std::string& filterKind = {});

    // The commands of a list window's Records menu, each on the list's set and refused while a
    // form holds unsaved edits or the current record cannot be read; false when nothing changed.
    CCommandContextNC Context() const { return {m_port, m_settings, m_doc, m_view}; }
    bool RunStandardFilter();
    bool RunNoFilter();
    bool RunExtendedFilter();
    bool RunRecoverExtendedFilter();
    bool RunCreateFilterFile();
    bool RunSort();
    // A click on the header of a column: sorts by its field as the Sort dialog would with that
    // one row (ascending; descending when sorted by it ascending already).
    bool RunColumnSort(int column);
    // The find box: the next (previous) record that shows the text in a column; the window and the
    // other views follow. Refused (the user told) while a form holds unsaved edits.
    QuickFindResult RunQuickFind(const std::string& text, bool backwards);
    bool RunSearch(SearchMode mode);
    bool RunToggleSelection();
    bool RunSelectRecords(SelectionChange change);
    bool RunRandomSelect();
    bool RunDeleteRecord();

    // What the window shows.
    int FilledRows() const { return static_cast<int>(m_rowKeys.size()); }
    const std::vector<CListColumnNC>& Columns() const { return m_columns; }
    std::string CellText(int row, int col) const { return m_rowTable.GetText(row, col); }
    ListValueType CellValueType(int row, int col) const {
        return static_cast<ListValueType>(m_rowTable.GetNumber(row, col));
    }
    bool RowIsCurrent(int row) const { return m_rowTable.GetFlag(row, 1); }
    bool RowIsMarked(int row) const { return m_rowTable.GetFlag(row, 2); }
    // The keyset position of the record a row shows.
    int64_t RowKeysetIndex(int row) const { return m_rowIndexes[static_cast<size_t>(row)]; }
    int64_t ScrollPosition() const; // absolute position of the current record

    // Bookmarks (rowids) of the first, last, current and previous current record.
    int64_t varFirstVisibleRow = 0;
    int64_t varLastVisibleRow = 0;
    int64_t varSelectedRow = 0;
    int64_t varPrevSelectedRow = 0;

    // Read the record at a keyset position into the column table's scratch row (attributes 2 and 5);
    // answers whether the record carries the selection mark.
    bool ReadRecord(int64_t index);

private:
    bool Guard();
    bool Ready();
    bool ApplyDialogFilter(const CFilterResult& result, const std::string& filterKind);
    int64_t StepLive(int64_t index, int64_t k) const;
    int64_t FirstLive() const;
    int64_t LastLive() const;
    void Reposition();
    void Refill();
    void AfterMove(int64_t distance);
    void Recount();

    CUserInteractionNC& m_port;
    CSettingsStoreNC& m_settings;
    std::vector<CListColumnNC> m_columns;
    void FillColumnTable();
    CTableau m_columnTable; // (column, attribute): 1 header, 2 scratch text, 3 width, 4 field, 5 value type
    CTableau m_rowTable;    // (row, column) texts and value types; flags (row, 1) current, (row, 2) marked
    CNerivoCollectionsDoc* m_doc = nullptr;
    CRecordSet* m_set = nullptr;
    CViewNC* m_view = nullptr;
    int m_rows = 1;
    int64_t m_count = 0;
    int64_t m_first = -1; // keyset index of the top data row
    std::vector<int64_t> m_rowKeys;
    std::vector<int64_t> m_rowIndexes;
    std::vector<int> m_fieldIndexes; // set field of each column, -1 for none
    int m_selectionIndex = -1;
};

} // namespace nc
