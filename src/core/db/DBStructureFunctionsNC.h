#pragma once
// The schema of a database of this product: tables, field descriptors, indexes,
// the relation, and the creation of a new database from them.
#include "core/db/TableDefinitions.h"

#include <string>
#include <vector>

namespace nc {

class CUserInteractionNC;

inline constexpr const char* LatestStructureVersion = "20270101";
// The version before it, whose Collections table ends with its first 26 fields.
inline constexpr const char* PreviousStructureVersion = "20100114";
inline constexpr int CollectionsFieldsBefore20270101 = 26;
// The field that identifies a record across files; never changed once given.
inline constexpr const char* kOccurrenceIdField = "OccurrenceID";
// The ranges of the whole-number fields of version 20270101: half the equator in metres, and the
// sheets of one gathering.
inline constexpr int kMaxCoordinateUncertainty = 20037509;
inline constexpr int kMaxDuplicates = 999;
// What a record is when nobody said otherwise.
inline constexpr const char* kDefaultBasisOfRecord = "PreservedSpecimen";
inline constexpr const char* ProductName = "NerivoCollections";
inline constexpr const char* DatabaseLocale = ";LANGID=0x0409;CP=1252;COUNTRY=0";

// Field groups.
enum class FieldGroup : int {
    Picklist = 11,
    Data = 12,
    RecordId = 13,
    Special = 14,
    TempMarks = 16,
};

struct CFieldDescriptor {
    std::string label;
    std::string name; // bracketed: "[SpeciesName]"
    FieldType type = FieldType::Text;
    int size = 0;
    int attributes = 0;
    bool allowZeroLength = false;
    std::string defaultValue;
    bool required = false;
    int width = 40;
    std::string format;
    FieldGroup group = FieldGroup::Data;
    ValueKind valueKind = ValueKind::Other;
    int ordinal = 0; // from 1
    std::string PlainName() const { return name.substr(1, name.size() - 2); }
};

// "Collections", "WorkNames", "Settings".
std::vector<std::string> TableNames();

// Appends the descriptors the kind selects; returns the size of the list afterwards.
// table: a table name, or the record set class of a data table.
int FieldDescriptors(CUserInteractionNC& port, const std::string& table, int kind,
                     std::vector<CFieldDescriptor>& out);
// The label users see for a stored field name ("SpNameOriginal" or "[SpNameOriginal]") of the
// table (a table name or a record set class, or "" for any table: a name means the same in each);
// a name the table does not hold is answered as given.
std::string FieldLabel(const std::string& table, const std::string& name);
// The stored name ("SpNameOriginal") of a label or a stored name of the table ("" for any table);
// "" for neither.
std::string StoredFieldName(const std::string& table, const std::string& labelOrName);
// The fields the program keeps for itself (the temporary marks and the changed flag): offered
// only where a command is about marks.
bool IsProgramOwnedField(const std::string& name);

int IndexDescriptors(CUserInteractionNC& port, const std::string& table, std::vector<CIndexInfo>& out);
int RelationDescriptors(CUserInteractionNC& port, std::vector<CRelationInfo>& out);

// The table definition a new database gets for the table.
CTableDef ExpectedTableDef(CUserInteractionNC& port, const std::string& table);

// Creates a new database file with every table, index and (with relations) the relation.
bool CreateDatabase(CUserInteractionNC& port, const std::string& path, bool withRelations);

} // namespace nc
