// Commands killed (kill -9) at moments spread over their whole work: the file is whole, its relation
// holds, every table is as before or as after the command, the history agrees with the tables, and
// the next undo is exact. The structure update leaves the file as before, current and complete, or
// marked "invalid" beside a backup that holds the state before.
#include "TestSupport.h"
#include "core/app/IdentifyDatabase.h"
#include "core/db/TableDefinitions.h"
#include "core/edits/FieldEditsNC.h"
#include "core/engine/CStatement.h"
#include "core/history/HistoryNC.h"
#include "core/import/CsvImportNC.h"
#include "core/service/CDefinitionReaderNC.h"
#include "core/service/StructureCheckNC.h"
#include "core/service/StructureUpdateNC.h"

#include <filesystem>
#include <fstream>
#include <set>

namespace nc::test {

namespace {

namespace fs = std::filesystem;

std::string Text(CDatabase& db, const std::string& sql) {
    CStatement st(db, sql);
    return st.Step() && !st.ColumnIsNull(0) ? st.ColumnText(0) : std::string("<null>");
}

std::string HistoryText(CDatabase& db) {
    std::string text;
    for (const auto& e : ReadHistory(db))
        text += e.caption + "/" + std::to_string(e.records) + (e.undone ? "/undone " : "/done ");
    return text;
}

// Copies a database and its companion (where there is one) over another's.
void CopyFiles(const std::string& from, const std::string& to) {
    for (const auto& suffix : {std::string(), std::string("-history")}) {
        fs::remove(to + suffix);
        fs::remove(to + suffix + "-journal");
        if (fs::exists(from + suffix)) fs::copy_file(from + suffix, to + suffix);
    }
}

// A port that counts the progress steps of all the progress a command shows, noting where each
// progress starts; with freezeAt it freezes the process at that step and tells the parent.
struct CStepPort : CScriptedInteractionNC {
    int64_t steps = 0;
    std::vector<int64_t> starts; // the step count when each progress started
    int64_t freezeAt = 0;
    int fd = -1;
    void ProgressStart(const std::string& caption, const std::string& table, int64_t total,
                       ProgressUnit unit) override {
        starts.push_back(steps);
        CScriptedInteractionNC::ProgressStart(caption, table, total, unit);
    }
    bool ProgressStep(int64_t done) override {
        if (++steps == freezeAt) {
            const char c = 'r';
            if (write(fd, &c, 1) == 1)
                for (;;)
                    pause();
        }
        return CScriptedInteractionNC::ProgressStep(done);
    }
};

// The steps to kill a command at: the first, a middle and the last step of each progress it shows.
std::vector<int64_t> KillPoints(const CStepPort& probe) {
    std::set<int64_t> points;
    for (size_t i = 0; i < probe.starts.size(); ++i) {
        const int64_t first = probe.starts[i] + 1;
        const int64_t last = i + 1 < probe.starts.size() ? probe.starts[i + 1] : probe.steps;
        if (last < first) continue;
        points.insert({first, (first + last) / 2, last});
    }
    return {points.begin(), points.end()};
}

// Runs work in a child with a port that freezes at step; kills it there. False when the work ended
// before that step.
bool KillAtStep(int64_t step, const std::function<void(CUserInteractionNC&)>& work) {
    int ready[2];
    if (pipe(ready) != 0) return false;
    const pid_t pid = fork();
    if (pid == 0) {
        close(ready[0]);
        CStepPort port;
        port.freezeAt = step;
        port.fd = ready[1];
        port.answers.assign(8, Answer::Yes);
        try {
            work(port);
        } catch (...) {
        }
        _exit(0);
    }
    close(ready[1]);
    char c = 0;
    const bool frozen = read(ready[0], &c, 1) == 1;
    close(ready[0]);
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return frozen;
}

// The file passes SQLite's own checks: pages, indexes and the relation.
void ExpectSound(CDatabase& db) {
    EXPECT_EQ(Text(db, "PRAGMA integrity_check"), "ok");
    EXPECT_EQ(Text(db, "PRAGMA foreign_key_check"), "<null>");
}

} // namespace

class KillHarnessTest : public TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        path = NewDatabase();
        CDatabase db;
        db.Open(path);
        db.Execute("BEGIN");
        for (int i = 0; i < 3000; ++i)
            AddSpecimen(db, i % 3 ? "Acacia erioloba" : "Abrus precatorius",
                        " Place " + std::to_string(i % 7));
        db.Execute("COMMIT");
    }

    // What a run of the command makes of the file at from, run whole on a copy.
    struct CProbe {
        std::string after, historyAfter, afterUndo;
        std::vector<int64_t> points;
    };
    CProbe Probe(const std::string& from, const std::function<void(CUserInteractionNC&, CDatabase&)>& run) {
        const std::string copy = PathOf("probe.mdb");
        CopyFiles(from, copy);
        CDatabase db;
        db.Open(copy);
        CStepPort probe;
        probe.answers.assign(8, Answer::Yes);
        run(probe, db);
        CProbe p{Dump(db), HistoryText(db), {}, KillPoints(probe)};
        CScriptedInteractionNC quiet;
        quiet.answers.assign(8, Answer::Yes);
        UndoLatestCommand(quiet, db);
        p.afterUndo = Dump(db);
        return p;
    }

    std::string path;
};

TEST_F(KillHarnessTest, AKilledCommandUndoOrRedoLeavesBeforeOrAfterWithItsHistory) {
    auto setField = [](CUserInteractionNC& p, CDatabase& d) {
        SetFieldEntries(p, {d, DataSet::Collections, "[ID]>100"}, {.field = "Locality", .value = "Set"});
    };
    const struct {
        const char* name;
        std::function<void(CUserInteractionNC&, CDatabase&)> prepare; // on the file, before the kills
        std::function<void(CUserInteractionNC&, CDatabase&)> run;
    } cases[] = {
        {"set field entries", [](CUserInteractionNC&, CDatabase&) {}, setField},
        {"trim field values", [](CUserInteractionNC&, CDatabase&) {},
         [](CUserInteractionNC& p, CDatabase& d) {
             TrimFieldValues(p, {d, DataSet::Collections, ""}, "Locality");
         }},
        {"CSV import", [](CUserInteractionNC&, CDatabase&) {},
         [this](CUserInteractionNC& p, CDatabase& d) {
             const std::string file = PathOf("import.txt");
             if (!fs::exists(file)) {
                 std::ofstream out(file);
                 // The file brings the records' identifiers, so that every run imports the same data.
                 out << "Species name;Locality;Occurrence ID\n";
                 for (int i = 0; i < 2000; ++i)
                     out << "Nova " << i % 50 << ";Imported " << i << ";urn:kill:" << i << "\n";
             }
             ImportCsvFile(p, d, DataSet::Collections, file);
         }},
        {"undo", setField, [](CUserInteractionNC& p, CDatabase& d) { UndoLatestCommand(p, d); }},
        {"redo",
         [&](CUserInteractionNC& p, CDatabase& d) {
             setField(p, d);
             UndoLatestCommand(p, d);
         },
         [](CUserInteractionNC& p, CDatabase& d) { RedoLatestCommand(p, d); }},
    };
    const std::string pristine = PathOf("pristine.mdb");
    CopyFiles(path, pristine);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string start = PathOf("start.mdb");
        CopyFiles(pristine, start);
        {
            CDatabase db;
            db.Open(start);
            CScriptedInteractionNC quiet;
            c.prepare(quiet, db);
        }
        std::string before, historyBefore, undoBefore;
        {
            const std::string copy = PathOf("copy.mdb");
            CopyFiles(start, copy);
            CDatabase db;
            db.Open(copy);
            before = Dump(db);
            historyBefore = HistoryText(db);
            CScriptedInteractionNC quiet;
            quiet.answers.assign(8, Answer::Yes);
            UndoLatestCommand(quiet, db);
            undoBefore = Dump(db);
        }
        const CProbe probe = Probe(start, c.run);
        ASSERT_NE(probe.after, before);
        ASSERT_GE(probe.points.size(), 2u);
        int killed = 0;
        for (const int64_t step : probe.points) {
            SCOPED_TRACE("killed at step " + std::to_string(step));
            CopyFiles(start, path);
            if (!KillAtStep(step, [&](CUserInteractionNC& p) {
                    auto& d = *new CDatabase; // never closed: the process dies holding it
                    d.Open(path);
                    d.Execute("PRAGMA cache_size=1"); // changes reach the file before the commit
                    c.run(p, d);
                }))
                continue;
            ++killed;
            CDatabase db;
            db.Open(path);
            ExpectSound(db);
            const std::string now = Dump(db);
            const bool isBefore = now == before;
            EXPECT_TRUE(isBefore || now == probe.after);
            EXPECT_EQ(HistoryText(db), isBefore ? historyBefore : probe.historyAfter);
            CScriptedInteractionNC quiet;
            quiet.answers.assign(8, Answer::Yes);
            UndoLatestCommand(quiet, db);
            EXPECT_EQ(Dump(db), isBefore ? undoBefore : probe.afterUndo);
        }
        EXPECT_GE(killed, 2);
    }
}

// An update killed at any moment: the file is as before, current with its whole structure, or marked
// "invalid" beside the backup of the state before.
TEST_F(KillHarnessTest, AKilledUpdateNeverSaysCurrentWithoutItsStructure) {
    // A file of the structure before the last step: HerbarID a number, species names and co-ordinates
    // not yet required, some co-ordinates empty.
    const std::string old = PathOf("old.mdb");
    {
        CScriptedInteractionNC quiet;
        CDatabase db;
        db.Create(old);
        for (const auto& table : TableNames()) {
            CTableDef def = ExpectedTableDef(quiet, table);
            for (auto& f : def.fields) {
                if (def.name != "Collections") break;
                if (f.name == "HerbarID") {
                    f.type = FieldType::Long;
                    f.size = 4;
                    f.attributes = FieldAttr::Fixed;
                    f.allowZeroLength = false;
                }
                if (f.name == "SpeciesName") {
                    f.required = false;
                    f.allowZeroLength = true;
                }
                if (f.name == "Latitude" || f.name == "Longitude" || f.name == "Altitude") f.required = false;
            }
            CreateTable(db, def);
        }
        db.Execute("INSERT INTO [Settings]([Kind],[Content]) VALUES ('DBSTRUCTURE','20090817'),"
                   "('PRODUCT','NerivoCollections')");
        std::vector<CRelationInfo> relations;
        RelationDescriptors(quiet, relations);
        CreateRelation(db, relations.front());
        db.Execute("BEGIN");
        for (const char* name : {"Abies alba", "unknown", "Pinus sylvestris"})
            db.Execute("INSERT OR IGNORE INTO [WorkNames]([Name]) VALUES (" + QuoteSql(name) + ")");
        for (int i = 0; i < 3000; ++i)
            db.Execute(
                std::string("INSERT INTO [Collections]([SpeciesName],[SpNameOriginal],[HerbarID]) VALUES (") +
                (i % 2 ? "'Abies alba'" : "'Pinus sylvestris'") + ",'x'," + std::to_string(i) + ")");
        db.Execute("UPDATE [Collections] SET [Latitude]=NULL WHERE [ID]%5=0");
        db.Execute("COMMIT");
    }
    auto checkLog = [](const std::string& file) {
        CScriptedInteractionNC quiet;
        CDatabase db;
        db.Open(file, {.exclusive = false, .readOnly = true});
        CSqliteDefinitionReaderNC reader(db);
        std::string log = CheckStructure(quiet, reader, file).log;
        for (size_t at; (at = log.find(file)) != std::string::npos;)
            log.replace(at, file.size(), "FILE");
        return log;
    };
    std::string before;
    {
        CDatabase db;
        db.Open(old);
        before = Dump(db);
    }
    // The whole update on a copy: its check log and the steps to kill it at.
    const std::string probe = PathOf("probe.mdb");
    fs::copy_file(old, probe);
    CStepPort counting;
    ASSERT_TRUE(UpdateStructure(counting, probe, [](const std::string&) {}));
    const std::string currentLog = checkLog(probe);
    const std::vector<int64_t> points = KillPoints(counting);
    ASSERT_GE(points.size(), 4u);
    const std::string backup = PathOf("updateBackup1.mdb");
    int killed = 0;
    for (const int64_t step : points) {
        SCOPED_TRACE("killed at step " + std::to_string(step));
        const std::string file = PathOf("update.mdb");
        fs::remove(file);
        fs::remove(file + "-journal");
        fs::remove(backup);
        fs::copy_file(old, file);
        if (!KillAtStep(step,
                        [&](CUserInteractionNC& p) { UpdateStructure(p, file, [](const std::string&) {}); }))
            continue;
        ++killed;
        CScriptedInteractionNC quiet;
        const std::string version = IdentifyDatabase(quiet, file, true);
        CDatabase db;
        db.Open(file);
        ExpectSound(db);
        if (version == "current") {
            EXPECT_EQ(checkLog(file), currentLog);
        } else if (version == "20090817") {
            EXPECT_EQ(Dump(db), before);
        } else {
            EXPECT_EQ(Text(db, "SELECT [Content] FROM [Settings] WHERE [Kind]='DBSTRUCTURE'"), "invalid");
            CDatabase saved;
            saved.Open(backup, {.exclusive = false, .readOnly = true});
            EXPECT_EQ(Dump(saved), before);
            // Opening it names the backup to go back to.
            CScriptedInteractionNC shown;
            IdentifyDatabase(shown, file, false);
            EXPECT_NE(shown.LastText().find("'updateBackup1.mdb'"), std::string::npos) << shown.LastText();
        }
    }
    EXPECT_GE(killed, 4);
}

} // namespace nc::test
