/*
 * Compares a database's tables, fields, indexes and relations with the expected NerivoCollections
 * structure and collects each deviation as text in one log string. CheckDatabaseCommand opens the
 * file read-only, runs CheckStructure through a definition reader, writes the log to a file and
 * returns a one-line summary. CheckStructure first requires every expected table, stopping at the
 * first one missing. It then checks the relations and compares each table of the file with its
 * expected definition, naming extra tables. A log that still holds only its header means no
 * deviation was found; CheckPanelOpened enables the check only for a database identified as
 * "current".
 */
#include "core/service/StructureCheckNC.h"

#include "core/app/IdentifyDatabase.h"
#include "core/db/DBStructureFunctionsNC.h"
#include "core/db/TextFunctions.h"
#include "core/engine/CDatabase.h"
#include "core/engine/CEngineError.h"
#include "core/port/CUserInteractionNC.h"
#include "core/service/CDefinitionReaderNC.h"

#include <fstream>

namespace nc {

// Help text for the check tool; its two leading newlines are part of the text.
const char* const kCheckInformationText =
    "\n\n"
    "With the Check-tool you can check a database whether it conforms to the NerivoCollections pattern. "
    "You will not have much to do:\n\n"
    "First you have to choose the database. For that purpose please press button 'Open database'.\n"
    "Immediately, the tool checks whether it is a NerivoCollections-database and whether it is up-to-date or "
    "of an older version. "
    "An old database cannot be scanned by Check-tool. It must be updated by Update-tool before scanning. "
    "If the database is up-to-date, the button 'Check database' will be enabled.\n"
    "Please press this button and wait a moment. When the scanning is finished you will "
    "get a message.";

namespace {

// Written after each relation entry in the log.
constexpr const char* kSeparator = "--------------------------------------------------------------------\n\n";

// Booleans appear in the log as TRUE or FALSE.
std::string Flag(bool value) {
    return value ? "TRUE" : "FALSE";
}

// One line of a difference: label + actual + "' but should be '" + expected.
void Differ(std::string& lines, const char* label, const std::string& actual, const std::string& expected) {
    // Equal values add nothing, so a caller can test its lines for emptiness; actual "2" and
    // expected "0" give "<label>2' but should be '0'".
    if (actual != expected) lines += label + actual + "' but should be '" + expected + "'\n";
}

// Each expected relation is looked up by table and foreign table, ignoring case; only its first
// field pair, its attributes and its number of fields are compared.
void CheckRelations(CDefinitionReaderNC& reader, CUserInteractionNC& port, std::string& log) {
    const auto actual = reader.Relations();
    // A file with no relations at all gets one error line and no entry for each relation.
    if (actual.empty()) {
        log += "(!) ERROR: No relations found.\n";
        return;
    }
    std::vector<CRelationInfo> expected;
    RelationDescriptors(port, expected);
    for (const auto& e : expected) {
        const CRelationInfo* found = nullptr;
        // When several relations match, the last one is used.
        for (const auto& a : actual)
            if (Upper(a.table) == Upper(e.table) && Upper(a.foreignTable) == Upper(e.foreignTable))
                found = &a;
        if (!found) {
            log += "ERROR: A relation of the table '" + e.table + "' to the table '" + e.foreignTable +
                   "' is not set.\n" + kSeparator;
            continue;
        }
        std::string lines;
        const CRelationField none;
        // An actual relation without fields is compared against an empty field, so its names show
        // as empty; the expected relation's first field is read unchecked, so each descriptor
        // needs at least one field.
        const CRelationField& af = found->fields.empty() ? none : found->fields.front();
        const CRelationField& ef = e.fields.front();
        if (Upper(af.name) != Upper(ef.name))
            lines += "\t primary field name is [" + af.name + "] " + "but should be [" + ef.name + "]\n";
        if (Upper(af.foreignName) != Upper(ef.foreignName))
            lines += "\t foreign  field name is [" + af.foreignName + "] " + "but should be [" +
                     ef.foreignName + "]\n";
        Differ(lines, "\t Relation attribute value is '", std::to_string(found->attributes),
               std::to_string(e.attributes));
        Differ(lines, "\t Number of field infos is '", std::to_string(found->fields.size()),
               std::to_string(e.fields.size()));
        // The relation's name heads its entry only when at least one difference was found.
        if (!lines.empty()) log += "- RELATION '" + found->name + "'\n" + lines + kSeparator;
    }
}

// The type and attribute codes are turned into names so that the log is readable; six properties
// are compared.
std::string FieldLines(const CFieldInfo& a, const CFieldInfo& e) {
    std::string lines;
    // An empty default value prints as "empty", e.g. "is 'empty' but should be '0'".
    auto defaultText = [](const std::string& v) { return v.empty() ? std::string("empty") : v; };
    Differ(lines, "\tProperty 'Type' is '", FieldTypeName(static_cast<int>(a.type)),
           FieldTypeName(static_cast<int>(e.type)));
    Differ(lines, "\tProperty 'Size' is '", std::to_string(a.size), std::to_string(e.size));
    Differ(lines, "\tProperty 'Attribute' is'", FieldAttributesName(a.attributes),
           FieldAttributesName(e.attributes));
    Differ(lines, "\tProperty 'ZeroLengthAllowed' is '", Flag(a.allowZeroLength), Flag(e.allowZeroLength));
    Differ(lines, "\tProperty 'DefaultValue' is '", defaultText(a.defaultValue), defaultText(e.defaultValue));
    Differ(lines, "\tProperty 'InputRequired' is '", Flag(a.required), Flag(e.required));
    return lines;
}

// Compares the seven index flags and adds one line for each that differs.
std::string IndexLines(const CIndexInfo& a, const CIndexInfo& e) {
    std::string lines;
    auto differ = [&](const char* label, bool av, bool ev) {
        if (av != ev) lines += std::string(label) + Flag(av) + "' " + "but should be '" + Flag(ev) + "'\n";
    };
    differ("\tProperty 'Descending order' is '", a.descending, e.descending);
    differ("\tProperty 'Primary key' is '", a.primary, e.primary);
    differ("\tProperty 'Unique values' is '", a.unique, e.unique);
    differ("\tProperty 'Clustered' is '", a.clustered, e.clustered);
    differ("\tProperty 'Ignore nulls' is '", a.ignoreNulls, e.ignoreNulls);
    differ("\tProperty 'Required' is '", a.required, e.required);
    differ("\tProperty 'Foreign' is '", a.foreign, e.foreign);
    return lines;
}

// A failure to read the table is not fatal: every expected field is then reported as missing, with
// the engine's description as the reason.
void CheckTable(CDefinitionReaderNC& reader, const CTableDef& expected, const std::string& table,
                std::string& log) {
    CTableDef actual;
    std::string readError;
    try {
        actual = reader.Table(table);
    } catch (const CEngineError& e) {
        readError = e.Description();
    }
    for (const auto& e : expected.fields) {
        // A field is found by the expected field's name in the actual definition.
        const CFieldInfo* a = readError.empty() ? actual.Field(e.name) : nullptr;
        if (!a) {
            const std::string why =
                !readError.empty() ? readError : "Item not found in this collection: field '" + e.name + "'.";
            log += "Table: " + table + " Field: [" + e.name + "]\n" +
                   "     ERROR 171789: A field of this name does not exist or it is deficient.\n\n" +
                   "     Detailed database error message:\n" + "     " + why + "\n\n";
            continue;
        }
        if (const std::string lines = FieldLines(*a, e); !lines.empty())
            log += "Table: '" + table + "' field: " + "[" + e.name + "]" + "\n" + lines + "\n";
        // Expected indexes are checked under the field they belong to, so the indexes of a missing
        // field are never looked at.
        for (const auto& ei : expected.indexes) {
            if (Upper(ei.field) != Upper(e.name)) continue;
            const CIndexInfo* ai = nullptr;
            for (const auto& i : actual.indexes)
                if (Upper(i.name) == Upper(ei.name)) ai = &i;
            if (!ai) {
                log += "Error 714596: Cannot get index info.\nTable: '" + table + " field: [" + e.name +
                       "]\n" + "     Detailed database error message:\n" + "     " +
                       "Item not found in this collection: index '" + ei.name + "'.\n";
                continue;
            }
            if (const std::string lines = IndexLines(*ai, ei); !lines.empty())
                log += "Table '" + table + "' " + "Index '" + ei.name + "' " + "Field [" + e.name + "]\n" +
                       lines + "\n";
        }
    }
}

} // namespace

// Maps a field type code to its name for the log; an unlisted code yields a message text, so a
// difference is still printed.
std::string FieldTypeName(int code) {
    switch (code) {
    case 1:
        return "dbBoolean";
    case 2:
        return "dbByte";
    case 3:
        return "dbInteger";
    case 4:
        return "dbLong";
    case 5:
        return "dbCurrency";
    case 6:
        return "dbSingle";
    case 7:
        return "dbDouble";
    case 8:
        return "dbDate";
    case 10:
        return "dbText";
    case 11:
        return "dbLongBinary";
    case 12:
        return "dbMemo";
    case 15:
        return "dbGUID";
    default:
        return "Invalid field type code.";
    }
}

// Attribute values are matched as whole combinations: 17 combines the names of 16 and 1, and a
// combination not listed yields the invalid-value text.
std::string FieldAttributesName(int value) {
    switch (value) {
    case 1:
        return "dbFixedField";
    case 2:
        return "dbVariableField";
    case 16:
        return "dbAutoIncrField";
    case 17:
        return "dbAutoIncrField & dbFixedField";
    case 18:
        return "dbAutoIncrField & dbVariableField";
    case 32:
        return "dbUpdatableField";
    case 33:
        return "dbUpdatableField & dbFixedField";
    case 34:
        return "dbUpdatableField & dbVariableField";
    case 48:
        return "dbUpdatableField & dbAutoIncrField";
    case 49:
        return "dbUpdatableField & dbAutoIncrField & dbFixedField";
    case 50:
        return "dbUpdatableField & dbAutoIncrField & dbVariableField";
    default:
        return "Invalid attribute value.";
    }
}

CStructureCheckNC CheckStructure(CUserInteractionNC& port, CDefinitionReaderNC& reader,
                                 const std::string& path) {
    CStructureCheckNC result;
    std::string& log = result.log;
    log = CheckLogHeader(path);
    // Without an expected list there is nothing to compare against, and the result stays not
    // completed.
    const std::vector<std::string> expectedTables = TableNames();
    if (expectedTables.empty()) {
        port.ShowMessage("Error 587314: The list of DB tables is empty!");
        return result;
    }
    const std::vector<std::string> actualTables = reader.TableNames();
    // Table names are compared ignoring case.
    auto has = [&](const std::string& name) {
        for (const auto& t : actualTables)
            if (Upper(t) == Upper(name)) return true;
        return false;
    };
    for (const auto& name : expectedTables) {
        // An empty expected name aborts the check; the text is both shown and logged.
        if (name.empty()) {
            const std::string text =
                "Error 150002: Empty table name!+\nThe check procedure cannot be completed!\n";
            port.ShowMessage(text);
            log += text;
            return result;
        }
        // One missing required table ends the check with completed false, before relations or
        // fields are looked at.
        if (!has(name)) {
            log += "ERROR! Table: '" + name + "' does not exist.\n" +
                   "This database is not a valid NerivoCollections-file.\n";
            return result;
        }
    }
    // Relations are logged before any table entry.
    CheckRelations(reader, port, log);
    for (const auto& table : actualTables) {
        // Tables whose names contain '~' are skipped: neither checked nor reported as extra.
        if (table.find('~') != std::string::npos) continue;
        bool known = false;
        for (const auto& name : expectedTables)
            if (Upper(name) == Upper(table)) {
                // The file's own spelling of the table name is passed, so the log names the table
                // as the file does.
                CheckTable(reader, ExpectedTableDef(port, name), table, log);
                known = true;
            }
        // A table of the user's own is kept by the update; the check names it and goes on.
        if (!known) log += "EXTRA: Table '" + table + "' is not part of the NerivoCollections structure.\n\n";
    }
    // Reached only after every table of the file was handled.
    result.completed = true;
    return result;
}

std::string CheckLogHeader(const std::string& path) {
    return "PREVIEW OF THE DATABASE STRUCTURE\nFILE: " + path + "\n\n";
}

// "a.mdb" gives "a.mdb_diag.txt", beside the database.
std::string CheckLogPath(const std::string& path) {
    return path + "_diag.txt";
}

CServicePanelStateNC CheckPanelOpened(CUserInteractionNC& port, const std::string& path) {
    // Only the answer "current" enables the check; any other answer is shown to the user as the
    // version.
    const std::string version = IdentifyDatabase(port, path, false);
    if (version == "current") return {"The database is up-to-date. Its structure can be checked.", true};
    return {"The database is of an older version.\nVersion: " + version + "\n" +
                "Please update its structure first.",
            false};
}

std::string CheckDatabaseCommand(CUserInteractionNC& port, const std::string& path, std::string logPath) {
    // The wait cursor is held until the function returns.
    CWaitCursor wait(port);
    // An empty log path falls back to the default one beside the database.
    if (logPath.empty()) logPath = CheckLogPath(path);
    // Truncating replaces the log of an earlier check; binary mode writes the newlines unchanged.
    std::ofstream out(logPath, std::ios::binary | std::ios::trunc);
    // When the log cannot be opened nothing is checked, yet the returned text still names that
    // path.
    if (!out) {
        port.ShowMessage("Cannot open: '" + logPath + "'");
        return "Please read the logfile: " + logPath;
    }
    CStructureCheckNC result;
    try {
        CDatabase db;
        // Read-only: the check must not change the file it looks at.
        db.Open(path, {.exclusive = false, .readOnly = true});
        CSqliteDefinitionReaderNC reader(db);
        result = CheckStructure(port, reader, path);
    } catch (const CEngineError& e) {
        port.ShowMessage("Message 466728:\n" + e.Description());
        result.log = CheckLogHeader(path);
    }
    out << result.log;
    out.close();
    // A log that holds only its header found nothing.
    if (result.completed && result.log == CheckLogHeader(path))
        return "No deviations found: the structure is as it should be. The log is in: " + logPath;
    // "PREVIEW completed." is prefixed only for a check that ran to its end.
    return std::string(result.completed ? "PREVIEW completed. " : "") + "Please read the logfile: " + logPath;
}

} // namespace nc
