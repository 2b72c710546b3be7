#pragma once
// Table, field, index and relation definitions of a database: creating them,
// reading them back from the file, and changing them (a change SQLite's
// ALTER TABLE cannot make rebuilds the table with its data kept).
#include <string>
#include <vector>

namespace nc {

class CDatabase;

// The engine's field type codes.
enum class FieldType : int {
    Unknown = 0,
    Boolean = 1,
    Byte = 2,
    Integer = 3, // 16-bit
    Long = 4,    // 32-bit
    Currency = 5,
    Single = 6,
    Double = 7,
    Date = 8,
    Text = 10,
    LongBinary = 11,
    Memo = 12,
    Guid = 15,
};

// How a field's values are typed, checked and compared.
enum class ValueKind : int { Other = 0, Numeric = 3, Text = 5, Boolean = 8 };

// The engine's field attribute bits.
namespace FieldAttr {
constexpr int Fixed = 1;
constexpr int Variable = 2;
constexpr int AutoIncrement = 16;
constexpr int Updatable = 32;
} // namespace FieldAttr

// The engine's relation attribute bits.
namespace RelationAttr {
constexpr int UpdateCascade = 256;
constexpr int DeleteCascade = 4096;
} // namespace RelationAttr

// The default of a GUID field that gives each new record a generated value of its own.
inline constexpr const char* kGeneratedGuidDefault = "GenGUID()";
// The default of a text field that gives each new record an occurrence identifier of its own.
inline constexpr const char* kGeneratedOccurrenceIdDefault = "GenOccurrenceID()";
// True for either generated default: a value the engine makes, never a text to show or copy.
bool IsGeneratedDefault(const std::string& defaultValue);

struct CFieldInfo {
    std::string name; // without brackets
    FieldType type = FieldType::Text;
    int size = 0;
    int attributes = 0;
    int ordinal = 0; // 1-based; 0 = append
    bool required = false;
    bool allowZeroLength = true;
    std::string defaultValue; // as written: "FALSE", "0.0", "unknown", "-999"
    bool operator==(const CFieldInfo&) const = default;
};

struct CIndexInfo {
    std::string name;
    std::string field; // single-field indexes
    bool descending = false;
    bool primary = false;
    bool unique = false;
    bool clustered = false;
    bool ignoreNulls = false;
    bool required = false;
    bool foreign = false;
    bool operator==(const CIndexInfo&) const = default;
};

struct CRelationField {
    std::string name;        // field of the primary table
    std::string foreignName; // field of the foreign table
    bool operator==(const CRelationField&) const = default;
};

struct CRelationInfo {
    std::string name;
    std::string table;        // primary table
    std::string foreignTable; // table that holds the reference
    int attributes = 0;
    std::vector<CRelationField> fields;
    bool operator==(const CRelationInfo&) const = default;
};

struct CTableDef {
    std::string name;
    std::vector<CFieldInfo> fields;
    std::vector<CIndexInfo> indexes;
    const CFieldInfo* Field(const std::string& fieldName) const;
};

// Value kind derived from a field type: 3 numeric, 5 text, 8 boolean, 0 other.
ValueKind ValueKindOfType(FieldType type);
// The declared SQL type a field type is stored with, and the way back.
std::string DeclaredType(FieldType type, int size);
void TypeFromDeclared(const std::string& declared, FieldType& type, int& size);

// Names of the user tables, in creation order.
std::vector<std::string> TableDefNames(CDatabase& db);
bool TableExists(CDatabase& db, const std::string& table);
CTableDef ReadTableDef(CDatabase& db, const std::string& table);
// The table's name and fields only, without its indexes.
CTableDef ReadTableFields(CDatabase& db, const std::string& table);
CFieldInfo ReadFieldInfo(CDatabase& db, const std::string& table, const std::string& field);
std::vector<CRelationInfo> ReadRelations(CDatabase& db);

void CreateTable(CDatabase& db, const CTableDef& def);
// A table whose records are bound by relations to other tables, it being their foreign table.
void CreateTable(CDatabase& db, const CTableDef& def, const std::vector<CRelationInfo>& references);
void DeleteTable(CDatabase& db, const std::string& table);
// Adds a field; ordinal 0 (or past the end) appends it.
void AddField(CDatabase& db, const std::string& table, const CFieldInfo& field);
// Fields appended in one rebuild of the table, in one transaction, with new indexes over them.
// Each record's value of an added field is its SQL expression (evaluated per record), or the
// field's default where the expression is empty.
struct CAddedFieldNC {
    CFieldInfo field;
    std::string value;
};
void AddFields(CDatabase& db, const std::string& table, const std::vector<CAddedFieldNC>& fields,
               const std::vector<CIndexInfo>& indexes);
// Deletes a field; refused while an index or relation uses it.
void DeleteField(CDatabase& db, const std::string& table, const std::string& field);
// Gives the field of the same name a new type, size and rules in place, its values kept and
// converted by the new type (a number stored in a field that becomes text is kept as its text).
void ChangeFieldType(CDatabase& db, const std::string& table, const CFieldInfo& field);
// Several fields at once, with one rebuild of the table.
void ChangeFields(CDatabase& db, const std::string& table, const std::vector<CFieldInfo>& fields);
void CreateIndex(CDatabase& db, const std::string& table, const CIndexInfo& index);
void DeleteIndex(CDatabase& db, const std::string& table, const std::string& indexName);
// Creates a relation with enforced integrity; existing data must satisfy it.
void CreateRelation(CDatabase& db, const CRelationInfo& relation);
void DeleteRelation(CDatabase& db, const std::string& name);

// Brackets a name for SQL text: Name -> [Name].
std::string Bracket(const std::string& name);

} // namespace nc
