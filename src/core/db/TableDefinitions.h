#pragma once
// Table, field, index and relation definitions of a database: creating them,
// reading them back from the file, and changing them (a change SQLite's
// ALTER TABLE cannot make rebuilds the table with its data kept).
#include <string>
#include <vector>

namespace nc {

class CDatabase;

// The engine's field type codes.
namespace FieldType {
constexpr int Boolean = 1;
constexpr int Byte = 2;
constexpr int Integer = 3; // 16-bit
constexpr int Long = 4;    // 32-bit
constexpr int Currency = 5;
constexpr int Single = 6;
constexpr int Double = 7;
constexpr int Date = 8;
constexpr int Text = 10;
constexpr int LongBinary = 11;
constexpr int Memo = 12;
constexpr int Guid = 15;
} // namespace FieldType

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

struct CFieldInfo {
    std::string name; // without brackets
    int type = FieldType::Text;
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
int ValueKindOfType(int type);
// The declared SQL type a field type is stored with, and the way back.
std::string DeclaredType(int type, int size);
void TypeFromDeclared(const std::string& declared, int& type, int& size);

// Names of the user tables, in creation order.
std::vector<std::string> TableDefNames(CDatabase& db);
bool TableExists(CDatabase& db, const std::string& table);
CTableDef ReadTableDef(CDatabase& db, const std::string& table);
CFieldInfo ReadFieldInfo(CDatabase& db, const std::string& table, const std::string& field);
std::vector<CRelationInfo> ReadRelations(CDatabase& db);

void CreateTable(CDatabase& db, const CTableDef& def);
void DeleteTable(CDatabase& db, const std::string& table);
// Adds a field; ordinal 0 (or past the end) appends it.
void AddField(CDatabase& db, const std::string& table, const CFieldInfo& field);
// Deletes a field; refused while an index or relation uses it.
void DeleteField(CDatabase& db, const std::string& table, const std::string& field);
void CreateIndex(CDatabase& db, const std::string& table, const CIndexInfo& index);
void DeleteIndex(CDatabase& db, const std::string& table, const std::string& indexName);
// Creates a relation with enforced integrity; existing data must satisfy it.
void CreateRelation(CDatabase& db, const CRelationInfo& relation);
void DeleteRelation(CDatabase& db, const std::string& name);

// Brackets a name for SQL text: Name -> [Name].
std::string Bracket(const std::string& name);

} // namespace nc
