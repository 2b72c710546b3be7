// The history of the commands that change many records: undo, redo, the companion file, crashes.
#include "TestSupport.h"
#include "core/app/CMemorySettingsStoreNC.h"
#include "core/app/CNerivoCollectionsDoc.h"
#include "core/app/ConfirmationNC.h"
#include "core/app/RecordRoutinesNC.h"
#include "core/batch/SpeciesNameCommandsNC.h"
#include "core/db/CProgressNC.h"
#include "core/edits/FieldEditsNC.h"
#include "core/engine/CEngineError.h"
#include "core/engine/CStatement.h"
#include "core/history/HistoryNC.h"
#include "core/history/RecordedRunNC.h"
#include "core/import/CsvImportNC.h"
#include "core/service/CDefinitionReaderNC.h"
#include "core/service/StructureCheckNC.h"
#include "core/views/SelectionDeletionNC.h"
#include "core/views/WorkNamesFormFunctionsNC.h"

#include <filesystem>
#include <fstream>

namespace nc::test {

namespace {

// A port that freezes the process at a progress step, as a program that hangs in the middle of its
// work, and tells the parent through a pipe.
struct CFreezingPort : CScriptedInteractionNC {
    // Write end of the pipe to the parent; it stays -1 until KillDuring sets it in the child.
    int fd = -1;
    // The step to freeze at, counted from one: the check compares it with the number of entries
    // progressDone already holds plus one.
    int at = 2;
    bool ProgressStep(int64_t done) override {
        if (static_cast<int>(progressDone.size()) + 1 == at) {
            const char c = 'r';
            // The process freezes only once the parent has its byte. The endless pause means the
            // step never reaches the base class and nothing after it runs, so the parent's kill
            // lands mid-work. If the write fails, the work goes on normally.
            if (write(fd, &c, 1) == 1)
                for (;;)
                    pause();
        }
        // Every other step goes to the scripted port, so stops scripted through the base class
        // still apply.
        return CScriptedInteractionNC::ProgressStep(done);
    }
};

// Runs work in a child with a port that freezes at its second progress step; kills it there.
// False when the work ended before.
bool KillDuring(const std::function<void(CUserInteractionNC&)>& work) {
    // The child writes into ready[1] and the parent reads ready[0]. One byte means the child is
    // frozen at the step.
    int ready[2];
    // Without a pipe there is no way to learn of the freeze, so the call reports false, as if the
    // work had ended first.
    if (pipe(ready) != 0) return false;
    const pid_t pid = fork();
    if (pid == 0) {
        // The child keeps only the write end. Once it exits, no writer is left and the parent's
        // read sees end of file.
        close(ready[0]);
        CFreezingPort port;
        port.fd = ready[1];
        // Any exception is swallowed so the child always reaches _exit and never returns into the
        // test framework's copy of the parent's state.
        try {
            work(port);
        } catch (...) {
        }
        // _exit skips atexit handlers and stdio flushing. Exiting here closes the write end, so
        // the parent's read returns 0 and the call gives false.
        _exit(0);
    }
    // The parent must drop its own copy of the write end. Otherwise a child that exits without
    // freezing would leave read blocked forever.
    close(ready[1]);
    char c = 0;
    // Blocks until the child either signals the freeze or exits.
    const bool frozen = read(ready[0], &c, 1) == 1;
    close(ready[0]);
    // SIGKILL allows no cleanup in the child, like a crash. waitpid then reaps the child so no
    // zombie is left.
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return frozen;
}

} // namespace

// Each test gets a new database in its temporary directory, holding six specimens and one extra
// work name.
class HistoryTest : public TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        path = NewDatabase();
        db.Open(path);
        // Species name, locality and latitude. The names differ in case, and the localities have
        // surrounding spaces, a quote, an empty value and lower case. The filter [Latitude]<-20
        // matches four rows: the three at -22.5 and Erongo at -21.
        const char* rows[][3] = {
            {"Abrus precatorius", " Namib ", "-22.5"}, {"abrus precatorius", "Kuiseb", "-22.5"},
            {"Abrus precatorius", "O'Brien", "-22.5"}, {"Acacia erioloba", "", "-19"},
            {"Acacia erioloba", "namibia", "-19"},     {"Boscia albitrunca", "Erongo", "-21"}};
        for (const auto& r : rows) {
            AddSpecimen(db, r[0], r[1]);
            // The latitude is spliced into the SQL as text. LastInsertRowid picks the row
            // AddSpecimen just inserted, and every row gets longitude 17.
            db.Execute(std::string("UPDATE [Collections] SET [Latitude]=") + r[2] +
                       ",[Longitude]=17 WHERE [ID]=" + std::to_string(db.LastInsertRowid()));
        }
        // A work name inserted with only its Name. The replace and delete-unlinked-names cases
        // work on it.
        db.Execute("INSERT INTO [WorkNames]([Name]) VALUES ('Unused name')");
    }
    // Bundles the scripted port and the in-memory settings for the commands that take a context.
    CCommandContextNC Ctx() { return {port, settings, nullptr, nullptr}; }
    // The reference belongs to doc. The filter and a requery are applied on every call, so the set
    // shows the rows as they are now.
    CRecordSet& Set(const std::string& filter) {
        CRecordSet& set = doc.CollectionsSet(path);
        set.SetFilter(filter);
        set.Requery();
        return set;
    }
    // Queues an answer for the next dialog. The dynamic_cast to a reference throws if that dialog
    // is not a confirmation. The answer fills the password, declines the backup and accepts.
    void Confirm() {
        port.dialogs.push_back([](CDialogModel& m) {
            auto& c = dynamic_cast<CConfirmDialogModel&>(m);
            c.password = "Efface";
            c.backup = false;
            return true;
        });
    }
    // The temporary stream is destroyed at the end of the statement, so the text is flushed and
    // closed before the path is returned. Each call overwrites the same file.
    std::string File(const std::string& text) {
        const std::string file = PathOf("import.txt");
        std::ofstream(file) << text;
        return file;
    }

    // Path of the test database; the collections and work-name sets are opened from it.
    std::string path;
    CDatabase db;
    CMemorySettingsStoreNC settings;
    CNerivoCollectionsDoc doc;
};

TEST_F(HistoryTest, ARecordedRunKeepsItsWorkOnlyWhenDoneAndSaysWhyElse) {
    // One ending for each way a recorded run can finish.
    enum class Ending { Done, Empty, Refusal, Declined, EngineFailure, Stop };
    const struct {
        const char* name;
        Ending ending;
        OutcomeKind kind;
        const char* shown; // the one message; none when empty
        bool kept;         // the records changed and the history holds the run
    } cases[] = {
        {"done", Ending::Done, OutcomeKind::Done, "", true},
        {"empty", Ending::Empty, OutcomeKind::Empty, "", false},
        {"refusal", Ending::Refusal, OutcomeKind::Refused, "Not like this.", false},
        {"declined", Ending::Declined, OutcomeKind::Refused, "", false},
        {"engine failure", Ending::EngineFailure, OutcomeKind::Failed, "Error 1: no such column: NoSuchField",
         false},
        {"stop", Ending::Stop, OutcomeKind::Stopped, kStoppedMessage, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Taken for each case separately, because the "done" case really changes the records for
        // the cases after it.
        const std::string before = Dump(db);
        const size_t commands = ReadHistory(db).size();
        CScriptedInteractionNC seen;
        // For the stop case the first progress step stops the run; the other cases set 0.
        seen.stopAtStep = c.ending == Ending::Stop ? 1 : 0;
        // FailureText turns the engine error into the one message shown, here "Error 1: no such
        // column: NoSuchField".
        const COutcomeNC outcome =
            RunRecorded(seen, db,
                        CRecordedRunNC("Frame test", "Collections", "[Latitude]<-20")
                            .FailureText([](const CEngineError& e) { return "Error 1: " + e.Description(); }),
                        [&](CRecordedWorkNC& w) -> int64_t {
                            // An empty run flags itself and changes nothing.
                            if (c.ending == Ending::Empty) {
                                w.empty = true;
                                return 0;
                            }
                            // The update runs before every throw below, so each failing case has a
                            // real change that the run must roll back. n is 4 here.
                            const int64_t n =
                                db.Execute("UPDATE [Collections] SET [Notes]='framed' WHERE [Latitude]<-20");
                            if (c.ending == Ending::Refusal) throw CRefusalNC{"Not like this."};
                            if (c.ending == Ending::Declined) throw CRefusalNC{};
                            if (c.ending == Ending::EngineFailure)
                                db.Execute("UPDATE [Collections] SET [NoSuchField]=1");
                            w.progress.StepOrStop(n);
                            return n;
                        });
        EXPECT_EQ(outcome.kind, c.kind);
        // Four records, the rows below latitude -20, and only when the run is kept.
        EXPECT_EQ(outcome.changed, c.kept ? 4 : 0);
        // A refusal without text is declined silently, so exactly one message appears only where
        // the case names one.
        ASSERT_EQ(seen.shown.size(), *c.shown ? 1u : 0u);
        if (*c.shown) {
            EXPECT_EQ(seen.shown[0].text, c.shown);
            EXPECT_EQ(outcome.message, c.shown);
        }
        // The database is unchanged exactly when the run is not kept, so every failure must undo
        // the update it made.
        EXPECT_EQ(Dump(db) == before, !c.kept);
        EXPECT_EQ(ReadHistory(db).size(), commands + (c.kept ? 1 : 0));
        // Progress ends exactly once, whether the work returned, threw or was stopped.
        EXPECT_EQ(seen.progressEnds, 1);
    }
}

TEST_F(HistoryTest, UndoPutsBackEveryValueAndRedoTheResult) {
    const std::string filter = "[Latitude]<-20";
    struct Case {
        const char* name;
        std::function<void()> run;
    };
    const CEditTarget target{db, DataSet::Collections, filter};
    // One case for each command that writes history; each caption must match its history entry.
    const Case cases[] = {
        {"Set field entries",
         [&] { SetFieldEntries(port, target, {.field = "Locality", .value = "Erongo"}); }},
        {"Trim field values", [&] { TrimFieldValues(port, target, "Locality"); }},
        {"Change field characters case",
         [&] { ChangeFieldCase(port, target, {.field = "Locality", .upper = true}); }},
        {"Select records", [&] { SelectRecordsCommand(Ctx(), Set(filter), SelectionChange::Select); }},
        {"Delete all shown records",
         [&] {
             // The delete asks for confirmation, so the answer is queued before the command runs.
             Confirm();
             DeleteAllShownCommand(Ctx(), Set(filter));
         }},
        {"Delete all duplicates",
         [&] {
             // The first queued dialog is accepted unchanged, and the confirmation answer is
             // queued after it.
             port.dialogs.push_back([](CDialogModel&) { return true; });
             Confirm();
             DeleteDuplicatesCommand(Ctx(), Set(""));
         }},
        {"Replace work name",
         [&] {
             std::string from = "Acacia erioloba", to = "Unused name";
             // Replaces "Acacia erioloba" with the work name SetUp inserted.
             ReplaceWorkNameInCollections(port, db, SetCodeWorkNames, from, to, true);
         }},
        {"Delete unlinked work names",
         [&] {
             // Answers are reset to Yes before each case runs, so push_front puts this Ok ahead of
             // them.
             port.answers.push_front(Answer::Ok);
             DeleteUnlinkedWorkNamesCommand(Ctx(), doc.WorkNamesSet(path));
         }},
        {"CSV Import",
         [&] { ImportCsvFile(port, db, DataSet::Collections, File("Species name;Genus\nNova;Nov\n")); }},
        {"Split species name",
         [&] {
             CBatchCountsNC counts;
             SplitAllSpeciesNames(Ctx(), Set(filter), counts);
         }},
    };
    // Every case ends on its own "before" state, so each one starts from the SetUp records while
    // the history keeps growing.
    for (const auto& c : cases) {
        const std::string before = Dump(db);
        // Enough Yes answers for any question a command asks.
        port.answers.assign(8, Answer::Yes);
        c.run();
        const std::string after = Dump(db);
        // A command that changed nothing would make the undo checks below pass trivially.
        ASSERT_NE(after, before) << c.name;
        const auto history = ReadHistory(db);
        ASSERT_FALSE(history.empty()) << c.name;
        // The history lists the newest entry first.
        EXPECT_EQ(history[0].caption, c.name);
        // rfind with position 0 tests for a prefix; the record count and the rest after "(" vary
        // by command.
        EXPECT_EQ(UndoMenuText(history).rfind(std::string("Undo ") + c.name + " (", 0), 0u)
            << UndoMenuText(history);
        // Cleared so the next check sees only what the undo itself showed.
        port.shown.clear();
        EXPECT_EQ(UndoLatestCommand(port, db).outcome.kind, OutcomeKind::Done) << c.name << port.LastText();
        EXPECT_TRUE(port.shown.empty()) << c.name << ": " << port.LastText();
        EXPECT_EQ(Dump(db), before) << c.name;
        EXPECT_EQ(RedoLatestCommand(port, db).outcome.kind, OutcomeKind::Done) << c.name;
        EXPECT_EQ(Dump(db), after) << c.name;
        EXPECT_EQ(UndoLatestCommand(port, db).outcome.kind, OutcomeKind::Done) << c.name;
        EXPECT_EQ(Dump(db), before) << c.name;
        CStatement keys(db, "PRAGMA foreign_key_check");
        EXPECT_FALSE(keys.Step()) << c.name;
    }
}

TEST_F(HistoryTest, AnImportAfterTheLastRecordsWentIsUndoneExactly) {
    // The counter stands above the largest ID: the records get IDs from the counter on.
    db.Execute("DELETE FROM [Collections] WHERE [ID]>=(SELECT max([ID])-1 FROM [Collections])");
    const int64_t counter = QueryInt(db, "SELECT seq FROM sqlite_sequence WHERE name='Collections'");
    ASSERT_GT(counter, QueryInt(db, "SELECT max([ID]) FROM [Collections]"));
    const std::string before = Dump(db);
    // Three rows are imported, even though two of them are the same name.
    ASSERT_EQ(ImportCsvFile(port, db, DataSet::Collections,
                            File("Species name\nNova one\nNova one\nAcacia erioloba\n"))
                  .changed,
              3);
    // New IDs continue from the counter: 7 when the counter is 6.
    EXPECT_EQ(QueryInt(db, "SELECT min([ID]) FROM [Collections] WHERE [SpeciesName]='Nova one'"),
              counter + 1);
    const std::string after = Dump(db);
    const auto history = ReadHistory(db);
    ASSERT_FALSE(history.empty());
    // "Nova one" becomes a new work name, while "Acacia erioloba" already exists.
    EXPECT_EQ(history[0].records, 4); // three records and a work name
    ASSERT_EQ(UndoLatestCommand(port, db).outcome.kind, OutcomeKind::Done) << port.LastText();
    EXPECT_EQ(Dump(db), before);
    ASSERT_EQ(RedoLatestCommand(port, db).outcome.kind, OutcomeKind::Done);
    EXPECT_EQ(Dump(db), after);
    // A record of the import deleted by hand since: the undo takes the others.
    db.Execute("DELETE FROM [Collections] WHERE [ID]=" + std::to_string(counter + 2));
    ASSERT_EQ(UndoLatestCommand(port, db).outcome.kind, OutcomeKind::Done) << port.LastText();
    // The undo still removes the remaining imported rows and the new work name, with no error for
    // the missing one.
    EXPECT_EQ(QueryInt(db, "SELECT count(*) FROM [Collections] WHERE [ID]>" + std::to_string(counter)), 0);
    EXPECT_EQ(QueryInt(db, "SELECT count(*) FROM [WorkNames] WHERE [Name]='Nova one'"), 0);
}

TEST_F(HistoryTest, TwoCommandsUndoneLatestFirstAndRedoneInOrder) {
    const std::string s0 = Dump(db);
    // All six records are set to "One"; the second command below changes only IDs 1 to 3.
    SetFieldEntries(port, {db, DataSet::Collections, ""}, {.field = "Locality", .value = "One"});
    const std::string s1 = Dump(db);
    SetFieldEntries(port, {db, DataSet::Collections, "[ID]<=3"}, {.field = "Locality", .value = "Two"});
    const std::string s2 = Dump(db);
    auto history = ReadHistory(db);
    ASSERT_EQ(history.size(), 2u);
    EXPECT_EQ(history[0].records, 3);
    EXPECT_EQ(history[0].filter, "[ID]<=3");
    EXPECT_EQ(history[1].records, 6);
    // Nothing has been undone yet, so there is nothing to redo.
    EXPECT_EQ(RedoMenuText(history), "");

    ASSERT_EQ(UndoLatestCommand(port, db).outcome.kind, OutcomeKind::Done);
    EXPECT_EQ(Dump(db), s1);
    ASSERT_EQ(UndoLatestCommand(port, db).outcome.kind, OutcomeKind::Done);
    EXPECT_EQ(Dump(db), s0);
    // Both commands are already undone, so a third undo finds nothing and reports Empty.
    EXPECT_EQ(UndoLatestCommand(port, db).outcome.kind, OutcomeKind::Empty);
    history = ReadHistory(db);
    EXPECT_EQ(UndoMenuText(history), "");
    // Redo starts from the oldest undone command, the one over all six records.
    EXPECT_EQ(RedoMenuText(history).rfind("Redo Set field entries (6 records, ", 0), 0u)
        << RedoMenuText(history);
    ASSERT_EQ(RedoLatestCommand(port, db).outcome.kind, OutcomeKind::Done);
    EXPECT_EQ(Dump(db), s1);
    ASSERT_EQ(RedoLatestCommand(port, db).outcome.kind, OutcomeKind::Done);
    EXPECT_EQ(Dump(db), s2);
    EXPECT_EQ(RedoLatestCommand(port, db).outcome.kind, OutcomeKind::Empty);

    // A new command after an undo ends the redo of the undone one.
    ASSERT_EQ(UndoLatestCommand(port, db).outcome.kind, OutcomeKind::Done);
    SetFieldEntries(port, {db, DataSet::Collections, ""}, {.field = "Locality", .value = "Three"});
    history = ReadHistory(db);
    // Still two entries: the undone command was dropped and the new one took its place.
    ASSERT_EQ(history.size(), 2u);
    EXPECT_EQ(RedoMenuText(history), "");
    EXPECT_TRUE(ClearHistory(port, db));
    EXPECT_TRUE(ReadHistory(db).empty());
}

TEST_F(HistoryTest, RecordsChangedSinceAreSetBackOnlyAfterTheQuestion) {
    SetFieldEntries(port, {db, DataSet::Collections, ""}, {.field = "Locality", .value = "Set"});
    // Together with the deletion below, IDs 2, 4 and 5 have changed since the command, which gives
    // the count of 3 in the message.
    db.Execute("UPDATE [Collections] SET [Locality]='by hand' WHERE [ID] IN (2,4)");
    db.Execute("DELETE FROM [Collections] WHERE [ID]=5");
    const std::string edited = Dump(db);
    // No declines the undo: Refused, and the database stays as edited.
    port.answers = {Answer::No};
    EXPECT_EQ(UndoLatestCommand(port, db).outcome.kind, OutcomeKind::Refused);
    ASSERT_EQ(port.shown.size(), 1u);
    EXPECT_EQ(port.LastText().rfind("3 of the records of \"Set field entries\" have been changed since.", 0),
              0u)
        << port.LastText();
    EXPECT_EQ(Dump(db), edited);
    port.answers = {Answer::Yes};
    // With Yes, the edited rows are set back as well. The deleted ID 5 ("namibia") is not
    // recreated, so five values remain, in ID order 1, 2, 3, 4, 6.
    EXPECT_EQ(UndoLatestCommand(port, db).outcome.kind, OutcomeKind::Done);
    CStatement st(db, "SELECT group_concat(quote([Locality]),'|') FROM (SELECT [Locality] FROM [Collections] "
                      "ORDER BY [ID])");
    ASSERT_TRUE(st.Step());
    EXPECT_EQ(st.ColumnText(0), "' Namib '|'Kuiseb'|'O''Brien'|''|'Erongo'");
}

// A command that writes a different value into each record: a record counts as changed since by its
// own value, whether or not another record holds that value.
TEST_F(HistoryTest, RecordsChangedSinceAfterACommandOfManyValues) {
    // Upper case gives each record its own value, e.g. ID 1 becomes " NAMIB " and ID 2 becomes
    // "KUISEB". The first case gives ID 2 the value ID 1 now holds, which still counts as a
    // change. The third case uses ID 6's old value. The last case writes back exactly what the
    // command wrote, so nothing counts as changed and no question is asked.
    const struct {
        const char* edit;
        int changed;
    } cases[] = {
        {"UPDATE [Collections] SET [Locality]=' NAMIB ' WHERE [ID]=2", 1},
        {"UPDATE [Collections] SET [Locality]='Elsewhere' WHERE [ID]=1", 1},
        {"UPDATE [Collections] SET [Locality]='Erongo' WHERE [ID] IN (2,3)", 2},
        {"UPDATE [Collections] SET [Locality]='KUISEB' WHERE [ID]=2", 0},
    };
    const std::string before = Dump(db);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.edit);
        ChangeFieldCase(port, {db, DataSet::Collections, ""}, {.field = "Locality", .upper = true});
        db.Execute(c.edit);
        port.shown.clear();
        // Answers the question wherever one is asked.
        port.answers = {Answer::Yes};
        EXPECT_EQ(UndoLatestCommand(port, db).outcome.kind, OutcomeKind::Done);
        if (c.changed == 0) {
            EXPECT_TRUE(port.shown.empty()) << port.LastText();
        } else {
            ASSERT_EQ(port.shown.size(), 1u);
            EXPECT_EQ(port.LastText().rfind(std::to_string(c.changed) + " of the records of", 0), 0u)
                << port.LastText();
        }
        // Each case ends on the same state, so the next case starts from it.
        EXPECT_EQ(Dump(db), before);
    }
}

TEST_F(HistoryTest, CompanionBelongsToItsDatabaseOnly) {
    SetFieldEntries(port, {db, DataSet::Collections, ""}, {.field = "Locality", .value = "Set"});
    ASSERT_EQ(ReadHistory(db).size(), 1u);
    // Closed so the file can be copied whole.
    db.Close();
    // A copy without its companion has no history; the companion beside another file is not used.
    std::filesystem::create_directory(dir / "copy");
    // Only the database file is copied; its companion is left behind.
    std::filesystem::copy_file(path, dir / "copy" / "test.mdb");
    CDatabase copy;
    copy.Open((dir / "copy" / "test.mdb").string());
    EXPECT_TRUE(ReadHistory(copy).empty());
    copy.Close();
    std::filesystem::create_directory(dir / "other");
    const std::string other = (dir / "other" / "test.mdb").string();
    CScriptedInteractionNC quiet;
    ASSERT_TRUE(CreateDatabase(quiet, other, true));
    // The first database's companion is put where the new database would look for its own.
    std::filesystem::copy_file(HistoryPath(path), HistoryPath(other));
    CDatabase foreign;
    foreign.Open(other);
    // One record, so the first command below touches exactly one.
    AddSpecimen(foreign, "Abrus", "x");
    EXPECT_TRUE(ReadHistory(foreign).empty());
    EXPECT_EQ(UndoLatestCommand(port, foreign).outcome.kind, OutcomeKind::Empty);
    // Its first command replaces it.
    SetFieldEntries(port, {foreign, DataSet::Collections, ""}, {.field = "Locality", .value = "New"});
    ASSERT_EQ(ReadHistory(foreign).size(), 1u);
    EXPECT_EQ(ReadHistory(foreign)[0].records, 1);
}

// The database keeps exactly its structure: the check reads the same before and after a command and its
// undo.
TEST_F(HistoryTest, StructureCheckSeesNothingOfTheHistory) {
    // A new reader for each check, so each log reads the database as it is at that moment.
    auto check = [&] {
        CSqliteDefinitionReaderNC reader(db);
        return CheckStructure(port, reader, path).log;
    };
    const std::string before = check();
    SetFieldEntries(port, {db, DataSet::Collections, ""}, {.field = "Locality", .value = "Set"});
    EXPECT_EQ(check(), before);
    EXPECT_EQ(UndoLatestCommand(port, db).outcome.kind, OutcomeKind::Done);
    EXPECT_EQ(check(), before);
}

TEST_F(HistoryTest, KeepsTheLatestTwentyCommands) {
    // Two more commands than the history keeps; command i writes the text of i into every
    // Locality.
    for (int i = 0; i < kHistoryCommands + 2; ++i)
        SetFieldEntries(port, {db, DataSet::Collections, ""},
                        {.field = "Locality", .value = std::to_string(i)});
    const auto history = ReadHistory(db);
    ASSERT_EQ(history.size(), static_cast<size_t>(kHistoryCommands));
    // Only the kept commands can be undone. The first two fell out, so undoing all of them stops
    // at the state after command 1.
    for (int i = 0; i < kHistoryCommands; ++i)
        ASSERT_EQ(UndoLatestCommand(port, db).outcome.kind, OutcomeKind::Done);
    CStatement st(db, "SELECT DISTINCT [Locality] FROM [Collections]");
    ASSERT_TRUE(st.Step());
    EXPECT_EQ(st.ColumnText(0), "1"); // the state after the oldest command kept
}

TEST_F(HistoryTest, StopOfAnUndoChangesNothing) {
    db.Execute("BEGIN");
    // One transaction for speed. The rows give the undo enough work to reach a second progress
    // step.
    for (int i = 0; i < 3000; ++i)
        AddSpecimen(db, "Many", "x");
    db.Execute("COMMIT");
    SetFieldEntries(port, {db, DataSet::Collections, ""}, {.field = "Locality", .value = "Set"});
    const std::string after = Dump(db);
    // Stops the undo at its second progress step.
    port.stopAtStep = 2;
    EXPECT_EQ(UndoLatestCommand(port, db).outcome.kind, OutcomeKind::Stopped);
    EXPECT_EQ(port.LastText(), "Stopped: nothing was changed.");
    EXPECT_EQ(Dump(db), after);
    port.stopAtStep = 0;
    // A stopped undo leaves the entry marked as not undone, so it can still be undone.
    EXPECT_EQ(ReadHistory(db).at(0).undone, false);
}

TEST_F(HistoryTest, KilledCommandOrUndoLeavesDatabaseAndHistoryAgreeing) {
    db.Execute("BEGIN");
    // Long localities make the command write many pages, so the kill comes after data has reached
    // the file.
    for (int i = 0; i < 3000; ++i)
        AddSpecimen(db, "Many", std::string(100, 'x'));
    db.Execute("COMMIT");
    db.Close();
    auto open = [&](CDatabase& d) {
        d.Open(path);
        d.Execute("PRAGMA cache_size=1"); // changes spill to the files before the commit
    };
    // The reader is closed before each fork, so only the child holds the database while it works.
    CDatabase reader;
    reader.Open(path);
    const std::string before = Dump(reader);
    reader.Close();
    // The work must reach its second progress step, otherwise nothing was killed mid-command.
    ASSERT_TRUE(KillDuring([&](CUserInteractionNC& p) {
        auto& d = *new CDatabase;
        open(d);
        SetFieldEntries(p, {d, DataSet::Collections, ""}, {.field = "Locality", .value = "Set"});
    }));
    // The killed command left neither its changes nor a history entry behind.
    reader.Open(path);
    EXPECT_EQ(Dump(reader), before);
    EXPECT_TRUE(ReadHistory(reader).empty());
    SetFieldEntries(port, {reader, DataSet::Collections, ""}, {.field = "Locality", .value = "Set"});
    const std::string after = Dump(reader);
    reader.Close();
    // The same crash during an undo: the records stay as the command left them and the entry stays
    // undoable.
    ASSERT_TRUE(KillDuring([&](CUserInteractionNC& p) {
        auto& d = *new CDatabase;
        open(d);
        UndoLatestCommand(p, d);
    }));
    reader.Open(path);
    EXPECT_EQ(Dump(reader), after);
    const auto history = ReadHistory(reader);
    ASSERT_EQ(history.size(), 1u);
    EXPECT_FALSE(history[0].undone);
    // After the crash the undo still completes normally.
    EXPECT_EQ(UndoLatestCommand(port, reader).outcome.kind, OutcomeKind::Done);
    EXPECT_EQ(Dump(reader), before);
}

} // namespace nc::test
