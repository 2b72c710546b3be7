#pragma once
// The lists of the record views: the chosen fields of the filter's records (all, each
// combination once, or with the number of records per combination), the entries of a
// file that no record of the filter holds, and the records whose species name differs
// from the original one. Lists go to the document's preview or into a file.
#include "core/app/CCommandContextNC.h"
#include "core/db/DBStructureFunctionsNC.h"
#include "core/db/DataSet.h"
#include "core/engine/CVariant.h"
#include "core/lists/CTableau.h"
#include "core/lists/ListFileNC.h"
#include "core/port/COutcomeNC.h"
#include "core/port/CUserInteractionNC.h"

#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

namespace nc {

class CDatabase;
class CRecordSet;
class CSettingsStoreNC;

class CPreviewTableNC;

// Hands a finished list to the preview of the command's document.
bool ShowInPreview(const CCommandContextNC& ctx, const CTableau& table, int columns, int rows);
// The preview's "Export in File": the file chosen (preset with the stored name), the list
// written in the format its name asks for (the export format, comma-separated values or a
// workbook), "Done".
bool ExportPreviewCommand(CUserInteractionNC& port, CSettingsStoreNC& settings,
                          const std::string& databasePath, const CPreviewTableNC& table);
// The preview's rows to the writer, the header row first, with progress; false when stopped.
bool WritePreviewRows(CUserInteractionNC& port, const CPreviewTableNC& table, CListFileWriterNC& writer);

// --- List selected fields ---------------------------------------------------------------

inline constexpr int kMaxListFields = 50;
inline constexpr const char* kPredefinitionHeader = "//List selected fields of NerivoCollections data";

struct CListFieldRowNC {
    int table = 0; // index into the dialog's tables
    int field = 0; // index into the dialog's fields
    bool checked = false;
    bool operator==(const CListFieldRowNC&) const = default;
};

struct CListFieldsDialogModel : CDialogModel {
    bool Accept(CDialogModelVisitorNC& visitor) override { return visitor.Visit(*this); }
    std::vector<std::string> tables; // what "Database table" offers: the view's table
    std::vector<std::string> fields; // the fields' display names
    std::vector<CListFieldRowNC> rows;
    std::vector<std::string> cases; // "Predefined cases"
    std::string predefinedCase;
    bool preview = true;
    bool distinct = false;
    bool frequency = false;
    // The buttons inside the dialog; each may replace the rows.
    std::function<void(CListFieldsDialogModel&)> go, load, save;

    // "Add field": false (nothing added) at the most rows.
    bool AddRow();
    // "Remove field": the last row goes; one row always stays.
    bool RemoveRow();
};

// What one list shows: fields of one data set, all records of the filter or their combinations.
struct CFieldListRequestNC {
    DataSet set = DataSet::Collections;
    std::vector<CFieldDescriptor> fields;
    bool distinct = false;
    bool frequency = false;
    std::string filter;                        // WHERE text without WHERE; empty: all records
    std::vector<CFieldDescriptor> tableFields; // every field of the set's table, for the filter
    // The records in the order a record view shows them (its sort, else as entered), not by
    // the listed fields.
    bool shownOrder = false;
    std::string sort; // the view's sort without ORDER BY
};

// The filter with every bracketed field name of the table's fields qualified by the table
// ([Genus] -> [Collections].[Genus]); texts in apostrophes stay as they are.
std::string QualifiedFilter(const std::string& filter, const std::string& bracketedTable,
                            const std::vector<CFieldDescriptor>& tableFields);
// The statement of the list; with frequencies the records are grouped and counted.
std::string FieldListStatement(const CFieldListRequestNC& request);

// Receives a list line by line: the header, then each row.
class CListSinkNC {
public:
    virtual ~CListSinkNC() = default;
    virtual void Header(const std::vector<std::string>& names, const std::vector<int>& widths) = 0;
    virtual void Row(const std::vector<std::string>& cells) = 0;
};

// Lays a list out as a table: header in row 0, the records from row 1.
class CTableListSinkNC : public CListSinkNC {
public:
    void Header(const std::vector<std::string>& names, const std::vector<int>& widths) override;
    void Row(const std::vector<std::string>& cells) override;
    CTableau table;
    int columns = 0;
    int rows = 0; // the header row included

private:
    std::vector<int> m_lefts, m_widths;
};

// Writes a list in the export format as it comes: the empty first line, the header, the rows.
class CExportListSinkNC : public CListSinkNC {
public:
    explicit CExportListSinkNC(std::ostream& out) : m_out(out) {}
    void Header(const std::vector<std::string>& names, const std::vector<int>& widths) override;
    void Row(const std::vector<std::string>& cells) override;

private:
    std::ostream& m_out;
    std::string m_line;
};

// Hands the rows of a list to a file writer (the header as its first row); the first row that
// cannot be written ends the writing, and the writer's Finish tells why.
class CFileListSinkNC : public CListSinkNC {
public:
    explicit CFileListSinkNC(CListFileWriterNC& writer) : m_writer(writer) {}
    void Header(const std::vector<std::string>& names, const std::vector<int>&) override { Row(names); }
    void Row(const std::vector<std::string>& cells) override;

private:
    CListFileWriterNC& m_writer;
    bool m_ok = true;
};

// How the list's columns go into a workbook: the values of number fields (and the frequency) as
// numbers, those of every other field as texts.
CListFileOptionsNC ListFileOptions(const CFieldListRequestNC& request);

// A value as a list shows it: numbers in the shortest form that reads back as the same number.
std::string ListCellText(CUserInteractionNC& port, const CVariant& value);

// Reads the list's records into the sink, with progress; every outcome but Done has been told.
COutcomeNC RunFieldList(CUserInteractionNC& port, CDatabase& db, const CFieldListRequestNC& request,
                        CListSinkNC& sink);

// Rows of a predefinition file for the table (whose bracketed name is line 2).
std::string PredefinitionText(const std::string& bracketedTable, const std::vector<std::string>& fieldNames,
                              const std::vector<bool>& checked);
// Reads a predefinition file into the model's rows; false (rows unchanged) after a message.
bool LoadPredefinition(CUserInteractionNC& port, const std::string& path, const std::string& bracketedTable,
                       CListFieldsDialogModel& model);

// "List selected fields": the dialog on the set's table, then the list to the preview or a file.
bool ListSelectedFieldsCommand(const CCommandContextNC& ctx, CRecordSet& set);

// "Export list" of a list window: the records it shows (the set's filter and sort) with the
// given columns (bracketed field names, in the window's order) into a file of the type its
// name asks for: the export text, comma-separated values or a workbook.
bool ExportShownRecordsCommand(const CCommandContextNC& ctx, CRecordSet& set,
                               const std::vector<std::string>& columnFields);

// --- Missing entries and the pair of fields ---------------------------------------------

struct CMissingEntriesDialogModel : CDialogModel {
    bool Accept(CDialogModelVisitorNC& visitor) override { return visitor.Visit(*this); }
    std::vector<std::string> fields; // display names
    int field = 0;
    std::string path;
    bool preview = true;
    bool sort = false;
};

// The entries of an entry file, one value each, in file order; false after the message that
// refused the file (encoding, a long line, a range).
bool ReadMissingEntryFile(CUserInteractionNC& port, const std::string& path,
                          std::vector<std::string>& values);
// The values that no record of the filter holds in the field, in the order given. The value
// type is the field's; a value that cannot be of that type is missing. False when the user
// stopped after a failed look-up, or the work was stopped.
bool FindMissingEntries(CUserInteractionNC& port, CDatabase& db, const std::string& table,
                        const std::string& filter, const CFieldDescriptor& field,
                        const std::vector<std::string>& values, std::vector<std::string>& missing);
// The report: a title row, one row per missing value, the closing count; rows are returned.
int MissingEntriesReport(const std::vector<std::string>& missing, CTableau& table);

bool ListMissingEntriesCommand(const CCommandContextNC& ctx, CRecordSet& set);

// Marks the records whose species name differs from the original one and shows just those.
bool ComparePairOfFieldsCommand(const CCommandContextNC& ctx, CRecordSet& set);

// A file for a list: chosen in a file dialog preset with initial; an existing file is moved to its
// backup name after the user agreed, one that cannot be created is chosen again. Empty: cancelled.
// With a format offered, the dialog offers every list file type, that one first.
std::string ChooseOutputFile(CUserInteractionNC& port, const std::string& title, const std::string& initial,
                             std::optional<ListFileFormat> offered = std::nullopt);
// The folder of the database file with its trailing "/", or "" for a name without one.
std::string DatabaseFolder(const std::string& databasePath);

} // namespace nc
