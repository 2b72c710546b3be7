// The history under other programs, damage and a held lock: undo and redo that race with other
// commands, companions that cannot be read, a reader that holds the database, commands that change
// nothing.
#include "TestSupport.h"
#include "core/app/CMemorySettingsStoreNC.h"
#include "core/app/CNerivoCollectionsDoc.h"
#include "core/batch/SpeciesNameCommandsNC.h"
#include "core/edits/FieldEditsNC.h"
#include "core/engine/CEngineError.h"
#include "core/engine/CStatement.h"
#include "core/history/HistoryNC.h"
#include "core/history/RecordedRunNC.h"
#include "core/import/CsvImportNC.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>

namespace nc::test {

namespace {

namespace fs = std::filesystem;

// A port that runs a hook once, when the next progress starts: for a flip that is the moment between
// its look at the history and its write lock, where another program may commit.
struct CHookedPort : CScriptedInteractionNC {
    std::function<void()> onStart;
    void ProgressStart(const std::string& caption, const std::string& table, int64_t total,
                       ProgressUnit unit) override {
        if (onStart) {
            const auto hook = std::move(onStart);
            onStart = nullptr;
            hook();
        }
        CScriptedInteractionNC::ProgressStart(caption, table, total, unit);
    }
};

// The history newest first as "caption/records/state" items.
std::string HistoryText(CDatabase& db) {
    std::string text;
    for (const auto& e : ReadHistory(db))
        text += e.caption + "/" + std::to_string(e.records) + (e.undone ? "/undone " : "/done ");
    return text;
}

} // namespace

class HistoryReliabilityTest : public TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        path = NewDatabase();
        db.Open(path);
        for (int i = 1; i <= 20; ++i)
            AddSpecimen(db, "Acacia erioloba", "L" + std::to_string(i));
    }
    CEditTarget All(const std::string& filter = "") { return {db, DataSet::Collections, filter}; }
    COutcomeNC SetLocality(CUserInteractionNC& p, CDatabase& d, const std::string& value,
                           const std::string& filter = "") {
        return SetFieldEntries(p, {d, DataSet::Collections, filter}, {.field = "Locality", .value = value});
    }
    std::string File(const std::string& text) {
        const std::string file = PathOf("import.txt");
        std::ofstream(file) << text;
        return file;
    }

    std::string path;
    CDatabase db;
    CMemorySettingsStoreNC settings;
    CNerivoCollectionsDoc doc;
};

// Another program commits a command after the undo looked at the history and before it took the lock:
// the undo takes back that newest command, never the older one under it.
TEST_F(HistoryReliabilityTest, AnUndoTakesBackTheNewestCommandCommittedBeforeItsLock) {
    const std::string original = Dump(db);
    ASSERT_TRUE(SetLocality(port, db, "SEED", "[ID]<=10").IsDone());
    const std::string seeded = Dump(db);
    CHookedPort hooked;
    hooked.onStart = [&] {
        CDatabase other;
        other.Open(path);
        CScriptedInteractionNC quiet;
        ASSERT_TRUE(SetLocality(quiet, other, "RACE").IsDone());
    };
    const CHistoryResultNC r = UndoLatestCommand(hooked, db);
    ASSERT_EQ(r.outcome.kind, OutcomeKind::Done) << hooked.LastText();
    EXPECT_EQ(r.records, 20);
    EXPECT_EQ(Dump(db), seeded);
    EXPECT_EQ(HistoryText(db), "Set field entries/20/undone Set field entries/10/done ");
    ASSERT_EQ(UndoLatestCommand(port, db).outcome.kind, OutcomeKind::Done);
    EXPECT_EQ(Dump(db), original);
}

// Two flips of the same command at once: the one that comes second says what happened and changes
// nothing, not even the command under it.
TEST_F(HistoryReliabilityTest, TheSecondOfTwoFlipsAtOnceSaysAnotherProgramDidIt) {
    const struct {
        const char* name;
        bool undo;
        const char* said;
    } cases[] = {
        {"undo", true,
         "\"Set field entries\" has been undone by another program meanwhile.\nNothing was changed."},
        {"redo", false,
         "\"Set field entries\" has been redone by another program meanwhile.\nNothing was changed."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(ClearHistory(port, db));
        const std::string one = std::string("One before ") + c.name;
        ASSERT_TRUE(SetLocality(port, db, one).IsDone());
        ASSERT_TRUE(SetLocality(port, db, "Two", "[ID]<=3").IsDone());
        if (!c.undo) {
            ASSERT_EQ(UndoLatestCommand(port, db).outcome.kind, OutcomeKind::Done);
        }
        CHookedPort hooked;
        hooked.onStart = [&] {
            CDatabase other;
            other.Open(path);
            CScriptedInteractionNC quiet;
            const auto r = c.undo ? UndoLatestCommand(quiet, other) : RedoLatestCommand(quiet, other);
            ASSERT_EQ(r.outcome.kind, OutcomeKind::Done);
        };
        const CHistoryResultNC r = c.undo ? UndoLatestCommand(hooked, db) : RedoLatestCommand(hooked, db);
        EXPECT_EQ(r.outcome.kind, OutcomeKind::Refused);
        EXPECT_EQ(hooked.LastText(), c.said);
        // Only the other program's flip happened.
        EXPECT_EQ(HistoryText(db), c.undo ? "Set field entries/3/undone Set field entries/20/done "
                                          : "Set field entries/3/done Set field entries/20/done ");
        EXPECT_EQ(QueryInt(db, "SELECT count(*) FROM [Collections] WHERE [Locality]=" + QuoteSql(one)),
                  c.undo ? 20 : 17);
    }
}

// Undo of a lift that added work names: the records it set to those names get their old names back
// first, so only a record made since that uses one of them stands in the way.
TEST_F(HistoryReliabilityTest, UndoOfALiftSetsTheNamesBackBeforeTheWorkNamesGo) {
    const struct {
        const char* name;
        bool recordSince; // a record made after the lift uses a name it added
        OutcomeKind kind;
        const char* said;
    } cases[] = {
        {"nothing else uses the added names", false, OutcomeKind::Done, ""},
        {"a record made since uses one", true, OutcomeKind::Failed,
         "1 record refers to records that \"Undo Lift all intraspecific names to species name\" would "
         "delete.\nNothing was changed."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(ClearHistory(port, db));
        db.Execute("DELETE FROM [Collections]");
        db.Execute("DELETE FROM [WorkNames] WHERE [Name]<>'unknown'");
        for (const char* name : {"Abrus precatorius ssp. africanus", "Abutilon angulatum var. angulatum",
                                 "Abrus precatorius var. minor", "Acacia erioloba"})
            AddSpecimen(db, name);
        const std::string before = Dump(db);
        CBatchCountsNC counts;
        CRecordSet& set = doc.CollectionsSet(path);
        set.SetFilter("");
        set.Requery();
        ASSERT_TRUE(LiftNamesToSpeciesLevel({port, settings, nullptr, nullptr}, set, counts).IsDone());
        ASSERT_EQ(QueryInt(db, "SELECT count(*) FROM [WorkNames] WHERE [Name] IN ('Abrus precatorius',"
                               "'Abutilon angulatum')"),
                  2);
        if (c.recordSince) AddSpecimen(db, "Abrus precatorius", "since");
        const std::string edited = Dump(db);
        port.shown.clear();
        EXPECT_EQ(UndoLatestCommand(port, db).outcome.kind, c.kind) << port.LastText();
        EXPECT_EQ(port.LastText(), c.said);
        EXPECT_EQ(Dump(db), c.recordSince ? edited : before);
        CStatement keys(db, "PRAGMA foreign_key_check");
        EXPECT_FALSE(keys.Step());
    }
}

// A command that changed nothing leaves the command undone last to be redone.
TEST_F(HistoryReliabilityTest, OnlyACommandThatChangedSomethingEndsTheRedo) {
    const struct {
        const char* name;
        std::function<COutcomeNC()> run;
    } cases[] = {
        {"trim with nothing to trim", [&] { return TrimFieldValues(port, All(), "Locality"); }},
        {"a header-only import",
         [&] { return ImportCsvFile(port, db, DataSet::Collections, File("Species name;Genus\n")); }},
        {"a field set to the values it has", [&] { return SetLocality(port, db, "L1", "[ID]=1"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(ClearHistory(port, db));
        ASSERT_TRUE(SetLocality(port, db, std::string("Set before ") + c.name, "[ID]>=2").IsDone());
        const std::string after = Dump(db);
        ASSERT_EQ(UndoLatestCommand(port, db).outcome.kind, OutcomeKind::Done);
        const std::string undone = Dump(db);
        c.run();
        ASSERT_EQ(Dump(db), undone);
        EXPECT_EQ(RedoLatestCommand(port, db).outcome.kind, OutcomeKind::Done) << port.LastText();
        EXPECT_EQ(Dump(db), after);
    }
}

// A companion that cannot be read is set aside with a message; the command goes on and starts a new
// history, clear-history empties it, and undo never says done for a change it did not make.
TEST_F(HistoryReliabilityTest, ADamagedHistoryIsSetAsideAndNothingIsBlocked) {
    const std::string companion = HistoryPath(path);
    const std::string aside = companion + ".damaged";
    auto zeroPageOf = [&](const std::string& table) {
        int64_t page = 0;
        {
            CDatabase h;
            h.Open(companion);
            page = QueryInt(h, "SELECT rootpage FROM sqlite_schema WHERE name='" + table + "'");
        }
        ASSERT_GT(page, 1);
        std::fstream f(companion, std::ios::in | std::ios::out | std::ios::binary);
        f.seekp((page - 1) * 4096);
        const std::string zeros(4096, '\0');
        f.write(zeros.data(), static_cast<std::streamsize>(zeros.size()));
    };
    const struct {
        const char* name;
        std::function<void()> damage;
        bool readable; // the engine reads it whole: only an entry in it is wrong
    } variants[] = {
        {"truncated", [&] { fs::resize_file(companion, fs::file_size(companion) / 2); }, false},
        {"random bytes",
         [&] {
             std::mt19937 random(7);
             std::string bytes(fs::file_size(companion), '\0');
             for (auto& b : bytes)
                 b = static_cast<char>(random());
             std::ofstream(companion, std::ios::binary | std::ios::trunc) << bytes;
         },
         false},
        {"a zeroed page", [&] { zeroPageOf("commands"); }, false},
        {"missing tables",
         [&] {
             CDatabase h;
             h.Open(companion);
             h.Execute("DROP TABLE parts");
         },
         false},
        {"a directory",
         [&] {
             fs::remove(companion);
             fs::create_directory(companion);
             std::ofstream(companion + "/kept.txt") << "mine";
         },
         false},
        {"a link to /dev/null",
         [&] {
             fs::remove(companion);
             fs::create_symlink("/dev/null", companion);
         },
         false},
        {"an entry that points nowhere",
         [&] {
             CDatabase h;
             h.Open(companion);
             h.Execute("UPDATE commands SET data=9999");
         },
         true},
    };
    enum class Action { Command, Undo, Clear };
    const std::string setAside = "The history of this database was damaged and could not be read. It has "
                                 "been set aside as:\n" +
                                 aside + "\nThe commands run before can no longer be undone.";
    int round = 0;
    for (const auto& v : variants) {
        for (const Action action : {Action::Command, Action::Undo, Action::Clear}) {
            SCOPED_TRACE(std::string(v.name) + (action == Action::Command ? ", a command"
                                                : action == Action::Undo  ? ", undo"
                                                                          : ", clear-history"));
            fs::remove_all(aside);
            fs::remove_all(companion);
            ASSERT_TRUE(SetLocality(port, db, "Before " + std::to_string(++round)).IsDone());
            v.damage();
            const std::string before = Dump(db);
            port.shown.clear();
            if (action == Action::Command) {
                ASSERT_TRUE(SetLocality(port, db, "After", "[ID]<=5").IsDone()) << port.LastText();
                if (v.readable) {
                    EXPECT_TRUE(port.shown.empty()) << port.LastText();
                } else {
                    ASSERT_EQ(port.shown.size(), 1u);
                    EXPECT_EQ(port.LastText(), setAside);
                    EXPECT_TRUE(fs::exists(fs::symlink_status(aside)));
                    EXPECT_EQ(HistoryText(db), "Set field entries/5/done ");
                }
                ASSERT_EQ(UndoLatestCommand(port, db).outcome.kind, OutcomeKind::Done) << port.LastText();
                EXPECT_EQ(Dump(db), before);
            } else if (action == Action::Undo) {
                const CHistoryResultNC r = UndoLatestCommand(port, db);
                EXPECT_NE(r.outcome.kind, OutcomeKind::Done);
                EXPECT_EQ(Dump(db), before);
                ASSERT_EQ(port.shown.size(), 1u);
                EXPECT_EQ(port.LastText(), setAside);
                EXPECT_TRUE(ReadHistory(db).empty());
            } else {
                EXPECT_TRUE(ClearHistory(port, db)) << port.LastText();
                EXPECT_TRUE(ReadHistory(db).empty());
            }
            // What comes after works as on a database that never had a history.
            port.shown.clear();
            ASSERT_TRUE(SetLocality(port, db, "Later", "[ID]=7").IsDone());
            EXPECT_TRUE(port.shown.empty()) << port.LastText();
            ASSERT_EQ(UndoLatestCommand(port, db).outcome.kind, OutcomeKind::Done);
            EXPECT_EQ(Dump(db), before);
            // A folder of that name is set aside with what it holds, never deleted.
            if (std::string(v.name) == "a directory") {
                EXPECT_TRUE(fs::exists(aside + "/kept.txt"));
            }
        }
    }
}

// A batch command and an undo run from two processes at once, round after round, each after a random
// delay: the history keeps the commands in the order they committed (the undone ones are always the
// newest), and undoing all of them gives back the exact original.
TEST_F(HistoryReliabilityTest, ACommandAndAnUndoFromTwoProcessesKeepTheHistoryInOrder) {
    const std::string original = Dump(db);
    ASSERT_TRUE(SetLocality(port, db, "Seed", "[ID]<=10").IsDone());
    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> delayUs(0, 30000);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    int rounds = 0;
    for (; rounds < 40 && std::chrono::steady_clock::now() < deadline; ++rounds) {
        const int childDelay = delayUs(random), parentDelay = delayUs(random);
        // No connection crosses the fork: each process opens its own.
        db.Close();
        const pid_t pid = fork();
        if (pid == 0) {
            usleep(static_cast<useconds_t>(childDelay));
            int status = 1;
            try {
                auto& other = *new CDatabase;
                other.Open(path);
                CScriptedInteractionNC quiet;
                status =
                    SetLocality(quiet, other, "Round " + std::to_string(rounds), rounds % 2 ? "" : "[ID]>5")
                            .IsDone()
                        ? 0
                        : 1;
            } catch (...) {
            }
            _exit(status);
        }
        ASSERT_GT(pid, 0);
        db.Open(path);
        usleep(static_cast<useconds_t>(parentDelay));
        port.answers.assign(4, Answer::Yes);
        const OutcomeKind undone = UndoLatestCommand(port, db).outcome.kind;
        int status = -1;
        waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "round " << rounds;
        EXPECT_TRUE(undone == OutcomeKind::Done || undone == OutcomeKind::Empty) << port.LastText();
        bool doneSeen = false;
        for (const auto& e : ReadHistory(db)) {
            if (!e.undone)
                doneSeen = true;
            else
                ASSERT_FALSE(doneSeen) << "round " << rounds << ": an undone command under a done one";
        }
    }
    EXPECT_GE(rounds, 10);
    port.answers.assign(64, Answer::Yes);
    while (UndoLatestCommand(port, db).outcome.kind == OutcomeKind::Done) {
    }
    EXPECT_EQ(Dump(db), original);
}

// A program that reads for a long time keeps the write lock from a command: the command says so before
// it starts its work, and has written nothing.
TEST_F(HistoryReliabilityTest, ACommandThatCannotHaveTheWriteLockSaysSoBeforeItsWork) {
    ASSERT_TRUE(SetLocality(port, db, "Before").IsDone());
    const std::string before = Dump(db);
    const std::string history = HistoryText(db);
    CDatabase reader;
    reader.Open(path);
    reader.Execute("BEGIN");
    {
        CStatement read(reader, "SELECT count(*) FROM [Collections]");
        ASSERT_TRUE(read.Step());
    }
    db.SetLockWait(std::chrono::milliseconds(100));
    const struct {
        const char* name;
        std::function<COutcomeNC(bool&)> run;
    } cases[] = {
        {"a recorded run",
         [&](bool& worked) {
             return RunRecorded(port, db, CRecordedRunNC("Frame test", "Collections"), [&](CRecordedWorkNC&) {
                 worked = true;
                 return static_cast<int64_t>(db.Execute("UPDATE [Collections] SET [Locality]='x'"));
             });
         }},
        {"set field entries", [&](bool&) { return SetLocality(port, db, "After"); }},
        {"undo", [&](bool&) { return UndoLatestCommand(port, db).outcome; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        port.shown.clear();
        bool worked = false;
        const COutcomeNC outcome = c.run(worked);
        EXPECT_EQ(outcome.kind, OutcomeKind::Failed);
        EXPECT_FALSE(worked);
        ASSERT_EQ(port.shown.size(), 1u);
        EXPECT_EQ(port.LastText(), kDatabaseBusyMessage);
        EXPECT_EQ(Dump(db), before);
        EXPECT_EQ(HistoryText(db), history);
    }
    reader.Execute("COMMIT");
    EXPECT_TRUE(SetLocality(port, db, "After").IsDone());
}

} // namespace nc::test
