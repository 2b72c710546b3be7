/*
 * Builds the lists that the record views offer: chosen fields (optionally distinct or with
 * counts), the list window's own records, the entries of a file that no record holds, and the
 * records whose species name differs from the original. Each command goes the same way: ListSetup
 * gives the set's names, fields and folder; a dialog model is filled from and saved back to the
 * settings; a CFieldListRequestNC is built. FieldListStatement turns that request into SQL, and
 * RunFieldList reads the result into a CListSinkNC. That sink is a preview table, comma-separated
 * text or a workbook writer, wrapped in a counting sink when a file is written. WriteListFile and
 * WriteListInFormat remove the file again whenever the list did not come about or could not be
 * written.
 */
#include "core/views/ListsNC.h"

#include "core/app/CNerivoCollectionsDoc.h"
#include "core/app/CSettingsStoreNC.h"
#include "core/db/BackupCopies.h"
#include "core/db/CForwardSet.h"
#include "core/db/CProgressNC.h"
#include "core/db/CRecordSet.h"
#include "core/db/NumberConversions.h"
#include "core/db/TextFunctions.h"
#include "core/engine/CDatabase.h"
#include "core/engine/CEngineError.h"
#include "core/engine/CStatement.h"
#include "core/filter/CriterionGrammarNC.h"
#include "core/filter/RechenFunktionen.h"
#include "core/filter/TextFileLinesNC.h"
#include "core/history/RecordedRunNC.h"
#include "core/lists/CPreviewTableNC.h"
#include "core/lists/ListFileNC.h"
#include "core/lists/TableExportNC.h"
#include "core/port/CountTextNC.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>

namespace nc {

namespace {

// Shared tail of every message that refuses a file whose line is flagged startsWithFF, telling the
// user how to save the file again.
const char* const kAnsiAdvice = "The current filter file probably contains UNICODE characters.\n"
                                "Please save your file in ANSI-Format.\n"
                                "For instance: The Microsoft Notepad-Editor will do this\n"
                                "if you execute a 'Save as' action and choose the 'Code'-Option in\n"
                                "the printer dialog.\n";
// Asked by ChooseOutputFile when the chosen name exists; Ok moves the existing file to a backup
// before anything is written.
const char* const kOverwriteQuestion = "Caution: A file with this name already exists!\n"
                                       "The content of the file will be overwritten.\n"
                                       "A backup file will be created.\n"
                                       "Press [Ok] to continue or cancel and try with another file name.";

// Characters of a line as the entry and predefinition files count them: the line end is one.
size_t LineLength(const CTextLine& l) {
    // For example "abc" with a line end counts 4, and without one 3; the 1000-character limits
    // below use this count.
    return Utf8Length(l.text) + (l.terminated ? 1 : 0);
}

// The error_code overload keeps filesystem errors from throwing; a path that cannot be examined
// counts as absent.
bool FileExists(const std::string& path) {
    std::error_code ec;
    return std::filesystem::exists(path, ec);
}

// A directory is refused before the open, so only something that is not a directory and can be
// opened for reading passes.
bool IsReadableRegularFile(const std::string& path) {
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec)) return false;
    std::ifstream in(path, std::ios::binary);
    return static_cast<bool>(in);
}

// What a list command of a record view starts from: the set's table, the fields it offers and
// the folder of the database, where its files go by default.
struct CListSetupNC {
    // Table, class and display names of the set's kind; never null in a setup that ListSetup
    // returned.
    const CDataSetNames* names = nullptr;
    std::vector<CFieldDescriptor> fields;
    std::string folder;
};

// Tells the user and answers nothing when the set's kind has no table names or the set is not
// open; callers then stop at once.
std::optional<CListSetupNC> ListSetup(CUserInteractionNC& port, const CRecordSet& set) {
    const CDataSetNames* names = DataTableNames(set.Kind());
    if (!names || !set.IsOpen()) {
        port.ShowMessage("Error 218691: something to do.");
        return std::nullopt;
    }
    // DatabaseFolder keeps the trailing separator, so default file names are appended directly, as
    // in folder + "Transfer.txt".
    CListSetupNC setup{names, {}, DatabaseFolder(set.Database()->Path())};
    FieldDescriptors(port, names->table, 1, setup.fields);
    // The program's own marks are no part of a list of the user's data.
    std::erase_if(setup.fields, [](const CFieldDescriptor& f) { return IsProgramOwnedField(f.name); });
    return setup;
}

// Answers 0, the first field, when no field's plain name matches, so a predefined case naming an
// absent field shows the first field instead.
int FieldIndexOf(const std::vector<CFieldDescriptor>& fields, const std::string& plainName) {
    for (size_t i = 0; i < fields.size(); ++i)
        if (fields[i].PlainName() == plainName) return static_cast<int>(i);
    return 0;
}

// Out-of-range values go to 0, not to the nearest end: Clamped(7, 5) and Clamped(-1, 5) both give
// 0, Clamped(3, 5) gives 3.
int Clamped(int value, int count) {
    return value >= 0 && value < count ? value : 0;
}

// The words of what a list file holds, one and many: "record", "records" or "row", "rows".
struct CListWordsNC {
    std::string_view one;
    std::string_view many;
};
// A field list counts records, a frequency list, preview or missing-entries list counts rows or
// entries.
constexpr CListWordsNC kRecordWords{"record", "records"};
constexpr CListWordsNC kRowWords{"row", "rows"};

// The end of a written list: what went where, counted.
void ShowExported(CUserInteractionNC& port, const std::string& path, int64_t rows, CListWordsNC words) {
    // CountText picks the singular or plural word by the number of rows.
    port.ShowMessage("Exported " + CountText(rows, words.one, words.many) + " to " + path, "Export");
}

// Passes a list on to another sink and counts its rows (the header not among them).
class CCountingSinkNC final : public CListSinkNC {
public:
    // Only forwards; the count is read after the list is done to report how many rows reached the
    // file.
    explicit CCountingSinkNC(CListSinkNC& inner) : m_inner(inner) {}
    void Header(const std::vector<std::string>& names, const std::vector<int>& widths) override {
        m_inner.Header(names, widths);
    }
    void Row(const std::vector<std::string>& cells) override {
        // Counted before forwarding, so a row counts even when the inner sink rejects it;
        // CFileListSinkNC remembers such a rejection itself.
        ++m_rows;
        m_inner.Row(cells);
    }
    int64_t Rows() const { return m_rows; }

private:
    CListSinkNC& m_inner;
    int64_t m_rows = 0;
};

// Writes a list into a new file; a list that did not come about leaves no file behind. fill
// answers the number of rows it wrote, or nothing when the list did not come about.
bool WriteListFile(CUserInteractionNC& port, const std::string& path, CListWordsNC words,
                   const std::function<std::optional<int64_t>(std::ostream&)>& fill) {
    // An existing file's content is discarded; ChooseOutputFile has already moved it to a backup
    // when the user agreed.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) {
        port.ShowMessage("Caution: The file\n" + path + "\ncouldn't be created.\n" +
                         "Please check the spelling, especially the path name.");
        return false;
    }
    // fill shows its own messages when it answers nothing, so no further message is given here.
    const std::optional<int64_t> rows = fill(out);
    // Closing flushes the buffered output, so a failed write shows in the stream state checked
    // below.
    out.close();
    std::error_code ec;
    // A refused list leaves no empty or partial file behind.
    if (!rows) {
        std::filesystem::remove(path, ec);
        return false;
    }
    if (!out) {
        std::filesystem::remove(path, ec);
        port.ShowMessage("Error: " + path + "-File cannot be written!");
        return false;
    }
    ShowExported(port, path, *rows, words);
    return true;
}

// Writes a list as comma-separated text or a workbook into a new file; a list that did not come
// about, or a file that could not be written whole, leaves no file behind.
bool WriteListInFormat(CUserInteractionNC& port, const std::string& path, ListFileFormat format,
                       const CListFileOptionsNC& options, CListWordsNC words,
                       const std::function<std::optional<int64_t>(CListFileWriterNC&)>& fill) {
    std::string error;
    // The writer is chosen by format; a null writer means the file could not be created.
    std::unique_ptr<CListFileWriterNC> writer = OpenListFile(format, path, options, error);
    if (!writer) {
        port.ShowMessage("Caution: The file\n" + path + "\ncouldn't be created.\n" +
                         "Please check the spelling, especially the path name.");
        return false;
    }
    const std::optional<int64_t> rows = fill(*writer);
    // Finish runs before either check, so the writer is done with the file before it may be
    // removed.
    const bool written = writer->Finish();
    std::error_code ec;
    if (!rows) {
        std::filesystem::remove(path, ec);
        return false;
    }
    if (!written) {
        std::filesystem::remove(path, ec);
        // The writer's own error text says why, for instance after WritePreviewRows stopped at a
        // refused row.
        port.ShowMessage("Error: " + path + "-File cannot be written!\n" + writer->Error());
        return false;
    }
    ShowExported(port, path, *rows, words);
    return true;
}

} // namespace

// Hands the table with its size, the document and the sending view to the port's preview window;
// the answer is the port's.
bool ShowInPreview(const CCommandContextNC& ctx, const CTableau& table, int columns, int rows) {
    return ctx.port.ShowInPreview({&table, columns, rows, ctx.doc, ctx.sender});
}

// The file name is remembered under "Analyse"/"ExportFileName", at first Transfer.txt in the
// database's folder.
bool ExportPreviewCommand(CUserInteractionNC& port, CSettingsStoreNC& settings,
                          const std::string& databasePath, const CPreviewTableNC& table) {
    FileDialogRequest r;
    r.save = true;
    r.title = "Select or create file";
    r.initialName =
        settings.GetText("Analyse", "ExportFileName", DatabaseFolder(databasePath) + "Transfer.txt");
    // The type chosen last comes first.
    const ListFileFormat last = ListFileFormatOf(r.initialName);
    r.defaultExtension = ListFileExtension(last);
    r.filter = ListFileFilter(last);
    // Here the dialog itself asks before overwriting; no backup copy is made, unlike
    // ChooseOutputFile.
    r.confirmOverwrite = true;
    const auto chosen = port.ChooseFile(r);
    if (!chosen || chosen->empty()) return false;
    // Stored before writing, so the name is offered again even if writing fails.
    settings.WriteText("Analyse", "ExportFileName", *chosen);
    const ListFileFormat format = ListFileFormatOf(*chosen);
    // Plain text goes through the table's own export; every other format is written row by row.
    if (format == ListFileFormat::Text)
        return WriteListFile(port, *chosen, kRowWords, [&](std::ostream& out) -> std::optional<int64_t> {
            table.Export(out);
            return table.Rows();
        });
    return WriteListInFormat(port, *chosen, format, {}, kRowWords,
                             [&](CListFileWriterNC& writer) -> std::optional<int64_t> {
                                 if (!WritePreviewRows(port, table, writer)) return std::nullopt;
                                 return table.Rows();
                             });
}

// Row -1 is the list's first line; it is written only when some cell of it holds text, so from is
// -1 or 0.
bool WritePreviewRows(CUserInteractionNC& port, const CPreviewTableNC& table, CListFileWriterNC& writer) {
    // The first line of a list is mostly empty: then the header row comes first.
    int from = 0;
    for (int c = 0; c < table.Columns(); ++c)
        if (!table.Text(-1, c).empty()) from = -1;
    // The total counts the first line when it is written: 10 rows with a filled first line make 11
    // steps.
    CProgressNC progress(port, "Export", "Analyse", table.Rows() - from);
    std::vector<std::string> cells(static_cast<size_t>(table.Columns()));
    for (int r = from; r < table.Rows(); ++r) {
        for (int c = 0; c < table.Columns(); ++c)
            cells[static_cast<size_t>(c)] = table.Text(r, c);
        // A refused row answers true so that Finish runs and reports the writer's error, rather
        // than a silent stop.
        if (!writer.Row(cells)) return true; // Finish tells why
        // Steps are counted from 1; when the user stops, false makes WriteListInFormat remove the
        // file.
        if (!progress.Step(r - from + 1)) {
            port.ShowMessage("Stopped: the file was not written.");
            return false;
        }
    }
    progress.Finish();
    return true;
}

// "C:\db\coll.db" gives "C:\db\", both '/' and '\' count as separators, and a bare name gives an
// empty folder, so defaults stay relative.
std::string DatabaseFolder(const std::string& databasePath) {
    const size_t slash = databasePath.find_last_of("/\\");
    return slash == std::string::npos ? std::string() : databasePath.substr(0, slash + 1);
}

// Loops until a usable file is chosen; an empty answer means the user cancelled.
std::string ChooseOutputFile(CUserInteractionNC& port, const std::string& title, const std::string& initial,
                             std::optional<ListFileFormat> offered) {
    std::string preset = initial;
    for (;;) {
        FileDialogRequest r;
        r.save = true;
        r.title = title;
        r.defaultExtension = offered ? ListFileExtension(*offered) : "txt";
        r.initialName = preset;
        r.filter = offered ? ListFileFilter(*offered) : "Text files (*.txt)";
        const auto chosen = port.ChooseFile(r);
        if (!chosen || chosen->empty()) return {};
        // Kept so that a dialog reopened after a refusal shows the name just chosen.
        preset = *chosen;
        // An existing file needs Ok and a successful move to a backup; Cancel or a failed move
        // reopens the dialog.
        if (FileExists(*chosen)) {
            if (port.Ask(kOverwriteQuestion, "NerivoCollections", Buttons::OkCancel, MessageIcon::Warning) !=
                Answer::Ok)
                continue;
            std::string backup;
            if (!MoveToBackup(port, *chosen, backup)) continue;
        }
        // Created now, so that a wrong path is found before the work, not after it.
        std::ofstream probe(*chosen, std::ios::binary | std::ios::app);
        if (!probe) {
            port.ShowMessage("Caution: The file\n" + *chosen + "\n" + "couldn't be created.\n" +
                             "Please check the spelling, especially the path name.\n\n" +
                             "Press [Ok] to continue with another file name.");
            continue;
        }
        return *chosen;
    }
}

// --- List selected fields ---------------------------------------------------------------

bool CListFieldsDialogModel::AddRow() {
    // At kMaxListFields rows the dialog gets false and no row is added.
    if (rows.size() >= static_cast<size_t>(kMaxListFields)) return false;
    rows.push_back({});
    return true;
}

bool CListFieldsDialogModel::RemoveRow() {
    // The last row is never removed: a field list needs at least one field.
    if (rows.size() <= 1) return false;
    rows.pop_back();
    return true;
}

// Prefixes each bracketed name that is one of the table's fields with the table, unless a '.'
// precedes or follows it. For example with table "[T]", "[A]='x[A]' AND S.[A]" becomes
// "[T].[A]='x[A]' AND S.[A]", the literal and the qualified name untouched.
std::string QualifiedFilter(const std::string& filter, const std::string& bracketedTable,
                            const std::vector<CFieldDescriptor>& tableFields) {
    std::string out;
    out.reserve(filter.size() + 32);
    for (size_t i = 0; i < filter.size();) {
        const char c = filter[i];
        // Both quote kinds start a literal, so brackets inside text are never taken for field
        // names.
        if (c == '\'' || c == '"') {
            // A literal, its doubled quotes included, is copied as it stands.
            size_t j = i + 1;
            while (j < filter.size()) {
                if (filter[j] == c) {
                    // A doubled quote is part of the literal: 'it''s' is one literal.
                    if (j + 1 < filter.size() && filter[j + 1] == c) {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            // An unterminated literal leaves j at the end, so the rest of the text is copied as it
            // stands.
            const size_t end = std::min(j + 1, filter.size());
            out.append(filter, i, end - i);
            i = end;
            continue;
        }
        if (c == '[') {
            const size_t close = filter.find(']', i);
            // A '[' without a closing ']' is copied as an ordinary character.
            if (close != std::string::npos) {
                const std::string name = filter.substr(i, close + 1 - i);
                const bool qualified = (i > 0 && filter[i - 1] == '.') ||
                                       (close + 1 < filter.size() && filter[close + 1] == '.');
                // The whole token, brackets included, is compared with each field name, ignoring
                // case.
                const bool known = std::any_of(tableFields.begin(), tableFields.end(),
                                               [&](const auto& f) { return Upper(f.name) == Upper(name); });
                if (!qualified && known) out += bracketedTable + ".";
                out += name;
                i = close + 1;
                continue;
            }
        }
        out += c;
        ++i;
    }
    return out;
}

// For fields [A] and [B] of table [T] with counting: "SELECT [T].[A] AS F0,[T].[B] AS F1,COUNT(*)
// AS Frequency FROM [T] WHERE 1 GROUP BY [T].[A],[T].[B] ORDER BY [T].[A],[T].[B]".
std::string FieldListStatement(const CFieldListRequestNC& request) {
    const std::string t = Names(request.set).bracketed;
    std::string select, order;
    for (size_t i = 0; i < request.fields.size(); ++i) {
        if (i > 0) {
            select += ",";
            order += ",";
        }
        select += t + "." + request.fields[i].name + " AS F" + std::to_string(i);
        order += t + "." + request.fields[i].name;
    }
    // Counting groups the records; DISTINCT beside it would change nothing.
    std::string sql = request.distinct && !request.frequency ? "SELECT DISTINCT " : "SELECT ";
    sql += select;
    if (request.frequency) sql += ",COUNT(*) AS Frequency";
    sql += " FROM " + t;
    // "WHERE 1" keeps every record and the statement's shape the same whether or not a filter is
    // in force.
    if (request.filter.empty()) {
        sql += " WHERE 1";
    } else {
        sql += " WHERE (" + QualifiedFilter(request.filter, t, request.tableFields) + ")";
    }
    if (request.frequency) sql += " GROUP BY " + order;
    // A field list is ordered by its own fields; a list of the shown records keeps the window's
    // order, the rowid breaking ties of the sort.
    if (!request.shownOrder) {
        sql += " ORDER BY " + order;
    } else if (request.sort.empty()) {
        sql += " ORDER BY " + t + ".rowid"; // the order the records were entered, as the window shows them
    } else {
        sql += " ORDER BY " + QualifiedFilter(request.sort, t, request.tableFields) + "," + t + ".rowid";
    }
    return sql;
}

// Lays out the header in row 0 with each column's left edge the sum of the widths before it:
// widths 40 and 60 give lefts 0 and 40. widths must be at least as long as names.
void CTableListSinkNC::Header(const std::vector<std::string>& names, const std::vector<int>& widths) {
    table.Clear();
    m_lefts.clear();
    m_widths = widths;
    int left = 0;
    for (size_t c = 0; c < names.size(); ++c) {
        m_lefts.push_back(left);
        LayOutListCell(table, 0, static_cast<int>(c), left, widths[c], names[c]);
        left += widths[c];
    }
    columns = static_cast<int>(names.size());
    // Data rows follow from row 1.
    rows = 1;
}

void CTableListSinkNC::Row(const std::vector<std::string>& cells) {
    // Cells beyond the header's columns are dropped.
    for (size_t c = 0; c < cells.size() && c < m_lefts.size(); ++c)
        LayOutListCell(table, rows, static_cast<int>(c), m_lefts[c], m_widths[c], cells[c]);
    ++rows;
}

// One ';' per column stands for the empty first line, as WritePreviewRows skips such a line too.
void CExportListSinkNC::Header(const std::vector<std::string>& names, const std::vector<int>&) {
    // The list's first line (row -1) is empty.
    m_out << std::string(names.size(), ';') << '\n' << ExportLine(names);
}

void CExportListSinkNC::Row(const std::vector<std::string>& cells) {
    // One buffer reused for every row, so the whole line is built before it goes to the stream.
    m_line.clear();
    for (const auto& c : cells)
        AppendExportCell(m_line, c);
    m_line += '\n';
    m_out << m_line;
}

void CFileListSinkNC::Row(const std::vector<std::string>& cells) {
    // After the first refused row no more rows go to the writer; Finish then reports the error.
    if (m_ok) m_ok = m_writer.Row(cells);
}

// One kind per listed field in the same order as the header, numeric field types as numbers.
CListFileOptionsNC ListFileOptions(const CFieldListRequestNC& request) {
    CListFileOptionsNC options;
    for (const auto& f : request.fields) {
        const bool number = f.type == FieldType::Byte || f.type == FieldType::Integer ||
                            f.type == FieldType::Long || f.type == FieldType::Currency ||
                            f.type == FieldType::Single || f.type == FieldType::Double;
        options.columns.push_back(number ? ListColumnKind::Number : ListColumnKind::Text);
    }
    // The count column comes last, as in RunFieldList's header.
    if (request.frequency) options.columns.push_back(ListColumnKind::Number);
    return options;
}

std::string ListCellText(CUserInteractionNC& port, const CVariant& value) {
    // A co-ordinate reads -23.3 in a list, not the twenty digits of its binary value.
    if (value.Kind() == VariantKind::Double || value.Kind() == VariantKind::Single)
        return DoubleText(value.AsDouble());
    // Every other kind, integers included, is converted by VariantToText.
    return VariantToText(port, value);
}

// Only the Collections and Work names sets are listed. On success the sink gets one header and one
// row per result row, and the outcome carries the row count.
COutcomeNC RunFieldList(CUserInteractionNC& port, CDatabase& db, const CFieldListRequestNC& request,
                        CListSinkNC& sink) {
    const CDataSetNames& names = Names(request.set);
    if (request.set != DataSet::Collections && request.set != DataSet::WorkNames) {
        port.ShowMessage("Error 218691: something to do.");
        return COutcomeNC::Of(OutcomeKind::Failed, "Error 218691: something to do.");
    }
    std::vector<std::string> header;
    std::vector<int> widths;
    for (const auto& f : request.fields) {
        header.push_back(f.label);
        widths.push_back(f.width);
    }
    if (request.frequency) {
        header.push_back("Frequency");
        // The count column gets the fixed width 100.
        widths.push_back(100);
    }
    const std::string sql = FieldListStatement(request);
    CWaitCursor wait(port);
    int64_t rows = 0;
    try {
        // The whole read runs in one read transaction; the progress total is an estimate of the
        // table's records.
        CReadTransaction read(db);
        CProgressNC progress(port, "List selected fields", names.table, EstimatedRecords(db, names.table));
        CForwardSet rs;
        {
            // The first row waits for the sorting (and grouping) of all records.
            CSqlProgressNC sqlProgress(db, progress);
            rs.Open(db, sql);
            sqlProgress.End();
        }
        // An empty result tells the user and never calls Header, so a file-writing caller removes
        // its file.
        if (rs.IsEOF()) {
            port.ShowMessage("Error 397540: No record");
            return COutcomeNC::Of(OutcomeKind::Empty, "Error 397540: No record");
        }
        sink.Header(header, widths);
        std::vector<std::string> cells(header.size());
        const int n = rs.GetFieldCount();
        for (; !rs.IsEOF(); rs.MoveNext()) {
            // Both bounds hold, so a result with more or fewer columns than the header neither
            // overruns cells nor leaves a gap.
            for (int i = 0; i < n && i < static_cast<int>(cells.size()); ++i)
                cells[static_cast<size_t>(i)] = ListCellText(port, rs.GetFieldValue(i));
            sink.Row(cells);
            progress.StepOrStop(++rows);
        }
        progress.Finish();
    } catch (const CEngineError& e) {
        // Any engine error during the read ends the list with a failure outcome carrying the
        // engine's description.
        return FailureOutcome(port, e, "Error 397541: The list could not be compiled.\n" + e.Description());
    }
    return COutcomeNC::Done(rows);
}

// The format LoadPredefinition reads: the header line, the bracketed table, then per field a line
// of table cell, field cell and "checked" or "unchecked".
std::string PredefinitionText(const std::string& bracketedTable, const std::vector<std::string>& fieldNames,
                              const std::vector<bool>& checked) {
    std::string text = std::string(kPredefinitionHeader) + "\n" + bracketedTable + "\n";
    for (size_t i = 0; i < fieldNames.size(); ++i) {
        std::string line;
        AppendExportCell(line, bracketedTable);
        AppendExportCell(line, fieldNames[i]);
        // A field without a checked entry is written as unchecked.
        text += line + (i < checked.size() && checked[i] ? "checked" : "unchecked") + "\n";
    }
    return text;
}

// Replaces model.rows only when the whole file passes; every refusal is reported and leaves the
// model as it was.
bool LoadPredefinition(CUserInteractionNC& port, const std::string& path, const std::string& bracketedTable,
                       CListFieldsDialogModel& model) {
    if (!FileExists(path)) {
        port.ShowMessage("Error 243749: File " + path + " does not exist!");
        return false;
    }
    std::vector<CTextLine> lines;
    if (ReadTextFileLines(path, lines) != TextFileRead::Ok) {
        port.ShowMessage("Error 243750: Something wrong with file " + path);
        return false;
    }
    // The first two lines are checked without their line ends (more than 1000 refused); later
    // lines with the line end (1000 or more refused), so 999 characters plus a line end are
    // already too long there.
    for (size_t i = 0; i < 2; ++i) {
        const CTextLine* l = i < lines.size() ? &lines[i] : nullptr;
        if (l && l->startsWithFF) {
            port.ShowMessage(
                std::string("Error 243751: 'NerivoCollections' expects the filter file in ANSI-Format.\n") +
                kAnsiAdvice);
            return false;
        }
        if (l && Utf8Length(l->text) > 1000) {
            port.ShowMessage("Error 243752: The file contains lines with more than 1000 characters.\n"
                             "NerivoCollections cannot interpret such long lines.");
            return false;
        }
    }
    if (lines.empty() || Trim(lines[0].text) != kPredefinitionHeader) {
        port.ShowMessage("Error 243753: The file contains no frequency criterion.\n"
                         "'NerivoCollections' cannot interpret the content.");
        return false;
    }
    if (lines.size() < 2 || Trim(lines[1].text) != bracketedTable) {
        port.ShowMessage("Error 243756: The file contains no frequency criterion for the current view.\n"
                         "'NerivoCollections' cannot interpret the content in this case.");
        return false;
    }
    std::vector<CListFieldRowNC> rows;
    for (size_t i = 2; i < lines.size(); ++i) {
        const CTextLine& l = lines[i];
        if (l.startsWithFF) {
            port.ShowMessage(
                std::string("Error 243757: 'NerivoCollections' expects the filter file in ANSI-Format.\n") +
                kAnsiAdvice);
            port.ShowMessage("Canceled");
            return false;
        }
        if (LineLength(l) >= 1000) {
            port.ShowMessage(
                "Error 243758: The filter file contains lines with more than 1000 characters.\n");
            port.ShowMessage("Canceled");
            return false;
        }
        const std::string text = Trim(l.text);
        // Blank lines are skipped.
        if (text.empty()) continue;
        std::vector<std::string> parts = SplitExportLine(text);
        // Padded to three cells, so a short line reads empty cells and a missing third cell means
        // unchecked.
        parts.resize(3);
        const std::string table = Trim(parts[0]), field = Trim(parts[1]);
        // model.fields holds the fields' labels, the same names SavePredefinition writes, so
        // labels are matched exactly.
        const auto f = std::find(model.fields.begin(), model.fields.end(), field);
        if (Upper(table) != Upper(bracketedTable) || f == model.fields.end()) {
            // Rather than a list of other fields than the file names.
            port.ShowMessage("Error 243759: The file names the field\n" + table + ";" + field +
                             "\nwhich the current view does not have.\n"
                             "'NerivoCollections' cannot interpret the content in this case.");
            return false;
        }
        // Lines beyond kMaxListFields are still checked but not taken.
        if (rows.size() < static_cast<size_t>(kMaxListFields))
            rows.push_back({0, static_cast<int>(f - model.fields.begin()), Trim(parts[2]) == "checked"});
    }
    // A file with header and table but no field lines is refused like one without a header.
    if (rows.empty()) {
        port.ShowMessage("Error 243753: The file contains no frequency criterion.\n"
                         "'NerivoCollections' cannot interpret the content.");
        return false;
    }
    model.rows = rows;
    return true;
}

namespace {

// The predefined cases of a data set: their names and the fields of their rows.
std::vector<std::pair<std::string, std::vector<std::string>>> PredefinedCases(DataSet set) {
    // Names shown in the dialog with the plain names of their fields; go looks these up with
    // FieldIndexOf.
    if (set == DataSet::Collections)
        return {{"Species name", {"SpeciesName"}},
                {"Lat | Long | Species name", {"Latitude", "Longitude", "SpeciesName"}}};
    return {{"Work name", {Names(DataSet::WorkNames).nameField}}};
}

void SavePredefinition(CUserInteractionNC& port, CSettingsStoreNC& settings, const std::string& section,
                       const std::string& defaultPath, const CDataSetNames& names,
                       const CListFieldsDialogModel& m) {
    // The name comes through ChooseOutputFile, so an existing file is only replaced after the user
    // agrees and a backup is made.
    const std::string path =
        ChooseOutputFile(port, "Save predefinition", settings.GetText(section, "SaveFileName", defaultPath));
    if (path.empty()) return;
    std::vector<std::string> fieldNames;
    std::vector<bool> checked;
    for (const auto& row : m.rows) {
        // Each row's field index is clamped into the list of labels; with no fields at all an
        // empty name is written.
        fieldNames.push_back(
            m.fields.empty()
                ? std::string()
                : m.fields[static_cast<size_t>(Clamped(row.field, static_cast<int>(m.fields.size())))]);
        checked.push_back(row.checked);
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << PredefinitionText(names.bracketed, fieldNames, checked);
    out.close();
    if (!out) {
        port.ShowMessage("Error: " + path + "-File cannot be written!");
        return;
    }
    // The name is remembered only after the file was written whole.
    settings.WriteText(section, "SaveFileName", path);
    port.ShowMessage("Predefinition of " + CountText(static_cast<int64_t>(m.rows.size()), "field", "fields") +
                         " saved to " + path,
                     "Save predefinition");
}

// The field list of request written to path in the format its extension names.
bool WriteFieldListFile(CUserInteractionNC& port, CDatabase& db, const CFieldListRequestNC& request,
                        const std::string& path) {
    const ListFileFormat format = ListFileFormatOf(path);
    // A frequency list has a row per value, any other field list a row per record.
    const CListWordsNC words = request.frequency ? kRowWords : kRecordWords;
    if (format == ListFileFormat::Text)
        return WriteListFile(port, path, words, [&](std::ostream& out) -> std::optional<int64_t> {
            CExportListSinkNC file(out);
            CCountingSinkNC sink(file);
            // RunFieldList has told the user why; nothing answers so the file is removed.
            if (!RunFieldList(port, db, request, sink).IsDone()) return std::nullopt;
            return sink.Rows();
        });
    return WriteListInFormat(port, path, format, ListFileOptions(request), words,
                             [&](CListFileWriterNC& writer) -> std::optional<int64_t> {
                                 CFileListSinkNC file(writer);
                                 CCountingSinkNC sink(file);
                                 if (!RunFieldList(port, db, request, sink).IsDone()) return std::nullopt;
                                 return sink.Rows();
                             });
}

} // namespace

bool ListSelectedFieldsCommand(const CCommandContextNC& ctx, CRecordSet& set) {
    // Opens the field-list dialog with the last choices from the settings, stores the new ones and
    // lists the set's records with its filter in force, either to the preview or into a file.
    auto& [port, settings, doc, sender] = ctx;
    const auto setup = ListSetup(port, set);
    if (!setup) return false;
    const auto& [names, fields, folder] = *setup;
    const int fieldCount = static_cast<int>(fields.size());
    const std::string cls = names->className;
    const std::string section = "DialogSelectTupel" + cls;

    CListFieldsDialogModel m;
    m.tables = {names->display};
    for (const auto& f : fields)
        m.fields.push_back(f.label);
    // A stored count outside 1..kMaxListFields is pulled into that range, so the dialog always
    // opens with at least one row.
    const int rowCount = std::clamp(settings.GetInt(section, "FieldCount", 1), 1, kMaxListFields);
    for (int i = 0; i < rowCount; ++i) {
        const std::string n = std::to_string(i);
        // The table index is clamped to a single table, so it is always 0; a stored field index
        // past the field count becomes 0.
        m.rows.push_back({Clamped(settings.GetInt(section, "EntryTable" + n, 0), 1),
                          Clamped(settings.GetInt(section, "EntryField" + n, 0), fieldCount),
                          settings.GetInt(section, "FieldSort" + n, 0) != 0});
    }
    const auto cases = PredefinedCases(*set.Kind());
    for (const auto& c : cases)
        m.cases.push_back(c.first);
    m.predefinedCase = settings.GetText(section, "SortPredefinedCases", "");
    m.preview = settings.GetInt(section, "Preview", 1) != 0;
    m.distinct = settings.GetInt(section, "Distinct", 0) != 0;
    m.frequency = settings.GetInt(section, "Frequency", 0) != 0;
    // Replaces the rows with the fields of the chosen case, all unchecked; fields refers to the
    // setup, which lives until the command returns.
    m.go = [cases, &fields](CListFieldsDialogModel& model) {
        for (const auto& [name, plain] : cases)
            if (name == model.predefinedCase) {
                model.rows.clear();
                for (const auto& p : plain)
                    model.rows.push_back({0, FieldIndexOf(fields, p), false});
            }
    };
    // Save and load share this section, so a saved predefinition's name is offered when loading.
    const std::string frequenciesSection = "Frequencies" + cls;
    m.save = [&, names](CListFieldsDialogModel& model) {
        SavePredefinition(port, settings, frequenciesSection,
                          folder + "ListSelectedFields" + names->table + ".txt", *names, model);
    };
    m.load = [&, names](CListFieldsDialogModel& model) {
        FileDialogRequest r;
        r.title = "Load predefinition";
        r.defaultExtension = "txt";
        r.initialName = settings.GetText(frequenciesSection, "SaveFileName",
                                         folder + "ListFrequencies" + names->table + ".txt");
        r.filter = "Text files (*.txt)";
        const auto chosen = port.ChooseFile(r);
        if (chosen && !chosen->empty()) LoadPredefinition(port, *chosen, names->bracketed, model);
    };
    // When the dialog is cancelled nothing is stored and nothing listed.
    if (!port.RunDialog(m)) return false;
    // Normalised so the stored count and the request always have between one and kMaxListFields
    // fields.
    if (m.rows.empty()) m.rows.push_back({});
    if (m.rows.size() > static_cast<size_t>(kMaxListFields)) m.rows.resize(kMaxListFields);

    // Settings are stored before the list runs, so the choices survive a failed or stopped list.
    settings.WriteInt(section, "FieldCount", static_cast<int>(m.rows.size()));
    for (size_t i = 0; i < m.rows.size(); ++i) {
        const std::string n = std::to_string(i);
        settings.WriteInt(section, "EntryTable" + n, m.rows[i].table);
        settings.WriteInt(section, "EntryField" + n, m.rows[i].field);
        settings.WriteInt(section, "FieldSort" + n, m.rows[i].checked ? 1 : 0);
    }
    settings.WriteText(section, "SortPredefinedCases", m.predefinedCase);
    settings.WriteInt(section, "Preview", m.preview ? 1 : 0);
    settings.WriteInt(section, "Distinct", m.distinct ? 1 : 0);
    settings.WriteInt(section, "Frequency", m.frequency ? 1 : 0);

    CFieldListRequestNC request;
    request.set = *set.Kind();
    for (const auto& row : m.rows)
        request.fields.push_back(fields[static_cast<size_t>(Clamped(row.field, fieldCount))]);
    // All the table's fields, against which QualifiedFilter recognises names in the filter.
    FieldDescriptors(port, names->table, 0, request.tableFields);
    request.distinct = m.distinct;
    request.frequency = m.frequency;
    // The list covers the set's own filter; without shownOrder it is ordered by the listed fields.
    request.filter = set.GetFilter();

    // The preview builds the list in a table sink and shows it; a failed list shows nothing.
    if (m.preview) {
        CTableListSinkNC sink;
        if (!RunFieldList(port, *set.Database(), request, sink).IsDone()) return false;
        return ShowInPreview(ctx, sink.table, sink.columns, sink.rows);
    }
    const std::string outSection = "DialogTupelOfFields" + cls;
    const std::string stored = settings.GetText(outSection, "FileName", folder + "Transfer.txt");
    // The stored name's extension decides which format the dialog offers.
    const std::string path =
        ChooseOutputFile(port, "Select or create file", stored, ListFileFormatOf(stored));
    if (path.empty()) return false;
    settings.WriteText(outSection, "FileName", path);
    return WriteFieldListFile(port, *set.Database(), request, path);
}

// --- The list window's records into a file ---------------------------------------------

bool ExportShownRecordsCommand(const CCommandContextNC& ctx, CRecordSet& set,
                               const std::vector<std::string>& columnFields) {
    // Writes the records the list window shows, in its columns, filter and order, into a file in
    // the format of the chosen extension.
    auto& [port, settings, doc, sender] = ctx;
    const auto setup = ListSetup(port, set);
    if (!setup) return false;
    const auto& [names, fields, folder] = *setup;
    CFieldListRequestNC request;
    request.set = *set.Kind();
    FieldDescriptors(port, names->table, 0, request.tableFields);
    // Columns are taken in the window's order; a column whose name matches no table field exactly
    // is left out.
    for (const auto& column : columnFields)
        for (const auto& f : request.tableFields)
            if (f.name == column) request.fields.push_back(f);
    // With no listable column the command ends without a message.
    if (request.fields.empty()) return false;
    request.filter = set.GetFilter();
    request.sort = set.GetSort();
    request.shownOrder = true;

    const std::string section = std::string("ExportList") + names->className;
    // By default a file named after the table in the database's folder.
    const std::string stored = settings.GetText(section, "FileName", folder + names->table + ".csv");
    const std::string path = ChooseOutputFile(port, "Export list", stored, ListFileFormatOf(stored));
    if (path.empty()) return false;
    settings.WriteText(section, "FileName", path);
    return WriteFieldListFile(port, *set.Database(), request, path);
}

// --- Missing entries --------------------------------------------------------------------

bool ReadMissingEntryFile(CUserInteractionNC& port, const std::string& path,
                          std::vector<std::string>& values) {
    // Reads the file's entries into values, each non-empty line parsed by ParseEntryList; an
    // unreadable file is reported as one that does not exist.
    std::vector<CTextLine> lines;
    if (ReadTextFileLines(path, lines) != TextFileRead::Ok) {
        port.ShowMessage("Attention:\n" + path + "-File does not exist!\nPlease change the file name.");
        return false;
    }
    CTableau entries;
    int rows = 0;
    for (const CTextLine& l : lines) {
        if (l.startsWithFF) {
            port.ShowMessage(
                std::string("Error 864435: NerivoCollections expects the filter file in ANSI-Format.\n") +
                kAnsiAdvice);
            return false;
        }
        // The limit counts the line end: 999 characters and a line end already refuse the file.
        if (LineLength(l) >= 1000) {
            port.ShowMessage("Error 405299: The filter file contains lines with more than 1000 characters.\n"
                             "NerivoCollections cannot interpret such long lines.");
            return false;
        }
        if (!l.text.empty()) ParseEntryList(port, l.text, entries, rows);
    }
    values.clear();
    for (int r = 0; r < rows; ++r) {
        const std::string lower = entries.GetText(r, 0), upper = entries.GetText(r, 1);
        // Every entry must read the same in both columns; a single pair that differs refuses the
        // whole file.
        if (lower != upper) {
            port.ShowMessage(
                "The filter file is not in a condition that it can be used for listing missing entries, "
                "for instance if a colon ':' is part of an entry.\n"
                "Please, have a look at the data, especially if there is an expression like:\n" +
                lower + ":" + upper);
            return false;
        }
        // Empty entries are dropped.
        if (!lower.empty()) values.push_back(lower);
    }
    return true;
}

namespace {

// Binds the entry as a value of the field's type; false when it cannot be one (then no record holds it).
bool BindEntry(CStatement& st, const CFieldDescriptor& field, const std::string& entry) {
    // Numbers and truth words are read trimmed; text entries are bound as they stand.
    const std::string v = Trim(entry);
    switch (field.type) {
    case FieldType::Text:
    case FieldType::Memo:
        st.BindText(1, entry);
        return true;
    case FieldType::Boolean:
        // Only a true or false word binds, as 1 or 0.
        if (IsTrueWord(v) || IsFalseWord(v)) {
            st.BindInt(1, IsTrueWord(v) ? 1 : 0);
            return true;
        }
        return false;
    case FieldType::Integer: {
        int16_t i = 0;
        // Integer fields read the entry as a 16-bit number, Long fields as a 32-bit one; an entry
        // that does not read as one cannot be held.
        if (ReadInteger(v, i) != NumberRead::Ok) return false;
        st.BindInt(1, i);
        return true;
    }
    case FieldType::Long: {
        int32_t i = 0;
        if (ReadInteger(v, i) != NumberRead::Ok) return false;
        st.BindInt(1, i);
        return true;
    }
    case FieldType::Single:
    case FieldType::Double: {
        double d = 0;
        if (ReadDouble(v, d) != NumberRead::Ok) return false;
        st.BindDouble(1, d);
        return true;
    }
    // Other field types never bind; FindMissingEntries refuses them first through Lookable.
    default:
        return false;
    }
}

// The same types as BindEntry binds, so an entry is missing only because no record holds it or it
// cannot be a value of the type.
bool Lookable(FieldType type) {
    switch (type) {
    case FieldType::Text:
    case FieldType::Memo:
    case FieldType::Boolean:
    case FieldType::Integer:
    case FieldType::Long:
    case FieldType::Single:
    case FieldType::Double:
        return true;
    default:
        return false;
    }
}

} // namespace

// Asks once per value whether a record within the filter holds it in the field; values with no
// such record, or that cannot be a value of the field's type, go into missing in the file's order.
bool FindMissingEntries(CUserInteractionNC& port, CDatabase& db, const std::string& table,
                        const std::string& filter, const CFieldDescriptor& field,
                        const std::vector<std::string>& values, std::vector<std::string>& missing) {
    missing.clear();
    if (!Lookable(field.type)) {
        port.ShowMessage("Error 713604: cVarValue nicht ok");
        return false;
    }
    // LIMIT 1 stops at the first matching record; the set's filter is ANDed in parentheses so its
    // OR parts stay together.
    const std::string sql = "SELECT 1 FROM [" + StripBrackets(table) + "] WHERE " +
                            (filter.empty() ? std::string() : "(" + filter + ") AND ") + field.name +
                            "=? LIMIT 1";
    CWaitCursor wait(port);
    CProgressNC progress(port, "List all missing entries", StripBrackets(table),
                         static_cast<int64_t>(values.size()));
    try {
        CReadTransaction read(db);
        std::optional<CStatement> st;
        int64_t done = 0;
        for (const std::string& v : values) {
            // The step comes before each value, counting from 0; stopping ends the command with
            // the stopped message.
            if (!progress.Step(done++)) {
                port.ShowMessage(kStoppedMessage);
                return false;
            }
            try {
                // Prepared once and reused for every value; when preparing throws it is tried
                // again at the next value.
                if (!st) st.emplace(db, sql);
                // Reset before binding and after stepping, so each value starts from a fresh
                // execution.
                st->Reset();
                if (!BindEntry(*st, field, v) || !st->Step()) missing.push_back(v);
                st->Reset();
            } catch (const CEngineError&) {
                // A value that fails in the engine is not counted as missing; No ends the loop but
                // still answers true with what was found so far.
                if (port.Ask("Message 286838\n[Yes] Next case   [No] Stop", "NerivoCollections",
                             Buttons::YesNo) == Answer::No)
                    break;
            }
        }
    } catch (const CEngineError& e) {
        port.ShowMessage(e.Description());
        return false;
    }
    progress.Finish();
    return true;
}

// Lays out a heading, one row per missing entry and a closing count, all in one column of width
// 580; answers the row count, 4 for two missing entries.
int MissingEntriesReport(const std::vector<std::string>& missing, CTableau& table) {
    constexpr int kWidth = 580;
    table.Clear();
    LayOutListCell(table, 0, 0, 0, kWidth, "Following entries are not found:");
    int row = 1;
    for (const auto& v : missing)
        LayOutListCell(table, row++, 0, 0, kWidth, v);
    const size_t n = missing.size();
    LayOutListCell(table, row++, 0, 0, kWidth,
                   n == 0 ? std::string("There is no entry")
                          : "There " + std::string(CountWord(static_cast<int64_t>(n), "is", "are")) + " " +
                                CountText(static_cast<int64_t>(n), "entry", "entries"));
    return row;
}

bool ListMissingEntriesCommand(const CCommandContextNC& ctx, CRecordSet& set) {
    auto& [port, settings, doc, sender] = ctx;
    const auto setup = ListSetup(port, set);
    if (!setup) return false;
    const auto& [names, fields, folder] = *setup;
    const std::string section = std::string("ListMissingEntries") + names->className;
    CMissingEntriesDialogModel m;
    for (const auto& f : fields)
        m.fields.push_back(f.label);
    m.field = Clamped(settings.GetInt(section, "ComboBoxFieldOne", 0), static_cast<int>(fields.size()));
    m.path = settings.GetText(section, "EditFieldOne", folder + "File.txt");
    m.sort = settings.GetInt(section, "Sort", 0) != 0;
    m.preview = settings.GetInt(section, "Preview", 1) != 0;
    // The dialog reopens until the entry file can be read; the settings are stored each round, so
    // a corrected name is kept even after a later cancel.
    for (;;) {
        if (!port.RunDialog(m)) return false;
        m.field = Clamped(m.field, static_cast<int>(fields.size()));
        settings.WriteInt(section, "ComboBoxFieldOne", m.field);
        settings.WriteText(section, "EditFieldOne", m.path);
        settings.WriteInt(section, "Sort", m.sort ? 1 : 0);
        settings.WriteInt(section, "Preview", m.preview ? 1 : 0);
        if (IsReadableRegularFile(m.path)) break;
        port.ShowMessage("Attention:\n" + m.path + "-File does not exist!\nPlease change the file name.");
    }
    std::string output;
    // The output file is chosen before the work, so a wrong path is found before the database is
    // read.
    if (!m.preview) {
        output = ChooseOutputFile(port, "Select or create file",
                                  settings.GetText(section, "OutputFileName", folder + "Transfer.txt"));
        if (output.empty()) return false;
        settings.WriteText(section, "OutputFileName", output);
    }
    std::vector<std::string> values, missing;
    if (!ReadMissingEntryFile(port, m.path, values)) return false;
    if (!FindMissingEntries(port, *set.Database(), set.TableName(), set.GetFilter(),
                            fields[static_cast<size_t>(m.field)], values, missing))
        return false;
    // std::stable_sort orders the entries by byte values.
    if (m.sort) std::stable_sort(missing.begin(), missing.end());
    CTableau report;
    const int rows = MissingEntriesReport(missing, report);
    if (m.preview) return ShowInPreview(ctx, report, 1, rows);
    // The count reported is that of missing entries, not the report's rows with heading and
    // summary.
    return WriteListFile(port, output, {"missing entry", "missing entries"},
                         [&](std::ostream& out) -> std::optional<int64_t> {
                             WriteExport(out, report, 1, rows);
                             return static_cast<int64_t>(missing.size());
                         });
}

// --- Compare pair of fields -------------------------------------------------------------

bool ComparePairOfFieldsCommand(const CCommandContextNC& ctx, CRecordSet& set) {
    auto& [port, settings, doc, sender] = ctx;
    // Works only on an open Collections set; the fields it compares belong to that table.
    if (set.Kind() != DataSet::Collections || !set.IsOpen()) {
        port.ShowMessage("Error 218691: something to do.");
        return false;
    }
    if (port.Ask("The function compares the species name of each record with its original species name.\n"
                 "The records where the two differ are marked and shown; the filter in force is replaced.\n"
                 "When no record differs, the filter stays as it is.",
                 "Compare pair of fields", Buttons::OkCancel, MessageIcon::Question) != Answer::Ok)
        return false;
    CWaitCursor wait(port);
    CDatabase& db = *set.Database();
    const std::string table = Names(DataSet::Collections).bracketed;
    // The temporary marks are no change of the records' data: the run leaves no history entry.
    const COutcomeNC outcome = RunRecorded(
        port, db, CRecordedRunNC("Compare pair of fields", "Collections").NotUndoable(),
        [&](CRecordedWorkNC&) {
            // Every mark is cleared first, so only this run's differences stay marked; under SQL
            // comparison a record with either name null is not marked.
            db.Execute("UPDATE " + table + " SET [SelectionTemp]=FALSE", true);
            return db.Execute(
                "UPDATE " + table + " SET [SelectionTemp]=TRUE WHERE [SpeciesName]<>[SpNameOriginal]", true);
        });
    if (!outcome.IsDone()) return false;
    // The filter in force is kept to go back to when nothing differs or the requery fails.
    const std::string previous = set.GetFilter();
    int64_t differing = 0;
    try {
        set.SetFilter("[SelectionTemp]=true");
        set.Requery();
        // Counted before any restoring, so the message reports the differing records even when
        // there are none.
        differing = set.GetRecordCount();
        if (set.IsBOF() && set.IsEOF()) {
            set.SetFilter(previous);
            set.Requery();
        }
    } catch (const CEngineError& e) {
        // On an engine error only the filter text is put back; the set is not queried again.
        set.SetFilter(previous);
        port.ShowMessage("Error 124579:\n" + e.Description());
        return false;
    }
    // The first differing record, or the first of the restored filter, becomes current.
    if (set.GetRecordCount() > 0) set.MoveFirst();
    CZelle hint;
    // The hint carries the filter now in force, and the current record's ID and bookmark when
    // there is one, so the other views can follow.
    hint.texts[HintText::Filter] = set.GetFilter();
    if (!set.IsBOF() && !set.IsEOF()) {
        hint.id = set.GetFieldValue("ID").AsInt();
        hint.bookmark = set.GetBookmark();
    }
    if (doc) doc->UpdateAllViews(sender, Notice::FilterChanged, hint);
    port.ShowMessage("Compare pair of fields: the species name differs from the original name in " +
                         CountText(differing, "record", "records") + ".",
                     "Compare pair of fields");
    return true;
}

} // namespace nc
