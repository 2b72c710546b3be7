#include "core/db/TableDefinitions.h"

#include "core/db/TextFunctions.h"
#include "core/engine/CDatabase.h"
#include "core/engine/CEngineError.h"
#include "core/engine/CStatement.h"
#include "core/engine/OccurrenceIds.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <map>
#include <mutex>
#include <optional>
#include <regex>

namespace nc {

namespace {

// A generated GUID in SQLite's own terms, so that any tool that inserts gets one: random hex
// digits in the groups 8-4-4-4-12. The engine gives the expression back without its parentheses.
constexpr const char* kGeneratedGuidExpression =
    "'{' || hex(randomblob(4)) || '-' || hex(randomblob(2)) || '-' || hex(randomblob(2)) || '-' || "
    "hex(randomblob(2)) || '-' || hex(randomblob(6)) || '}'";

std::string Unquote(const std::string& text) {
    if (text.size() < 2 || text.front() != '\'' || text.back() != '\'') return text;
    std::string out;
    for (size_t i = 1; i + 1 < text.size(); ++i) {
        out += text[i];
        if (text[i] == '\'' && text[i + 1] == '\'') ++i;
    }
    return out;
}

// Accepts "12", "-1.5", ".5", "1." and "2e3", with optional blanks around them. ColumnSql uses it
// to decide whether a non-text default is written without quotes.
bool IsNumberLiteral(const std::string& s) {
    static const std::regex num(R"(^\s*[-+]?(\d+\.?\d*|\.\d+)([eE][-+]?\d+)?\s*$)");
    return std::regex_match(s, num);
}

// SQLite keeps index names per file; ours are per table, so the stored name carries the table.
std::string StoredIndexName(const std::string& table, const std::string& index) {
    return table + "." + index;
}

// The prefix is compared case-sensitively. A stored name without it, such as an automatic index
// SQLite created itself, comes back whole.
std::string IndexNameFromStored(const std::string& table, const std::string& stored) {
    const std::string prefix = table + ".";
    return stored.rfind(prefix, 0) == 0 ? stored.substr(prefix.size()) : stored;
}

// The table name is matched without regard to case, and the stored CREATE text is returned. A
// missing table raises UnknownTable, which DeleteTable relies on.
std::string TableSql(CDatabase& db, const std::string& table) {
    CStatement st(db, "SELECT sql FROM sqlite_master WHERE type='table' AND name=?1 COLLATE NOCASE");
    st.BindText(1, table);
    if (!st.Step()) throw CEngineError(EngineErrorNo::UnknownTable, "Table '" + table + "' does not exist.");
    return st.ColumnText(0);
}

// Only a primary key on a Long field in ascending order is written as the column's own PRIMARY
// KEY, which makes that column the rowid. Any other primary key is added as a table constraint by
// CreateTableSql.
bool IsRowidKey(const CTableDef& def, const CIndexInfo& idx) {
    if (!idx.primary) return false;
    const CFieldInfo* f = def.Field(idx.field);
    return f && f->type == FieldType::Long && !idx.descending;
}

// Builds one column definition. A rowid key returns early with only its type, the named PRIMARY
// KEY and an optional AUTOINCREMENT. Any other column gets NOCASE collation for text, NOT NULL, a
// default and named checks. For example, a Text field named Country of size 50 that allows empty
// text gives "[Country] TEXT(50) COLLATE NOCASE CONSTRAINT [Country_MaxLength]
// CHECK(length([Country])<=50)".
std::string ColumnSql(const CTableDef& def, const CFieldInfo& f) {
    const std::string col = Bracket(f.name);
    std::string sql = col + " " + DeclaredType(f.type, f.size);
    const CIndexInfo* pk = nullptr;
    for (const auto& idx : def.indexes)
        if (IsRowidKey(def, idx) && idx.field == f.name) pk = &idx;
    if (pk) {
        sql += " CONSTRAINT " + Bracket(pk->name) + " PRIMARY KEY";
        if (f.attributes & FieldAttr::AutoIncrement) sql += " AUTOINCREMENT";
        return sql;
    }
    const bool isText = f.type == FieldType::Text || f.type == FieldType::Memo;
    if (isText) sql += " COLLATE NOCASE";
    if (f.required) sql += " NOT NULL";
    // The generated expressions are written exactly as ReadFields compares them, so a definition
    // read back shows kGeneratedGuidDefault or kGeneratedOccurrenceIdDefault again instead of the
    // expression.
    if (f.type == FieldType::Guid && f.defaultValue == kGeneratedGuidDefault) {
        sql += " DEFAULT (" + std::string(kGeneratedGuidExpression) + ")";
    } else if (f.type == FieldType::Text && f.defaultValue == kGeneratedOccurrenceIdDefault) {
        sql += " DEFAULT (" + std::string(kOccurrenceIdFunction) + "())";
    } else if (!f.defaultValue.empty()) {
        // Upper makes "true" and "False" match as well. A Long default "0" is written as DEFAULT
        // 0, but a Text default "0" is quoted as '0', so the stored value stays text.
        const std::string up = Upper(f.defaultValue);
        if (!isText && (up == "TRUE" || up == "FALSE" || IsNumberLiteral(f.defaultValue)))
            sql += " DEFAULT " + f.defaultValue;
        else
            sql += " DEFAULT " + QuoteSql(f.defaultValue);
    }
    // Named rules, so that the engine's message names the rule a value broke.
    if (f.type == FieldType::Text && f.size > 0)
        sql += " CONSTRAINT " + Bracket(f.name + "_MaxLength") + " CHECK(length(" + col +
               ")<=" + std::to_string(f.size) + ")";
    // ReadFields sets allowZeroLength by looking for this constraint's bracketed name in the
    // CREATE text, so the name must stay exactly "<field>_NotEmpty".
    if (isText && !f.allowZeroLength)
        sql += " CONSTRAINT " + Bracket(f.name + "_NotEmpty") + " CHECK(" + col + "<>'')";
    if (f.type == FieldType::Integer)
        sql += " CONSTRAINT " + Bracket(f.name + "_Range") + " CHECK(" + col + " BETWEEN -32768 AND 32767)";
    if (f.type == FieldType::Byte)
        sql += " CONSTRAINT " + Bracket(f.name + "_Range") + " CHECK(" + col + " BETWEEN 0 AND 255)";
    return sql;
}

std::string CreateTableSql(const CTableDef& def, const std::vector<CRelationInfo>& references,
                           const std::string& sqlName) {
    std::string sql = "CREATE TABLE " + Bracket(sqlName) + " (";
    for (size_t i = 0; i < def.fields.size(); ++i) {
        if (i) sql += ", ";
        sql += ColumnSql(def, def.fields[i]);
    }
    for (const auto& idx : def.indexes)
        if (idx.primary && !IsRowidKey(def, idx))
            sql += ", CONSTRAINT " + Bracket(idx.name) + " PRIMARY KEY(" + Bracket(idx.field) +
                   (idx.descending ? " DESC" : "") + ")";
    for (const auto& rel : references) {
        std::string from, to;
        for (size_t i = 0; i < rel.fields.size(); ++i) {
            if (i) from += ",";
            from += Bracket(rel.fields[i].foreignName);
            if (i) to += ",";
            to += Bracket(rel.fields[i].name);
        }
        sql += ", CONSTRAINT " + Bracket(rel.name) + " FOREIGN KEY(" + from + ") REFERENCES " +
               Bracket(rel.table) + "(" + to + ")";
        if (rel.attributes & RelationAttr::UpdateCascade) sql += " ON UPDATE CASCADE";
        if (rel.attributes & RelationAttr::DeleteCascade) sql += " ON DELETE CASCADE";
    }
    return sql + ")";
}

// The stored name carries the table, for example "Collections.Name". ignoreNulls becomes a partial
// index that leaves out rows where the field is null; ReadTableDef reads the partial flag back
// into ignoreNulls.
std::string CreateIndexSql(const std::string& table, const CIndexInfo& idx) {
    std::string sql = std::string("CREATE ") + (idx.unique ? "UNIQUE " : "") + "INDEX " +
                      Bracket(StoredIndexName(table, idx.name)) + " ON " + Bracket(table) + "(" +
                      Bracket(idx.field) + (idx.descending ? " DESC" : "") + ")";
    if (idx.ignoreNulls) sql += " WHERE " + Bracket(idx.field) + " IS NOT NULL";
    return sql;
}

// Primary keys are skipped because CREATE TABLE already made them.
void CreateIndexes(CDatabase& db, const CTableDef& def) {
    for (const auto& idx : def.indexes)
        if (!idx.primary) db.Execute(CreateIndexSql(def.name, idx));
}

// Rebuilds a table to a new definition, keeping the data of the fields both share. A field the old
// table lacks takes the value of its expression in filled, or else its default. checkRelations false
// where no field a relation uses can have changed.
void Rebuild(CDatabase& db, const CTableDef& newDef, const std::vector<CRelationInfo>& references,
             const std::map<std::string, std::string>& filled = {}, bool checkRelations = true) {
    if (db.InTransaction())
        throw CEngineError(EngineErrorNo::Locked,
                           "The table '" + newDef.name + "' cannot be changed while a transaction is open.");
    // The old definition is read before anything changes, because it decides which fields are
    // copied by name.
    const CTableDef oldDef = ReadTableDef(db, newDef.name);
    db.Execute("PRAGMA foreign_keys=OFF");
    try {
        CTransaction tx(db, TransactionKind::Immediate);
        // Dropping the table also removes its sqlite_sequence row, so the counter is saved first.
        // Example: if the old counter is 120 but the highest remaining id is 90, the copy leaves
        // 90, the update below restores 120, and the next record gets 121 rather than reusing old
        // ids.
        std::optional<int64_t> seq;
        {
            CStatement st(db, "SELECT seq FROM sqlite_sequence WHERE name=?1");
            st.BindText(1, newDef.name);
            if (st.Step()) seq = st.ColumnInt(0);
        } // sqlite_sequence exists in every file that has an auto-increment field
        const std::string tmp = "nc_rebuild_" + newDef.name;
        db.Execute(CreateTableSql(newDef, references, tmp));
        std::string cols, values;
        // A field in both definitions is copied by its name. A new field with an entry in filled
        // gets that SQL expression, evaluated against each old row. Any other new field takes its
        // column default. Old fields missing from newDef are dropped with the old table.
        for (const auto& f : newDef.fields) {
            const auto fill = filled.find(f.name);
            if (!oldDef.Field(f.name) && fill == filled.end()) continue;
            cols += (cols.empty() ? "" : ",") + Bracket(f.name);
            values += (values.empty() ? "" : ",") + (oldDef.Field(f.name) ? Bracket(f.name) : fill->second);
        }
        // When no field is shared or filled, nothing is copied and the new table starts empty.
        if (!cols.empty())
            db.Execute("INSERT INTO " + Bracket(tmp) + " (" + cols + ") SELECT " + values + " FROM " +
                       Bracket(newDef.name));
        // After the drop, the "table.index" names are free again, so CreateIndexes can recreate
        // the indexes under the same stored names once the temporary table carries the real name.
        db.Execute("DROP TABLE " + Bracket(newDef.name));
        db.Execute("ALTER TABLE " + Bracket(tmp) + " RENAME TO " + Bracket(newDef.name));
        CreateIndexes(db, newDef);
        if (seq) {
            CStatement st(db, "UPDATE sqlite_sequence SET seq=max(seq,?1) WHERE name=?2");
            st.BindInt(1, *seq);
            st.BindText(2, newDef.name);
            st.Step();
        }
        // The copy ran with foreign keys off, so the new rows are checked here against their
        // relations. A single row reported is enough to throw before Commit, which leaves the
        // transaction uncommitted.
        if (checkRelations) {
            CStatement check(db, "PRAGMA foreign_key_check(" + Bracket(newDef.name) + ")");
            if (check.Step())
                throw CEngineError(EngineErrorNo::RelationViolated,
                                   "Data in the table '" + newDef.name + "' violate the relation rules.");
        }
        tx.Commit();
    } catch (...) {
        db.Execute("PRAGMA foreign_keys=ON", false);
        throw;
    }
    db.Execute("PRAGMA foreign_keys=ON");
}

// Gives the relations in which the table is the referencing side, matched without regard to case.
// These are the ones its CREATE statement must repeat when the table is rebuilt.
std::vector<CRelationInfo> ReferencesOf(CDatabase& db, const std::string& foreignTable) {
    std::vector<CRelationInfo> out;
    for (auto& r : ReadRelations(db))
        if (Upper(r.foreignTable) == Upper(foreignTable)) out.push_back(std::move(r));
    return out;
}

} // namespace

// Names without "]" are bracketed. Otherwise the name is double-quoted with each '"' doubled: a"]b
// becomes "a""]b".
std::string Bracket(const std::string& name) {
    if (name.find(']') == std::string::npos) return "[" + name + "]";
    std::string out = "\"";
    for (char c : name) {
        if (c == '"') out += '"';
        out += c;
    }
    return out + "\"";
}

bool IsGeneratedDefault(const std::string& defaultValue) {
    return defaultValue == kGeneratedGuidDefault || defaultValue == kGeneratedOccurrenceIdDefault;
}

// Matches without regard to case and returns the first match. The pointer points into fields and
// is valid only while that vector is left unchanged.
const CFieldInfo* CTableDef::Field(const std::string& fieldName) const {
    for (const auto& f : fields)
        if (Upper(f.name) == Upper(fieldName)) return &f;
    return nullptr;
}

// Byte, Currency, Date, Guid and LongBinary fall under Other, so they are not treated as numeric
// here.
ValueKind ValueKindOfType(FieldType type) {
    switch (type) {
    case FieldType::Integer:
    case FieldType::Long:
    case FieldType::Single:
    case FieldType::Double:
        return ValueKind::Numeric;
    case FieldType::Text:
    case FieldType::Memo:
        return ValueKind::Text;
    case FieldType::Boolean:
        return ValueKind::Boolean;
    default:
        return ValueKind::Other;
    }
}

// Every name returned here has a row in TypeFromDeclared, so a type read back comes out the same.
// A Text field without a size is declared TEXT(255). LONGTEXT contains "TEXT", so SQLite gives the
// column text affinity.
std::string DeclaredType(FieldType type, int size) {
    switch (type) {
    case FieldType::Boolean:
        return "BOOLEAN";
    case FieldType::Byte:
        return "TINYINT";
    case FieldType::Integer:
        return "SMALLINT";
    case FieldType::Long:
        return "INTEGER";
    case FieldType::Currency:
        return "CURRENCY";
    case FieldType::Single:
        return "REAL";
    case FieldType::Double:
        return "DOUBLE";
    case FieldType::Date:
        return "DATETIME";
    case FieldType::Text:
        return "TEXT(" + std::to_string(size > 0 ? size : 255) + ")";
    case FieldType::LongBinary:
        return "BLOB";
    case FieldType::Memo:
        return "LONGTEXT"; // text affinity, so digits stay text
    case FieldType::Guid:
        return "GUID";
    default:
        throw CEngineError(EngineErrorNo::Generic,
                           "Invalid field type " + std::to_string(static_cast<int>(type)) + ".");
    }
}

// Splits "NAME(size)" only when the name is letters and blanks and the size is plain digits: "text
// (50)" gives Text of size 50. "DECIMAL(10,2)" fails the digit test, keeps its whole text and ends
// as Unknown. A size on a non-text name is ignored, so "INTEGER(8)" gives Long of size 4.
// "TEXT(0)" keeps Text with the default size 255.
void TypeFromDeclared(const std::string& declared, FieldType& type, int& size) {
    std::string up = Upper(declared);
    int n = -1;
    // "NAME (size)": the name in letters and blanks, the size a number.
    if (const size_t open = up.find('('); open != std::string::npos) {
        const std::string name = Trim(up.substr(0, open));
        const std::string inside = Trim(up.substr(open + 1));
        const std::string digits = inside.empty() || inside.back() != ')'
                                       ? std::string()
                                       : Trim(inside.substr(0, inside.size() - 1));
        const auto letters = [](char c) { return (c >= 'A' && c <= 'Z') || c == ' '; };
        int value = 0;
        const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
        if (!name.empty() && std::all_of(name.begin(), name.end(), letters) && !digits.empty() &&
            std::isdigit(static_cast<unsigned char>(digits.front())) && error == std::errc() &&
            end == digits.data() + digits.size()) {
            up = name;
            n = value;
        }
    }
    struct Row {
        const char* name;
        FieldType type;
        int size;
    };
    static const Row rows[] = {{"BOOLEAN", FieldType::Boolean, 1}, {"BIT", FieldType::Boolean, 1},
                               {"TINYINT", FieldType::Byte, 1},    {"SMALLINT", FieldType::Integer, 2},
                               {"INTEGER", FieldType::Long, 4},    {"INT", FieldType::Long, 4},
                               {"LONG", FieldType::Long, 4},       {"CURRENCY", FieldType::Currency, 8},
                               {"REAL", FieldType::Single, 4},     {"SINGLE", FieldType::Single, 4},
                               {"FLOAT", FieldType::Double, 8},    {"DOUBLE", FieldType::Double, 8},
                               {"DATETIME", FieldType::Date, 8},   {"DATE", FieldType::Date, 8},
                               {"BLOB", FieldType::LongBinary, 0}, {"LONGTEXT", FieldType::Memo, 0},
                               {"MEMO", FieldType::Memo, 0},       {"GUID", FieldType::Guid, 16},
                               {"TEXT", FieldType::Text, 255},     {"VARCHAR", FieldType::Text, 255}};
    for (const auto& r : rows)
        if (up == r.name) {
            type = r.type;
            size = (r.type == FieldType::Text && n > 0) ? n : r.size;
            if (r.type == FieldType::Text && n < 0) { // TEXT without a size holds any length
                type = FieldType::Memo;
                size = 0;
            }
            return;
        }
    type = FieldType::Unknown;
    size = 0;
}

// SQLite's own sqlite_ tables are left out, and the names come in creation order.
std::vector<std::string> TableDefNames(CDatabase& db) {
    std::vector<std::string> out;
    CStatement st(db, "SELECT name FROM sqlite_master WHERE type='table' AND substr(name,1,7)<>'sqlite_' "
                      "ORDER BY rowid");
    while (st.Step())
        out.push_back(st.ColumnText(0));
    return out;
}

bool TableExists(CDatabase& db, const std::string& table) {
    CStatement st(db, "SELECT 1 FROM sqlite_master WHERE type='table' AND name=?1 COLLATE NOCASE");
    st.BindText(1, table);
    return st.Step();
}

namespace {

// The table's stored name and fields into def; its CREATE statement, and the field that is its
// rowid, if one is.
struct CFieldsRead {
    // sql is the table's CREATE text as stored. rowidKeyField names the INTEGER primary key
    // column, if there is one.
    std::string sql;
    std::optional<std::string> rowidKeyField;
};

// The fields follow from the table's CREATE statement alone: read once per statement text, so that a
// set opens without reading them again.
struct CFieldsOfSql {
    std::vector<CFieldInfo> fields;
    std::optional<std::string> rowidKeyField;
};
std::mutex g_fieldsLock;
// Keyed by the whole CREATE text, which holds the table name and every column. A changed table
// therefore gives a new key, and a stale entry is never found.
std::map<std::string, CFieldsOfSql> g_fieldsOfSql;

CFieldsRead ReadFields(CDatabase& db, const std::string& table, CTableDef& def) {
    CFieldsRead read;
    {
        CStatement st(db, "SELECT name,sql FROM sqlite_master WHERE type='table' AND name=?1 COLLATE NOCASE");
        st.BindText(1, table);
        if (!st.Step())
            throw CEngineError(EngineErrorNo::UnknownTable, "Table '" + table + "' does not exist.");
        def.name = st.ColumnText(0);
        read.sql = st.ColumnText(1);
    }
    {
        const std::lock_guard<std::mutex> lock(g_fieldsLock);
        if (const auto known = g_fieldsOfSql.find(read.sql); known != g_fieldsOfSql.end()) {
            def.fields = known->second.fields;
            read.rowidKeyField = known->second.rowidKeyField;
            return read;
        }
    }
    const bool autoIncrement = Upper(read.sql).find("AUTOINCREMENT") != std::string::npos;
    CStatement cols(db, "PRAGMA table_xinfo(" + Bracket(def.name) + ")");
    int ordinal = 0;
    while (cols.Step()) {
        if (cols.ColumnInt(6) != 0) continue; // hidden or generated columns
        CFieldInfo f;
        f.name = cols.ColumnText(1);
        TypeFromDeclared(cols.ColumnText(2), f.type, f.size);
        f.ordinal = ++ordinal;
        f.required = cols.ColumnInt(3) != 0;
        // The raw default is compared with the generated expressions before Unquote's result is
        // kept, because those expressions contain quotes of their own.
        f.defaultValue = cols.ColumnIsNull(4) ? std::string() : Unquote(cols.ColumnText(4));
        if (!cols.ColumnIsNull(4) && cols.ColumnText(4) == kGeneratedGuidExpression)
            f.defaultValue = kGeneratedGuidDefault;
        if (!cols.ColumnIsNull(4) && cols.ColumnText(4) == std::string(kOccurrenceIdFunction) + "()")
            f.defaultValue = kGeneratedOccurrenceIdDefault;
        const bool isText = f.type == FieldType::Text || f.type == FieldType::Memo;
        f.attributes = isText ? FieldAttr::Variable : FieldAttr::Fixed;
        f.allowZeroLength = isText && read.sql.find(Bracket(f.name + "_NotEmpty")) == std::string::npos;
        const bool isPk = cols.ColumnInt(5) == 1;
        if (isPk && Upper(cols.ColumnText(2)) == "INTEGER") {
            read.rowidKeyField = f.name;
            if (autoIncrement) f.attributes |= FieldAttr::AutoIncrement;
        }
        def.fields.push_back(std::move(f));
    }
    const std::lock_guard<std::mutex> lock(g_fieldsLock);
    // Clearing the whole map keeps at most 64 CREATE texts in memory; later reads simply fill it
    // again.
    if (g_fieldsOfSql.size() >= 64) g_fieldsOfSql.clear(); // a program that makes tables on and on
    g_fieldsOfSql[read.sql] = {def.fields, read.rowidKeyField};
    return read;
}

} // namespace

CTableDef ReadTableFields(CDatabase& db, const std::string& table) {
    CTableDef def;
    ReadFields(db, table, def);
    return def;
}

// A rowid key has no entry in index_list, so it is added first from ReadFields, under the
// constraint name found in the CREATE text, or "PrimaryKey" when none is found. Other indexes take
// the flags index_list reports and follow their order in sqlite_master. An index from a
// table-level primary key, origin "pk", also takes that constraint name. Only the first key column
// of an index becomes its field.
CTableDef ReadTableDef(CDatabase& db, const std::string& table) {
    CTableDef def;
    const CFieldsRead read = ReadFields(db, table, def);
    const std::string& sql = read.sql;
    const std::optional<std::string>& rowidKeyField = read.rowidKeyField;
    std::string pkName = "PrimaryKey";
    {
        static const std::regex pkRe(R"(CONSTRAINT\s+[\["]([^\]"]+)[\]"]\s+PRIMARY\s+KEY)",
                                     std::regex::icase);
        std::smatch m;
        if (std::regex_search(sql, m, pkRe)) pkName = m[1].str();
    }
    if (rowidKeyField) {
        CIndexInfo pk;
        pk.name = pkName;
        pk.field = *rowidKeyField;
        pk.primary = pk.unique = pk.required = true;
        def.indexes.push_back(pk);
    }
    // Flags per index, then the indexes in the order they were created.
    struct ListRow {
        bool unique;
        std::string origin;
        bool partial;
    };
    std::map<std::string, ListRow> list;
    {
        CStatement st(db, "PRAGMA index_list(" + Bracket(def.name) + ")");
        while (st.Step())
            list[st.ColumnText(1)] = {st.ColumnInt(2) != 0, st.ColumnText(3), st.ColumnInt(4) != 0};
    }
    std::vector<std::string> order;
    {
        CStatement st(db, "SELECT name FROM sqlite_master WHERE type='index' AND tbl_name=?1 ORDER BY rowid");
        st.BindText(1, def.name);
        while (st.Step())
            order.push_back(st.ColumnText(0));
    }
    for (const auto& stored : order) {
        auto it = list.find(stored);
        if (it == list.end()) continue;
        CIndexInfo idx;
        idx.unique = it->second.unique;
        idx.primary = it->second.origin == "pk";
        idx.name = idx.primary ? pkName : IndexNameFromStored(def.name, stored);
        idx.ignoreNulls = it->second.partial;
        CStatement xi(db, "PRAGMA index_xinfo(" + Bracket(stored) + ")");
        bool allRequired = true;
        while (xi.Step()) {
            if (xi.ColumnInt(5) == 0) continue; // not a key column
            if (idx.field.empty()) {
                idx.field = xi.ColumnText(2);
                idx.descending = xi.ColumnInt(3) != 0;
            }
            const CFieldInfo* f = def.Field(xi.ColumnText(2));
            if (!f || !f->required) allRequired = false;
        }
        // The file keeps no "required" flag of its own for an index: a unique index
        // over fields that must hold a value is what a required index enforces.
        idx.required = idx.primary || (idx.unique && allRequired);
        def.indexes.push_back(std::move(idx));
    }
    return def;
}

CFieldInfo ReadFieldInfo(CDatabase& db, const std::string& table, const std::string& field) {
    CTableDef def = ReadTableFields(db, table);
    const CFieldInfo* f = def.Field(field);
    if (!f)
        throw CEngineError(EngineErrorNo::ItemNotFound,
                           "Item not found in this collection: field '" + field + "'.");
    return *f;
}

// foreign_key_list does not give constraint names, so they are recovered from the CREATE text by
// matching the first column of each FOREIGN KEY: "CONSTRAINT [R] FOREIGN KEY([WorkID]" maps WORKID
// to R. Rows sharing an id form one relation of several fields, with column 3 the local field and
// column 4 the referenced one. An unnamed relation becomes "<table>_Relation<id>".
std::vector<CRelationInfo> ReadRelations(CDatabase& db) {
    static const std::regex fkRe(
        R"(CONSTRAINT\s+[\["]([^\]"]+)[\]"]\s+FOREIGN\s+KEY\s*\(\s*[\["]?([^\]",)]+))", std::regex::icase);
    std::vector<CRelationInfo> out;
    for (const auto& table : TableDefNames(db)) {
        const std::string sql = TableSql(db, table);
        std::map<std::string, std::string> nameByFirstColumn;
        for (std::sregex_iterator it(sql.begin(), sql.end(), fkRe), end; it != end; ++it)
            nameByFirstColumn[Upper((*it)[2].str())] = (*it)[1].str();
        std::map<int64_t, CRelationInfo> byId;
        CStatement st(db, "PRAGMA foreign_key_list(" + Bracket(table) + ")");
        while (st.Step()) {
            CRelationInfo& r = byId[st.ColumnInt(0)];
            r.table = st.ColumnText(2);
            r.foreignTable = table;
            r.fields.push_back({st.ColumnText(4), st.ColumnText(3)});
            r.attributes = 0;
            if (Upper(st.ColumnText(5)) == "CASCADE") r.attributes |= RelationAttr::UpdateCascade;
            if (Upper(st.ColumnText(6)) == "CASCADE") r.attributes |= RelationAttr::DeleteCascade;
        }
        for (auto& [id, r] : byId) {
            auto n = nameByFirstColumn.find(Upper(r.fields.front().foreignName));
            r.name = n != nameByFirstColumn.end() ? n->second : table + "_Relation" + std::to_string(id);
            out.push_back(std::move(r));
        }
    }
    return out;
}

void CreateTable(CDatabase& db, const CTableDef& def) {
    CreateTable(db, def, {});
}

// The table and its indexes are created in one transaction, so an index that fails leaves no table
// behind.
void CreateTable(CDatabase& db, const CTableDef& def, const std::vector<CRelationInfo>& references) {
    CTransaction tx(db);
    db.Execute(CreateTableSql(def, references, def.name));
    CreateIndexes(db, def);
    tx.Commit();
}

void DeleteTable(CDatabase& db, const std::string& table) {
    TableSql(db, table); // unknown table: engine error
    db.Execute("DROP TABLE " + Bracket(table));
}

// A field placed past the end, or with no ordinal, is added in place with ADD COLUMN. An empty
// definition is passed so the field cannot become a rowid key. Any other ordinal inserts the field
// at that position and rebuilds the table: with five fields, ordinal 3 puts it third, while
// ordinal 0 or 6 appends it.
void AddField(CDatabase& db, const std::string& table, const CFieldInfo& field) {
    CTableDef def = ReadTableDef(db, table);
    if (def.Field(field.name))
        throw CEngineError(EngineErrorNo::DuplicateKey, "The field '" + field.name + "' already exists.");
    CFieldInfo f = field;
    const bool append = f.ordinal <= 0 || f.ordinal > static_cast<int>(def.fields.size());
    if (append) {
        // A required field needs a default for the records already there.
        db.Execute("ALTER TABLE " + Bracket(def.name) + " ADD COLUMN " + ColumnSql(CTableDef{}, f));
        return;
    }
    def.fields.insert(def.fields.begin() + (f.ordinal - 1), f);
    Rebuild(db, def, ReferencesOf(db, def.name));
}

// All new fields are appended in a single rebuild. A name given twice in fields throws, because
// the earlier copy is already in def when the later one is checked. A non-empty value is an SQL
// expression evaluated against each existing row, such as "0" or another field's bracketed name.
// The indexes are created along with the rebuilt table.
void AddFields(CDatabase& db, const std::string& table, const std::vector<CAddedFieldNC>& fields,
               const std::vector<CIndexInfo>& indexes) {
    CTableDef def = ReadTableDef(db, table);
    std::map<std::string, std::string> filled;
    for (const CAddedFieldNC& added : fields) {
        if (def.Field(added.field.name))
            throw CEngineError(EngineErrorNo::DuplicateKey,
                               "The field '" + added.field.name + "' already exists.");
        CFieldInfo f = added.field;
        f.ordinal = static_cast<int>(def.fields.size()) + 1;
        def.fields.push_back(f);
        if (!added.value.empty()) filled[f.name] = added.value;
    }
    for (const CIndexInfo& idx : indexes)
        def.indexes.push_back(idx);
    // The old fields keep their values, so the relations hold as they held.
    Rebuild(db, def, ReferencesOf(db, def.name), filled, false);
}

// Refused when any index, the rowid key included, has this field as its field, or when any
// relation uses it on either side. The column is then dropped under its stored spelling.
void DeleteField(CDatabase& db, const std::string& table, const std::string& field) {
    CTableDef def = ReadTableDef(db, table);
    const CFieldInfo* f = def.Field(field);
    if (!f)
        throw CEngineError(EngineErrorNo::ItemNotFound,
                           "Item not found in this collection: field '" + field + "'.");
    auto refused = [&] {
        throw CEngineError(EngineErrorNo::FieldInIndex,
                           "Cannot delete the field '" + field + "': it is part of an index or a relation.");
    };
    for (const auto& idx : def.indexes)
        if (Upper(idx.field) == Upper(field)) refused();
    for (const auto& r : ReadRelations(db))
        for (const auto& p : r.fields)
            if ((Upper(r.table) == Upper(def.name) && Upper(p.name) == Upper(field)) ||
                (Upper(r.foreignTable) == Upper(def.name) && Upper(p.foreignName) == Upper(field)))
                refused();
    db.Execute("ALTER TABLE " + Bracket(def.name) + " DROP COLUMN " + Bracket(f->name));
}

void ChangeFieldType(CDatabase& db, const std::string& table, const CFieldInfo& field) {
    ChangeFields(db, table, {field});
}

// Each given field replaces the whole stored definition of its namesake but keeps the stored
// spelling of the name, so fields cannot be renamed here. All the changes go through one rebuild,
// which copies the data by name into the new types. A value that breaks a new check makes the
// rebuild throw before anything is committed.
void ChangeFields(CDatabase& db, const std::string& table, const std::vector<CFieldInfo>& fields) {
    CTableDef def = ReadTableDef(db, table);
    for (const CFieldInfo& field : fields) {
        auto it = std::find_if(def.fields.begin(), def.fields.end(),
                               [&](const CFieldInfo& f) { return Upper(f.name) == Upper(field.name); });
        if (it == def.fields.end())
            throw CEngineError(EngineErrorNo::ItemNotFound,
                               "Item not found in this collection: field '" + field.name + "'.");
        const std::string storedName = it->name;
        *it = field;
        it->name = storedName;
    }
    Rebuild(db, def, ReferencesOf(db, def.name));
}

// SQLite cannot add a primary key to an existing table, so a primary index rebuilds the table. Any
// other index is a single CREATE INDEX.
void CreateIndex(CDatabase& db, const std::string& table, const CIndexInfo& index) {
    CTableDef def = ReadTableDef(db, table);
    if (!def.Field(index.field))
        throw CEngineError(EngineErrorNo::ItemNotFound,
                           "Item not found in this collection: field '" + index.field + "'.");
    if (index.primary) {
        def.indexes.push_back(index);
        Rebuild(db, def, ReferencesOf(db, def.name));
        return;
    }
    db.Execute(CreateIndexSql(def.name, index));
}

// The index name is matched exactly, including case. A primary key can only be removed by
// rebuilding the table without it.
void DeleteIndex(CDatabase& db, const std::string& table, const std::string& indexName) {
    CTableDef def = ReadTableDef(db, table);
    auto it = std::find_if(def.indexes.begin(), def.indexes.end(),
                           [&](const CIndexInfo& i) { return i.name == indexName; });
    if (it == def.indexes.end())
        throw CEngineError(EngineErrorNo::ItemNotFound,
                           "Item not found in this collection: index '" + indexName + "'.");
    if (it->primary) {
        def.indexes.erase(it);
        Rebuild(db, def, ReferencesOf(db, def.name));
        return;
    }
    db.Execute("DROP INDEX " + Bracket(StoredIndexName(def.name, indexName)));
}

// The referenced side needs a unique or primary index whose field is the relation's single field,
// so a relation of more than one field is always refused here. The referencing table is rebuilt
// with its existing relations plus this one, under the stored spelling of both table names.
// Because relations are checked during that rebuild, existing rows that break the new relation
// make it throw.
void CreateRelation(CDatabase& db, const CRelationInfo& relation) {
    if (relation.fields.empty())
        throw CEngineError(EngineErrorNo::Generic, "The relation '" + relation.name + "' names no fields.");
    for (const auto& r : ReadRelations(db))
        if (Upper(r.name) == Upper(relation.name))
            throw CEngineError(EngineErrorNo::DuplicateKey,
                               "The relation '" + relation.name + "' already exists.");
    const CTableDef primary = ReadTableDef(db, relation.table);
    CTableDef foreign = ReadTableDef(db, relation.foreignTable);
    // The referenced fields must be unique, or the engine could not tell which record a value names.
    bool uniqueKey = false;
    for (const auto& idx : primary.indexes)
        if ((idx.unique || idx.primary) && relation.fields.size() == 1 &&
            Upper(idx.field) == Upper(relation.fields[0].name))
            uniqueKey = true;
    if (!uniqueKey)
        throw CEngineError(EngineErrorNo::RelationViolated,
                           "No unique index found for the referenced field of the primary table '" +
                               relation.table + "'.");
    for (const auto& p : relation.fields)
        if (!foreign.Field(p.foreignName))
            throw CEngineError(EngineErrorNo::ItemNotFound,
                               "Item not found in this collection: field '" + p.foreignName + "'.");
    CRelationInfo rel = relation;
    rel.table = primary.name;
    rel.foreignTable = foreign.name;
    auto refs = ReferencesOf(db, foreign.name);
    refs.push_back(rel);
    Rebuild(db, foreign, refs);
}

// The name is matched without regard to case. The referencing table is rebuilt with its other
// relations only. A name that matches no relation raises ItemNotFound.
void DeleteRelation(CDatabase& db, const std::string& name) {
    for (const auto& r : ReadRelations(db)) {
        if (Upper(r.name) != Upper(name)) continue;
        auto refs = ReferencesOf(db, r.foreignTable);
        std::erase_if(refs, [&](const CRelationInfo& x) { return Upper(x.name) == Upper(name); });
        Rebuild(db, ReadTableDef(db, r.foreignTable), refs);
        return;
    }
    throw CEngineError(EngineErrorNo::ItemNotFound,
                       "Item not found in this collection: relation '" + name + "'.");
}

} // namespace nc
