#include "core/import/CsvImportNC.h"
#include "core/history/HistoryNC.h"

#include "core/app/CNerivoCollectionsDoc.h"
#include "core/app/CSettingsStoreNC.h"
#include "core/db/CDatabase.h"
#include "core/db/CEngineError.h"
#include "core/db/CProgressNC.h"
#include "core/db/CRecordSet.h"
#include "core/db/CStatement.h"
#include "core/db/DBStructureFunctionsNC.h"
#include "core/db/NumberConversions.h"
#include "core/db/TextFunctions.h"
#include "core/filter/TextFileLinesNC.h"

#include <sqlite3.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <optional>
#include <unordered_set>

namespace nc {

namespace {

enum class Conversion { Text, Boolean, Latitude, Longitude, Altitude };

struct CKeyword {
    const char* keyword;
    const char* field;
    Conversion conversion;
    bool trueWhenEmpty = false; // a boolean without a value
};

const CKeyword kCollectionsKeywords[] = {
    {"Selection", "Selection", Conversion::Boolean},
    {"Family", "Family", Conversion::Text},
    {"Genus", "Genus", Conversion::Text},
    {"Epithet", "Epithet", Conversion::Text},
    {"Subspecies", "Subspecies", Conversion::Text},
    {"Variety", "Variety", Conversion::Text},
    {"Species name", "SpeciesName", Conversion::Text},
    {"Original", "SpNameOriginal", Conversion::Text},
    {"Collection number", "CollectionNumber", Conversion::Text},
    {"Collection date", "Date", Conversion::Text},
    {"Collector", "Collector_Observer", Conversion::Text},
    {"Herbar ID", "HerbarID", Conversion::Text},
    {"Data source", "SourceProvider", Conversion::Text},
    {"Latitude", "Latitude", Conversion::Latitude},
    {"Longitude", "Longitude", Conversion::Longitude},
    {"Grid", "GridRef", Conversion::Text},
    {"Altitude", "Altitude", Conversion::Altitude},
    {"Locality", "Locality", Conversion::Text},
    {"Notes", "Notes", Conversion::Text},
    {"Proposal", "Proposal", Conversion::Text},
    {"Rationale", "Rationale", Conversion::Text},
};

const CKeyword kWorkNamesKeywords[] = {
    {"Name", "Name", Conversion::Text},
    {"Selection", "Selection", Conversion::Boolean},
    {"PicklistSpecies", "PicklistSpecies", Conversion::Boolean, true},
};

// The texts that differ between the two tables.
struct CImportTexts {
    const char* table;
    const char* requiredKeyword;
    const char* notFound;      // + path + " does not exist!"
    const char* wrongFile;     // + path
    const char* unicodeHeader; // + " expects the filter file in ANSI-Format.\n" ...
    const char* unicodeData;
    const char* longHeader; // + " contains lines with more than 1000 characters.\n"
    const char* longData;
    const char* program;    // + " cannot interpret such long lines."
    const char* keywordEnd; // the end of the unknown-keyword message
    const char* missingKeyword;
    const char* emptySet;
};

const CImportTexts kCollectionsTexts = {
    "Collections",
    "Species name",
    "Error 239379: File ",
    "Error 239380: Something wrong with file ",
    "Error 239381: NerivoCollection",
    "Error 239384: NerivoCollection",
    "Error 239382: The file",
    "Error 239385: The filter file",
    "NerivoCollections",
    "Valid keywords are: see info after call\n",
    "Message 239383: The keyword 'Species name' can't be found.\nPlease, check your import file.",
    "Error 239386: Impossible case!",
};

const CImportTexts kWorkNamesTexts = {
    "WorkNames",
    "Name",
    "Error 239378: File ",
    "Error 339379: Something wrong with file ",
    "Error 239280: NerivoBase",
    "Error 239283: NerivoBase",
    "Error 239281: The file",
    "Error 239284: The filter file",
    "NerivoBase",
    "Valid keywords are:\nName, Selection, PicklistSpecies\n",
    "Message 239282: The keyword 'Name' can't be found.\nPlease, check your import file.",
    "Error 339285: Impossible case!",
};

const CImportTexts& TextsOf(DataSet table) {
    return table == DataSet::WorkNames ? kWorkNamesTexts : kCollectionsTexts;
}

std::vector<CKeyword> KeywordsOf(DataSet table) {
    if (table == DataSet::WorkNames) return {std::begin(kWorkNamesKeywords), std::end(kWorkNamesKeywords)};
    return {std::begin(kCollectionsKeywords), std::end(kCollectionsKeywords)};
}

std::string UnicodeMessage(const char* start) {
    return std::string(start) + " expects the filter file in ANSI-Format.\n"
                                "The current filter file probably contains UNICODE characters.\n"
                                "Please save your file in ANSI-Format.\n"
                                "For instance: The Microsoft Notepad-Editor will do this\n"
                                "if you execute a 'Save as' action and choose the 'Code'-Option in\n"
                                "the printer dialog.\n";
}

std::string LongLineMessage(const CImportTexts& t, const char* start) {
    return std::string(start) + " contains lines with more than 1000 characters.\n" + t.program +
           " cannot interpret such long lines.";
}

// A line is read into a buffer of 1001 characters and kept only when fewer than 1000 came,
// its line feed counted.
bool LineTooLong(const CTextLine& line) {
    return Utf8Length(line.text) + (line.terminated ? 1 : 0) >= 1000;
}

std::string_view TrimBlanks(std::string_view s) {
    const auto first = s.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    const auto last = s.find_last_not_of(" \t");
    return s.substr(first, last - first + 1);
}

// NextCsvField into a string whose buffer serves field after field.
void ReadCsvField(std::string_view& rest, std::string& field) {
    // A ";" ends the field where the quotes seen so far are balanced, or where no quote follows.
    const size_t lastQuote = rest.rfind('"');
    size_t end = std::string_view::npos;
    if (lastQuote == std::string_view::npos) {
        end = rest.find(';');
    } else {
        size_t quotes = 0;
        for (size_t i = 0; i < rest.size(); ++i) {
            if (rest[i] == '"') {
                ++quotes;
            } else if (rest[i] == ';' && (quotes % 2 == 0 || i > lastQuote)) {
                end = i;
                break;
            }
        }
    }
    std::string_view value = TrimBlanks(rest.substr(0, end));
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    const bool quoted = value.size() >= 2 && value.front() == '"' && value.back() == '"';
    if (!value.empty() && value.front() == '"') value.remove_prefix(1);
    if (!value.empty() && value.back() == '"') value.remove_suffix(1);
    field.assign(value);
    if (quoted)
        for (size_t pos = field.find("\"\""); pos != std::string::npos; pos = field.find("\"\"", pos + 1))
            field.erase(pos, 1);
}

// A larger page cache for the guard's lifetime; the connection's own size afterwards.
class CCacheSizeGuard {
public:
    CCacheSizeGuard(CDatabase& db, int kilobytes) : m_db(db) {
        CStatement now(db, "PRAGMA cache_size");
        m_before = now.Step() ? now.ColumnText(0) : "-2000";
        db.Execute("PRAGMA cache_size=-" + std::to_string(kilobytes));
    }
    ~CCacheSizeGuard() { m_db.Execute("PRAGMA cache_size=" + m_before, false); }
    CCacheSizeGuard(const CCacheSizeGuard&) = delete;
    CCacheSizeGuard& operator=(const CCacheSizeGuard&) = delete;

private:
    CDatabase& m_db;
    std::string m_before;
};

// Where the file stopped the import, after the message that says why.
std::string LineSuffix(int64_t lineNumber) {
    return "\n\nLine " + std::to_string(lineNumber) + " of the file. Nothing of the file was imported.";
}

// Why a line stops the import: the message, which the line number completes.
struct CLineError {
    std::string message;
};

std::string ValueMessage(const std::string& number, const std::string& keyword, const std::string& rule,
                         const std::string& value) {
    return number + ": A value of " + keyword + " " + rule + ".\n" + keyword + ": " + value +
           "\nPlease check your input file.";
}

// One column of the header: the keyword it names and where its value goes.
struct CColumn {
    const CKeyword* keyword = nullptr;
    int parameter = 0;   // of the insert statement, from 1
    size_t maxChars = 0; // of a text field; 0 when unlimited
};

class CCsvImporter {
public:
    CCsvImporter(CUserInteractionNC& port, CDatabase& db, DataSet table, const std::string& path)
        : m_port(port), m_db(db), m_table(table), m_texts(TextsOf(table)), m_path(path) {}

    CImportResult Run();
    CImportResult RunRows(CImportRowsNC& rows);

private:
    enum class RowRead { Row, End, Refused };
    // The frame of every import: one transaction, progress and Stop, the statements; next
    // imports one row (throwing CLineError for a row that stops the import).
    CImportResult InsertAll(const std::string& caption, int64_t total, int64_t& lineNumber,
                            const std::function<RowRead()>& next, const std::function<int64_t()>& done);
    bool ReadHeader(const CTextLine& header);
    bool SetHeader(const std::vector<std::string>& words);
    void PrepareStatements();
    // Drops the indexes of an empty Collections table; their definitions, to make them again.
    std::vector<std::string> SetIndexesAside();
    void ImportLine(const std::string& text, int64_t lineNumber);
    // Inserts the record of the first `given` values of m_values.
    void InsertValues(size_t given);
    void EnsureWorkName(const std::string& name);
    void Bind(const CColumn& column, std::string_view value);
    // The text stays bound without a copy: it must live until the record is inserted.
    void BindKeptText(int parameter, std::string_view value);
    bool WorkNameExists(const std::string& name);

    CUserInteractionNC& m_port;
    CDatabase& m_db;
    DataSet m_table;
    const CImportTexts& m_texts;
    std::string m_path;
    std::vector<CKeyword> m_keywords;
    std::vector<CColumn> m_columns;    // by column of the file
    std::vector<std::string> m_values; // by column of the file: the line's values, bound as they are
    std::vector<bool> m_given;         // by parameter: a value was bound for this line
    std::vector<CColumn> m_defaults;
    int m_nameParameter = 0;
    bool m_extraFieldShown = false;
    int64_t m_count = 0;
    CStatement m_insert;
    CStatement m_findName;
    CStatement m_addName;
    std::unordered_set<std::string> m_knownNames;
};

bool CCsvImporter::ReadHeader(const CTextLine& header) {
    if (header.startsWithFF) {
        m_port.ShowMessage(UnicodeMessage(m_texts.unicodeHeader));
        return false;
    }
    if (LineTooLong(header)) {
        m_port.ShowMessage(LongLineMessage(m_texts, m_texts.longHeader));
        return false;
    }
    std::vector<std::string> words;
    size_t start = 0;
    for (;;) {
        const size_t semicolon = header.text.find(';', start);
        words.emplace_back(TrimBlanks(std::string_view(header.text).substr(start, semicolon - start)));
        if (semicolon == std::string::npos) break;
        start = semicolon + 1;
    }
    // The ";" that ends every cell of the program's own lists leaves an empty last word.
    if (words.size() > 1 && words.back().empty()) words.pop_back();
    return SetHeader(words);
}

bool CCsvImporter::SetHeader(const std::vector<std::string>& words) {
    m_keywords = KeywordsOf(m_table);
    std::vector<CFieldDescriptor> fields;
    FieldDescriptors(m_port, m_texts.table, 0, fields);
    m_columns.assign(words.size(), {});
    for (size_t i = 0; i < words.size(); ++i) {
        const CKeyword* found = nullptr;
        for (const CKeyword& k : m_keywords)
            if (words[i] == k.keyword) found = &k;
        if (!found) {
            m_port.ShowMessage("The keyword\n" + words[i] +
                               "\ncan't be interpreted. Please, check your import file.\n" +
                               m_texts.keywordEnd);
            return false;
        }
        for (CColumn& earlier : m_columns) // the last occurrence wins
            if (earlier.keyword == found) earlier.keyword = nullptr;
        m_columns[i].keyword = found;
        for (const CFieldDescriptor& f : fields)
            if (f.PlainName() == found->field && f.type == FieldType::Text)
                m_columns[i].maxChars = static_cast<size_t>(f.size);
    }
    bool required = false;
    int parameter = 0;
    for (CColumn& c : m_columns)
        if (c.keyword) {
            c.parameter = ++parameter;
            required = required || c.keyword->keyword == std::string_view(m_texts.requiredKeyword);
            if (c.keyword->keyword == std::string_view(m_texts.requiredKeyword))
                m_nameParameter = c.parameter;
        }
    if (!required) {
        m_port.ShowMessage(m_texts.missingKeyword);
        return false;
    }
    m_given.assign(static_cast<size_t>(parameter) + 1, false);
    m_values.assign(m_columns.size(), {});
    return true;
}

void CCsvImporter::PrepareStatements() {
    std::string names, values;
    for (const CColumn& c : m_columns) {
        if (!c.keyword) continue;
        names += std::string(names.empty() ? "" : ",") + "[" + c.keyword->field + "]";
        values += std::string(values.empty() ? "" : ",") + "?";
        m_defaults.push_back(c);
    }
    m_insert = CStatement(m_db, "INSERT INTO [" + std::string(m_texts.table) + "](" + names + ") VALUES (" +
                                    values + ")");
    m_findName = CStatement(m_db, "SELECT 1 FROM [WorkNames] WHERE [Name]=?");
    m_addName = CStatement(m_db, "INSERT INTO [WorkNames]([Name]) VALUES (?)");
}

std::vector<std::string> CCsvImporter::SetIndexesAside() {
    // Records going into an empty table: building its indexes once afterwards is faster than
    // keeping them up to date record by record. The transaction takes the change back on a stop.
    std::vector<std::string> indexes;
    if (m_table != DataSet::Collections) return indexes;
    {
        CStatement any(m_db, "SELECT 1 FROM [Collections] LIMIT 1");
        if (any.Step()) return indexes;
    }
    std::vector<std::string> names;
    {
        CStatement list(m_db, "SELECT [name],[sql] FROM [sqlite_master] WHERE [type]='index' AND "
                              "[tbl_name]='Collections' AND [sql] IS NOT NULL");
        while (list.Step()) {
            names.push_back(list.ColumnText(0));
            indexes.push_back(list.ColumnText(1));
        }
    }
    for (const std::string& name : names)
        m_db.Execute("DROP INDEX [" + name + "]");
    return indexes;
}

bool CCsvImporter::WorkNameExists(const std::string& name) {
    m_findName.Reset();
    m_findName.BindText(1, name);
    const bool found = m_findName.Step();
    m_findName.Reset();
    return found;
}

void CCsvImporter::EnsureWorkName(const std::string& name) {
    if (m_knownNames.count(name)) return;
    if (!WorkNameExists(name)) {
        try {
            m_addName.Reset();
            m_addName.BindText(1, name);
            m_addName.Step();
            m_addName.Reset();
        } catch (const CEngineError& e) {
            m_addName.Reset();
            throw CLineError{"Error 715489: Cannot update 'CWorkNamesSetNC, entry: '" + name + "'\n\n" +
                             e.Description()};
        }
    }
    m_knownNames.insert(name);
}

void CCsvImporter::BindKeptText(int parameter, std::string_view value) {
    static const char kEmpty[] = "";
    const int rc = sqlite3_bind_text64(m_insert.Handle(), parameter, value.empty() ? kEmpty : value.data(),
                                       value.size(), SQLITE_STATIC, SQLITE_UTF8);
    if (rc != SQLITE_OK) m_insert.BindText(parameter, std::string(value)); // reports the failure
}

void CCsvImporter::Bind(const CColumn& column, std::string_view value) {
    const CKeyword& k = *column.keyword;
    switch (k.conversion) {
    case Conversion::Boolean:
        m_insert.BindInt(column.parameter, value == "true" || (value.empty() && k.trueWhenEmpty) ? 1 : 0);
        return;
    case Conversion::Text:
        if (column.maxChars > 0 && value.size() > column.maxChars && Utf8Length(value) > column.maxChars) {
            if (k.keyword == std::string_view("Herbar ID"))
                throw CLineError{
                    "Message 786124: A value of a Herbar ID must not have more characters than 50.\n"
                    "Herbar ID: " +
                    std::string(value) + "\nPlease check your input file."};
            throw CLineError{ValueMessage(
                "Error 239387", k.keyword,
                "must not have more characters than " + std::to_string(column.maxChars), std::string(value))};
        }
        BindKeptText(column.parameter, value);
        return;
    case Conversion::Latitude:
    case Conversion::Longitude: {
        const double limit = k.conversion == Conversion::Latitude ? 90 : 180;
        double number = 0;
        if (!value.empty() && ReadDouble(value, number) != NumberRead::Ok)
            throw CLineError{ValueMessage("Error 239388", k.keyword, "must be a number", std::string(value))};
        if (number < -limit || number > limit)
            throw CLineError{ValueMessage(
                "Error 239389", k.keyword,
                "must lie between " + DoubleText(-limit) + " and " + DoubleText(limit), std::string(value))};
        m_insert.BindDouble(column.parameter, number);
        return;
    }
    case Conversion::Altitude: {
        int16_t number = -999;
        const NumberRead read = value.empty() ? NumberRead::Ok : ReadInteger(value, number);
        if (read == NumberRead::NoNumber)
            throw CLineError{
                ValueMessage("Error 239388", k.keyword, "must be a whole number", std::string(value))};
        if (read == NumberRead::OutOfRange)
            throw CLineError{ValueMessage("Error 239389", k.keyword, "must lie between -32768 and 32767",
                                          std::string(value))};
        m_insert.BindInt(column.parameter, number);
        return;
    }
    }
}

void CCsvImporter::ImportLine(const std::string& text, int64_t lineNumber) {
    std::string_view rest(text);
    std::string extra;
    size_t column = 0;
    for (; !rest.empty(); ++column) {
        if (column >= m_columns.size()) {
            ReadCsvField(rest, extra);
            if (!m_extraFieldShown)
                m_port.ShowMessage("Error 392829: No correct offset found!\nLine " +
                                   std::to_string(lineNumber) +
                                   ": the fields beyond the header's keywords are left out.");
            m_extraFieldShown = true;
            continue;
        }
        ReadCsvField(rest, m_values[column]);
    }
    InsertValues(std::min(column, m_columns.size()));
}

void CCsvImporter::InsertValues(size_t given) {
    static const std::string kUnknown = "unknown";
    std::fill(m_given.begin(), m_given.end(), false);
    const std::string* name = nullptr;
    for (size_t column = 0; column < given; ++column) {
        const CColumn& c = m_columns[column];
        if (!c.keyword) continue;
        const std::string& value = m_values[column];
        if (c.parameter == m_nameParameter) name = &value;
        Bind(c, value);
        m_given[static_cast<size_t>(c.parameter)] = true;
    }
    // Columns the line has no value for keep the values a line starts with.
    for (const CColumn& c : m_defaults)
        if (!m_given[static_cast<size_t>(c.parameter)]) Bind(c, {});
    // An empty species name keeps the field's default.
    if (!name || name->empty()) {
        name = &kUnknown;
        BindKeptText(m_nameParameter, kUnknown);
    }
    if (m_table == DataSet::WorkNames) {
        if (m_knownNames.count(*name) || WorkNameExists(*name)) return;
        m_knownNames.insert(*name);
    } else {
        // The species name must be a work name.
        EnsureWorkName(*name);
    }
    try {
        m_insert.Step();
        m_insert.Reset();
    } catch (const CEngineError& e) {
        m_insert.Reset();
        throw CLineError{"Error 239390: The record cannot be inserted.\n" + e.Description()};
    }
    ++m_count;
}

CImportResult CCsvImporter::Run() {
    CImportResult result;
    CTextLineReader reader;
    switch (reader.Open(m_path)) {
    case TextFileRead::CannotOpen:
        m_port.ShowMessage(m_texts.notFound + m_path + " does not exist!");
        return result;
    case TextFileRead::IsDirectory:
        m_port.ShowMessage(m_texts.wrongFile + m_path);
        return result;
    case TextFileRead::Ok:
        break;
    }
    CTextLine line;
    if (!reader.Next(line)) {
        m_port.ShowMessage(m_texts.missingKeyword);
        return result;
    }
    if (!ReadHeader(line)) return result;
    int64_t lineNumber = 1;
    const auto next = [&]() {
        for (;;) {
            if (!reader.Next(line)) return RowRead::End;
            ++lineNumber;
            if (line.startsWithFF) {
                m_port.ShowMessage(UnicodeMessage(m_texts.unicodeData) + LineSuffix(lineNumber));
                return RowRead::Refused;
            }
            if (LineTooLong(line)) {
                m_port.ShowMessage(LongLineMessage(m_texts, m_texts.longData) + LineSuffix(lineNumber));
                return RowRead::Refused;
            }
            if (line.text.find_first_not_of(" \t") == std::string::npos) continue;
            ImportLine(line.text, lineNumber);
            return RowRead::Row;
        }
    };
    return InsertAll("CSV Import", static_cast<int64_t>(reader.FileSize()), lineNumber, next,
                     [&] { return static_cast<int64_t>(reader.BytesRead()); });
}

CImportResult CCsvImporter::RunRows(CImportRowsNC& rows) {
    if (!SetHeader(rows.Keywords())) return {};
    int64_t lineNumber = 1;
    const auto next = [&]() {
        std::vector<std::string>& values = m_values;
        if (!rows.Next(values, lineNumber)) {
            if (rows.Error().empty()) return RowRead::End;
            m_port.ShowMessage(rows.Error() + LineSuffix(lineNumber));
            return RowRead::Refused;
        }
        const size_t given = std::min(values.size(), m_columns.size());
        values.resize(m_columns.size());
        InsertValues(given);
        return RowRead::Row;
    };
    return InsertAll(rows.Caption(), rows.Size(), lineNumber, next, [&] { return rows.Done(); });
}

CImportResult CCsvImporter::InsertAll(const std::string& caption, int64_t total, int64_t& lineNumber,
                                      const std::function<RowRead()>& next,
                                      const std::function<int64_t()>& done) {
    CImportResult result;
    try {
        CProgressNC progress(m_port, caption, m_texts.table, total);
        // Index pages stay in memory while the records go in; the cache is a bounded amount.
        const CCacheSizeGuard cache(m_db, 16384);
        CHistoryScopeNC history(m_db, caption, "");
        CTransaction tx(m_db, TransactionKind::Immediate);
        if (m_table == DataSet::Collections) history.AppendsOnlyTo("Collections");
        history.Begin();
        const std::vector<std::string> indexes = SetIndexesAside();
        PrepareStatements();
        for (;;) {
            RowRead read = RowRead::End;
            try {
                read = next();
            } catch (const CLineError& e) {
                m_port.ShowMessage(e.message + LineSuffix(lineNumber));
                return result;
            }
            if (read == RowRead::Refused) return result;
            if (read == RowRead::End) break;
            progress.StepOrStop(done());
        }
        m_insert = {};
        m_findName = {};
        m_addName = {};
        for (const std::string& sql : indexes)
            m_db.Execute(sql);
        history.Finish();
        tx.Commit();
        progress.Finish();
    } catch (const CEngineError& e) {
        if (e.Number() == EngineErrorNo::Stopped) {
            m_port.ShowMessage(kStoppedMessage);
            result.outcome = CImportResult::Outcome::Stopped;
        } else {
            m_port.ShowMessage(e.Description() + LineSuffix(lineNumber));
        }
        return result;
    }
    result.outcome = CImportResult::Outcome::Done;
    result.count = m_count;
    return result;
}

} // namespace

std::string NextCsvField(std::string_view& rest) {
    std::string field;
    ReadCsvField(rest, field);
    return field;
}

std::vector<std::string> ImportKeywords(DataSet table) {
    std::vector<std::string> out;
    for (const CKeyword& k : KeywordsOf(table))
        out.emplace_back(k.keyword);
    return out;
}

CImportResult ImportCsvFile(CUserInteractionNC& port, CDatabase& db, DataSet table, const std::string& path) {
    CCsvImporter importer(port, db, table, path);
    return importer.Run();
}

CImportResult ImportRows(CUserInteractionNC& port, CDatabase& db, CImportRowsNC& rows) {
    CCsvImporter importer(port, db, DataSet::Collections, {});
    return importer.RunRows(rows);
}

std::string ImportDoneMessage(int64_t count) {
    return "Done. " + std::to_string(count) + " new records have been inserted.";
}

bool ImportCsvCommand(const CCommandContextNC& ctx, CRecordSet& set) {
    auto& [port, settings, doc, sender] = ctx;
    if (!set.IsOpen() || !set.Kind()) return false;
    const DataSet table = *set.Kind();
    const CImportTexts& t = TextsOf(table);
    std::string keywords;
    for (const std::string& k : ImportKeywords(table))
        keywords += (keywords.empty() ? "" : ", ") + k;
    if (port.Ask("With this function you can import records which are stored in a csv-file.\n"
                 "The separator is the semicolon ';'.\n"
                 "The first row must contain one or more field names of the table '" +
                     std::string(t.table) + "'.\nValid field names are: " + keywords +
                     "\nThe order of field names may be arbitrary.",
                 "CSV Import", Buttons::OkCancel, MessageIcon::Information) != Answer::Ok)
        return false;
    CDatabase& db = *set.Database();
    const std::string folder = std::filesystem::path(db.Path()).parent_path().string();
    const std::string stored =
        settings.GetText(t.table, "Import", (folder.empty() ? std::string() : folder + "/") + "Import.txt");
    const auto path = port.ChooseFile({.save = false,
                                       .title = "CSV Import",
                                       .defaultExtension = "txt",
                                       .initialName = stored,
                                       .filter = "Text files (*.txt *.csv)"});
    if (!path) return false;
    settings.WriteText(t.table, "Import", *path);
    return FinishImportCommand(ctx, set, [&] {
        CWaitCursor wait(port);
        return ImportCsvFile(port, db, table, *path);
    });
}

bool FinishImportCommand(const CCommandContextNC& ctx, CRecordSet& set,
                         const std::function<CImportResult()>& import) {
    auto& [port, settings, doc, sender] = ctx;
    const DataSet table = *set.Kind();
    const CImportTexts& t = TextsOf(table);
    std::optional<int64_t> currentId;
    if (!set.IsBOF() && !set.IsEOF() && !set.IsDeleted()) currentId = set.GetFieldValue("ID").AsInt();
    const CImportResult result = import();
    if (result.outcome != CImportResult::Outcome::Done) return false;
    set.Requery();
    if (set.GetRecordCount() == 0) {
        port.ShowMessage(t.emptySet);
        return false;
    }
    if (!currentId || !set.FindFirst("[ID]=" + std::to_string(*currentId))) set.MoveFirst();
    if (doc) {
        if (table == DataSet::Collections)
            for (CWorkNamesSetNC* names : {&doc->PickList(), &doc->WorkNames()})
                if (names->IsOpen()) names->Requery();
        CZelle hint;
        hint.bookmark = set.GetBookmark();
        hint.id = set.GetFieldValue("ID").AsInt();
        hint.texts[HintText::Filter] = set.GetFilter();
        doc->UpdateAllViews(sender, Notice::RecordsAdded, hint);
    }
    port.ShowMessage(ImportDoneMessage(result.count));
    return true;
}

} // namespace nc
