/*
 * Describes the database schema as static row tables and derives from them everything the program
 * asks about fields: descriptor lists filtered by a numeric kind, labels and stored names,
 * indexes, the one relation, and engine table definitions. Each lookup resolves a table name, or a
 * data set's record set class name, to one of three row arrays. FieldDescriptors turns rows into
 * descriptors, and ExpectedTableDef turns those into engine fields plus indexes. CreateDatabase
 * walks TableNames in order, creates each table from its expected definition, seeds Settings with
 * the structure version and product rows, and only then adds the relation, since it spans two
 * tables.
 */
#include "core/db/DBStructureFunctionsNC.h"

#include "core/db/CRecordSet.h"
#include "core/db/DataSet.h"
#include "core/engine/CDatabase.h"
#include "core/engine/CEngineError.h"
#include "core/port/CUserInteractionNC.h"

namespace nc {

namespace {

using FT = FieldType;
// Short names that keep the row tables readable; AutoFixed marks a key column that is both
// auto-numbered and fixed in size.
constexpr int Fixed = FieldAttr::Fixed;
constexpr int Variable = FieldAttr::Variable;
constexpr FieldGroup Data = FieldGroup::Data;
constexpr int AutoFixed = FieldAttr::AutoIncrement | FieldAttr::Fixed;

// One field as declared: stored name, user label, engine type and size, attributes, required and
// zero-length flags, default as text, display width, format and group; the row's position is the
// field's ordinal.
struct Row {
    const char* name;
    const char* label;
    FT type;
    int size;
    int attributes;
    bool required;
    bool zeroLength;
    const char* def;
    int width;
    const char* format;
    FieldGroup group;
};

// Row order is the column order of a new Collections table and the ordinal each descriptor gets.
const Row kCollections[] = {
    {"ID", "ID", FieldType::Long, 4, AutoFixed, false, false, "0", 50, "I20", FieldGroup::RecordId},
    {"Selection", "Selection", FieldType::Boolean, 1, Fixed, true, false, "FALSE", 40, "", Data},
    {"Family", "Family", FieldType::Text, 50, Variable, false, true, "", 150, "C50", Data},
    {"Genus", "Genus", FieldType::Text, 50, Variable, false, true, "", 150, "C50", Data},
    {"Epithet", "Epithet", FieldType::Text, 50, Variable, false, true, "", 150, "C50", Data},
    {"Subspecies", "Subspecies", FieldType::Text, 50, Variable, false, true, "", 150, "C50", Data},
    {"Variety", "Variety", FieldType::Text, 50, Variable, false, true, "", 150, "C50", Data},
    {"SpeciesName", "Species name", FieldType::Text, 110, Variable, true, false, "unknown", 330, "C110",
     Data},
    {"SpNameOriginal", "Species name (original)", FieldType::Text, 110, Variable, true, false, "unknown", 330,
     "C110", Data},
    {"Collector_Observer", "Collector", FieldType::Text, 120, Variable, false, true, "", 360, "C120", Data},
    {"CollectionNumber", "Collection number", FieldType::Text, 50, Variable, false, true, "", 150, "C50",
     Data},
    {"Date", "Date", FieldType::Text, 8, Variable, false, true, "", 80, "", Data},
    {"GridRef", "Grid reference", FieldType::Text, 50, Variable, false, true, "", 150, "C50", Data},
    {"Latitude", "Latitude", FieldType::Double, 8, Fixed, true, false, "0.0", 100, "F7.4", Data},
    {"Longitude", "Longitude", FieldType::Double, 8, Fixed, true, false, "0.0", 100, "F7.4", Data},
    {"Locality", "Locality", FieldType::Text, 255, Variable, false, true, "", 330, "C255", Data},
    {"Altitude", "Altitude", FieldType::Integer, 2, Fixed, true, false, "-999", 40, "I2", Data},
    {"Notes", "Notes", FieldType::Memo, 0, Variable, false, true, "", 330, "", Data},
    {"HerbarID", "HerbarID", FieldType::Text, 50, Variable, false, true, "", 30, "C10", Data},
    {"HerbarLocation", "Herbar location", FieldType::Text, 255, Variable, false, true, "", 330, "C255", Data},
    {"SourceProvider", "Source provider", FieldType::Text, 50, Variable, false, true, "", 150, "C50", Data},
    {"Proposal", "Proposal", FieldType::Memo, 0, Variable, false, true, "", 330, "", Data},
    {"Rationale", "Rationale", FieldType::Memo, 0, Variable, false, true, "", 330, "", Data},
    {"Changed", "Changed", FieldType::Boolean, 1, Fixed, true, false, "FALSE", 40, "", Data},
    {"SelectionTemp", "Temporary mark 1", FieldType::Boolean, 1, Fixed, true, false, "FALSE", 40, "",
     FieldGroup::TempMarks},
    {"SelectionTemp_2", "Temporary mark 2", FieldType::Boolean, 1, Fixed, true, false, "FALSE", 40, "",
     FieldGroup::TempMarks},
    // Structure version 20270101: the fields labels, checks and publishing need.
    {"Country", "Country", FieldType::Text, 100, Variable, false, true, "", 300, "C100", Data},
    {"CountryCode", "Country code", FieldType::Text, 2, Variable, false, true, "", 40, "C2", Data},
    {"StateProvince", "State/province", FieldType::Text, 100, Variable, false, true, "", 300, "C100", Data},
    {"Habitat", "Habitat", FieldType::Memo, 0, Variable, false, true, "", 330, "", Data},
    {"Determiner", "Determined by", FieldType::Text, 120, Variable, false, true, "", 360, "C120", Data},
    {"DeterminationDate", "Determination date", FieldType::Text, 8, Variable, false, true, "", 80, "", Data},
    {"CoordinateUncertainty", "Co-ordinate uncertainty [m]", FieldType::Long, 4, Fixed, true, false, "0", 80,
     "I4", Data},
    {"BasisOfRecord", "Basis of record", FieldType::Text, 30, Variable, true, false, kDefaultBasisOfRecord,
     150, "C30", Data},
    {"Duplicates", "Duplicates", FieldType::Integer, 2, Fixed, true, false, "1", 40, "I2", Data},
    {"OccurrenceID", "Occurrence ID", FieldType::Text, 64, Variable, true, false,
     kGeneratedOccurrenceIdDefault, 330, "C64", Data},
};
// Ties the row count to the previous structure's 26 fields plus the 10 added in 20270101; a new
// row without raising these numbers stops the build, and a row inserted before the 27th would
// break the rule that the older version is the first 26 fields.
static_assert(std::size(kCollections) == CollectionsFieldsBefore20270101 + 10);

const Row kWorkNames[] = {
    {"ID", "ID", FieldType::Long, 4, AutoFixed, false, false, "0", 50, "I20", FieldGroup::RecordId},
    {"Name", "Name", FieldType::Text, 110, Variable, true, false, "unknown", 330, "C110", Data},
    {"Selection", "Selection", FieldType::Boolean, 1, Fixed, false, false, "FALSE", 40, "", Data},
    {"PicklistSpecies", "Picklist(Collections)", FieldType::Boolean, 1, Fixed, false, false, "TRUE", 40, "",
     FieldGroup::Picklist},
    {"SelectionTemp", "Temporary mark 1", FieldType::Boolean, 1, Fixed, false, false, "FALSE", 40, "",
     FieldGroup::TempMarks},
    {"SelectionTemp_2", "Temporary mark 2", FieldType::Boolean, 1, Fixed, false, false, "FALSE", 40, "",
     FieldGroup::TempMarks},
};

// Two text columns hold key/value pairs; CreateDatabase writes the DBSTRUCTURE and PRODUCT rows
// into them.
const Row kSettings[] = {
    {"ID", "ID", FieldType::Long, 4, AutoFixed, false, false, "0", 50, "I20", FieldGroup::RecordId},
    {"Kind", "Kind", FieldType::Text, 20, Variable, false, true, "", 50, "C20", Data},
    {"Content", "Content", FieldType::Text, 255, Variable, false, true, "", 50, "C20", Data},
};

// Decides by group, value kind and whether the field is the key; the key test compares the
// bracketed name because descriptors store names that way. Kinds 0 and 15 take every field.
bool Selected(int kind, const CFieldDescriptor& d) {
    const bool isId = d.name == "[ID]";
    switch (kind) {
    case 0:
    case 15:
        return true;
    case 1:
        return d.group != FieldGroup::Special && d.group != FieldGroup::TempMarks;
    case 2:
        return d.group != FieldGroup::Special && d.group != FieldGroup::TempMarks && !isId;
    case 3:
        return d.valueKind == ValueKind::Numeric;
    case 4:
        return d.valueKind == ValueKind::Numeric && d.group != FieldGroup::Special && !isId;
    case 5:
        return d.valueKind == ValueKind::Text;
    case 10:
        return d.valueKind == ValueKind::Numeric || d.valueKind == ValueKind::Text;
    case 11:
        return d.group == FieldGroup::Picklist || d.group == FieldGroup::RecordId;
    case 12:
        return d.group == FieldGroup::Data;
    case 17:
        return d.valueKind == ValueKind::Text && d.group != FieldGroup::Picklist &&
               d.group != FieldGroup::Special;
    default:
        return false;
    }
}

// Must list exactly the kinds Selected handles; a kind added only to Selected would be rejected
// before any row is looked at.
bool KnownKind(int kind) {
    switch (kind) {
    case 0:
    case 1:
    case 2:
    case 3:
    case 4:
    case 5:
    case 10:
    case 11:
    case 12:
    case 15:
    case 17:
        return true;
    default:
        return false;
    }
}

} // namespace

std::vector<std::string> TableNames() {
    return {"Collections", "WorkNames", "Settings"};
}

// The table is resolved before the kind is checked, so an unknown table is reported ahead of an
// unknown kind. Each error leaves out untouched and still returns its current size, so a caller
// that counts on growth sees none.
int FieldDescriptors(CUserInteractionNC& port, const std::string& table, int kind,
                     std::vector<CFieldDescriptor>& out) {
    std::string t = table;
    // The two data sets may also be named by their record set class.
    if (const CDataSetNames* names = DataTableNames(DataSetOfTerm(t)); names && t == names->className)
        t = names->table;
    const Row* begin = nullptr;
    const Row* end = nullptr;
    if (t == "Collections") {
        begin = std::begin(kCollections);
        end = std::end(kCollections);
    } else if (t == "WorkNames") {
        begin = std::begin(kWorkNames);
        end = std::end(kWorkNames);
    } else if (t == "Settings") {
        begin = std::begin(kSettings);
        end = std::end(kSettings);
    } else if (t.size() > 1 && t[0] == 'C' && t.find("Set") != std::string::npos) {
        port.ShowMessage("Error 816889: Runtime class couldn't be determined!");
        return static_cast<int>(out.size());
    } else {
        port.ShowMessage("Error 413782: Invalid table name.");
        return static_cast<int>(out.size());
    }
    if (!KnownKind(kind)) {
        port.ShowMessage("Error 063103: Not valid kind of label");
        return static_cast<int>(out.size());
    }
    // The ordinal counts every row, selected or not, so a descriptor keeps its table position:
    // with kind 12 on WorkNames, Name is ordinal 2 although ID is left out.
    int ordinal = 0;
    for (const Row* r = begin; r != end; ++r) {
        CFieldDescriptor d;
        d.label = r->label;
        d.name = std::string("[") + r->name + "]";
        d.type = r->type;
        d.size = r->size;
        d.attributes = r->attributes;
        d.allowZeroLength = r->zeroLength;
        d.defaultValue = r->def;
        d.required = r->required;
        // Non-positive widths fall back to 40, the descriptor's own default.
        d.width = r->width > 0 ? r->width : 40;
        d.format = r->format;
        d.group = r->group;
        // The value kind follows from the engine type, so Selected's numeric and text tests depend
        // on the type column.
        d.valueKind = ValueKindOfType(r->type);
        d.ordinal = ++ordinal;
        if (Selected(kind, d)) out.push_back(std::move(d));
    }
    return static_cast<int>(out.size());
}

namespace {

// The rows of a table named by its name or its record set class; empty for any other.
std::pair<const Row*, const Row*> RowsOf(const std::string& table) {
    std::string t = table;
    // Brackets come off only around at least one character, so "[]" stays as given and matches no
    // table.
    if (t.size() > 2 && t.front() == '[' && t.back() == ']') t = t.substr(1, t.size() - 2);
    if (const CDataSetNames* names = DataTableNames(DataSetOfTerm(t)); names && t == names->className)
        t = names->table;
    if (t == "Collections") return {std::begin(kCollections), std::end(kCollections)};
    if (t == "WorkNames") return {std::begin(kWorkNames), std::end(kWorkNames)};
    if (t == "Settings") return {std::begin(kSettings), std::end(kSettings)};
    return {nullptr, nullptr};
}

std::string Unbracketed(const std::string& name) {
    if (name.size() > 2 && name.front() == '[' && name.back() == ']') return name.substr(1, name.size() - 2);
    return name;
}

} // namespace

// Finds the row by stored name in the given table, or in Collections, WorkNames and Settings in
// that order: "[SpNameOriginal]" gives "Species name (original)". A name not found comes back
// unchanged, brackets included.
std::string FieldLabel(const std::string& table, const std::string& name) {
    const std::string plain = Unbracketed(name);
    // Without a table, the first that holds the name: a name means the same in every table.
    for (const std::string& t : table.empty() ? TableNames() : std::vector<std::string>{table}) {
        const auto [begin, end] = RowsOf(t);
        for (const Row* r = begin; r != end; ++r)
            if (plain == r->name) return r->label;
    }
    return name;
}

// The inverse of FieldLabel that also accepts a stored name: "Species name" and "[SpeciesName]"
// both give "SpeciesName". Only the stored-name test strips brackets; labels are compared exactly
// as given.
std::string StoredFieldName(const std::string& table, const std::string& labelOrName) {
    const std::string plain = Unbracketed(labelOrName);
    for (const std::string& t : table.empty() ? TableNames() : std::vector<std::string>{table}) {
        const auto [begin, end] = RowsOf(t);
        for (const Row* r = begin; r != end; ++r)
            if (plain == r->name || labelOrName == r->label) return r->name;
    }
    return {};
}

// Decided by name alone, for any table; brackets are allowed, so "[Changed]" counts.
bool IsProgramOwnedField(const std::string& name) {
    const std::string plain = Unbracketed(name);
    return plain == "SelectionTemp" || plain == "SelectionTemp_2" || plain == "Changed";
}

// Tables are matched by exact name only, without class names or brackets. Each call appends, so a
// list passed in twice gets every index twice.
int IndexDescriptors(CUserInteractionNC& port, const std::string& table, std::vector<CIndexInfo>& out) {
    auto add = [&](const char* name, const char* field, bool primary, bool unique, bool required) {
        CIndexInfo i;
        i.name = name;
        i.field = field;
        i.primary = primary;
        i.unique = unique;
        i.required = required;
        out.push_back(i);
    };
    if (table == "Collections") {
        add("ID", "ID", true, true, true);
        add("SpeciesName", "SpeciesName", false, false, false);
        add("Latitude", "Latitude", false, false, false);
        add("Longitude", "Longitude", false, false, false);
        // Unique and required, in keeping with a record's identity across files.
        add("OccurrenceID", "OccurrenceID", false, true, true);
    } else if (table == "WorkNames") {
        // Name is unique and required, so no two work names may be equal; the relation joins on
        // it.
        add("PrimaryKey", "ID", true, true, true);
        add("Name", "Name", false, true, true);
    } else if (table == "Settings") {
        add("ID", "ID", true, true, true);
    } else {
        port.ShowMessage("Error 413783: Invalid table name.");
    }
    return static_cast<int>(out.size());
}

// The port is not used; every database gets the same single relation, appended to out.
int RelationDescriptors(CUserInteractionNC& /*port*/, std::vector<CRelationInfo>& out) {
    CRelationInfo r;
    r.name = "WorkNamesToCollections";
    r.table = "WorkNames";
    r.foreignTable = "Collections";
    // The field pair joins WorkNames.Name to Collections.SpeciesName, and the cascade flags carry
    // updates and deletions of a work name over to the Collections records that name it.
    r.attributes = RelationAttr::UpdateCascade | RelationAttr::DeleteCascade;
    r.fields.push_back({"Name", "SpeciesName"});
    out.push_back(std::move(r));
    return static_cast<int>(out.size());
}

// Kind 0 takes every row, so the definition holds all fields in declaration order; an unknown
// table gives a definition without fields or indexes after FieldDescriptors has shown its error.
CTableDef ExpectedTableDef(CUserInteractionNC& port, const std::string& table) {
    CTableDef def;
    def.name = table;
    std::vector<CFieldDescriptor> rows;
    FieldDescriptors(port, table, 0, rows);
    for (const auto& d : rows) {
        CFieldInfo f;
        // The engine gets the plain name; the bracketed form is only for descriptor lists.
        f.name = d.PlainName();
        f.type = d.type;
        f.size = d.size;
        f.attributes = d.attributes;
        f.ordinal = d.ordinal;
        f.required = d.required;
        f.allowZeroLength = d.allowZeroLength;
        // An auto-increment field takes no default: the engine numbers it.
        f.defaultValue = (d.attributes & FieldAttr::AutoIncrement) ? std::string() : d.defaultValue;
        def.fields.push_back(std::move(f));
    }
    // Skipping indexes for an empty definition keeps IndexDescriptors from showing a second error
    // for the same table.
    if (!rows.empty()) IndexDescriptors(port, table, def.indexes);
    return def;
}

// Engine errors outside the relation step end the whole creation at once with false, while a table
// without fields or a failed relation is reported, makes the result false and lets the rest go
// ahead.
bool CreateDatabase(CUserInteractionNC& port, const std::string& path, bool withRelations) {
    bool ok = true;
    try {
        CDatabase db;
        db.Create(path, DatabaseLocale, 0);
        for (const auto& table : TableNames()) {
            CTableDef def = ExpectedTableDef(port, table);
            // A table without fields is reported and skipped; the failure also keeps the relation
            // from being created.
            if (def.fields.empty()) {
                port.ShowMessage("Error 421975: No field infos vor the Table [" + table + "]");
                ok = false;
                continue;
            }
            CreateTable(db, def);
            // A new database is stamped with its structure version and product name as two
            // Settings rows; their IDs are left to the auto-increment.
            if (table == "Settings") {
                CRecordSet rs;
                rs.Open(db, "SELECT * FROM [Settings]");
                rs.AddNew();
                rs.SetFieldValueText("Kind", "DBSTRUCTURE");
                rs.SetFieldValueText("Content", LatestStructureVersion);
                rs.Update();
                rs.AddNew();
                rs.SetFieldValueText("Kind", "PRODUCT");
                rs.SetFieldValueText("Content", ProductName);
                rs.Update();
                rs.Close();
            }
        }
        // Relations come last because each names two tables that must both exist.
        if (ok && withRelations) {
            std::vector<CRelationInfo> relations;
            RelationDescriptors(port, relations);
            for (const auto& rel : relations) {
                // Each relation has its own handler, so one failure is reported and the others are
                // still tried.
                try {
                    CreateRelation(db, rel);
                } catch (const CEngineError& e) {
                    port.ShowMessage("Error 171515: Cannot create relation: '" + rel.table + " to " +
                                     rel.foreignTable + "'\n\n" + "Error Message of the database engine:\n" +
                                     e.Description());
                    ok = false;
                }
            }
        }
        db.Close();
    } catch (const CEngineError& e) {
        port.ShowMessage("Error 478521:\n" + e.Description());
        return false;
    }
    return ok;
}

} // namespace nc
