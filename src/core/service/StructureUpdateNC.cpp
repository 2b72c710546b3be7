#include "core/service/StructureUpdateNC.h"

#include "core/app/IdentifyDatabase.h"
#include "core/db/BackupCopies.h"
#include "core/db/CProgressNC.h"
#include "core/db/DBStructureFunctionsNC.h"
#include "core/db/TextFunctions.h"
#include "core/engine/CDatabase.h"
#include "core/engine/CEngineError.h"
#include "core/engine/CStatement.h"
#include "core/engine/OccurrenceIds.h"
#include "core/port/CUserInteractionNC.h"
#include "core/service/CDefinitionReaderNC.h"

#include <algorithm>

namespace nc {

const char* const kUpdateInformationText =
    "\n\n"
    "With the Update-tool you can transform databases that are in old structures of NerivoCollections in the "
    "new structure. "
    "You will not have much to do:\n\n"
    "First you have to choose the database. For that purpose please press button 'Open database'.\n"
    "Immediately, the tool checks whether it is a NerivoCollections-database and whether it is up-to-date or "
    "of an older version. "
    "If an old database is found the tool enables the button 'Update database' and only in this case.\n\n"
    "Please press the button 'Update database'.\n"
    "The tool saves the database (you can find the backup in the same folder as the original database, "
    "only that the name has been changed with parts 'backup1' or 'backup2' and so on). "
    "After storing a backup the tool restructures the database. When the transformation will be finished you "
    "will "
    "get a message 'Done'. The new structured database has the same name as the one you have chosen "
    "before.\n\n"
    "Good luck!";

namespace {

bool HasRow(CDatabase& db, const std::string& kind) {
    CStatement st(db, "SELECT 1 FROM [Settings] WHERE [Kind]=?1");
    st.BindText(1, kind);
    return st.Step();
}

bool Contains(const std::vector<std::string>& names, const std::string& name) {
    for (const auto& n : names)
        if (Upper(n) == Upper(name)) return true;
    return false;
}

// Adds the product row, where the file has Collections with every field of the structure.
bool ProductRowStep(CUserInteractionNC& port, CDatabase& db, CDefinitionReaderNC& reader) {
    if (HasRow(db, "PRODUCT")) return true;
    if (!Contains(reader.TableNames(), "Collections")) return false;
    const CTableDef actual = reader.Table("Collections");
    for (const auto& f : ExpectedTableDef(port, "Collections").fields)
        if (f.ordinal <= CollectionsFieldsBefore20270101 && !actual.Field(f.name)) return false;
    CStatement st(db, "INSERT INTO [Settings] ([Kind],[Content]) VALUES ('PRODUCT',?1)");
    st.BindText(1, ProductName);
    st.Step();
    return true;
}

bool DeleteRelationsOf(CUserInteractionNC& port, CDatabase& db, CDefinitionReaderNC& reader,
                       const std::string& table) {
    std::vector<CRelationInfo> relations;
    try {
        relations = reader.Relations();
    } catch (const CEngineError& e) {
        port.ShowMessage("Error 203898:\n" + e.Description());
        return false;
    }
    for (const auto& r : relations) {
        if (Upper(r.table) != Upper(table) && Upper(r.foreignTable) != Upper(table)) continue;
        try {
            DeleteRelation(db, r.name);
        } catch (const CEngineError& e) {
            port.ShowMessage("Error 202898:\n" + e.Description());
            return false;
        }
    }
    return true;
}

// Builds WorkNames anew from the species names in use and sets the relation. Tables that are
// not part of the structure stay: they hold the user's own data.
bool WorkNamesStep(CUserInteractionNC& port, CDatabase& db, CDefinitionReaderNC& reader) {
    std::vector<CRelationInfo> expected;
    RelationDescriptors(port, expected);
    // Where the relation is already as expected, Collections keeps it and refers to the new table
    // of the same name: this spares two rebuilds of Collections. The relation must not act while
    // the old table goes, or its cascade would delete every collection.
    bool keepRelation = false;
    for (const auto& r : reader.Relations())
        if (r == expected.front()) keepRelation = true;
    if (keepRelation) db.Execute("PRAGMA foreign_keys=OFF");
    struct ForeignKeysOn {
        CDatabase& db;
        ~ForeignKeysOn() { db.Execute("PRAGMA foreign_keys=ON", false); }
    } restore{db};
    if (Contains(reader.TableNames(), "WorkNames")) {
        if (!keepRelation && !DeleteRelationsOf(port, db, reader, "WorkNames")) return false;
        DeleteTable(db, "WorkNames");
    }
    {
        CTransaction tx(db);
        CreateTable(db, ExpectedTableDef(port, "WorkNames"));
        CStatement add(db, "INSERT INTO [WorkNames] ([Name]) VALUES (?1)");
        add.BindText(1, "unknown");
        add.Step();
        CStatement names(db, "SELECT [SpeciesName] FROM [Collections] GROUP BY [SpeciesName]");
        while (names.Step()) {
            if (names.ColumnKind(0) != StorageKind::Text) continue;
            const std::string name = names.ColumnText(0);
            // "Unknown" in any case is the one work name "unknown" already added.
            if (name.empty() || Upper(name) == "UNKNOWN") continue;
            try {
                add.Reset();
                add.BindText(1, name);
                add.Step();
            } catch (const CEngineError& e) {
                if (e.Number() == EngineErrorNo::Stopped) throw;
                port.ShowMessage("Cannot save '" + name + "' in [WorkNames.Name]. Reason:\n" +
                                 e.Description());
                return false; // the step fails: the remaining names are not tried
            }
        }
        names = CStatement();
        // A record without a species name takes the field's default, which is a work name;
        // otherwise no relation could be set.
        db.Execute("UPDATE [Collections] SET [SpeciesName]='unknown' WHERE [SpeciesName] IS NULL OR "
                   "[SpeciesName]=''");
        tx.Commit();
    }
    if (keepRelation) {
        db.Execute("PRAGMA foreign_keys=ON");
        CStatement check(db, "PRAGMA foreign_key_check([Collections])");
        if (!check.Step()) return true;
        port.ShowMessage(
            "Cannot set relation. Reason:\nData in the table 'Collections' violate the relation rules.");
        return false;
    }
    for (const auto& r : expected) {
        try {
            CreateRelation(db, r);
        } catch (const CEngineError& e) {
            if (e.Number() == EngineErrorNo::Stopped) throw;
            port.ShowMessage("Cannot set relation. Reason:\n" + e.Description());
            return false;
        }
    }
    return true;
}

// HerbarID becomes text of 50 characters, its values kept as their text.
bool HerbarIdStep(CUserInteractionNC& port, CDatabase& db, CDefinitionReaderNC& reader) {
    const CTableDef actual = reader.Table("Collections");
    const CFieldInfo* field = actual.Field("HerbarID");
    if (!field) return true;
    const CTableDef expected = ExpectedTableDef(port, "Collections");
    CFieldInfo wanted = *expected.Field("HerbarID");
    wanted.ordinal = field->ordinal;
    if (*field == wanted) return true; // already text of 50: nothing to convert
    ChangeFieldType(db, "Collections", wanted);
    return true;
}

// The fields of version 20270101, appended with one rebuild of Collections: every record gets an
// occurrence identifier of its own, the other fields their defaults.
bool PublishingFieldsStep(CUserInteractionNC& port, CDatabase& db) {
    const CTableDef expected = ExpectedTableDef(port, "Collections");
    const CTableDef actual = ReadTableDef(db, "Collections");
    std::vector<CAddedFieldNC> added;
    for (const CFieldInfo& f : expected.fields) {
        // A file marked older than its fields are keeps those it has; the check names any that differ.
        if (f.ordinal <= CollectionsFieldsBefore20270101 || actual.Field(f.name)) continue;
        CAddedFieldNC a{f, {}};
        if (f.defaultValue == kGeneratedOccurrenceIdDefault)
            a.value = std::string(kOccurrenceIdFunction) + "()";
        added.push_back(std::move(a));
    }
    std::vector<CIndexInfo> indexes;
    for (const CIndexInfo& idx : expected.indexes)
        if (const CFieldInfo* f = expected.Field(idx.field);
            f && f->ordinal > CollectionsFieldsBefore20270101 &&
            std::none_of(actual.indexes.begin(), actual.indexes.end(),
                         [&](const CIndexInfo& a) { return Upper(a.name) == Upper(idx.name); }))
            indexes.push_back(idx);
    if (added.empty() && indexes.empty()) return true;
    AddFields(db, "Collections", added, indexes);
    return true;
}

// Sets null numeric fields of Collections to their defaults; a statement that fails is passed over.
void FillEmptyNumericFields(CUserInteractionNC& port, CDatabase& db) {
    std::vector<CFieldDescriptor> rows;
    FieldDescriptors(port, "Collections", 0, rows);
    CTransaction tx(db);
    for (const auto& d : rows) {
        const std::string def = Trim(d.defaultValue);
        const bool keyOrPicklist = d.group == FieldGroup::Picklist || d.group == FieldGroup::RecordId;
        std::string sql;
        if ((keyOrPicklist || d.group == FieldGroup::Data) && d.valueKind == ValueKind::Numeric)
            sql = "UPDATE [Collections] SET " + d.name + "=" + def + " WHERE " + d.name + " IS NULL";
        else if (keyOrPicklist && d.valueKind == ValueKind::Boolean)
            sql = "UPDATE [Collections] SET " + d.name + "=" + def + " WHERE " + d.name + " IS NULL";
        else if (keyOrPicklist && d.valueKind == ValueKind::Text)
            sql =
                "UPDATE [Collections] SET " + d.name + "=" + QuoteSql(def) + " WHERE " + d.name + " IS NULL";
        else if (keyOrPicklist)
            port.ShowMessage("Error 833748: something wrong");
        if (sql.empty()) continue;
        try {
            db.Execute(sql, true);
        } catch (const CEngineError&) {
            // A field the file lacks or a value its rules refuse: the other fields are still filled.
        }
    }
    tx.Commit();
}

// Older files left species names and co-ordinates optional; once their nulls are filled, the
// fields get the rules of the latest structure, so the structure check finds nothing to report.
// Values the rules refuse leave the fields as they were.
void RequireLatestFieldRules(CUserInteractionNC& port, CDatabase& db) {
    CSqliteDefinitionReaderNC reader(db);
    const CTableDef actual = reader.Table("Collections");
    const CTableDef expected = ExpectedTableDef(port, "Collections");
    std::vector<CFieldInfo> changes;
    for (const CFieldInfo& f : actual.fields) {
        const CFieldInfo* e = expected.Field(f.name);
        if (!e || (f.required == e->required && f.allowZeroLength == e->allowZeroLength)) continue;
        CFieldInfo changed = f;
        changed.required = e->required;
        changed.allowZeroLength = e->allowZeroLength;
        changes.push_back(changed);
    }
    if (changes.empty()) return;
    try {
        ChangeFields(db, "Collections", changes);
    } catch (const CEngineError&) {
        // the check will name the fields that kept their old rules
    }
}

} // namespace

bool AddPublishingFields(CUserInteractionNC& port, CDatabase& db) {
    return PublishingFieldsStep(port, db);
}

namespace {

// The work of one step on the open file; false when it failed.
bool StepWork(CUserInteractionNC& port, CDatabase& db, const CVersionStepNC& step) {
    CSqliteDefinitionReaderNC reader(db);
    const std::string to = step.to;
    if (to == "20081204") return true; // the version mark is the whole step
    if (to == "20090805") return ProductRowStep(port, db, reader);
    if (to == "20090817") return WorkNamesStep(port, db, reader);
    if (to == "20100114") return HerbarIdStep(port, db, reader);
    return PublishingFieldsStep(port, db);
}

} // namespace

const std::vector<CVersionStepNC>& VersionChain() {
    static const std::vector<CVersionStepNC> chain = {{"20080220", "20081204"}, {"20080731", "20081204"},
                                                      {"20081204", "20090805"}, {"20090805", "20090817"},
                                                      {"20090817", "20100114"}, {"20100114", "20270101"}};
    return chain;
}

bool SetStructureVersion(CUserInteractionNC& port, CDatabase& db, const std::string& version) {
    CStatement st(db, "UPDATE [Settings] SET [Content]=?1 WHERE rowid=(SELECT rowid FROM [Settings] WHERE "
                      "[Kind]='DBSTRUCTURE' ORDER BY rowid LIMIT 1)");
    st.BindText(1, version);
    st.Step();
    if (db.RecordsAffected() > 0) return true;
    port.ShowMessage(
        "Error 386579: In Table [Settings] could not be found \nany information about the database "
        "structure.");
    return false;
}

bool UpdateStructure(CUserInteractionNC& port, const std::string& path, const UpdateInfoFn& info) {
    std::string v = IdentifyDatabase(port, path, true);
    if (v == "unknown") {
        port.ShowMessage("No database chosen, or the chosen file is not a valid NerivoCollections database.");
        return false;
    }
    if (v == "current") {
        port.ShowMessage("The database is up-to-date!\n");
        return false;
    }
    bool known = false;
    for (const auto& step : VersionChain())
        if (v == step.from) known = true;
    if (!known) {
        port.ShowMessage("The database format is unknown.\nSorry. Nothing to do!");
        return false;
    }
    const std::string from = v;
    info("..a backup file is being created..");
    std::string backup;
    if (!MakeBackupCopy(port, path, backup)) {
        port.ShowMessage("No backup, no update!");
        return false;
    }
    bool stopped = false;
    {
        CDatabase db;
        db.Open(path, {.exclusive = true, .readOnly = false});
        for (const auto& step : VersionChain()) {
            if (v != step.from) continue;
            info(std::string("..update from ") + step.from + " to " + step.to + "..");
            if (!SetStructureVersion(port, db, "invalid")) return false;
            bool ok = false;
            {
                int64_t records = 1;
                try {
                    records = EstimatedRecords(db, "Collections");
                } catch (const CEngineError&) {
                    // no Collections: the step itself finds out and fails
                }
                CProgressNC progress(port, "Update", std::string(step.from) + " -> " + step.to, records);
                CSqlProgressNC sqlProgress(db, progress);
                try {
                    ok = StepWork(port, db, step);
                } catch (const CEngineError&) {
                    ok = false;
                }
                stopped = progress.Stopped();
            }
            if (stopped) break;
            if (!ok) return false;
            // The last step's mark waits for the final pass: a file that says it is current has all of
            // its structure, and one killed before that stays "invalid" beside its backup.
            const bool last = std::none_of(VersionChain().begin(), VersionChain().end(),
                                           [&](const CVersionStepNC& next) { return step.to == next.from; });
            if (!last && !SetStructureVersion(port, db, step.to)) return false;
            v = step.to;
        }
        if (!stopped) {
            {
                // The final pass rewrites Collections, as long as a step.
                CProgressNC progress(port, "Update", "Collections", EstimatedRecords(db, "Collections"));
                CSqlProgressNC sqlProgress(db, progress);
                FillEmptyNumericFields(port, db);
                RequireLatestFieldRules(port, db);
                stopped = progress.Stopped();
            }
            if (!stopped && !SetStructureVersion(port, db, v)) return false;
        }
    }
    if (stopped) {
        // Stop leaves the file as it was before the update: the backup copy goes back in its place.
        if (CopyDatabaseFile(port, backup, path)) port.ShowMessage(kStoppedMessage);
        return false;
    }
    port.ShowMessage("Structure updated from version " + from + " to " + v + ":\n" + path +
                         "\nThe backup copy: " + backup,
                     "Update structure");
    return true;
}

CServicePanelStateNC UpdatePanelOpened(CUserInteractionNC& port, const std::string& path) {
    const std::string r = IdentifyDatabase(port, path, true);
    if (r == "current") return {"The database is up-to-date!\nNothing to do.", false};
    return {"The database is of an older version.\nVersion: " + r + "\n" + "Please update database.\n" +
                "Press button and wait a little moment.",
            true};
}

std::string UpdateDatabaseCommand(CUserInteractionNC& port, const std::string& path,
                                  const UpdateInfoFn& info) {
    if (port.Ask("The database will be updated.\n\nAre you sure you want this?\n", "Are you sure...?",
                 Buttons::YesNo) != Answer::Yes)
        return {};
    CWaitCursor wait(port);
    info("\n\n\n             ...wait a little moment...");
    try {
        UpdateStructure(port, path, info);
    } catch (const CEngineError& e) {
        port.ShowMessage("Message 466728:\n" + e.Description());
    }
    if (IdentifyDatabase(port, path, true) == "current")
        return "Congratulations! Update successful.\nYour database is up-to-date again!";
    return "Sorry. The update procedure failed. \n";
}

std::string OfferUpdateOfConverted(CUserInteractionNC& port, const std::string& path,
                                   const std::string& version) {
    port.ShowMessage("The converted database has the older structure version " + version +
                         ".\nIt can be updated to the current structure now; a backup copy is made first.",
                     "Update database", MessageIcon::Information);
    const std::string result = UpdateDatabaseCommand(port, path, [](const std::string&) {});
    if (!result.empty()) port.ShowMessage(result, "Update database", MessageIcon::Information);
    return IdentifyDatabase(port, path, false);
}

} // namespace nc
