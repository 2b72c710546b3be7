// The state line of a data window, the recent databases, the desktop program's
// arguments and opening a file chosen outside File/Open.
#include "TestSupport.h"
#include "core/app/CMemorySettingsStoreNC.h"
#include "core/app/CNerivoCollectionsDoc.h"
#include "core/app/CommandLineNC.h"
#include "core/app/RecentDatabasesNC.h"
#include "core/app/ShellCommandsNC.h"
#include "core/filter/FilterCommandsNC.h"
#include "core/filter/FilterDialogSettingsNC.h"
#include "core/filter/RecordStatusLineNC.h"
#include "core/filter/SortSearchNC.h"

#include <fstream>
#include <limits>

namespace nc::test {

// Digits are grouped in threes with commas, whatever the locale. The last case is the most
// negative int64_t, whose magnitude does not fit in int64_t once negated, so its text must come
// out without negating the value first.
TEST(GroupedCount, ThousandsWithCommasInEveryLocale) {
    const std::pair<int64_t, const char*> cases[] = {
        {0, "0"},          {7, "7"},
        {999, "999"},      {1000, "1,000"},
        {20000, "20,000"}, {1000000, "1,000,000"},
        {-1234, "-1,234"}, {std::numeric_limits<int64_t>::min(), "-9,223,372,036,854,775,808"},
    };
    // Streaming n after the check names the input of any case that fails.
    for (const auto& [n, text] : cases)
        EXPECT_EQ(GroupedCount(n), text) << n;
}

// RecordStatusText always starts with "N of M records" and then adds the filter piece and the sort
// piece, each after the same separator, only when that text is non-empty. The filter piece always
// comes before the sort piece; with both empty the text stops after "records".
TEST(RecordStatusText, PiecesOnlyForWhatIsSet) {
    struct Case {
        const char* filter;
        const char* sort;
        const char* text;
    } cases[] = {
        {"Genus = Abrus*", "Collector",
         "398 of 20,000 records \xC2\xB7 filter: Genus = Abrus* \xC2\xB7 sorted by Collector"},
        {"Genus = Abrus*", "", "398 of 20,000 records \xC2\xB7 filter: Genus = Abrus*"},
        {"", "Collector", "398 of 20,000 records \xC2\xB7 sorted by Collector"},
        {"", "", "398 of 20,000 records"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RecordStatusText(398, 20000, c.filter, c.sort), c.text) << c.filter << "|" << c.sort;
}

// A fresh database with four specimens, two of whose names start with "Abrus", so a filter on
// Abrus* should keep two of four.
class RecordStatusTest : public TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        path = NewDatabase();
        CDatabase db;
        db.Open(path);
        for (const char* name :
             {"Abrus precatorius", "Abrus fruticulosus", "Acacia erioloba", "Aloe dichotoma"})
            AddSpecimen(db, name);
        // The set comes from the document for the same path the specimens were written to.
        set = &doc.CollectionsSet(path);
    }
    std::string path;
    CNerivoCollectionsDoc doc;
    CCollectionsSet* set = nullptr;
    CMemorySettingsStoreNC settings;
};

// One set runs through filter, sort, a delete and removing the filter. The status text is checked
// after each step, so each piece can be seen appearing and going away.
TEST_F(RecordStatusTest, FollowsTheFilterAndTheSortOfTheSet) {
    EXPECT_EQ(RecordStatus(port, settings, *set), "4 of 4 records");

    // Each queued lambda answers the next dialog a command opens: it fills the model and returns
    // true to accept it. The reference dynamic_cast throws std::bad_cast if the command opens a
    // dialog of another type.
    port.dialogs.push_back([](CDialogModel& m) {
        auto& f = dynamic_cast<CFilterDialogModel&>(m);
        f.group[0].field = FieldIndexOf("Collections", "SpeciesName");
        f.group[0].criterion = "Abrus*";
        return true;
    });
    // Only "Abrus precatorius" and "Abrus fruticulosus" match Abrus*, hence "2 of 4". The filter
    // text shows the table, the field and the criterion.
    ASSERT_TRUE(StandardFilterCommand({port, settings, nullptr, nullptr}, *set));
    EXPECT_EQ(RecordStatus(port, settings, *set),
              "2 of 4 records \xC2\xB7 filter: Standard: Collections.SpeciesName=Abrus*");

    port.dialogs.push_back([](CDialogModel& m) {
        // A single sort row holds the Collector_Observer field and 0. The expected text shows that
        // 0 is reported as "ascend".
        dynamic_cast<CSortDialogModel&>(m).rows = {{FieldIndexOf("Collections", "Collector_Observer"), 0}};
        return true;
    });
    ASSERT_TRUE(SortCommand({port, settings, nullptr, nullptr}, *set));
    EXPECT_EQ(RecordStatus(port, settings, *set),
              "2 of 4 records \xC2\xB7 filter: Standard: "
              "Collections.SpeciesName=Abrus* \xC2\xB7 sorted by Collector ascend");

    // A record deleted through the set leaves the set and the table.
    set->MoveFirst();
    // Deleting the current record of the filtered set lowers both counts: 2 of 4 becomes 1 of 3.
    // Only the first 14 characters, "1 of 3 records", are compared, so the pieces after them are
    // not checked here.
    set->Delete();
    set->MoveNext();
    EXPECT_EQ(RecordStatus(port, settings, *set).substr(0, 14), "1 of 3 records");

    // Removing the filter drops the filter piece but keeps the sort piece, and all three remaining
    // records are counted again.
    ASSERT_TRUE(NoFilterCommand({port, settings, nullptr, nullptr}, *set));
    EXPECT_EQ(RecordStatus(port, settings, *set), "3 of 3 records \xC2\xB7 sorted by Collector ascend");
    // No message was shown by any of the commands above; on failure the last shown text is
    // printed.
    EXPECT_TRUE(port.shown.empty()) << port.LastText();
}

// The list is capped at eight, newest first. After adding 1 to 10, only 10 down to 3 are left, and
// 1 and 2 have fallen off the end.
TEST(RecentDatabases, NewestFirstWithoutRepeatsAndAtMostEight) {
    CMemorySettingsStoreNC settings;
    EXPECT_TRUE(RecentDatabases(settings).empty());
    for (int i = 1; i <= 10; ++i)
        AddRecentDatabase(settings, "/d/" + std::to_string(i) + ".mdb");
    EXPECT_EQ(RecentDatabases(settings),
              (std::vector<std::string>{"/d/10.mdb", "/d/9.mdb", "/d/8.mdb", "/d/7.mdb", "/d/6.mdb",
                                        "/d/5.mdb", "/d/4.mdb", "/d/3.mdb"}));
    AddRecentDatabase(settings, "/d/5.mdb"); // again: moves to the front, not twice in the list
    EXPECT_EQ(RecentDatabases(settings),
              (std::vector<std::string>{"/d/5.mdb", "/d/10.mdb", "/d/9.mdb", "/d/8.mdb", "/d/7.mdb",
                                        "/d/6.mdb", "/d/4.mdb", "/d/3.mdb"}));
    // Removing "/d/10.mdb" from the list "5, 10, 9, ..." leaves seven entries, with 9 moving up to
    // second place.
    RemoveRecentDatabase(settings, "/d/10.mdb");
    EXPECT_EQ(RecentDatabases(settings).size(), 7u);
    EXPECT_EQ(RecentDatabases(settings)[1], "/d/9.mdb");
    // Its own section: the current database's key is not touched.
    EXPECT_EQ(settings.GetText("Database", "DBFilename", "(none)"), "(none)");
    EXPECT_EQ(settings.GetText("RecentDatabases", "File1", ""), "/d/5.mdb");
}

// "--" ends the options, so a name that starts with "-" after it is taken as the file. "-platform"
// is passed over together with its value "offscreen". With both --version and --help given, help
// wins. A second file or an unknown option is an error with the text shown.
TEST(StartArguments, HelpVersionFileAndMistakes) {
    struct Case {
        std::vector<std::string> args;
        StartAction action;
        const char* file; // nullptr: none
        const char* error;
    } cases[] = {
        {{}, StartAction::Run, nullptr, ""},
        {{"plants.mdb"}, StartAction::Run, "plants.mdb", ""},
        {{"--", "-odd name.mdb"}, StartAction::Run, "-odd name.mdb", ""},
        {{"--help"}, StartAction::Help, nullptr, ""},
        {{"-h"}, StartAction::Help, nullptr, ""},
        {{"--version"}, StartAction::Version, nullptr, ""},
        {{"-platform", "offscreen", "--version"}, StartAction::Version, nullptr, ""},
        {{"--version", "--help"}, StartAction::Help, nullptr, ""},
        {{"--verbose"}, StartAction::Error, nullptr, "unknown option '--verbose'"},
        {{"a.mdb", "b.mdb"}, StartAction::Error, nullptr, "only one database file can be opened"},
    };
    for (const Case& c : cases) {
        const StartRequest r = ParseStartArguments(c.args);
        // The last argument names a failing case; an empty argument list is labelled "(none)".
        const std::string label = c.args.empty() ? "(none)" : c.args.back();
        EXPECT_EQ(r.action, c.action) << label;
        EXPECT_EQ(r.file.has_value(), c.file != nullptr) << label;
        // The file text is compared only when both sides have one; a mismatch in presence is
        // already reported by the check above.
        if (c.file && r.file) {
            EXPECT_EQ(*r.file, c.file) << label;
        }
        EXPECT_EQ(r.error, c.error) << label;
    }
}

// The version comes from the build-defined NC_TEST_PROJECT_VERSION. rfind with position 0 serves
// as a prefix test on the help text.
TEST(StartArguments, VersionIsTheProjectVersion) {
    EXPECT_EQ(ProgramVersion(), NC_TEST_PROJECT_VERSION);
    EXPECT_EQ(VersionText("nerivocollections"), "nerivocollections " + ProgramVersion() + "\n");
    EXPECT_EQ(HelpText("nerivocollections").rfind("Usage: nerivocollections [FILE]\n", 0), 0u);
}

class OpenFileTest : public TempDirTest {
protected:
    CMemorySettingsStoreNC settings;
    CApplicationStateNC app;
};

// A file is returned only when exactly one path is given and it names an existing file. Two files,
// a folder, a missing path or an empty list all give nothing.
TEST_F(OpenFileTest, DroppedFilesOpenOnlyOneExistingFile) {
    const std::string a = NewDatabase("a.mdb");
    const std::string b = NewDatabase("b.mdb");
    EXPECT_EQ(DroppedDatabaseFile({a}), a);
    EXPECT_FALSE(DroppedDatabaseFile({a, b}));
    EXPECT_FALSE(DroppedDatabaseFile({dir.string()}));
    EXPECT_FALSE(DroppedDatabaseFile({PathOf("missing.mdb")}));
    EXPECT_FALSE(DroppedDatabaseFile({}));
}

// Only a database in the current format is opened. An older-format database and a text file are
// refused, and neither refusal changes the current path, the stored DBFilename or the recent list.
TEST_F(OpenFileTest, OnlyACurrentDatabaseBecomesCurrentAndRecent) {
    const std::string current = NewDatabase("current.mdb");
    const std::string old = NewDatabase("old.mdb");
    {
        CDatabase db;
        db.Open(old);
        // Rewriting the DBSTRUCTURE setting makes this file count as an older version, as the
        // expected message shows. The inner block closes this connection before the file is opened
        // again below.
        db.Execute("UPDATE [Settings] SET [Content]='20090817' WHERE [Kind]='DBSTRUCTURE'");
    }
    const std::string text = PathOf("notes.txt");
    // The temporary stream writes and closes the file at the end of the statement, before it is
    // opened.
    std::ofstream(text) << "not a database\n";

    ASSERT_TRUE(OpenDatabaseFile(port, settings, app, current));
    EXPECT_TRUE(port.shown.empty());
    EXPECT_EQ(app.currentDatabasePath, current);
    EXPECT_EQ(settings.GetText("Database", "DBFilename", ""), current);

    EXPECT_FALSE(OpenDatabaseFile(port, settings, app, old));
    EXPECT_NE(port.LastText().find("which you want to open is of an older version"), std::string::npos);
    EXPECT_FALSE(OpenDatabaseFile(port, settings, app, text));
    // The message must begin with this text, which the rfind at position 0 checks.
    EXPECT_EQ(port.LastText().rfind("Message 466728:\nfile is not a database", 0), 0u) << port.LastText();

    EXPECT_EQ(app.currentDatabasePath, current);
    EXPECT_EQ(settings.GetText("Database", "DBFilename", ""), current);
    // Only the database that opened successfully is added to the recent list.
    EXPECT_EQ(RecentDatabases(settings), std::vector<std::string>{current});
}

} // namespace nc::test
