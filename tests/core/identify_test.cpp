// Identification of database files: every branch and its message.
#include "TestSupport.h"
#include "core/app/IdentifyDatabase.h"
#include "core/engine/CStatement.h"

#include <fstream>

namespace nc::test {

// WithSettings makes a new file on each call: case1.mdb, case2.mdb and so on. The number comes
// from n, which starts at 0 for each test.
class IdentifyTest : public TempDirTest {
protected:
    // A database whose Settings table holds the given (Kind, Content) rows.
    std::string WithSettings(const std::vector<std::pair<std::string, std::string>>& rows) {
        const std::string path = NewDatabase("case" + std::to_string(++n) + ".mdb");
        CDatabase db;
        db.Open(path);
        // A new database comes with Settings rows. They are removed so that only the given rows
        // are present.
        db.Execute("DELETE FROM [Settings]");
        for (const auto& [kind, content] : rows) {
            // Each row is bound as text, so a row with a NULL cannot be made here.
            CStatement st(db, "INSERT INTO [Settings]([Kind],[Content]) VALUES (?1,?2)");
            st.BindText(1, kind);
            st.BindText(2, content);
            st.Step();
        }
        return path;
    }
    int n = 0;
};

// Each case gives the Settings rows, the expected result and the single message to be shown. The
// first two show that row order and spaces around the version do not matter.
TEST_F(IdentifyTest, EveryBranch) {
    const std::string sorry = "Sorry!";
    struct Case {
        std::vector<std::pair<std::string, std::string>> rows;
        std::string result;
        std::string message; // "" = no message
    };
    const std::vector<Case> cases = {
        {{{"DBSTRUCTURE", "20270101"}, {"PRODUCT", "NerivoCollections"}}, "current", ""},
        {{{"PRODUCT", "NerivoCollections"}, {"DBSTRUCTURE", "  20270101 "}}, "current", ""},
        // The version before the latest is older, never current: the update is offered.
        {{{"DBSTRUCTURE", "20100114"}, {"PRODUCT", "NerivoCollections"}},
         "20100114",
         "The database:\n<path>\nwhich you want to open is of an older version. In the meantime it was\n"
         "necessary to change the structure of tables or fields.\nYour database is of version:\t20100114\n"
         "The latest version is:\t20270101\nPlease open the same file with the menu item <Service "
         "tools>/<Update database structure> \r\nof the start panel and update the database.\n"},
        {{},
         "unknown",
         "There is no record in table [Settings].\nThis is no known NerivoCollections database.\nSorry!"},
        {{{"OTHER", "x"}},
         "unknown",
         "There is no information about the version in table [Settings].\nThis is not a NerivoCollections "
         "database.\nSorry!"},
        {{{"DBSTRUCTURE", "20090817"}},
         "unknown",
         "There is no product information in table [Settings].\nThis is not a NerivoCollections "
         "database.\nSorry!"},
        {{{"DBSTRUCTURE", "20080731"}}, "unknown", "This is not a NerivoCollections database.\nSorry!"},
        {{{"PRODUCT", "NerivoBase"}, {"DBSTRUCTURE", "20100114"}},
         "unknown",
         "The file is not a NerivoCollections database but a NerivoBase database.\n\nPlease, call the file "
         "with the "
         "NerivoBase software."},
        {{{"PRODUCT", "NerivoCollections"}},
         "unknown",
         "There is no information about the version in table [Settings].\nThis is an unknown "
         "NerivoCollections "
         "database.\nSorry!"},
        // A version row without a version tells no version, not an older one.
        {{{"PRODUCT", "NerivoCollections"}, {"DBSTRUCTURE", ""}},
         "unknown",
         "There is no information about the version in table [Settings].\nThis is an unknown "
         "NerivoCollections database.\nSorry!"},
        {{{"PRODUCT", "NerivoCollections"}, {"DBSTRUCTURE", " \t "}},
         "unknown",
         "There is no information about the version in table [Settings].\nThis is an unknown "
         "NerivoCollections database.\nSorry!"},
        {{{"DBSTRUCTURE", ""}},
         "unknown",
         "There is no information about the version in table [Settings].\nThis is not a NerivoCollections "
         "database.\nSorry!"},
    };
    // Each database is identified twice. With false, the message is shown once; with true, the
    // same result comes back with nothing shown.
    for (const auto& c : cases) {
        const std::string path = WithSettings(c.rows);
        CScriptedInteractionNC p;
        EXPECT_EQ(IdentifyDatabase(p, path, false), c.result) << c.message;
        std::string message = c.message;
        // 6 is the length of "<path>", which is replaced by the file's real path.
        if (const size_t at = message.find("<path>"); at != std::string::npos) message.replace(at, 6, path);
        EXPECT_EQ(p.Texts(),
                  message.empty() ? std::vector<std::string>{} : std::vector<std::string>{message});
        CScriptedInteractionNC quiet;
        EXPECT_EQ(IdentifyDatabase(quiet, path, true), c.result);
        EXPECT_TRUE(quiet.shown.empty());
    }
}

TEST_F(IdentifyTest, OtherProductsNameTheFile) {
    // An empty product gives the message without its "but from type" part.
    for (const std::string product : {"Herbarium2000", ""}) {
        const std::string path = WithSettings({{"PRODUCT", product}, {"DBSTRUCTURE", "20100114"}});
        IdentifyDatabase(port, path, false);
        EXPECT_EQ(port.LastText(), "The file '" + path +
                                       "' is not a NerivoCollections database and not a NerivoBase "
                                       "database" +
                                       (product.empty() ? "" : " but from type " + product) + ".\n\nSorry!");
    }
}

TEST_F(IdentifyTest, OlderAndNewerVersionsReturnTheirVersion) {
    std::string path = WithSettings({{"DBSTRUCTURE", "20081204"}}); // oldest files have no product row
    // An older version returns the version itself, not "unknown".
    EXPECT_EQ(IdentifyDatabase(port, path, false), "20081204");
    EXPECT_EQ(
        port.LastText(),
        "The database:\n" + path +
            "\nwhich you want to open is of an older version. In the meantime it was\n"
            "necessary to change the structure of tables or fields.\nYour database is of version:\t20081204\n"
            "The latest version is:\t20270101\nPlease open the same file with the menu item <Service "
            "tools>/<Update database structure> \r\nof the start panel and update the database.\n");
    path = WithSettings({{"PRODUCT", "NerivoCollections"}, {"DBSTRUCTURE", "20991231"}});
    EXPECT_EQ(IdentifyDatabase(port, path, false), "20991231");
    // rfind(x, 0) == 0 checks that the text starts with x. What follows the prefix is not checked.
    EXPECT_EQ(port.LastText().rfind(
                  "The software is of an older version than the database:\nDatabase: \t20991231\n"
                  "Software: \t20270101\nPlease use the NerivoCollection version which fitted the "
                  "datebase.\nPlease contact:\n",
                  0),
              0u);
}

// This is the test's first database, case1.mdb, so the named backup is case1Backup1.mdb.
TEST_F(IdentifyTest, InvalidVersionPointsToTheRealBackupName) {
    const std::string path = WithSettings({{"PRODUCT", "NerivoCollections"}, {"DBSTRUCTURE", "invalid"}});
    EXPECT_EQ(IdentifyDatabase(port, path, false), "unknown");
    EXPECT_NE(
        port.LastText().find("Please, look at a file like: 'case1Backup1.mdb'. This might be the backup"),
        std::string::npos)
        << port.LastText();
}

TEST_F(IdentifyTest, NullVersionTellsNoVersion) {
    const std::string path = WithSettings({{"PRODUCT", "NerivoCollections"}});
    {
        CDatabase db;
        db.Open(path);
        // WithSettings binds text only, so the NULL row is inserted directly.
        db.Execute("INSERT INTO [Settings]([Kind],[Content]) VALUES ('DBSTRUCTURE',NULL)");
    }
    EXPECT_EQ(IdentifyDatabase(port, path, false), "unknown");
    EXPECT_EQ(port.LastText(), "There is no information about the version in table [Settings].\n"
                               "This is an unknown NerivoCollections database.\nSorry!");
}

TEST_F(IdentifyTest, AJournalLeftByACrashIsRolledBack) {
    const std::string path = NewDatabase();
    {
        CDatabase db;
        db.Open(path);
        AddSpecimen(db, "Before the crash");
    }
    // DieWhileWriting leaves the file behind with a journal.
    DieWhileWriting(path);
    // Identifying rolls the journal back without a message and removes it. The count of 1 shows
    // that the record committed before survives, and the integrity check passes.
    EXPECT_EQ(IdentifyDatabase(port, path, false), "current") << port.LastText();
    EXPECT_TRUE(port.shown.empty());
    EXPECT_FALSE(std::filesystem::exists(path + "-journal"));
    CDatabase db;
    db.Open(path, {.readOnly = true});
    CStatement count(db, "SELECT count(*) FROM [Collections]");
    ASSERT_TRUE(count.Step());
    EXPECT_EQ(count.ColumnInt(0), 1);
    CStatement check(db, "PRAGMA integrity_check");
    ASSERT_TRUE(check.Step());
    EXPECT_EQ(check.ColumnText(0), "ok");
}

// A missing file and a text file give the same message number. A database without Settings gives
// another one.
TEST_F(IdentifyTest, FilesThatCannotBeRead) {
    EXPECT_EQ(IdentifyDatabase(port, PathOf("missing.mdb"), false), "unknown");
    EXPECT_EQ(port.LastText().rfind("Message 466728:\n", 0), 0u);
    std::ofstream(PathOf("text.mdb"))
        << "This is a letter, not a database. It is long enough to have a header.\n";
    EXPECT_EQ(IdentifyDatabase(port, PathOf("text.mdb"), false), "unknown");
    EXPECT_EQ(port.LastText().rfind("Message 466728:\n", 0), 0u);
    const std::string path = NewDatabase();
    {
        CDatabase db;
        db.Open(path);
        db.Execute("DROP TABLE [Settings]");
    }
    EXPECT_EQ(IdentifyDatabase(port, path, false), "unknown");
    EXPECT_EQ(port.LastText().rfind("Message 466719:\n", 0), 0u);
}

} // namespace nc::test
