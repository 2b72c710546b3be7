#include "core/import/CsvImportNC.h"
#include "core/history/RecordedRunNC.h"

#include "core/app/CNerivoCollectionsDoc.h"
#include "core/app/CSettingsStoreNC.h"
#include "core/db/CProgressNC.h"
#include "core/db/CRecordSet.h"
#include "core/db/DBStructureFunctionsNC.h"
#include "core/db/FieldRulesNC.h"
#include "core/db/NumberConversions.h"
#include "core/db/TableDefinitions.h"
#include "core/db/TextFunctions.h"
#include "core/engine/CDatabase.h"
#include "core/engine/CEngineError.h"
#include "core/engine/CStatement.h"
#include "core/engine/OccurrenceIds.h"
#include "core/filter/TextFileLinesNC.h"
#include "core/port/CountTextNC.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <unordered_map>
#include <unordered_set>

namespace nc {

namespace {

enum class Conversion {
    Text,
    Boolean,
    Latitude,
    Longitude,
    Altitude,
    Ruled,        // text the field's own rules check and may rewrite (FieldRulesNC)
    WholeNumber,  // within [low, high]; whenEmpty without a value
    OccurrenceId, // a new identifier without a value; never twice in one file
};

// The occurrence IDs a file gives, each as a 64-bit hash of its upper-case text with the line
// that gave it first: a million IDs take 24 MB, where a map of their texts took over a hundred.
// Two different IDs share a hash with a chance of about one in 10^7 per file of a million
// records; the message then names both lines, so the user sees it.
class COccurrenceIdLines {
public:
    // The number of rows the file holds, where known: the table takes its full size at once and
    // never grows through a copy of itself.
    void Expect(int64_t rows) { m_expected = rows > 0 ? static_cast<size_t>(rows) : 0; }

    // The line that gave the ID first; line itself when it is new (then it is kept).
    int64_t FirstOrAdd(const std::string& upperId, int64_t line) {
        if ((m_count + 1) * 2 > m_keys.size()) Grow();
        uint64_t key = std::hash<std::string>{}(upperId);
        if (key == 0) key = 1; // 0 marks an empty slot
        const size_t mask = m_keys.size() - 1;
        for (size_t i = static_cast<size_t>(key) & mask;; i = (i + 1) & mask) {
            if (m_keys[i] == key) return LineAt(i);
            if (m_keys[i] == 0) {
                m_keys[i] = key;
                SetLine(i, line);
                ++m_count;
                return line;
            }
        }
    }

private:
    // Lines beyond what 32 bits hold are kept aside; their slot holds kFar.
    static constexpr uint32_t kFar = UINT32_MAX;

    int64_t LineAt(size_t slot) const {
        return m_lines[slot] == kFar ? m_farLines.at(m_keys[slot]) : static_cast<int64_t>(m_lines[slot]);
    }
    void SetLine(size_t slot, int64_t line) {
        if (line >= 0 && line < static_cast<int64_t>(kFar)) {
            m_lines[slot] = static_cast<uint32_t>(line);
        } else {
            m_lines[slot] = kFar;
            m_farLines[m_keys[slot]] = line;
        }
    }

    void Grow() {
        size_t size = std::max<size_t>(m_keys.size() * 2, 1024);
        while (size / 2 < m_expected && size < (SIZE_MAX >> 2))
            size *= 2;
        std::vector<uint64_t> keys(size, 0);
        std::vector<uint32_t> lines(size, 0);
        const size_t mask = size - 1;
        for (size_t j = 0; j < m_keys.size(); ++j) {
            if (m_keys[j] == 0) continue;
            size_t i = static_cast<size_t>(m_keys[j]) & mask;
            while (keys[i] != 0)
                i = (i + 1) & mask;
            keys[i] = m_keys[j];
            lines[i] = m_lines[j];
        }
        m_keys.swap(keys);
        m_lines.swap(lines);
    }

    std::vector<uint64_t> m_keys; // a power of two of slots, at most half of them used
    std::vector<uint32_t> m_lines;
    std::unordered_map<uint64_t, int64_t> m_farLines; // by key
    size_t m_count = 0;
    size_t m_expected = 0;
};

struct CKeyword {
    const char* keyword;
    const char* field;
    Conversion conversion;
    bool trueWhenEmpty = false; // a boolean without a value
    int64_t low = 0;
    int64_t high = 0;
    int64_t whenEmpty = 0;
    const char* textWhenEmpty = ""; // a ruled text without a value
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
    {"Country", "Country", Conversion::Text},
    {"Country code", "CountryCode", Conversion::Ruled},
    {"State/province", "StateProvince", Conversion::Text},
    {"Habitat", "Habitat", Conversion::Text},
    {"Determined by", "Determiner", Conversion::Text},
    {"Determination date", "DeterminationDate", Conversion::Text},
    {"Co-ordinate uncertainty", "CoordinateUncertainty", Conversion::WholeNumber, false, 0,
     kMaxCoordinateUncertainty, 0},
    {"Basis of record", "BasisOfRecord", Conversion::Ruled, false, 0, 0, 0, kDefaultBasisOfRecord},
    {"Duplicates", "Duplicates", Conversion::WholeNumber, false, 0, kMaxDuplicates, 1},
    {"Occurrence ID", "OccurrenceID", Conversion::OccurrenceId},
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
    if (line.cut) return true;
    if (line.text.size() < 999) return false; // fewer bytes, fewer characters
    return Utf8Length(line.text) + (line.terminated ? 1 : 0) >= 1000;
}

std::string_view TrimBlanks(std::string_view s) {
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!s.empty() && blank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && blank(s.back()))
        s.remove_suffix(1);
    return s;
}

// NextCsvField into a string whose buffer serves field after field.
void ReadCsvField(std::string_view& rest, std::string& field) {
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    size_t start = 0;
    while (start < rest.size() && blank(rest[start]))
        ++start;
    if (start < rest.size() && rest[start] == '"') {
        // Enclosed: everything up to the quote that is not doubled, then what stands before the ";".
        field.clear();
        size_t from = start + 1;
        for (;;) {
            const size_t quote = rest.find('"', from);
            if (quote == std::string_view::npos) break;
            field.append(rest.substr(from, quote - from));
            if (quote + 1 < rest.size() && rest[quote + 1] == '"') {
                field += '"';
                from = quote + 2;
                continue;
            }
            const size_t semicolon = rest.find(';', quote + 1);
            field.append(TrimBlanks(rest.substr(
                quote + 1, semicolon == std::string_view::npos ? semicolon : semicolon - quote - 1)));
            rest = semicolon == std::string_view::npos ? std::string_view() : rest.substr(semicolon + 1);
            return;
        }
        // Never closed: the first ";" ends the field, which loses its opening quote.
        ++start;
    }
    const size_t semicolon = rest.find(';', start);
    field.assign(
        TrimBlanks(rest.substr(start, semicolon == std::string_view::npos ? semicolon : semicolon - start)));
    rest = semicolon == std::string_view::npos ? std::string_view() : rest.substr(semicolon + 1);
}

// Whether the text ends inside an enclosed field, so that the record goes on in the next line.
bool EndsInsideQuotes(std::string_view text) {
    size_t i = 0;
    for (;;) {
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
            ++i;
        if (i < text.size() && text[i] == '"') {
            for (++i;; i += 2) {
                i = text.find('"', i);
                if (i == std::string_view::npos) return true;
                if (i + 1 >= text.size() || text[i + 1] != '"') break;
            }
        }
        i = text.find(';', i);
        if (i == std::string_view::npos) return false;
        ++i;
    }
}

// A first line of separators alone: the empty row above the labels of the program's own lists.
bool SeparatorsOnly(std::string_view line) {
    return line.find_first_not_of("; \t") == std::string_view::npos &&
           line.find(';') != std::string_view::npos;
}

// What the CHECK rules of a table's text fields ask, read from the table in the file.
struct CFieldRules {
    size_t maxChars = 0; // 0 when unlimited
    bool notEmpty = false;
};

struct CTableRules {
    std::map<std::string, CFieldRules> fields; // by the field's name in capitals
    // Every CHECK of the table is one of these rules or a range of a whole-number field: an import
    // that keeps to them may leave the engine's checks out.
    bool complete = false;
};

CTableRules ReadRules(CDatabase& db, const std::string& table) {
    CTableRules rules;
    size_t known = 0;
    for (const CFieldInfo& f : ReadTableFields(db, table).fields) {
        CFieldRules& r = rules.fields[Upper(f.name)];
        if (f.type == FieldType::Text && f.size > 0) {
            r.maxChars = static_cast<size_t>(f.size);
            ++known;
        }
        if ((f.type == FieldType::Text || f.type == FieldType::Memo) && !f.allowZeroLength) {
            r.notEmpty = true;
            ++known;
        }
        if (f.type == FieldType::Integer || f.type == FieldType::Byte) ++known;
    }
    CStatement sql(db, "SELECT upper(sql) FROM sqlite_master WHERE type='table' AND name=?1 COLLATE NOCASE");
    sql.BindText(1, table);
    if (!sql.Step()) return rules;
    const std::string text = sql.ColumnText(0);
    size_t checks = 0;
    for (size_t at = text.find("CHECK"); at != std::string::npos; at = text.find("CHECK", at + 1))
        ++checks;
    // A field whose name holds the word counts too, and then the engine keeps checking.
    rules.complete = checks == known;
    return rules;
}

// Where the file stopped the import, after the message that says why.
std::string LineSuffix(int64_t lineNumber) {
    return "\n\nLine " + std::to_string(lineNumber) + " of the file. Nothing of the file was imported.";
}

// A NUL byte would end the text early wherever it is shown or compared: no value may hold one.
bool HoldsNul(const CTextLine& line) {
    return line.text.find('\0') != std::string::npos;
}

constexpr const char* kNulMessage = "Error 239391: The file holds a NUL character, which is no text.\n"
                                    "Please check your input file.";

// Why a line stops the import: the message, which the line number completes.
struct CLineError {
    std::string message;
    int64_t line = 0; // 0: the line read last
};

// More characters than a field of maxChars (0: unlimited) holds; bytes are counted first.
bool TooLong(std::string_view value, size_t maxChars) {
    return maxChars > 0 && value.size() > maxChars && Utf8Length(value) > maxChars;
}

std::string CannotInsert(const std::string& why) {
    return "Error 239390: The record cannot be inserted.\n" + why;
}

std::string ValueMessage(const std::string& number, const std::string& keyword, const std::string& rule,
                         const std::string& value) {
    return number + ": A value of " + keyword + " " + rule + ".\n" + keyword + ": " + value +
           "\nPlease check your input file.";
}

// One column of the header: the keyword it names and where its value goes.
struct CColumn {
    const CKeyword* keyword = nullptr;
    int parameter = 0; // of the insert statement, from 1
    CFieldRules rules; // of a text field
};

class CCsvImporter {
public:
    CCsvImporter(CUserInteractionNC& port, CDatabase& db, DataSet table, const std::string& path)
        : m_port(port), m_db(db), m_table(table), m_texts(TextsOf(table)), m_path(path) {}

    COutcomeNC Run();
    COutcomeNC RunRows(CImportRowsNC& rows);

private:
    enum class RowRead { Row, End };
    // The frame of every import: one transaction, progress and Stop, the statements; next
    // imports one row (throwing CLineError for a row that stops the import).
    COutcomeNC InsertAll(const std::string& caption, int64_t total, int64_t& lineNumber,
                         const std::function<RowRead()>& next, const std::function<int64_t()>& done);
    bool ReadHeader(const CTextLine& header);
    bool SetHeader(const std::vector<std::string>& words);
    void PrepareStatements();
    // Drops the indexes of an empty Collections table; their definitions, to make them again.
    std::vector<std::string> SetIndexesAside();
    void ImportLine(const std::string& text, int64_t lineNumber);
    // Takes the record of the first `given` values of the waiting line's values: it goes in with
    // the lines waiting before it.
    void InsertValues(size_t given, int64_t lineNumber);
    // Binds the values of waiting line `slot` to st from parameter base + 1 on; the species name.
    const std::string& BindLine(CStatement& st, int base, size_t slot);
    // Inserts the waiting lines, all in one statement where they fill it.
    void InsertWaiting();
    void EnsureWorkName(const std::string& name);
    void Bind(CStatement& st, int parameter, const CColumn& column, std::string_view value);
    // The text stays bound without a copy: it must live until the record is inserted.
    void BindKeptText(CStatement& st, int parameter, std::string_view value);
    bool WorkNameExists(const std::string& name);
    void CheckWorkName(const std::string& name) const;

    CUserInteractionNC& m_port;
    CDatabase& m_db;
    DataSet m_table;
    const CImportTexts& m_texts;
    std::string m_path;
    std::vector<CKeyword> m_keywords;
    std::vector<CColumn> m_columns; // by column of the file
    // Lines wait until a statement's worth of records goes in at once: one statement per record
    // would cost as much as the record itself.
    static constexpr size_t kLinesPerInsert = 16;
    // By waiting line, by column of the file: the line's values, bound as they are.
    std::vector<std::vector<std::string>> m_values;
    std::vector<size_t> m_givenCount;  // by waiting line: its values
    std::vector<int64_t> m_lineNumber; // by waiting line
    size_t m_waiting = 0;
    std::vector<bool> m_given; // by parameter: a value was bound for this line
    std::vector<CColumn> m_defaults;
    int m_nameParameter = 0;
    bool m_extraFieldShown = false;
    int64_t m_count = 0;
    int m_parameters = 0; // of one record
    CStatement m_insert;
    CStatement m_insertMany; // kLinesPerInsert records
    CStatement m_findName;
    CStatement m_addName;
    std::unordered_set<std::string> m_knownNames;
    COccurrenceIdLines m_occurrenceIds; // given in the file: the line, by value
    int64_t m_bindingLine = 0;
    CTableRules m_rules;     // of the table the records go into
    CTableRules m_nameRules; // of the work names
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
    if (HoldsNul(header)) {
        m_port.ShowMessage(kNulMessage + LineSuffix(1));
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
    m_rules = ReadRules(m_db, m_texts.table);
    m_nameRules = m_table == DataSet::WorkNames ? m_rules : ReadRules(m_db, kWorkNamesTexts.table);
    // A list of the program names its columns by the fields' labels: each is the keyword of its field.
    std::vector<std::string> labels;
    for (const CKeyword& k : m_keywords)
        labels.push_back(FieldLabel(m_texts.table, k.field));
    m_columns.assign(words.size(), {});
    for (size_t i = 0; i < words.size(); ++i) {
        const CKeyword* found = nullptr;
        for (const CKeyword& k : m_keywords)
            if (words[i] == k.keyword) found = &k;
        for (size_t k = 0; k < m_keywords.size() && !found; ++k)
            if (words[i] == labels[k]) found = &m_keywords[k];
        if (!found) {
            m_port.ShowMessage("The keyword\n" + words[i] +
                               "\ncan't be interpreted. Please, check your import file.\n" +
                               m_texts.keywordEnd);
            return false;
        }
        for (CColumn& earlier : m_columns) // the last occurrence wins
            if (earlier.keyword == found) earlier.keyword = nullptr;
        m_columns[i].keyword = found;
        if (found->conversion == Conversion::Text || found->conversion == Conversion::Ruled ||
            found->conversion == Conversion::OccurrenceId)
            m_columns[i].rules = m_rules.fields[Upper(found->field)];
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
    m_parameters = parameter;
    m_given.assign(static_cast<size_t>(parameter) + 1, false);
    m_values.assign(kLinesPerInsert, std::vector<std::string>(m_columns.size()));
    m_givenCount.assign(kLinesPerInsert, 0);
    m_lineNumber.assign(kLinesPerInsert, 0);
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
    const std::string insert =
        "INSERT INTO [" + std::string(m_texts.table) + "](" + names + ") VALUES (" + values + ")";
    m_insert = CStatement(m_db, insert);
    std::string many = insert;
    for (size_t i = 1; i < kLinesPerInsert; ++i)
        many += ",(" + values + ")";
    m_insertMany = CStatement(m_db, many);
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

void CCsvImporter::CheckWorkName(const std::string& name) const {
    const auto rules = m_nameRules.fields.find("NAME");
    if (rules == m_nameRules.fields.end()) return;
    const size_t maxChars = rules->second.maxChars;
    if (TooLong(name, maxChars))
        throw CLineError{ValueMessage("Error 239387", m_texts.requiredKeyword,
                                      "must not have more characters than " + std::to_string(maxChars),
                                      name)};
}

void CCsvImporter::EnsureWorkName(const std::string& name) {
    if (m_knownNames.count(name)) return;
    CheckWorkName(name);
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

void CCsvImporter::BindKeptText(CStatement& st, int parameter, std::string_view value) {
    st.BindTextNoCopy(parameter, value);
}

void CCsvImporter::Bind(CStatement& st, int parameter, const CColumn& column, std::string_view value) {
    const CKeyword& k = *column.keyword;
    switch (k.conversion) {
    case Conversion::Boolean:
        st.BindInt(parameter, value == "true" || (value.empty() && k.trueWhenEmpty) ? 1 : 0);
        return;
    case Conversion::Text: {
        const size_t maxChars = column.rules.maxChars;
        if (TooLong(value, maxChars)) {
            if (k.keyword == std::string_view("Herbar ID"))
                throw CLineError{
                    "Message 786124: A value of a Herbar ID must not have more characters than 50.\n"
                    "Herbar ID: " +
                    std::string(value) + "\nPlease check your input file."};
            throw CLineError{ValueMessage("Error 239387", k.keyword,
                                          "must not have more characters than " + std::to_string(maxChars),
                                          std::string(value))};
        }
        // The species name is "unknown" where it is empty.
        if (value.empty() && column.rules.notEmpty && column.parameter != m_nameParameter)
            throw CLineError{CannotInsert("CHECK constraint failed: " + std::string(k.field) + "_NotEmpty")};
        BindKeptText(st, parameter, value);
        return;
    }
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
        st.BindDouble(parameter, number);
        return;
    }
    case Conversion::Ruled: {
        if (value.empty()) {
            BindKeptText(st, parameter, k.textWhenEmpty);
            return;
        }
        CRuledValueNC ruled = RuledFieldValue(k.field, value);
        if (!ruled.refusal.empty())
            throw CLineError{ValueMessage("Error 239389", k.keyword, ruled.refusal, std::string(value))};
        st.BindText(parameter, ruled.value);
        return;
    }
    case Conversion::WholeNumber: {
        int64_t number = k.whenEmpty;
        const NumberRead read = value.empty() ? NumberRead::Ok : ReadInteger(value, number);
        if (read == NumberRead::NoNumber)
            throw CLineError{
                ValueMessage("Error 239388", k.keyword, "must be a whole number", std::string(value))};
        if (read == NumberRead::OutOfRange || number < k.low || number > k.high)
            throw CLineError{
                ValueMessage("Error 239389", k.keyword,
                             "must lie between " + std::to_string(k.low) + " and " + std::to_string(k.high),
                             std::string(value))};
        st.BindInt(parameter, number);
        return;
    }
    case Conversion::OccurrenceId: {
        if (value.empty()) {
            st.BindText(parameter, NewOccurrenceId());
            return;
        }
        const size_t maxChars = column.rules.maxChars;
        if (TooLong(value, maxChars))
            throw CLineError{ValueMessage("Error 239387", k.keyword,
                                          "must not have more characters than " + std::to_string(maxChars),
                                          std::string(value))};
        // A line is bound again when its statement failed: only another line repeats the value.
        const int64_t seen = m_occurrenceIds.FirstOrAdd(Upper(std::string(value)), m_bindingLine);
        if (seen != m_bindingLine)
            throw CLineError{"Error 239392: The occurrence ID " + std::string(value) +
                             " is given twice in the file, first in line " + std::to_string(seen) +
                             ".\nPlease check your input file."};
        BindKeptText(st, parameter, value);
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
        st.BindInt(parameter, number);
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
        ReadCsvField(rest, m_values[m_waiting][column]);
    }
    InsertValues(std::min(column, m_columns.size()), lineNumber);
}

const std::string& CCsvImporter::BindLine(CStatement& st, int base, size_t slot) {
    static const std::string kUnknown = "unknown";
    m_bindingLine = m_lineNumber[slot];
    std::fill(m_given.begin(), m_given.end(), false);
    const std::string* name = nullptr;
    const std::vector<std::string>& values = m_values[slot];
    for (size_t column = 0; column < m_givenCount[slot]; ++column) {
        const CColumn& c = m_columns[column];
        if (!c.keyword) continue;
        if (c.parameter == m_nameParameter) name = &values[column];
        Bind(st, base + c.parameter, c, values[column]);
        m_given[static_cast<size_t>(c.parameter)] = true;
    }
    // Columns the line has no value for keep the values a line starts with.
    for (const CColumn& c : m_defaults)
        if (!m_given[static_cast<size_t>(c.parameter)]) Bind(st, base + c.parameter, c, {});
    // An empty species name keeps the field's default.
    if (!name || name->empty()) {
        name = &kUnknown;
        BindKeptText(st, base + m_nameParameter, kUnknown);
    }
    return *name;
}

void CCsvImporter::InsertValues(size_t given, int64_t lineNumber) {
    m_givenCount[m_waiting] = given;
    m_lineNumber[m_waiting] = lineNumber;
    const std::string& name = BindLine(m_insertMany, static_cast<int>(m_waiting) * m_parameters, m_waiting);
    if (m_table == DataSet::WorkNames) {
        if (m_knownNames.count(name) || WorkNameExists(name)) return;
        m_knownNames.insert(name);
    } else {
        // The species name must be a work name.
        EnsureWorkName(name);
    }
    if (++m_waiting < kLinesPerInsert) return;
    try {
        m_insertMany.Step();
        m_insertMany.Reset();
        m_count += static_cast<int64_t>(m_waiting);
        m_waiting = 0;
    } catch (const CEngineError&) {
        // None of them went in: one by one, to name the line that cannot.
        m_insertMany.Reset();
        InsertWaiting();
    }
}

void CCsvImporter::InsertWaiting() {
    for (size_t slot = 0; slot < m_waiting; ++slot) {
        BindLine(m_insert, 0, slot);
        try {
            m_insert.Step();
            m_insert.Reset();
        } catch (const CEngineError& e) {
            m_insert.Reset();
            throw CLineError{CannotInsert(e.Description()), m_lineNumber[slot]};
        }
        ++m_count;
    }
    m_waiting = 0;
}

COutcomeNC CCsvImporter::Run() {
    COutcomeNC result;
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
    int64_t lineNumber = 1;
    // A list written by the program starts with an empty row; its labels follow.
    if (!line.startsWithFF && !line.cut && SeparatorsOnly(line.text)) {
        if (!reader.Next(line)) {
            m_port.ShowMessage(m_texts.missingKeyword);
            return result;
        }
        ++lineNumber;
    }
    if (!ReadHeader(line)) return result;
    const int64_t headerLines = lineNumber;
    std::string record;
    // Reads the next line into `line`; false at the end of the file.
    const auto readLine = [&]() {
        if (!reader.Next(line)) return false;
        ++lineNumber;
        if (line.startsWithFF) {
            throw CRefusalNC{UnicodeMessage(m_texts.unicodeData) + LineSuffix(lineNumber)};
        }
        if (LineTooLong(line)) {
            throw CRefusalNC{LongLineMessage(m_texts, m_texts.longData) + LineSuffix(lineNumber)};
        }
        if (HoldsNul(line)) throw CRefusalNC{kNulMessage + LineSuffix(lineNumber)};
        return true;
    };
    const auto next = [&]() {
        for (;;) {
            if (!readLine()) return RowRead::End;
            if (line.text.find_first_not_of(" \t") == std::string::npos) continue;
            const int64_t first = lineNumber;
            // A line break inside an enclosed field belongs to the value: the record goes on.
            record = line.text;
            while (EndsInsideQuotes(record) && readLine()) {
                record += '\n';
                record += line.text;
            }
            try {
                ImportLine(record, first);
            } catch (CLineError& e) {
                if (e.line == 0) e.line = first; // a record of several lines is named by its first
                throw;
            }
            return RowRead::Row;
        }
    };
    // The window counts records: the lines after the header.
    const int64_t lines = std::max<int64_t>(CountFileLines(m_path) - headerLines, 1);
    m_occurrenceIds.Expect(lines);
    return InsertAll("CSV Import", lines, lineNumber, next, [&] { return lineNumber - headerLines; });
}

COutcomeNC CCsvImporter::RunRows(CImportRowsNC& rows) {
    if (!SetHeader(rows.Keywords())) return {};
    m_occurrenceIds.Expect(rows.Rows());
    int64_t lineNumber = 1;
    const auto next = [&]() {
        std::vector<std::string>& values = m_values[m_waiting];
        if (!rows.Next(values, lineNumber)) {
            if (rows.Error().empty()) return RowRead::End;
            throw CRefusalNC{rows.Error() + LineSuffix(lineNumber)};
        }
        const size_t given = std::min(values.size(), m_columns.size());
        values.resize(m_columns.size());
        InsertValues(given, lineNumber);
        return RowRead::Row;
    };
    return InsertAll(rows.Caption(), rows.Size(), lineNumber, next, [&] { return rows.Done(); });
}

COutcomeNC CCsvImporter::InsertAll(const std::string& caption, int64_t total, int64_t& lineNumber,
                                   const std::function<RowRead()>& next,
                                   const std::function<int64_t()>& done) {
    // Index pages stay in memory while the records go in; the cache is a bounded amount.
    const CPragmaGuard cache(m_db, "cache_size", "-16384");
    // Every species name is made a work name before its record goes in, and every value is held
    // to its field's rules: the engine need not look again, record by record. Where a table has
    // rules of its own beyond those, the engine keeps checking them.
    const CPragmaGuard links(m_db, "foreign_keys", "OFF");
    const bool ownChecks = m_rules.complete && m_nameRules.complete;
    const CPragmaGuard checks(m_db, "ignore_check_constraints", ownChecks ? "ON" : "OFF");
    CRecordedRunNC run(caption, m_texts.table);
    run.Total(total).OwnProgress().FailureText(
        [&](const CEngineError& e) { return e.Description() + LineSuffix(lineNumber); });
    if (m_table == DataSet::Collections) run.AppendsOnlyTo("Collections");
    return RunRecorded(m_port, m_db, run, [&](CRecordedWorkNC& w) {
        const std::vector<std::string> indexes = SetIndexesAside();
        PrepareStatements();
        for (;;) {
            RowRead read = RowRead::End;
            try {
                read = next();
                if (read == RowRead::End) InsertWaiting();
            } catch (const CLineError& e) {
                throw CRefusalNC{e.message + LineSuffix(e.line ? e.line : lineNumber)};
            }
            if (read == RowRead::End) break;
            w.progress.StepOrStop(done());
        }
        m_insert = {};
        m_insertMany = {};
        m_findName = {};
        m_addName = {};
        {
            // The engine sorts the keys of a new index in a second thread too, in runs the size of
            // the page cache: small runs sort faster and hold less memory.
            const CPragmaGuard threads(m_db, "threads", "2");
            const CPragmaGuard runs(m_db, "cache_size", "-4096");
            for (const std::string& sql : indexes)
                m_db.Execute(sql);
        }
        return m_count;
    });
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

COutcomeNC ImportCsvFile(CUserInteractionNC& port, CDatabase& db, DataSet table, const std::string& path) {
    CCsvImporter importer(port, db, table, path);
    return importer.Run();
}

COutcomeNC ImportRows(CUserInteractionNC& port, CDatabase& db, CImportRowsNC& rows) {
    CCsvImporter importer(port, db, DataSet::Collections, {});
    return importer.RunRows(rows);
}

std::string ImportDoneMessage(int64_t count, const std::string& remarks) {
    return "Done. " + CountText(count, "new record has", "new records have") + " been inserted." +
           (remarks.empty() ? "" : " " + remarks);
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
                         const std::function<COutcomeNC()>& import, const std::string* remarks) {
    auto& [port, settings, doc, sender] = ctx;
    const DataSet table = *set.Kind();
    const CImportTexts& t = TextsOf(table);
    std::optional<int64_t> currentId;
    if (!set.IsBOF() && !set.IsEOF() && !set.IsDeleted()) currentId = set.GetFieldValue("ID").AsInt();
    const COutcomeNC result = import();
    if (!result.IsDone()) return false;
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
    port.ShowMessage(ImportDoneMessage(result.changed, remarks ? *remarks : std::string()));
    return true;
}

} // namespace nc
