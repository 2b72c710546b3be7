// Import of semicolon-separated files: the field splitter, the header, the conversions, the
// work names, all or nothing on refusal, stop and crash, and the command around it.
#include "TestSupport.h"
#include "core/app/CMemorySettingsStoreNC.h"
#include "core/app/CNerivoCollectionsDoc.h"
#include "core/db/CForwardSet.h"
#include "core/engine/CStatement.h"
#include "core/import/CsvImportNC.h"

#include <fstream>

namespace nc::test {

namespace {

// Records each notice code it is sent. The command test passes one of two Listeners as the acting
// view and expects only the other to be told of new records.
struct Listener : CViewNC {
    void OnUpdate(CViewNC*, int code, const CZelle&) override { codes.push_back(code); }
    ViewKind Kind() const override { return ViewKind::CollectionsList; }
    std::vector<int> codes;
};

} // namespace

// Each NextCsvField call takes one field off the front of rest and shortens it. So "a;" yields
// only "a": after the ";" nothing is left to split.
TEST(CsvFieldSplitter, SplitsAsTheFormatSays) {
    struct Case {
        std::string line;
        std::vector<std::string> fields;
    };
    const std::vector<Case> cases = {
        {"a;b;c", {"a", "b", "c"}},
        {" a ;\tb ; c", {"a", "b", "c"}},
        {"a;;b", {"a", "", "b"}},
        {"a;", {"a"}},                                 // the ";" after every cell of a list
        {"\"x;y\";z", {"x;y", "z"}},                   // quoted ";" kept, quotes gone
        {"\"say \"\"hi\"\"\";2", {"say \"hi\"", "2"}}, // doubled quote inside quotes is one
        {"5\"\" tall;x", {"5\"\" tall", "x"}},         // outside quotes the text stays as written
        {"\"open;b", {"open", "b"}},                   // no closing quote: the first ";" ends it
        {"\"a\";\"b;c\";d", {"a", "b;c", "d"}},
    };
    for (const Case& c : cases) {
        std::string_view rest(c.line);
        std::vector<std::string> got;
        // The loop needs every call to consume part of rest; a call that took nothing would never
        // end.
        while (!rest.empty())
            got.push_back(NextCsvField(rest));
        EXPECT_EQ(got, c.fields) << c.line;
    }
}

// Every test starts with one record, "Existing species", whose work name is the single row of
// WorkNames. The counts of 1 checked after refusals, stops and the kill are these two rows.
class CsvImportTest : public TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        path = NewDatabase();
        db.Open(path);
        AddSpecimen(db, "Existing species");
    }
    // Written in binary so that the byte order marks, CR LF endings and single-byte texts of the
    // cases reach the importer unchanged.
    std::string File(const std::string& bytes, const std::string& name = "import.txt") {
        const std::string p = PathOf(name);
        std::ofstream(p, std::ios::binary) << bytes;
        return p;
    }
    int64_t Count(const std::string& sql) {
        CForwardSet s;
        s.Open(db, sql);
        return s.GetFieldValue(0).AsInt();
    }
    // Gives "(none)" when the query yields no row, which is how an empty foreign_key_check reads.
    std::string Text(const std::string& sql) {
        CStatement s(db, sql);
        return s.Step() ? s.ColumnText(0) : "(none)";
    }
    std::string path;
    CDatabase db;
};

// Each case starts again from the base record. Empty Latitude, Longitude and Altitude keep 0.0,
// 0.0 and -999, and only the lower-case "true" marks Selection. An empty species name becomes
// "unknown", and a species already among the work names in other letter case adds no work name. A
// line whose bytes are not UTF-8 is stored converted, while valid UTF-8 in any script is kept as
// it is.
TEST_F(CsvImportTest, ImportsRecordsAndTheirWorkNames) {
    struct Case {
        std::string file;
        int64_t count;
        std::string check; // a SELECT of one value over the imported record
        std::string expected;
    };
    // "Abies alba;" is 11 characters, so 987 n make a 998-character line and Notes keeps 987.
    const std::string line998 = "Abies alba;" + std::string(998 - 11, 'n');
    const std::vector<Case> cases = {
        {"Genus;Species name\nAbies;Abies alba\n", 1,
         "SELECT [Genus]||'/'||(SELECT COUNT(*) FROM [WorkNames] WHERE [Name]='Abies alba') FROM "
         "[Collections] "
         "WHERE [SpeciesName]='Abies alba'",
         "Abies/1"},
        {"Species name;Locality\nPicea abies;\"Hut; north side\"\n", 1,
         "SELECT [Locality] FROM [Collections] WHERE [SpeciesName]='Picea abies'", "Hut; north side"},
        {"Species name;Notes\n" + line998 + "\n", 1, "SELECT length([Notes]) FROM [Collections] WHERE [ID]>1",
         "987"},
        {"Species name;Selection\nA;True\nB;true\nC;TRUE\n", 3,
         "SELECT group_concat([SpeciesName]) FROM [Collections] WHERE [Selection]", "B"},
        {"Species name\nA\n\n   \nB\n", 2,
         "SELECT group_concat([SpeciesName]) FROM [Collections] WHERE [ID]>1", "A,B"},
        {"\xEF\xBB\xBFSpecies name;Collector\r\nCarex nigra;Br\xC3\xBCnnich\r\n", 1,
         "SELECT [Collector_Observer] FROM [Collections] WHERE [ID]>1", "Br\xC3\xBCnnich"},
        {"Species name;Locality\nNothofagus obliqua;\xD1uble, Br\xFCnnich\n", 1,
         "SELECT [Locality] FROM [Collections] WHERE [ID]>1", "\xC3\x91uble, Br\xC3\xBCnnich"},
        {"Species name;Locality\n\xD0\x91\xD0\xB5\xD1\x80\xD1\x91\xD0\xB7\xD0\xB0;\xE6\x9D\xB1\xE4\xBA\xAC\n",
         1, "SELECT [SpeciesName]||'@'||[Locality] FROM [Collections] WHERE [ID]>1",
         "\xD0\x91\xD0\xB5\xD1\x80\xD1\x91\xD0\xB7\xD0\xB0@\xE6\x9D\xB1\xE4\xBA\xAC"},
        // Empty values keep the defaults; numbers read with "." whatever the locale.
        {"Latitude;Species name;Altitude;Longitude\n;X;;\n-33.5;Y;2300;18.25\n", 2,
         "SELECT group_concat([Latitude]||'/'||[Longitude]||'/'||[Altitude],' ') FROM [Collections] WHERE "
         "[ID]>1",
         "0.0/0.0/-999 -33.5/18.25/2300"},
        // Keywords in any order, the last of two wins; a header's trailing ";" is no keyword.
        {"Family ; Species name;Family;\nF1;S;F2\n", 1, "SELECT [Family] FROM [Collections] WHERE [ID]>1",
         "F2"},
        {"Species name\nO'Brien's weed\n", 1,
         "SELECT COUNT(*) FROM [WorkNames] WHERE [Name]='O''Brien''s weed'", "1"},
        {"Species name;Genus\nexisting SPECIES;x\n", 1, "SELECT COUNT(*) FROM [WorkNames]", "1"},
        {"Genus;Species name\nAbies;\n", 1, "SELECT [SpeciesName] FROM [Collections] WHERE [ID]>1",
         "unknown"},
    };
    for (const Case& c : cases) {
        // Removes the previous case's import but keeps the base record and its work name, so each
        // count starts from there.
        db.Execute("DELETE FROM [Collections] WHERE [ID]>1");
        db.Execute("DELETE FROM [WorkNames] WHERE [Name]<>'Existing species'");
        port.shown.clear();
        const COutcomeNC r = ImportCsvFile(port, db, DataSet::Collections, File(c.file));
        EXPECT_EQ(r.kind, OutcomeKind::Done) << c.file << port.LastText();
        EXPECT_EQ(r.changed, c.count) << c.file;
        EXPECT_EQ(Text(c.check), c.expected) << c.file;
        // A successful import shows no message.
        EXPECT_TRUE(port.shown.empty()) << c.file << port.LastText();
    }
}

// Where it can, each file has a good line before the bad one. The counts then prove that the good
// line's record and work name were rolled back with the rest.
TEST_F(CsvImportTest, RefusedFilesChangeNothing) {
    const std::string ansi =
        "expects the filter file in ANSI-Format.\nThe current filter file probably contains "
        "UNICODE characters.\n";
    const std::string lines = "\n\nLine 3 of the file. Nothing of the file was imported.";
    struct Case {
        std::string file;
        std::string message; // the start of the one message shown
    };
    // The over-long data line is "X;" and 997 characters, 999 in all, which with its line feed
    // reaches 1000. A too-long first line, and a UTF-16 mark on the first line rather than a later
    // one, each get their own error number.
    const std::vector<Case> cases = {
        {"\xFF\xFES\0p\0", "Error 239381: NerivoCollection " + ansi},
        {std::string(1000, 'x') + "\n",
         "Error 239382: The file contains lines with more than 1000 characters.\nNerivoCollections cannot "
         "interpret such long lines."},
        {"Species name;Notes\nNew one;ok\nX;" + std::string(997, 'n') + "\n",
         "Error 239385: The filter file contains lines with more than 1000 characters.\nNerivoCollections "
         "cannot "
         "interpret such long lines." +
             lines},
        {"Species name;Genus;Colour\nX;Y;red\n", "The keyword\nColour\ncan't be interpreted. Please, check "
                                                 "your import file.\nValid keywords are: see "
                                                 "info after call\n"},
        {"Genus\nAbies\n",
         "Message 239383: The keyword 'Species name' can't be found.\nPlease, check your import "
         "file."},
        {"Species name;Herbar ID\nNew one;H1\nX;" + std::string(51, 'h') + "\n",
         "Message 786124: A value of a Herbar ID must not have more characters than 50.\nHerbar ID: " +
             std::string(51, 'h') + "\nPlease check your input file." + lines},
        {"Species name;Genus\nNew one;G\nX;" + std::string(51, 'g') + "\n",
         "Error 239387: A value of Genus must not have more characters than 50.\nGenus: " +
             std::string(51, 'g') + "\nPlease check your input file." + lines},
        {"Species name;Original\nNew one;O\nX;\n",
         "Error 239390: The record cannot be inserted.\nCHECK constraint failed: SpNameOriginal_NotEmpty" +
             lines},
        {"Species name;Latitude\nNew one;1\nX;48,5\n",
         "Error 239388: A value of Latitude must be a number.\nLatitude: 48,5\nPlease check your input "
         "file." +
             lines},
        {"Species name;Longitude\nNew one;1\nX;-180.5\n",
         "Error 239389: A value of Longitude must lie between -180 and 180.\nLongitude: -180.5\nPlease check "
         "your "
         "input file." +
             lines},
        {"Species name;Latitude\nNew one;1\nX;90.01\n", "Error 239389: A value of Latitude must lie between"},
        {"Species name;Altitude\nNew one;1\nX;40000\n",
         "Error 239389: A value of Altitude must lie between -32768 and 32767.\nAltitude: 40000"},
        {"Species name;Altitude\nNew one;1\nX;12.5\n",
         "Error 239388: A value of Altitude must be a whole number."},
        {"Species name\nNew one\n\xFF\xFE\n", "Error 239384: NerivoCollection " + ansi},
    };
    for (const Case& c : cases) {
        port.shown.clear();
        const COutcomeNC r = ImportCsvFile(port, db, DataSet::Collections, File(c.file));
        EXPECT_EQ(r.kind, OutcomeKind::Refused) << c.file;
        ASSERT_EQ(port.shown.size(), 1u) << c.file;
        EXPECT_EQ(port.LastText().substr(0, c.message.size()), c.message) << c.file;
        EXPECT_EQ(Count("SELECT COUNT(*) FROM [Collections]"), 1) << c.file;
        EXPECT_EQ(Count("SELECT COUNT(*) FROM [WorkNames]"), 1)
            << c.file; // the work name of the line before went with it
        // The connection checks links and rules again after the import.
        EXPECT_EQ(Text("PRAGMA foreign_keys") + Text("PRAGMA ignore_check_constraints"), "10") << c.file;
    }
    // A missing path and a directory given as the file are refused with their own messages, for
    // both data sets.
    port.shown.clear();
    ImportCsvFile(port, db, DataSet::Collections, PathOf("missing.txt"));
    EXPECT_EQ(port.LastText(), "Error 239379: File " + PathOf("missing.txt") + " does not exist!");
    ImportCsvFile(port, db, DataSet::WorkNames, dir.string());
    EXPECT_EQ(port.LastText(), "Error 339379: Something wrong with file " + dir.string());
}

TEST_F(CsvImportTest, LineLimitCountsCharactersNotBytes) {
    // 998 characters of two bytes each are 1996 bytes and still one acceptable line;
    // the last line, without its line feed, may hold one character more.
    const std::string umlauts = [] {
        std::string s;
        // 998 - 2 leaves room for the "X;" in front.
        for (int i = 0; i < 998 - 2; ++i)
            s += "\xC3\xBC";
        return s;
    }();
    EXPECT_EQ(ImportCsvFile(port, db, DataSet::Collections, File("Species name;Notes\nX;" + umlauts + "\n"))
                  .changed,
              1);
    // Runs on the same database as the first import, so each changed count is that file's own
    // record. The appended "u" without a line feed makes a 999-character last line.
    EXPECT_EQ(
        ImportCsvFile(port, db, DataSet::Collections, File("Species name;Notes\nX;" + umlauts + "u")).changed,
        1);
    EXPECT_TRUE(port.shown.empty()) << port.LastText();
}

TEST_F(CsvImportTest, ExtraFieldsAreReportedOnceAndLeftOut) {
    const COutcomeNC r = ImportCsvFile(port, db, DataSet::Collections,
                                       File("Species name;Genus\nA;G;extra\nB;G;more;and more\n"));
    EXPECT_EQ(r.changed, 2);
    EXPECT_EQ(port.Texts(),
              std::vector<std::string>{"Error 392829: No correct offset found!\nLine 2: the fields "
                                       "beyond the header's keywords are left out."});
}

// An empty PicklistSpecies reads as 1 and an empty Selection as 0, as Pinus's "10" shows;
// false;true gives Abies alba "01". The line with an empty Name is stored as "unknown". The second
// run finds all three and adds none.
TEST_F(CsvImportTest, WorkNamesFileTwiceAddsNothingTheSecondTime) {
    const std::string file = File("Name;PicklistSpecies;Selection\nAbies alba;false;true\nPinus;;\n"
                                  "existing species\n;true\n");
    const COutcomeNC first = ImportCsvFile(port, db, DataSet::WorkNames, file);
    EXPECT_EQ(first.changed, 3); // "existing species" is there already in other letter case
    EXPECT_EQ(Text("SELECT [PicklistSpecies]||[Selection] FROM [WorkNames] WHERE [Name]='Abies alba'"), "01");
    EXPECT_EQ(Text("SELECT [PicklistSpecies]||[Selection] FROM [WorkNames] WHERE [Name]='Pinus'"), "10");
    EXPECT_EQ(Text("SELECT [PicklistSpecies] FROM [WorkNames] WHERE [Name]='unknown'"), "1");
    EXPECT_EQ(ImportCsvFile(port, db, DataSet::WorkNames, file).changed, 0);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM [WorkNames]"), 4);
    EXPECT_TRUE(port.shown.empty()) << port.LastText();

    // Without the Name keyword the work-names import is refused, with another number than the
    // Collections one.
    ImportCsvFile(port, db, DataSet::WorkNames, File("Selection\ntrue\n"));
    EXPECT_EQ(port.LastText(),
              "Message 239282: The keyword 'Name' can't be found.\nPlease, check your import file.");
}

// Stop is asked for at the 20th progress step of 50. The records inserted before it are gone
// afterwards.
TEST_F(CsvImportTest, StopLeavesTheDatabaseAsItWas) {
    std::string file = "Species name;Genus\n";
    for (int i = 0; i < 50; ++i)
        file += "Name " + std::to_string(i) + ";G\n";
    port.stopAtStep = 20;
    const COutcomeNC r = ImportCsvFile(port, db, DataSet::Collections, File(file));
    EXPECT_EQ(r.kind, OutcomeKind::Stopped);
    EXPECT_EQ(port.Texts(), std::vector<std::string>{"Stopped: nothing was changed."});
    EXPECT_EQ(Count("SELECT COUNT(*) FROM [Collections]"), 1);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM [WorkNames]"), 1);
    ASSERT_FALSE(port.progressStarts.empty());
    EXPECT_EQ(port.progressStarts[0].caption, "CSV Import");
    EXPECT_EQ(port.progressStarts[0].total, 50); // the window counts records, not bytes
}

namespace {
// Dies by SIGKILL in the middle of an import, after its changes have reached the file.
class CDyingPort : public CScriptedInteractionNC {
public:
    // Keeps the child's own connection so that it can shrink the cache in the middle of the
    // import.
    explicit CDyingPort(CDatabase& db) : m_db(db) {}
    bool ProgressStep(int64_t) override {
        // With a cache of one page, the pages written next cannot stay in memory and go to the
        // database file. The kill then finds changes in the file that only the journal can undo.
        if (++m_steps == 100) m_db.Execute("PRAGMA cache_size=1"); // the next records spill to the file
        // SIGKILL cannot be caught, so no destructor, rollback or close runs in the child.
        if (m_steps == 400) raise(SIGKILL);
        return true;
    }

private:
    CDatabase& m_db;
    // Counts calls to ProgressStep across the whole import.
    int m_steps = 0;
};
} // namespace

TEST_F(CsvImportTest, KilledImportLeavesTheDatabaseAsItWas) {
    std::string file = "Species name;Notes\n";
    // 1000 records of 300-character notes are enough data to leave the cache well before the 400th
    // step.
    for (int i = 0; i < 1000; ++i)
        file += "Species " + std::to_string(i) + ";" + std::string(300, 'l') + "\n";
    const std::string csv = File(file);
    // Closed so that the child opens its own connection and no open connection crosses the fork.
    db.Close();
    const pid_t pid = fork();
    if (pid == 0) {
        CDatabase child;
        child.Open(path);
        CDyingPort dying(child);
        ImportCsvFile(dying, child, DataSet::Collections, csv);
        // Reached only if the import ends without the kill. _exit skips the test framework's exit
        // handling in the child, and the parent's signal assertion then fails.
        _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));
    // The leftover rollback journal shows the child died inside its transaction. Opening the file
    // again lets SQLite roll it back, which the counts and checks that follow confirm.
    ASSERT_TRUE(std::filesystem::exists(path + "-journal"));
    db.Open(path);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM [Collections]"), 1);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM [WorkNames]"), 1);
    EXPECT_EQ(Text("PRAGMA integrity_check"), "ok");
    EXPECT_EQ(Text("PRAGMA foreign_key_check"), "(none)");
}

// Adds a second record and two views, and makes the record the test later expects to be current,
// "Second species", the set's current one before any import.
class ImportCommandTest : public CsvImportTest {
protected:
    void SetUp() override {
        CsvImportTest::SetUp();
        AddSpecimen(db, "Second species");
        doc.AddView(&form);
        doc.AddView(&list);
        CCollectionsSet& set = doc.CollectionsSet(path);
        set.SetBookmark(set.KeyAt(1));
    }
    CNerivoCollectionsDoc doc;
    CMemorySettingsStoreNC settings;
    Listener form, list;
};

TEST_F(ImportCommandTest, ExplainsChoosesTheFileAndReportsTheCount) {
    const std::string file = File("Species name\nA\nB\n", "Import.txt");
    // One Ok for the explanation and one file for the chooser.
    port.answers = {Answer::Ok};
    port.files = {file};
    EXPECT_TRUE(ImportCsvCommand({port, settings, &doc, &form}, doc.Collections()));
    ASSERT_EQ(port.shown.size(), 2u);
    EXPECT_EQ(port.shown[0].caption, "CSV Import");
    EXPECT_EQ(
        port.shown[0].text,
        "With this function you can import records which are stored in a csv-file.\nThe separator is the "
        "semicolon ';'.\nThe first row must contain one or more field names of the table 'Collections'.\n"
        "Valid field names are: Selection, Family, Genus, Epithet, Subspecies, Variety, Species name, "
        "Original, Collection number, Collection date, Collector, Herbar ID, Data source, Latitude, "
        "Longitude, Grid, Altitude, Locality, Notes, Proposal, Rationale, Country, Country code, "
        "State/province, Habitat, Determined by, Determination date, Co-ordinate uncertainty, Basis of "
        "record, "
        "Duplicates, Occurrence ID\nThe order of field names may be "
        "arbitrary.");
    EXPECT_EQ(port.fileRequests.at(0).initialName, dir.string() + "/Import.txt");
    // The chosen path is kept in the settings under Collections/Import.
    EXPECT_EQ(settings.GetText("Collections", "Import", ""), file);
    EXPECT_EQ(port.LastText(), "Done. 2 new records have been inserted.");
    // 4 is the two records of SetUp plus the two imported.
    EXPECT_EQ(doc.Collections().GetRecordCount(), 4);
    EXPECT_EQ(doc.Collections().m_SpeciesName, "Second species"); // the record that was current
    EXPECT_EQ(list.codes, std::vector<int>{Notice::RecordsAdded});
    EXPECT_TRUE(form.codes.empty());

    // Cancel in the box or the file chooser ends the command; a refused file tells no view.
    port.shown.clear();
    // Three runs follow. Cancel at the explanation asks for no file, then Ok meets a cancelled
    // chooser, then Ok gets a file without "Species name". Each run shows the explanation and the
    // last also its refusal, 4 texts in all, and no view is told.
    port.answers = {Answer::Cancel, Answer::Ok, Answer::Ok};
    port.files = {std::nullopt, File("Genus\nA\n")};
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(ImportCsvCommand({port, settings, &doc, &form}, doc.Collections()));
    EXPECT_EQ(port.shown.size(), 4u);
    EXPECT_EQ(list.codes.size(), 1u);
    EXPECT_EQ(doc.Collections().GetRecordCount(), 4);
}

} // namespace nc::test
