// The service tools on generated data: merge and add of 100,000 records against ATTACH with
// INSERT ... SELECT of the same records, check and update of the whole database against a
// VACUUM INTO copy of it.
#include "BenchSupport.h"

#include "core/db/DBStructureFunctionsNC.h"
#include "core/db/TableDefinitions.h"
#include "core/engine/CDatabase.h"
#include "core/engine/CStatement.h"
#include "core/engine/OccurrenceIds.h"
#include "core/port/CScriptedInteractionNC.h"
#include "core/service/MergeDatabasesNC.h"
#include "core/service/StructureCheckNC.h"
#include "core/service/StructureUpdateNC.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

namespace nc::bench {
namespace {

namespace fs = std::filesystem;

constexpr int64_t kMergeRecords = 100000;
constexpr int kRuns = 3;
// The whole generated database is large: one run each.
constexpr int kLargeRuns = 1;

// Removes a file and the backup copies and question database a run left beside it.
void Clear(const std::string& dir) {
    for (const auto& e : fs::directory_iterator(dir)) {
        const std::string name = e.path().filename().string();
        if (name.find("Backup") != std::string::npos || name == kQuestionDatabaseName || name == "work.mdb" ||
            name == "plain.mdb")
            fs::remove(e.path());
    }
}

// Goal and source of 100,000 records: half equal, a quarter with gaps in the goal that the source
// fills, a quarter whose altitude contradicts the goal.
struct MergeData {
    std::string dir, goal, source;
};

MergeData MakeMergeData(Context& c) {
    MergeData m;
    m.dir = c.dir + "/merge";
    fs::create_directories(m.dir);
    m.goal = m.dir + "/goal.mdb";
    m.source = m.dir + "/source.mdb";
    if (fs::exists(m.goal)) return m;
    GenerateDatabase(m.goal, kMergeRecords);
    fs::copy_file(m.goal, m.source);
    CDatabase goal;
    goal.Open(m.goal);
    goal.Execute("UPDATE [Collections] SET [Locality]='' WHERE [ID]%4=1");
    CDatabase source;
    source.Open(m.source);
    source.Execute("UPDATE [Collections] SET [Altitude]=[Altitude]+1 WHERE [ID]%4=3");
    return m;
}

// The plain work: attach the source and copy its records in one statement.
void AttachAndInsert(const std::string& goal, const std::string& source) {
    CDatabase db;
    db.Open(goal);
    CStatement attach(db, "ATTACH DATABASE ?1 AS src");
    attach.BindText(1, source);
    attach.Step();
    const std::string cols =
        "[Selection],[Family],[Genus],[Epithet],[Subspecies],[Variety],[SpeciesName],"
        "[SpNameOriginal],[Collector_Observer],[CollectionNumber],[Date],[GridRef],[Latitude],"
        "[Longitude],[Locality],[Altitude],[Notes],[HerbarID],[HerbarLocation],"
        "[SourceProvider],[Proposal],[Rationale],[Changed],[SelectionTemp],[SelectionTemp_2]";
    db.Execute("INSERT INTO main.[Collections] (" + cols + ") SELECT " + cols + " FROM src.[Collections]");
}

// Best of kRuns, each on a fresh copy of the goal; the copying is not timed.
void CompareOnCopies(const MergeData& m, const std::string& name, const std::string& what,
                     const std::function<void(const std::string&)>& ours) {
    double a = 1e300, b = 1e300;
    const std::string work = m.dir + "/work.mdb";
    for (int i = 0; i < kRuns; ++i) {
        Clear(m.dir);
        fs::copy_file(m.goal, work);
        b = std::min(b, Seconds([&] { AttachAndInsert(work, m.source); }));
        Clear(m.dir);
        fs::copy_file(m.goal, work);
        a = std::min(a, Seconds([&] { ours(work); }));
    }
    Clear(m.dir);
    Report(name, a, b, what);
}

void MergeBench(Context& c, bool byId) {
    const MergeData m = MakeMergeData(c);
    CompareOnCopies(
        m, byId ? "merge_collections_by_id" : "merge_main_run",
        std::string(byId ? "merge [Collections] by ID" : "merge main run") +
            " of 100,000 records against ATTACH + INSERT ... SELECT; target at most 3",
        [&](const std::string& goal) {
            CScriptedInteractionNC port;
            MergeMainRun(port, {.source = m.source, .goal = goal, .confirm = false, .askAfterTable = false},
                         byId);
        });
}

void Add(Context& c) {
    const MergeData m = MakeMergeData(c);
    CompareOnCopies(m, "add_databases",
                    "add 100,000 records against ATTACH + INSERT ... SELECT; target at most 2",
                    [&](const std::string& goal) {
                        CScriptedInteractionNC port;
                        AddDatabases(port, {.source = m.source, .goal = goal, .confirm = false});
                    });
}

double VacuumInto(const std::string& path, const std::string& copy) {
    fs::remove(copy);
    return Seconds([&] {
        CDatabase db;
        db.Open(path, {.exclusive = false, .readOnly = true});
        CStatement st(db, "VACUUM INTO ?1");
        st.BindText(1, copy);
        st.Step();
    });
}

void Check(Context& c) {
    const std::string copy = c.dir + "/vacuum.mdb";
    double a = 1e300, b = 1e300;
    for (int i = 0; i < kLargeRuns; ++i) {
        b = std::min(b, VacuumInto(c.data.path, copy));
        a = std::min(a, Seconds([&] {
                         CScriptedInteractionNC port;
                         CheckPanelOpened(port, c.data.path);
                         CheckDatabaseCommand(port, c.data.path);
                     }));
    }
    fs::remove(copy);
    Report("structure_check", a, b, "check of the whole database against a VACUUM INTO copy; target under 2");
}

// The update of a copy marked with the given older version (the records are those of the
// latest structure, so each step does its full work on them).
void Update(Context& c, const char* version, const char* name, bool herbarIdAsMemo = false) {
    const std::string dir = c.dir + "/update";
    fs::create_directories(dir);
    const std::string work = dir + "/work.mdb";
    const std::string copy = dir + "/plain.mdb";
    double a = 1e300, b = 1e300;
    for (int i = 0; i < kLargeRuns; ++i) {
        Clear(dir);
        b = std::min(b, VacuumInto(c.data.path, copy));
        Clear(dir);
        fs::copy_file(c.data.path, work);
        {
            CDatabase db;
            db.Open(work);
            CStatement st(db, "UPDATE [Settings] SET [Content]=?1 WHERE [Kind]='DBSTRUCTURE'");
            st.BindText(1, version);
            st.Step();
            if (herbarIdAsMemo) { // as older files held it: the update has to convert every record
                CFieldInfo memo = ReadFieldInfo(db, "Collections", "HerbarID");
                memo.type = FieldType::Memo;
                memo.size = 0;
                ChangeFieldType(db, "Collections", memo);
            }
        }
        bool ok = false;
        a = std::min(a, Seconds([&] {
                         CScriptedInteractionNC port;
                         ok = UpdateStructure(port, work, [](const std::string&) {});
                     }));
        if (!ok) std::fprintf(stderr, "%s: the update failed\n", name);
    }
    fs::remove_all(dir);
    Report(name, a, b,
           std::string("update from ") + version +
               " (backup copy included) against a VACUUM INTO copy; target under 2");
}

// A copy of the generated records in a file of structure version 20100114: Collections without the
// fields of 20270101, made from a new database whose empty table loses them at no cost.
std::string OldStructureCopy(const std::string& generated, const std::string& path) {
    fs::remove(path);
    CScriptedInteractionNC port;
    CreateDatabase(port, path, true);
    CDatabase db;
    db.Open(path);
    DeleteIndex(db, "Collections", "OccurrenceID");
    std::string oldColumns;
    for (const CFieldInfo& f : ExpectedTableDef(port, "Collections").fields) {
        if (f.ordinal > CollectionsFieldsBefore20270101)
            DeleteField(db, "Collections", f.name);
        else
            oldColumns += (oldColumns.empty() ? "" : ",") + Bracket(f.name);
    }
    db.Execute("UPDATE [Settings] SET [Content]='20100114' WHERE [Kind]='DBSTRUCTURE'");
    CStatement attach(db, "ATTACH DATABASE ?1 AS g");
    attach.BindText(1, generated);
    attach.Step();
    attach = CStatement();
    db.Execute("BEGIN");
    db.Execute("DELETE FROM main.[WorkNames]");
    db.Execute("INSERT INTO main.[WorkNames] SELECT * FROM g.[WorkNames]");
    db.Execute("INSERT INTO main.[Collections](" + oldColumns + ") SELECT " + oldColumns +
               " FROM g.[Collections] ORDER BY [ID]");
    db.Execute("COMMIT");
    db.Execute("DETACH DATABASE g");
    return path;
}

// The step 20100114 -> 20270101 alone against one ALTER TABLE ... ADD COLUMN per field and one
// UPDATE that gives every record its identifier, both on copies of the same old file.
void PublishingFieldsStepBench(Context& c) {
    const std::string dir = c.dir + "/update";
    fs::create_directories(dir);
    const std::string old = OldStructureCopy(c.data.path, dir + "/old.mdb");
    const std::string work = dir + "/work.mdb";
    CScriptedInteractionNC port;
    std::string alters;
    const auto prepare = [&] {
        fs::remove(work);
        fs::copy_file(old, work);
    };
    double a = 1e300, b = 1e300;
    for (int i = 0; i < kLargeRuns; ++i) {
        prepare();
        b = std::min(b, Seconds([&] {
                         CDatabase db;
                         db.Open(work, {.exclusive = true, .readOnly = false});
                         CTransaction tx(db);
                         for (const CFieldInfo& f : ExpectedTableDef(port, "Collections").fields) {
                             if (f.ordinal <= CollectionsFieldsBefore20270101) continue;
                             db.Execute("ALTER TABLE [Collections] ADD COLUMN " + Bracket(f.name) + " " +
                                        DeclaredType(f.type, f.size));
                         }
                         db.Execute("UPDATE [Collections] SET [OccurrenceID]=" +
                                    std::string(kOccurrenceIdFunction) + "()");
                         tx.Commit();
                     }));
        prepare();
        bool ok = false;
        a = std::min(a, Seconds([&] {
                         CDatabase db;
                         db.Open(work, {.exclusive = true, .readOnly = false});
                         ok = AddPublishingFields(port, db);
                     }));
        if (!ok) std::fprintf(stderr, "update_step_20270101: the step failed\n");
    }
    Report("update_step_20270101", a, b,
           "step 20100114 -> 20270101 (one rebuild with indexes) against one ALTER TABLE ADD COLUMN per "
           "field plus one UPDATE of the identifiers; target at most 2");
    // The whole update as the user runs it, backup copy included.
    prepare();
    const std::string copy = dir + "/plain.mdb";
    b = VacuumInto(work, copy);
    bool ok = false;
    a = Seconds([&] { ok = UpdateStructure(port, work, [](const std::string&) {}); });
    if (!ok) std::fprintf(stderr, "structure_update_20100114: the update failed\n");
    fs::remove_all(dir);
    Report("structure_update_20100114", a, b,
           "update from 20100114 (backup copy included) against a VACUUM INTO copy; target under 2");
}

} // namespace

void AddServiceBenchmarks(BenchmarkTable& table) {
    table["update_step_20270101"] = PublishingFieldsStepBench;

    table["merge_main_run"] = [](Context& c) { MergeBench(c, false); };
    table["merge_collections_by_id"] = [](Context& c) { MergeBench(c, true); };
    table["add_databases"] = Add;
    table["structure_check"] = Check;
    table["structure_update_20090817"] = [](Context& c) {
        Update(c, "20090817", "structure_update_20090817");
    };
    table["structure_update_herbarid"] = [](Context& c) {
        Update(c, "20090817", "structure_update_herbarid", true);
    };
    table["structure_update_20090805"] = [](Context& c) {
        Update(c, "20090805", "structure_update_20090805");
    };
}

} // namespace nc::bench
