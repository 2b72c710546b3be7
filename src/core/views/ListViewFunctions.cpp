/*
 * Defines the column sets of the Collections and work-names lists and the model behind a list
 * window. The model keeps the top row as a keyset index (m_first), a record count, and a window of
 * m_rows rows filled from the record set into m_rowTable. Each move goes through the set (Move,
 * MoveFirst, bookmarks) and then AfterMove, which recounts, places the window around the current
 * record, refills it and sends RecordMoved to the other views. StepLive skips deleted keyset
 * entries, and counts come from the part of the keyset read so far. Commands first pass Ready;
 * filter and sort changes go through ApplyFilterOrSort.
 */
#include "core/views/ListViewFunctions.h"

#include "core/app/CNerivoCollectionsDoc.h"
#include "core/app/CSettingsStoreNC.h"
#include "core/app/RecordRoutinesNC.h"
#include "core/db/CProgressNC.h"
#include "core/db/CRecordSet.h"
#include "core/db/NumberConversions.h"
#include "core/db/RecordSetTermsNC.h"
#include "core/engine/CEngineError.h"
#include "core/engine/CStatement.h"
#include "core/filter/FilterCommandsNC.h"
#include "core/filter/FilterDialogSettingsNC.h"
#include "core/filter/SortSearchNC.h"
#include "core/port/CUserInteractionNC.h"
#include "core/views/QuickFindNC.h"
#include "core/views/RecordViewRulesNC.h"

#include <algorithm>
#include <climits>
#include <cstdio>

namespace nc {

std::vector<CListColumnNC> CollectionsListColumns() {
    // The first three columns have no header; they are the mark stripes. Copy and column sort pass
    // over them because their header is empty.
    return {{"", "[SelectionTemp]", 5},
            {"", "[SelectionTemp_2]", 5},
            {"", "[Changed]", 10},
            {"Species name", "[SpeciesName]", 250},
            {"Date", "[Date]", 80},
            {"Collector", "[Collector_Observer]", 150},
            {"Latitude", "[Latitude]", 80},
            {"Longitude", "[Longitude]", 80},
            {"ID", "[ID]", 80},
            {"Proposal", "[Proposal]", 150},
            {"Rationale", "[Rationale]", 150}};
}

std::vector<CListColumnNC> WorkNamesListColumns() {
    return {{"", "[SelectionTemp]", 5}, {"", "[SelectionTemp_2]", 5}, {"Species name", "[Name]", 500}};
}

// Returns 0 after a message when the row height is not positive, which avoids a division by zero.
int VisibleRowCount(CUserInteractionNC& port, int clientHeight, int rowHeight) {
    if (rowHeight <= 0) {
        port.ShowMessage("Error 286789: RowHeight<=0");
        return 0;
    }
    // For example, clientHeight 100 and rowHeight 20 give (100 - 40 + 1) / 20 + 1 = 3 + 1 = 4
    // rows.
    return (clientHeight - 2 * rowHeight + 1) / rowHeight + 1;
}

CListViewModelNC::CListViewModelNC(CUserInteractionNC& port, CSettingsStoreNC& settings,
                                   std::vector<CListColumnNC> columns)
    : m_port(port), m_settings(settings), m_columns(std::move(columns)) {
    FillColumnTable();
}

// The column table holds one row per column: slot 1 is the header, 3 the width and 4 the field.
// ReadRecord later fills slot 2 with the text and slot 5 with the value type.
void CListViewModelNC::FillColumnTable() {
    m_columnTable.Clear();
    for (size_t c = 0; c < m_columns.size(); ++c) {
        const int col = static_cast<int>(c);
        m_columnTable.SetText(col, 1, m_columns[c].header);
        m_columnTable.SetNumber(col, 3, m_columns[c].width);
        m_columnTable.SetText(col, 4, m_columns[c].field);
    }
}

// Attach must be called before InitialUpdate and the commands, which use m_set without checking
// it.
void CListViewModelNC::Attach(CNerivoCollectionsDoc* doc, CRecordSet* set, CViewNC* view) {
    m_doc = doc;
    m_set = set;
    m_view = view;
}

void CListViewModelNC::InitialUpdate() {
    // An empty set is handled one of two ways. With no filter, the Collections table gets an
    // "unspecified" record. With a filter, the filter is dropped and the set requeried so there is
    // something to show.
    if (m_set->IsBOF() && m_set->IsEOF()) {
        if (m_set->GetFilter().empty()) {
            if (m_set->TableName() == "Collections") AddUnspecifiedRecord(m_port, *m_set, "unspecified");
        } else {
            m_set->SetFilter("");
            m_set->Requery();
        }
    }
    if (m_set->IsBOF() || m_set->IsEOF()) m_set->MoveFirst();
    // The current record starts as the top row.
    m_first = m_set->KeysetIndex();
    Refresh();
}

// StepLive from -1 finds the first record not deleted, or gives -1 when there is none.
int64_t CListViewModelNC::FirstLive() const {
    return StepLive(-1, 1);
}
int64_t CListViewModelNC::LastLive() const {
    // The whole keyset is read first so that the backward walk starts at the real end.
    m_set->CompleteKeyset();
    return StepLive(m_set->KeysetSize(), -1);
}

// Moves k records (skipping deleted ones) from a keyset index, stopping at either end;
// -1 when there is no record to stand on.
int64_t CListViewModelNC::StepLive(int64_t index, int64_t k) const {
    // Forward steps read on where the keyset is still being read.
    int64_t last = (index >= 0 && m_set->EnsureKeys(index) && !m_set->KeyDeleted(index)) ? index : -1;
    // Each non-deleted record reached uses up one step. If the keyset ends first, the last live
    // record reached is returned. This stop at the end is what Reposition and Refill use to detect
    // the last record.
    if (k > 0) {
        for (int64_t i = std::max<int64_t>(index + 1, 0); m_set->EnsureKeys(i) && k > 0; ++i)
            if (!m_set->KeyDeleted(i)) {
                last = i;
                --k;
            }
    } else if (k < 0) {
        // Backward steps start no further than the keyset's last entry, so an index past the end,
        // as LastLive gives, also works.
        for (int64_t i = std::min(index - 1, m_set->KeysetSize() - 1); i >= 0 && k < 0; --i)
            if (!m_set->KeyDeleted(i)) {
                last = i;
                ++k;
            }
    }
    return last;
}

void CListViewModelNC::Recount() {
    // While the keyset is still read, the records known so far.
    m_count = m_set->KeysetComplete() ? m_set->GetRecordCount() : m_set->KnownRecordCount();
}

bool CListViewModelNC::CountKnown() const {
    return !m_set || m_set->KeysetComplete();
}

bool CListViewModelNC::ReadMoreKeys(int64_t rows) {
    // With no open set there is nothing left to read, so the keyset counts as complete.
    if (!m_set || !m_set->IsOpen()) return true;
    const bool complete = m_set->ReadMoreKeys(rows);
    Recount();
    return complete;
}

int64_t CListViewModelNC::ScrollPosition() const {
    const int64_t p = m_set->GetAbsolutePosition();
    // A negative absolute position is treated as 0 for the scroll bar.
    return p < 0 ? 0 : p;
}

void CListViewModelNC::SetVisibleRows(int rows) {
    // At least one row, so the window arithmetic below never works with zero rows.
    m_rows = std::max(rows, 1);
    if (m_set && m_set->IsOpen()) Refresh();
}

bool CListViewModelNC::Guard() {
    // A command is refused while the document reports unsaved changes.
    return !(m_doc && m_doc->HasUnsavedChanges(m_port));
}

void CListViewModelNC::Reposition() {
    // With no records, m_first = -1 makes Refill leave the window empty.
    if (m_count == 0) {
        m_first = -1;
        return;
    }
    int64_t cur = m_set->KeysetIndex();
    // If the current record is invalid, the message is shown and the first record becomes current.
    if (m_set->IsBOF() || m_set->IsEOF() || m_set->IsDeleted()) {
        m_port.ShowMessage("Error 458801: Recordset is invalid.");
        m_set->MoveFirst();
        cur = m_set->KeysetIndex();
    }
    // If the top row's record was deleted, the next live record becomes the top.
    if (m_first < 0 || !m_set->EnsureKeys(m_first) || m_set->KeyDeleted(m_first))
        m_first = StepLive(m_first, 1);
    if (m_first < 0) m_first = FirstLive();
    // Only as much scrolling as needed happens. For example, with m_rows = 5, top 10 and current
    // 17, the current record becomes the bottom row and the top moves back 4 live records.
    if (cur < m_first) {
        m_first = cur; // the current record becomes the top row
    } else if (StepLive(m_first, m_rows - 1) < cur) {
        m_first = StepLive(cur, -(m_rows - 1)); // ... or the bottom row
    }
    // A window that would reach past the last record is pulled up, as far as records exist.
    // (No record after the bottom row: the keyset is read only that far.)
    const int64_t bottom = StepLive(m_first, m_rows - 1);
    // If the bottom row is the last record, the top is moved back 4 live records from it, so that
    // a window with enough records behind it shows full rows.
    if (StepLive(bottom, 1) == bottom) m_first = StepLive(bottom, -(m_rows - 1));
}

bool CListViewModelNC::ReadRecord(int64_t index) {
    // Field indexes are looked up once per column set. SetColumns clears them to force a new
    // lookup.
    if (m_fieldIndexes.size() != m_columns.size()) {
        m_fieldIndexes.clear();
        for (const auto& c : m_columns)
            m_fieldIndexes.push_back(c.field.empty() ? -1 : m_set->FieldIndex(c.field));
        m_selectionIndex = m_set->HasField("Selection") ? m_set->FieldIndex("Selection") : -1;
    }
    const std::vector<CVariant>& row = m_set->RowAt(index);
    for (size_t c = 0; c < m_columns.size(); ++c) {
        const int col = static_cast<int>(c);
        std::string text;
        ListValueType type = ListValueType::Empty;
        if (m_fieldIndexes[c] >= 0) {
            const CVariant& v = row[static_cast<size_t>(m_fieldIndexes[c])];
            switch (v.Kind()) {
            case VariantKind::Empty:
                type = ListValueType::Empty;
                break;
            case VariantKind::Null:
                type = ListValueType::Null;
                break;
            case VariantKind::Integer:
            case VariantKind::Long:
                text = std::to_string(v.AsInt());
                type = v.Kind() == VariantKind::Integer ? ListValueType::Integer : ListValueType::Long;
                break;
            case VariantKind::Single:
            case VariantKind::Double:
                // Numbers are right-aligned to ten characters. For example, 3.5 becomes "3.50"
                // with six leading blanks.
                text = FixedText(v.AsDouble(), 2); // "%10.2f" with "." in every locale
                if (text.size() < 10) text.insert(0, 10 - text.size(), ' ');
                type = v.Kind() == VariantKind::Single ? ListValueType::Single : ListValueType::Double;
                break;
            case VariantKind::Text:
                text = v.AsText();
                type = ListValueType::Text;
                break;
            case VariantKind::Boolean:
                text = v.AsBool() ? "x" : "";
                type = ListValueType::Boolean;
                break;
            default:
                m_port.ShowMessage("Error 294748: case not included");
                break;
            }
        }
        m_columnTable.SetText(col, 2, text);
        m_columnTable.SetNumber(col, 5, static_cast<int32_t>(type));
    }
    // The result is the record's Selection flag; a table without that field never marks rows.
    return m_selectionIndex >= 0 && row[static_cast<size_t>(m_selectionIndex)].AsBool();
}

void CListViewModelNC::Refill() {
    m_rowTable.Clear();
    m_rowKeys.clear();
    m_rowIndexes.clear();
    // All three row tables are cleared first, so an empty set leaves an empty window.
    if (m_count == 0 || m_first < 0) return;
    const int64_t cur = m_set->KeysetIndex();
    CReadTransaction read(*m_set->Database()); // one shared lock for the whole window
    int64_t idx = m_first;
    for (int r = 0; r < m_rows && idx >= 0; ++r) {
        bool marked = false;
        try {
            marked = ReadRecord(idx);
        } catch (const CEngineError&) {
            // Deleted by another connection since the last requery: an empty row until then.
            for (size_t c = 0; c < m_columns.size(); ++c) {
                m_columnTable.SetText(static_cast<int>(c), 2, "");
                m_columnTable.SetNumber(static_cast<int>(c), 5, static_cast<int32_t>(ListValueType::Empty));
            }
        }
        for (size_t c = 0; c < m_columns.size(); ++c) {
            const int col = static_cast<int>(c);
            m_rowTable.SetText(r, col, m_columnTable.GetText(col, 2));
            m_rowTable.SetNumber(r, col, m_columnTable.GetNumber(col, 5));
        }
        // Flag 1 marks the current record's row and flag 2 a selected record. The keys and keyset
        // indexes of each row are kept for clicks and scrolling.
        m_rowTable.SetFlag(r, 1, idx == cur);
        m_rowTable.SetFlag(r, 2, marked);
        m_rowKeys.push_back(m_set->KeyAt(idx));
        m_rowIndexes.push_back(idx);
        const int64_t next = StepLive(idx, 1);
        // StepLive returns the same index at the last record, which ends the window early.
        idx = next == idx ? -1 : next;
    }
    varFirstVisibleRow = m_rowKeys.front();
    varLastVisibleRow = m_rowKeys.back();
}

// The order matters: the count first, then the window position around the current record, then the
// rows.
void CListViewModelNC::Refresh() {
    if (!m_set || !m_set->IsOpen()) return;
    Recount();
    Reposition();
    if (m_count > 0 && !m_set->IsBOF() && !m_set->IsEOF()) varSelectedRow = m_set->GetBookmark();
    Refill();
}

// Changing columns rebuilds the column table and drops the old rows before Refresh reads the new
// fields.
void CListViewModelNC::SetColumns(std::vector<CListColumnNC> columns) {
    m_columns = std::move(columns);
    FillColumnTable();
    m_rowTable.Clear();
    m_fieldIndexes.clear(); // read again for the new columns
    Refresh();
}

// The distance is not used. Moves already taken by the set are only reported here.
void CListViewModelNC::AfterMove(int64_t) {
    Recount(); // a move may have read more of the keyset
    varPrevSelectedRow = varSelectedRow;
    varSelectedRow = m_set->GetBookmark();
    Reposition();
    Refill();
    if (m_doc) {
        CZelle hint;
        hint.bookmark = varSelectedRow;
        // The hint carries ID and species name; the work-names table uses Name in place of
        // SpeciesName.
        try {
            hint.id = m_set->GetFieldValue("ID").AsInt();
            hint.texts[HintText::SpeciesName] =
                m_set->GetFieldValue(m_set->HasField("SpeciesName") ? "SpeciesName" : "Name").AsText();
        } catch (const CEngineError&) {
            // Not readable now (locked, or deleted elsewhere): the views that show it say so.
        }
        m_doc->UpdateAllViews(m_view, Notice::RecordMoved, hint);
    }
}

bool CListViewModelNC::Navigate(NavCode code, int64_t n) {
    if (!m_set || m_count == 0) return false;
    // Other only redraws: it skips the unsaved-changes check and moves nothing.
    if (code == NavCode::Other) {
        Refresh();
        return true;
    }
    if (!Guard()) return false;
    int64_t distance = 0;
    switch (code) {
    case NavCode::Home:
        m_set->MoveFirst();
        // Home and End have already moved the set. Their distance values only reach AfterMove,
        // which does not use them.
        distance = INT64_MIN;
        break;
    case NavCode::End:
        m_set->MoveLast();
        distance = INT64_MAX;
        break;
    case NavCode::Up:
        distance = -1;
        break;
    case NavCode::Down:
        distance = 1;
        break;
    case NavCode::PageUp:
        distance = -m_rows;
        break;
    case NavCode::PageDown:
        distance = m_rows;
        break;
    case NavCode::Jump:
        distance = n;
        break;
    case NavCode::Other:
        break;
    }
    if (code != NavCode::Home && code != NavCode::End) {
        // A move past either end lands on the last or first record, so the current record stays
        // valid.
        m_set->Move(distance);
        if (m_set->IsEOF()) m_set->MoveLast();
        if (m_set->IsBOF()) m_set->MoveFirst();
    }
    AfterMove(distance);
    return true;
}

bool CListViewModelNC::ClickRow(int rowIndex) {
    if (!m_set || m_count == 0 || rowIndex < 0) return false;
    if (!Guard()) return false;
    try {
        // The click counts rows from the top row's bookmark. If that record cannot be reached, the
        // message is shown and counting starts at the first record.
        m_set->SetBookmark(varFirstVisibleRow);
    } catch (const CEngineError& e) {
        m_port.ShowMessage("Error 558797:\n" + e.Description());
        m_set->MoveFirst();
    }
    m_set->Move(rowIndex);
    if (m_set->IsEOF()) m_set->MoveLast(); // below the last row: the last record
    AfterMove(0);
    return true;
}

bool CListViewModelNC::ScrollTrack(int64_t t) {
    if (!m_set || m_count == 0) return false;
    if (!Guard()) return false;
    const int64_t p = ScrollPosition();
    // The move is taken from the current position. For example, with p = 10, t = 20 and 5 rows, d
    // = 16; with t = 4, d = -7.
    const int64_t d = t > p ? t - p + m_rows + 1 : t - p - 1;
    m_set->Move(d);
    if (m_set->IsEOF()) m_set->MoveLast();
    if (m_set->IsBOF()) m_set->MoveFirst();
    AfterMove(d);
    return true;
}

void CListViewModelNC::FollowSet() {
    // Only a valid current record, moved there by another routine, is reported.
    if (!m_set || m_count == 0 || m_set->IsBOF() || m_set->IsEOF()) return;
    AfterMove(0);
}

bool CListViewModelNC::Jump(JumpKind kind) {
    if (!m_set || !m_doc || m_count == 0) return false;
    int64_t bookmark = 0;
    // Unlike AfterMove, a jump sends no notice to the other views; it only updates the selection
    // and the window.
    if (!JumpByDistance(Context(), kind, *m_set, bookmark)) return false;
    varPrevSelectedRow = varSelectedRow;
    varSelectedRow = bookmark;
    Reposition();
    Refill();
    return true;
}

namespace {

// The filter kind and text the filter lines read, for the set's table.

} // namespace

bool CListViewModelNC::Reread() {
    if (!m_set || !m_set->IsOpen() || m_count == 0) return true;
    // A record deleted elsewhere is skipped and the window redrawn; a locked one only refuses the
    // command.
    switch (ReadCurrentRecord(m_port, *m_set, m_doc, m_view)) {
    case RecordRead::Read:
        return true;
    case RecordRead::Skipped:
        Refresh();
        return false;
    case RecordRead::Busy:
        return false;
    }
    return false;
}

bool CListViewModelNC::ApplyFilterOrSort(int code, const std::string& text, const std::string& filterKind) {
    if (!m_set || !m_set->IsOpen()) return false;
    // The same routine serves filter and sort. The store lambda writes whichever property the
    // notice code names.
    const bool isFilter = code == Notice::FilterChanged;
    const std::string previous = isFilter ? m_set->GetFilter() : m_set->GetSort();
    auto store = [&](const std::string& t) { isFilter ? m_set->SetFilter(t) : m_set->SetSort(t); };
    const int64_t oldId =
        m_set->IsBOF() || m_set->IsEOF() || m_set->IsDeleted() ? 0 : m_set->GetFieldValue("ID").AsInt();
    store(text);
    try {
        CProgressNC progress(m_port, isFilter ? "Filter" : "Sort", m_set->TableName(),
                             EstimatedRecords(*m_set->Database(), m_set->TableName()));
        CSqlProgressNC sql(*m_set->Database(), progress);
        m_set->Requery();
        sql.Remove();
        progress.Finish();
    } catch (const CEngineError& e) {
        // On any engine error the previous text is restored. A stopped requery keeps the old
        // keyset, so only a redraw follows; other errors requery with the previous text.
        store(previous);
        if (e.Number() == EngineErrorNo::Stopped) {
            // A stopped requery leaves the set's keyset as it was.
            m_port.ShowMessage(kStoppedMessage);
            Refresh();
            return false;
        }
        m_set->Requery();
        m_port.ShowMessage("Error 124579:\n" + e.Description());
        Refresh();
        return false;
    }
    if (m_set->GetRecordCount() == 0) {
        if (isFilter) {
            // An empty filter result is never kept. The previous filter is tried again, and if
            // that too finds nothing, the filter is cleared and "FilterNo" is stored as the filter
            // in force.
            store(previous);
            m_set->Requery();
            const bool previousFinds = m_set->GetRecordCount() > 0;
            if (!previousFinds) {
                store("");
                m_set->Requery();
                StoreFilterInForce(m_settings, m_set->TableName(), "FilterNo", "");
            }
            m_port.ShowMessage(std::string("The filter expression doesn't find any record.\n") +
                               (previousFinds ? "The last filter expression will be reconstructed."
                                              : "The filter will be opened."));
        } else {
            m_port.ShowMessage("Error 143500: Reason unknown");
        }
        if (!m_set->FindFirst("[ID]=" + std::to_string(oldId))) m_set->MoveFirst();
        Refresh();
        return false;
    }
    // A filter is recorded as in force only when the caller names its kind; a sort is always
    // recorded.
    if (isFilter && !filterKind.empty()) StoreFilterInForce(m_settings, m_set->TableName(), filterKind, text);
    if (!isFilter) StoreSortInForce(m_settings, *m_set, text);
    m_set->MoveLast();
    if (!m_set->FindFirst("[ID]=" + std::to_string(oldId))) m_set->MoveFirst();
    // After a change, the record found again (or the first record) is both current and top row.
    m_first = m_set->KeysetIndex();
    varSelectedRow = varFirstVisibleRow = varPrevSelectedRow = m_set->GetBookmark();
    Refresh();
    if (m_doc) {
        CZelle hint;
        hint.bookmark = varSelectedRow;
        hint.id = m_set->GetFieldValue("ID").AsInt();
        hint.texts[HintText::Filter] = m_set->GetFilter();
        hint.texts[HintText::Sort] = m_set->GetSort();
        // Other views receive the new filter and sort texts in the hint.
        m_doc->UpdateAllViews(m_view, code, hint);
    }
    return true;
}

void CListViewModelNC::OnUpdate(CViewNC* sender, int code, const CZelle&) {
    if (!m_set || !m_set->IsOpen()) return;
    // This must be read before Refresh, which changes varSelectedRow.
    const bool oldCurrentWasTop = varSelectedRow == varFirstVisibleRow;
    switch (code) {
    case Notice::FilterChanged:
    case Notice::SortChanged:
    // These notices change which records the set holds, so the count is taken again and the
    // current record becomes the top row.
    case Notice::RecordsAdded:
    case Notice::ContentsCopied:
        Recount();
        if (m_count > 0) {
            if (m_set->IsBOF() || m_set->IsEOF()) m_set->MoveFirst();
            m_first = m_set->KeysetIndex();
        }
        Refresh();
        return;
    case Notice::NameChanged:
    case Notice::RecordChanged:
    case Notice::FieldEditEnded:
    case Notice::RecordMoved:
        Refresh();
        return;
    case Notice::RecordsDeleted:
        Recount();
        if (m_count > 0 && (m_set->IsBOF() || m_set->IsEOF() || m_set->IsDeleted())) m_set->MoveFirst();
        // After deletions the top row is reset only if the old current record was the top row.
        // Otherwise the window keeps its place.
        if (oldCurrentWasTop && m_count > 0) m_first = m_set->KeysetIndex();
        Refresh();
        return;
    default:
        break;
    }
    // Notices not handled above cause an error message only when they come from a form view; from
    // any other sender they are ignored.
    const bool fromForm =
        sender && (sender->Kind() == ViewKind::CollectionsForm || sender->Kind() == ViewKind::WorkNamesForm);
    if (!fromForm) return; // not ours to judge
    if (m_set->TableName() == "Collections") {
        m_port.ShowMessage(std::string(code == Notice::ViewOpened
                                           ? "Error 112346: invalid update of View plots (List)!\n"
                                           : "Error 112345: invalid update of View plots (List)!") +
                           "Class " + ViewClassName(sender->Kind()));
    } else {
        m_port.ShowMessage("Error 311722: invalid update in Species work names (List)!");
    }
}

bool CListViewModelNC::Ready() {
    if (!m_set || !m_set->IsOpen()) return false;
    // Ready also needs the current record reread; the unsaved-changes check comes first and stops
    // the command before any reading.
    if (m_doc && m_doc->HasUnsavedChanges(m_port)) return false;
    return Reread();
}

bool CListViewModelNC::ApplyDialogFilter(const CFilterResult& r, const std::string& filterKind) {
    const std::string text = ListFilterText(m_port, r);
    // A filter text equal to ErrorCaseError is not applied.
    return text != ErrorCaseError && ApplyFilterOrSort(Notice::FilterChanged, text, filterKind);
}

bool CListViewModelNC::RunStandardFilter() {
    CFilterResult r;
    return Ready() && StandardFilter(m_port, m_settings, *m_set, r) && ApplyDialogFilter(r, "FilterStandard");
}

bool CListViewModelNC::RunNoFilter() {
    if (!Ready()) return false;
    // Temporary marks are reset before the filter is removed.
    ResetTemporaryMarks(m_port, *m_set);
    return ApplyFilterOrSort(Notice::FilterChanged, "", "FilterNo");
}

bool CListViewModelNC::RunExtendedFilter() {
    CFilterResult r;
    return Ready() && ExtendedFilter(m_port, m_settings, *m_set, FilterDialog::Show, r) &&
           ApplyDialogFilter(r, "FilterGeneral");
}

bool CListViewModelNC::RunRecoverExtendedFilter() {
    return Ready() && ApplyFilterOrSort(Notice::FilterChanged, RecoverExtendedFilterText(m_settings, *m_set),
                                        "FilterGeneral");
}

bool CListViewModelNC::RunCreateFilterFile() {
    return m_set && CreateFilterFileCommand(Context(), *m_set);
}

bool CListViewModelNC::RunSort() {
    if (!Ready()) return false;
    const std::optional<std::string> text = SortText(m_port, m_settings, *m_set);
    return text && ApplyFilterOrSort(Notice::SortChanged, *text);
}

bool CListViewModelNC::RunColumnSort(int column) {
    if (column < 0 || column >= static_cast<int>(m_columns.size())) return false;
    const CListColumnNC& c = m_columns[static_cast<size_t>(column)];
    if (c.header.empty() || !Ready()) return false; // the mark stripes are no sort keys
    const std::optional<std::string> text = ColumnSortText(m_port, m_settings, *m_set, c.field);
    return text && ApplyFilterOrSort(Notice::SortChanged, *text);
}

QuickFindResult CListViewModelNC::RunQuickFind(const std::string& text, bool backwards) {
    if (!Ready()) return QuickFindResult::Refused;
    const QuickFindResult result = QuickFind(m_port, *m_set, m_columns, text, backwards);
    if (result == QuickFindResult::Found || result == QuickFindResult::Wrapped) FollowSet();
    return result;
}

bool CListViewModelNC::RunSearch(SearchMode mode) {
    int64_t bookmark = 0;
    if (!Ready() || !Search(m_port, m_settings, mode, *m_set, bookmark)) return false;
    FollowSet();
    return true;
}

bool CListViewModelNC::RunToggleSelection() {
    if (!Ready() || !ToggleSelectionCommand(Context(), *m_set)) return false;
    Refresh();
    return true;
}

bool CListViewModelNC::RunSelectRecords(SelectionChange change) {
    if (!Ready() || !SelectRecordsCommand(Context(), *m_set, change)) return false;
    // Marking records may change what the set holds, so the window is rebuilt as if after a filter
    // change.
    OnUpdate(nullptr, Notice::FilterChanged, {});
    return true;
}

bool CListViewModelNC::RunRandomSelect() {
    if (!Ready() || !RandomSelectCommand(Context(), *m_set, {.fromList = true})) return false;
    OnUpdate(nullptr, Notice::FilterChanged, {});
    return true;
}

bool CListViewModelNC::RunDeleteRecord() {
    if (!Ready() || !DeleteRecordCommand(Context(), *m_set)) return false;
    // The deleted record is dropped from the count and the window moved off it as if another view
    // had deleted it.
    OnUpdate(nullptr, Notice::RecordsDeleted, {});
    return true;
}

} // namespace nc
