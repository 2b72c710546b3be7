// Start-up decision, title, the File commands, Reset settings, and the record routines.
#include "TestSupport.h"
#include "core/app/CMemorySettingsStoreNC.h"
#include "core/app/CNerivoCollectionsDoc.h"
#include "core/app/FileCommandsNC.h"
#include "core/app/IdentifyDatabase.h"
#include "core/app/RecordRoutinesNC.h"
#include "core/app/ShellCommandsNC.h"
#include "core/db/CForwardSet.h"

#include <algorithm>
#include <csignal>
#include <fstream>
#include <sys/resource.h>

namespace nc::test {

// The cases show that the title keeps only the file name after the last slash and then drops
// exactly four trailing characters, whether or not they form an extension. "no database" loses
// "base" and becomes "no data". "a.b" has three characters, so nothing is left before the dots.
// The dot in the folder "data.v2" plays no part.
TEST(MainWindowTitle, FileNameWithoutItsLastFourCharacters) {
    EXPECT_EQ(MainWindowTitle("./no database.mdb"), "no database......NerivoCollections, Nerivolab 2012");
    EXPECT_EQ(MainWindowTitle("/home/ann/data.v2/plants.mdb"),
              "plants......NerivoCollections, Nerivolab 2012");
    EXPECT_EQ(MainWindowTitle("/x/a.b"), "......NerivoCollections, Nerivolab 2012");
    EXPECT_EQ(MainWindowTitle("no database"), "no data......NerivoCollections, Nerivolab 2012");
}

class ShellTest : public TempDirTest {
protected:
    CMemorySettingsStoreNC settings;
    CApplicationStateNC app;
    // Returns the stored database path, or "(none)" when the key is absent, so a test can tell
    // "never written" apart from any written value.
    std::string Stored() { return settings.GetText("Database", "DBFilename", "(none)"); }
};

// Three start-up situations are checked in turn. With nothing stored, the default path comes back
// and nothing is shown. A stored current database is returned unchanged. A stored database of
// another structure falls back to the default with one message, while its path stays in the store.
TEST_F(ShellTest, StartupFallsBackToTheDefaultButKeepsTheStoredPath) {
    EXPECT_EQ(StartupDatabasePath(port, settings), "./no database.mdb");
    EXPECT_TRUE(port.shown.empty()); // the default file does not exist: nothing to identify

    const std::string current = NewDatabase("current.mdb");
    settings.WriteText("Database", "DBFilename", current);
    EXPECT_EQ(StartupDatabasePath(port, settings), current);

    const std::string old = NewDatabase("old.mdb");
    {
        CDatabase db;
        db.Open(old);
        // Rewriting the DBSTRUCTURE entry in [Settings] is what makes this file identify as a
        // database that is not current.
        db.Execute("UPDATE [Settings] SET [Content]='20090817' WHERE [Kind]='DBSTRUCTURE'");
    }
    settings.WriteText("Database", "DBFilename", old);
    // The old file is not opened at start-up, even though the store names it.
    EXPECT_EQ(StartupDatabasePath(port, settings), "./no database.mdb");
    ASSERT_EQ(port.shown.size(), 1u);
    EXPECT_NE(port.LastText().find("Your database is of version:\t20090817"), std::string::npos);
    // The fallback is not written back, so the stored choice survives a start-up that could not
    // use it.
    EXPECT_EQ(Stored(), old);
}

// Three runs share one port. In the first, the name already exists and the question is answered
// Cancel, so the file dialog is asked again and gets "other". In the second, Ok moves the existing
// file aside. In the third, the dialog gives no name.
TEST_F(ShellTest, FileNewAsksAgainAfterCancelAndKeepsABackupAfterOk) {
    const std::string taken = NewDatabase("taken.mdb");
    const std::string other = PathOf("other.mdb");
    port.files = {taken, other};
    port.answers = {Answer::Cancel};
    ASSERT_TRUE(FileNewCommand(port, settings, app));
    // One request for the taken name that was cancelled, and one for the name that was used.
    EXPECT_EQ(port.fileRequests.size(), 2u);
    EXPECT_EQ(port.fileRequests[0].defaultExtension, "mdb");
    EXPECT_EQ(app.currentDatabasePath, other);
    EXPECT_EQ(Stored(), other);
    // Cancel leaves the existing file untouched: no backup copy is made.
    EXPECT_FALSE(std::filesystem::exists(PathOf("takenBackup1.mdb")));

    port.files = {taken};
    port.answers = {Answer::Ok};
    ASSERT_TRUE(FileNewCommand(port, settings, app));
    // With Ok, the existing file is kept under its name with "Backup1" added before the extension.
    EXPECT_TRUE(std::filesystem::exists(PathOf("takenBackup1.mdb")));
    EXPECT_EQ(app.currentDatabasePath, taken);
    // rfind with a start position of 0 only matches at the front, so this is a starts-with check.
    // The same form is used for other messages below.
    EXPECT_EQ(port.shown[0].text.rfind("Caution: A file with this name already exists!\n", 0), 0u);

    port.files = {std::nullopt};
    // An empty dialog result makes the command return false, and the current path from the
    // previous run stays.
    EXPECT_FALSE(FileNewCommand(port, settings, app));
    EXPECT_EQ(app.currentDatabasePath, taken);
}

// What must stay as it was when File/New cannot make the new database on a name.
class NewDatabaseTest : public ShellTest {
protected:
    // Lists the temporary folder's entries, sorted, so a test can compare the whole folder against
    // an exact list. Any backup or half-made file would make the lists differ.
    std::vector<std::string> Names() const {
        std::vector<std::string> out;
        for (const auto& e : std::filesystem::directory_iterator(dir))
            out.push_back(e.path().filename().string());
        std::sort(out.begin(), out.end());
        return out;
    }
};

// Even though the question is answered Ok, a folder at the target name is refused. It gets no
// backup name and stays a folder.
TEST_F(NewDatabaseTest, AFolderIsNeverMovedAside) {
    std::filesystem::create_directory(PathOf("plants.mdb"));
    port.answers = {Answer::Ok};
    const NewDatabaseResult r = NewDatabaseAt(port, PathOf("plants.mdb"));
    EXPECT_EQ(r.outcome.kind, OutcomeKind::Refused);
    EXPECT_EQ(r.backupName, "");
    EXPECT_EQ(port.LastText(), "'" + PathOf("plants.mdb") +
                                   "' is no file but a folder or a device.\nNo database has been created.");
    EXPECT_EQ(Names(), std::vector<std::string>{"plants.mdb"});
    EXPECT_TRUE(std::filesystem::is_directory(PathOf("plants.mdb")));
}

// A second connection keeps the file open and gives it one row. The command must refuse, make no
// backup, and leave that row countable through the same connection.
TEST_F(NewDatabaseTest, AFileInUseIsRefusedAndKept) {
    const std::string path = NewDatabase("plants.mdb");
    CDatabase other;
    other.Open(path);
    AddSpecimen(other, "Kept");
    port.answers = {Answer::Ok};
    const NewDatabaseResult r = NewDatabaseAt(port, path);
    EXPECT_EQ(r.outcome.kind, OutcomeKind::Refused);
    EXPECT_EQ(r.backupName, "");
    EXPECT_NE(port.LastText().find("is open in another window or program"), std::string::npos)
        << port.LastText();
    EXPECT_EQ(Names(), std::vector<std::string>{"plants.mdb"}); // no backup, no half-made file
    CForwardSet rows;
    rows.Open(other, "SELECT count(*) FROM [Collections]");
    // The row written before the refusal is still there, so the file's content was not replaced.
    EXPECT_EQ(rows.GetFieldValue(0).AsInt(), 1);
}

TEST_F(NewDatabaseTest, AFullDiskLeavesTheOldFileWhereItWas) {
    const std::string path = NewDatabase("plants.mdb");
    const auto size = std::filesystem::file_size(path);
    // A file size limit stands in for a full disk: writing past it fails as ENOSPC would.
    struct rlimit old {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    // With SIGXFSZ ignored, a write past the limit returns an error instead of ending the test
    // process.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    // Only the soft limit is lowered to 4096 bytes; the hard limit stays, so the old limit can be
    // set back.
    small.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    port.answers = {Answer::Ok};
    const NewDatabaseResult r = NewDatabaseAt(port, path);
    // The limit and the handler are restored right after the call, before any check runs.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_EQ(r.outcome.kind, OutcomeKind::Refused);
    EXPECT_EQ(r.backupName, "");
    // Checks only the start of the message, with its error number, and prints the whole text if it
    // differs.
    EXPECT_EQ(port.LastText().rfind("Error 478521:\n", 0), 0u) << port.LastText();
    EXPECT_EQ(Names(), std::vector<std::string>{"plants.mdb"});
    // The same size and a "current" identification show that the original file was neither
    // truncated nor rewritten.
    EXPECT_EQ(std::filesystem::file_size(path), size);
    EXPECT_EQ(IdentifyDatabase(port, path, true), "current");
}

// A text file with the database extension is refused. The current path stays and nothing is
// written to the store. A real database is then accepted and stored.
TEST_F(ShellTest, FileOpenAcceptsOnlyCurrentDatabases) {
    app.currentDatabasePath = "./no database.mdb";
    std::ofstream(PathOf("letter.mdb")) << "Dear collector, this is no database at all, just a letter.\n";
    port.files = {PathOf("letter.mdb")};
    EXPECT_FALSE(FileOpenCommand(port, settings, app));
    EXPECT_EQ(app.currentDatabasePath, "./no database.mdb");
    // "(none)" is Stored's default, so the refused open wrote no setting at all.
    EXPECT_EQ(Stored(), "(none)");
    EXPECT_EQ(port.LastText().rfind("Message 466728:", 0), 0u);

    const std::string good = NewDatabase("good.mdb");
    port.files = {good};
    EXPECT_TRUE(FileOpenCommand(port, settings, app));
    EXPECT_EQ(app.currentDatabasePath, good);
    EXPECT_EQ(Stored(), good);
    // The open dialog is asked for a file that must already exist.
    EXPECT_TRUE(port.fileRequests.back().mustExist);
}

// After Save As, both the application and the store point at the copy, and the copy identifies as
// a current database.
TEST_F(ShellTest, SaveAsContinuesOnTheCopy) {
    app.currentDatabasePath = NewDatabase("first.mdb");
    port.files = {PathOf("second.mdb")};
    ASSERT_TRUE(FileSaveAsCommand(port, settings, app));
    EXPECT_EQ(app.currentDatabasePath, PathOf("second.mdb"));
    EXPECT_EQ(Stored(), PathOf("second.mdb"));
    EXPECT_TRUE(port.fileRequests.back().confirmOverwrite);
    // A separate scripted interaction keeps any messages from this check out of port.
    CScriptedInteractionNC quiet;
    EXPECT_EQ(IdentifyDatabase(quiet, PathOf("second.mdb"), true), "current");
}

// In both runs the application ends with "no database". Answering No keeps the stored settings;
// answering Yes clears every stored value and reports "Done".
TEST_F(ShellTest, ResetSettingsAlwaysLeavesNoDatabase) {
    settings.WriteText("Database", "DBFilename", "x.mdb");
    port.answers = {Answer::No};
    ResetSettingsCommand(port, settings, app);
    EXPECT_EQ(app.currentDatabasePath, "no database");
    EXPECT_EQ(Stored(), "x.mdb");
    port.answers = {Answer::Yes};
    ResetSettingsCommand(port, settings, app);
    EXPECT_TRUE(settings.values.empty());
    EXPECT_EQ(port.LastText(), "Done");
    // shown[0] is the first message of the whole test, the one from the first call.
    EXPECT_EQ(port.shown[0].caption, "Reset settings");
}

class RoutinesTest : public TempDirTest {
protected:
    // Each test starts with a fresh database of ten specimens; the tests below find them under IDs
    // 1 to 10.
    void SetUp() override {
        TempDirTest::SetUp();
        path = NewDatabase();
        CDatabase db;
        db.Open(path);
        for (int i = 1; i <= 10; ++i)
            AddSpecimen(db, "Species " + std::to_string(i));
        set = &doc.CollectionsSet(path);
    }
    std::string path;
    CNerivoCollectionsDoc doc;
    CCollectionsSet* set = nullptr;
    CMemorySettingsStoreNC settings;
    // The routines update this bookmark; the tests check that it always equals the set's own
    // bookmark after a move.
    int64_t bookmark = 0;
};

TEST_F(RoutinesTest, MoveByStopsAtTheEnds) {
    struct Case {
        int n;
        int32_t expectedId;
    };
    // The cases run in order from one shared position, each starting where the last stopped. Last
    // gives 10, then +1 stays at 10, -1 gives 9, -3 gives 6, and -100 stops at 1. Then -1 stays at
    // 1, +4 gives 5, +100 stops at 10, First gives 1, and 0 stays at 1.
    const Case cases[] = {{MoveToLast, 10}, {1, 10}, {-1, 9},   {-3, 6},          {-100, 1},
                          {-1, 1},          {4, 5},  {100, 10}, {MoveToFirst, 1}, {0, 1}};
    for (const auto& c : cases) {
        ASSERT_TRUE(MoveBy(port, c.n, doc, *set, bookmark));
        EXPECT_EQ(set->m_ID, c.expectedId) << c.n;
        EXPECT_EQ(bookmark, set->GetBookmark());
    }
    // While the document reports unsaved Collections changes, MoveBy refuses and the record stays
    // where it was.
    doc.m_collectionsChanged = true;
    EXPECT_FALSE(MoveBy(port, 1, doc, *set, bookmark));
    EXPECT_EQ(set->m_ID, 1);
    EXPECT_EQ(port.LastText(), "Data changes of [Collections] arn't saved or rejected!");
}

TEST_F(RoutinesTest, JumpStoresItsDistanceAndRepeats) {
    // Records the code and the hint's id of every update, so the test can see which record the
    // other views were told about.
    struct Listener : CViewNC {
        void OnUpdate(CViewNC*, int code, const CZelle& hint) override {
            notices.emplace_back(code, hint.id);
        }
        ViewKind Kind() const override { return ViewKind::CollectionsList; }
        std::vector<std::pair<int, int32_t>> notices;
    } listener;
    doc.AddView(&listener);
    std::string offered;
    port.dialogs.push_back([&](CDialogModel& m) {
        auto& jump = dynamic_cast<CJumpDialogModel&>(m);
        offered = jump.distance;
        jump.distance = "3";
        return true;
    });
    ASSERT_TRUE(JumpByDistance({port, settings, &doc, nullptr}, JumpKind::Ask, *set, bookmark));
    // With nothing stored yet, the dialog offers a distance of "0".
    EXPECT_EQ(offered, "0");
    EXPECT_EQ(set->m_ID, 4);
    // Typing 3 moves from record 1 to record 4, and the distance is stored.
    EXPECT_EQ(settings.GetInt("CCollectionsSet", "Jump", 0), 3);
    ASSERT_TRUE(JumpByDistance({port, settings, &doc, nullptr}, JumpKind::Repeat, *set, bookmark)); // Ctrl F3
    // No dialog is queued for Repeat: it jumps by the stored 3, from record 4 to record 7.
    EXPECT_EQ(set->m_ID, 7);
    // The last notice carries record 7's id as its hint.
    EXPECT_EQ(listener.notices.back(), std::make_pair(-9, 7));
    port.dialogs.push_back([](CDialogModel& m) {
        dynamic_cast<CJumpDialogModel&>(m).distance = "far";
        return true;
    });
    ASSERT_TRUE(JumpByDistance({port, settings, &doc, nullptr}, JumpKind::Ask, *set, bookmark));
    // The call still returns true; the text simply gives no movement.
    EXPECT_EQ(set->m_ID, 7); // not a number: a jump of 0
    port.dialogs.push_back([](CDialogModel&) { return false; });
    EXPECT_FALSE(JumpByDistance({port, settings, &doc, nullptr}, JumpKind::Ask, *set, bookmark));
    // Using 99 as the default shows that the key exists and holds 0 after the "far" input and the
    // cancel.
    EXPECT_EQ(settings.GetInt("CCollectionsSet", "Jump", 99), 0);
}

TEST_F(RoutinesTest, JumpRefusesADistanceBeyondAnInt) {
    settings.WriteInt("CCollectionsSet", "Jump", 2);
    // Each value lies just outside the 32-bit range. 4294967297 is 2^32+1: cut to 32 bits it would
    // become 1, a valid jump, so its refusal shows that the whole value is checked.
    for (const std::string typed : {"2147483648", "4294967297", "-2147483649"}) {
        port.dialogs.push_back([typed](CDialogModel& m) {
            dynamic_cast<CJumpDialogModel&>(m).distance = typed;
            return true;
        });
        EXPECT_FALSE(JumpByDistance({port, settings, &doc, nullptr}, JumpKind::Ask, *set, bookmark)) << typed;
        EXPECT_EQ(port.LastText(),
                  "The distance " + typed + " is too large.\nType a number from -2147483648 to 2147483647.");
        // After each refusal the record stays at 1 and the stored distance keeps its earlier 2.
        EXPECT_EQ(set->m_ID, 1);
        EXPECT_EQ(settings.GetInt("CCollectionsSet", "Jump", 0), 2);
    }
}

TEST_F(RoutinesTest, ReplaceWorkNameRenamesEveryRecordApostrophesIncluded) {
    CDatabase& db = doc.Database();
    // Apostrophes are doubled inside the SQL literals; the call below gets the plain text with
    // single apostrophes.
    db.Execute("INSERT INTO [WorkNames]([Name]) VALUES ('O''Brien''s weed')");
    db.Execute("UPDATE [Collections] SET [SpeciesName]='O''Brien''s weed' WHERE [ID]<=3");
    std::string oldName = "O'Brien's weed", newName = "Species 9";
    std::vector<std::string> offered;
    port.dialogs.push_back([&](CDialogModel& m) {
        auto& r = dynamic_cast<CErsetzenDialogModel&>(m);
        offered = r.names;
        // The dialog opens with the old and the new name already chosen by index in its list.
        EXPECT_EQ(r.names[static_cast<size_t>(r.oldIndex)], "O'Brien's weed");
        EXPECT_EQ(r.names[static_cast<size_t>(r.newIndex)], "Species 9");
        return true;
    });
    ASSERT_TRUE(ReplaceWorkNameInCollections(port, db, 29, oldName, newName, false));
    // The dialog offered 11 names.
    EXPECT_EQ(offered.size(), 11u);
    // Three records carried the old name. Together with record 9, which already read "Species 9",
    // the count below becomes 4.
    EXPECT_EQ(port.LastText(),
              "Replace work name: 3 records now read \"Species 9\" in place of \"O'Brien's weed\".");
    EXPECT_EQ(port.shown.back().caption, "Replace work name");
    CForwardSet count;
    count.Open(db, "SELECT count(*) FROM [Collections] WHERE [SpeciesName]='Species 9'");
    EXPECT_EQ(count.GetFieldValue(0).AsInt(), 4);
    // The port's wait depth is back at 0 after the command.
    EXPECT_EQ(port.waitDepth, 0);

    EXPECT_FALSE(ReplaceWorkNameInCollections(port, db, 28, oldName, newName, true));
    EXPECT_EQ(port.LastText(), "Error 730005: Something to do!");
    // When the old and new names are the same, the call is refused with a message.
    EXPECT_FALSE(ReplaceWorkNameInCollections(port, db, 29, newName, newName, true));
    EXPECT_EQ(port.LastText(), "There is nothing to do!\nThe names must be different.");
    std::string unknown = "Not a work name";
    // A new name that is not in the list is refused.
    EXPECT_FALSE(ReplaceWorkNameInCollections(port, db, 29, newName, unknown, true));
    count.Open(db, "SELECT count(*) FROM [Collections] WHERE [SpeciesName]='Species 9'");
    EXPECT_EQ(count.GetFieldValue(0).AsInt(), 4); // nothing half renamed
}

} // namespace nc::test
