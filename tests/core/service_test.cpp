// Structure check, structure update, merge and addition of databases.
#include "TestSupport.h"
#include "core/app/IdentifyDatabase.h"
#include "core/db/CProgressNC.h"
#include "core/engine/CEngineError.h"
#include "core/engine/CStatement.h"
#include "core/service/CDefinitionReaderNC.h"
#include "core/service/MergeDatabasesNC.h"
#include "core/service/StructureCheckNC.h"
#include "core/service/StructureUpdateNC.h"

#include <fstream>
#include <iterator>
#include <sstream>

namespace nc::test {
namespace {

namespace fs = std::filesystem;

// Reads the file's bytes unchanged, so a test can prove an operation left a file exactly as it
// was.
std::string FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The fixed start of every check log; a check that finds nothing yields just this.
std::string Header(const std::string& path) {
    return "PREVIEW OF THE DATABASE STRUCTURE\nFILE: " + path + "\n\n";
}

// Opens read-only and non-exclusive, steps once and returns the first column of the first row, or
// "<null>" when there is no row or the value is NULL.
std::string Scalar(const std::string& path, const std::string& sql) {
    CDatabase db;
    db.Open(path, {.exclusive = false, .readOnly = true});
    CStatement st(db, sql);
    return st.Step() && !st.ColumnIsNull(0) ? st.ColumnText(0) : std::string("<null>");
}

// The file passes SQLite's own checks: pages, indexes and the relation.
void ExpectSound(const std::string& path) {
    EXPECT_EQ(Scalar(path, "PRAGMA integrity_check"), "ok");
    // foreign_key_check returns no row when no reference dangles, which Scalar reports as
    // "<null>".
    EXPECT_EQ(Scalar(path, "PRAGMA foreign_key_check"), "<null>");
}

// A database whose tables are the expected ones changed by edit; the relation only with withRelation.
using TableEdit = std::function<void(CTableDef&)>;
// Creates each table from its expected definition after edit has changed it, inserts the settings
// rows, and makes the relation only when withRelation is set.
std::string BuildDatabase(const std::string& path, const TableEdit& edit, bool withRelation,
                          const std::vector<std::pair<std::string, std::string>>& settingsRows) {
    CScriptedInteractionNC quiet;
    CDatabase db;
    db.Create(path);
    for (const auto& table : TableNames()) {
        CTableDef def = ExpectedTableDef(quiet, table);
        edit(def);
        // Clearing the table's name in edit is how a case leaves that table out.
        if (!def.name.empty()) CreateTable(db, def);
    }
    for (const auto& [kind, content] : settingsRows)
        db.Execute("INSERT INTO [Settings]([Kind],[Content]) VALUES (" + QuoteSql(kind) + "," +
                   QuoteSql(content) + ")");
    if (withRelation) {
        std::vector<CRelationInfo> relations;
        RelationDescriptors(quiet, relations);
        // Only the first relation descriptor is created.
        CreateRelation(db, relations.front());
    }
    return path;
}

// Reads the structure through the SQLite definition reader on a read-only connection, so the check
// itself cannot change the file; only the log text is returned.
std::string CheckLog(const std::string& path) {
    CScriptedInteractionNC quiet;
    CDatabase db;
    db.Open(path, {.exclusive = false, .readOnly = true});
    CSqliteDefinitionReaderNC reader(db);
    return CheckStructure(quiet, reader, path).log;
}

// The settings rows of the latest structure, the same two that a new database holds.
const std::vector<std::pair<std::string, std::string>> kCurrentRows = {{"DBSTRUCTURE", "20270101"},
                                                                       {"PRODUCT", "NerivoCollections"}};

// ---------------------------------------------------------------------------------------------
// Structure check

TEST_F(TempDirTest, CheckOfANewDatabaseLogsOnlyTheHeader) {
    const std::string path = NewDatabase();
    EXPECT_EQ(CheckLog(path), Header(path));
}

// Each case builds a file from the expected tables with one change and compares the whole log
// after the header.
TEST_F(TempDirTest, CheckLogsEachDeviation) {
    struct Case {
        const char* name;
        TableEdit edit;
        bool withRelation;
        std::string expected; // the log after the header
    };
    // Returns the named field only when d is the named table and null otherwise, so each edit
    // touches one table alone.
    auto field = [](CTableDef& d, const char* table, const char* name) -> CFieldInfo* {
        if (d.name != table) return nullptr;
        for (auto& f : d.fields)
            if (f.name == name) return &f;
        return nullptr;
    };
    const std::vector<Case> cases = {
        {"missing table",
         [](CTableDef& d) {
             // Although no relation is made here, the expected log names only the missing table
             // and declares the file invalid.
             if (d.name == "WorkNames") d.name.clear();
         },
         false,
         "ERROR! Table: 'WorkNames' does not exist.\nThis database is not a valid NerivoCollections-file.\n"},
        {"text of another size",
         [&](CTableDef& d) {
             if (auto* f = field(d, "Collections", "Family")) f->size = 40;
         },
         true, "Table: 'Collections' field: [Family]\n\tProperty 'Size' is '40' but should be '50'\n\n"},
        {"type, rules and default",
         [&](CTableDef& d) {
             // Four changed properties of one field are reported in one block, in the order Type,
             // Size, DefaultValue, InputRequired, ending with a blank line.
             if (auto* f = field(d, "Collections", "Altitude")) {
                 f->type = FieldType::Long;
                 f->size = 4;
                 f->required = false;
                 f->defaultValue.clear();
             }
         },
         true,
         "Table: 'Collections' field: [Altitude]\n\tProperty 'Type' is 'dbLong' but should be 'dbInteger'\n"
         "\tProperty 'Size' is '4' but should be '2'\n\tProperty 'DefaultValue' is 'empty' but should be "
         "'-999'\n"
         "\tProperty 'InputRequired' is 'FALSE' but should be 'TRUE'\n\n"},
        {"no relation", [](CTableDef&) {}, false, "(!) ERROR: No relations found.\n"},
        {"missing field",
         [](CTableDef& d) {
             // A missing field yields its own error number, followed by the engine's detail text.
             if (d.name == "Collections")
                 std::erase_if(d.fields, [](auto& f) { return f.name == "Rationale"; });
         },
         true,
         "Table: Collections Field: [Rationale]\n     ERROR 171789: A field of this name does not exist or "
         "it is "
         "deficient.\n\n     Detailed database error message:\n     Item not found in this collection: field "
         "'Rationale'.\n\n"},
        {"index not unique",
         [](CTableDef& d) {
             // No relation is made here, so the log starts with the relation error; clearing only
             // the unique flag makes both Unique values and Required read FALSE.
             for (auto& i : d.indexes)
                 if (d.name == "WorkNames" && i.name == "Name") i.unique = false;
         },
         false,
         "(!) ERROR: No relations found.\nTable 'WorkNames' Index 'Name' Field [Name]\n\tProperty 'Unique "
         "values' is 'FALSE' but should be 'TRUE'\n"
         "\tProperty 'Required' is 'FALSE' but should be 'TRUE'\n\n"},
        {"missing index",
         [](CTableDef& d) {
             std::erase_if(d.indexes,
                           [&](auto& i) { return d.name == "Collections" && i.name == "Latitude"; });
         },
         true,
         "Error 714596: Cannot get index info.\nTable: 'Collections field: [Latitude]\n     Detailed "
         "database error "
         "message:\n     Item not found in this collection: index 'Latitude'.\n"},
    };
    // n numbers the files, so each case writes case1.mdb, case2.mdb and so on instead of reusing
    // one path.
    int n = 0;
    for (const auto& c : cases) {
        // Names the case in any failure message.
        SCOPED_TRACE(c.name);
        const std::string path = BuildDatabase(PathOf("case" + std::to_string(++n) + ".mdb"), c.edit,
                                               c.withRelation, kCurrentRows);
        EXPECT_EQ(CheckLog(path), Header(path) + c.expected);
    }
}

// A table outside the expected structure is reported as EXTRA, and the check still completes.
TEST_F(TempDirTest, CheckNamesAUsersOwnTableAndGoesOn) {
    const std::string path = NewDatabase();
    {
        CDatabase db;
        db.Open(path);
        db.Execute("CREATE TABLE [MyPlants] ([Code] TEXT)");
    }
    EXPECT_EQ(CheckLog(path),
              Header(path) + "EXTRA: Table 'MyPlants' is not part of the NerivoCollections structure.\n\n");
}

// The command writes its log to the database path with "_diag.txt" appended, leaves the database
// bytes untouched and shows nothing; once an extra table exists, the reply asks the user to read
// the log.
TEST_F(TempDirTest, CheckCommandWritesTheLogBesideTheFileAndLeavesTheFileAlone) {
    const std::string path = NewDatabase();
    const std::string before = FileBytes(path);
    EXPECT_EQ(CheckDatabaseCommand(port, path),
              "No deviations found: the structure is as it should be. The log is in: " + path + "_diag.txt");
    EXPECT_EQ(FileBytes(path + "_diag.txt"), Header(path));
    EXPECT_EQ(FileBytes(path), before);
    EXPECT_TRUE(port.shown.empty());
    {
        CDatabase db;
        db.Open(path);
        db.Execute("CREATE TABLE [MyPlants] ([Code] TEXT)");
    }
    EXPECT_EQ(CheckDatabaseCommand(port, path),
              "PREVIEW completed. Please read the logfile: " + path + "_diag.txt");
}

// The check is enabled only for the latest structure; an older file is refused with its version in
// the info text.
TEST_F(TempDirTest, CheckPanelEnablesTheCheckOnlyForTheLatestStructure) {
    const std::string current = NewDatabase();
    const auto ok = CheckPanelOpened(port, current);
    EXPECT_TRUE(ok.actionEnabled);
    EXPECT_EQ(ok.info, "The database is up-to-date. Its structure can be checked.");
    // An old version number in the settings is enough to disable the check, even though the tables
    // are the expected ones.
    const std::string old = BuildDatabase(PathOf("old.mdb"), [](CTableDef&) {}, true,
                                          {{"DBSTRUCTURE", "20090817"}, {"PRODUCT", "NerivoCollections"}});
    const auto refused = CheckPanelOpened(port, old);
    EXPECT_FALSE(refused.actionEnabled);
    EXPECT_EQ(refused.info, "The database is of an older version.\nVersion: 20090817\n"
                            "Please update its structure first.");
}

// ---------------------------------------------------------------------------------------------
// Structure update

struct OldOptions {
    // Whether the settings get the product row besides the structure version.
    bool productRow = true;
    // Whether Collections keeps its SourceProvider field; without it the update fails.
    bool sourceProvider = true;
    bool laxSpeciesName = false; // empty and long species names, as older files allowed
    bool relation = false;       // the relation already set before "20090817"
};

// A database of an older structure: before "20100114" HerbarID was a number; before "20090817" the
// work names were a plain list without the relation.
std::string OldDatabase(const std::string& path, const std::string& version, OldOptions o = {}) {
    // Versions are compared as text; with digit strings of equal length this matches numeric
    // order.
    const bool withWorkNamesStep = version >= std::string("20090817") || o.relation;
    std::vector<std::pair<std::string, std::string>> rows = {{"DBSTRUCTURE", version}};
    if (o.productRow) rows.push_back({"PRODUCT", "NerivoCollections"});
    // Collections gets a numeric HerbarID, looser required flags and loses its newest fields and
    // index; WorkNames is cut down when the file predates the relation.
    BuildDatabase(
        path,
        [&](CTableDef& d) {
            if (d.name == "Collections") {
                for (auto& f : d.fields) {
                    if (f.name == "HerbarID") {
                        f.type = FieldType::Long;
                        f.size = 4;
                        f.attributes = FieldAttr::Fixed;
                        f.allowZeroLength = false;
                    }
                    // Older files did not yet require these fields.
                    if (f.name == "SpeciesName") {
                        f.required = false;
                        f.allowZeroLength = true;
                    }
                    if (f.name == "Latitude" || f.name == "Longitude" || f.name == "Altitude")
                        f.required = false;
                    if (f.name == "SpeciesName" && o.laxSpeciesName) {
                        f.size = 200;
                        f.allowZeroLength = true;
                    }
                }
                if (!o.sourceProvider)
                    std::erase_if(d.fields, [](auto& f) { return f.name == "SourceProvider"; });
                // The fields of 20270101 and their index came last.
                std::erase_if(d.fields, [](auto& f) { return f.ordinal > CollectionsFieldsBefore20270101; });
                std::erase_if(d.indexes, [](auto& i) { return i.name == "OccurrenceID"; });
            }
            if (d.name == "WorkNames" && !withWorkNamesStep) {
                // Keeping the first two fields and the first index is what the test treats as the
                // plain list of work names.
                d.fields.resize(2);
                d.indexes.resize(1);
            }
        },
        withWorkNamesStep, rows);
    // The user's own table with one row must come through the update unchanged.
    CDatabase db;
    db.Open(path);
    db.Execute("CREATE TABLE [MyPlants] ([Code] TEXT)");
    db.Execute("INSERT INTO [MyPlants] VALUES ('mine')");
    // "Abies alba" appears twice, so INSERT OR IGNORE keeps one work name while both collection
    // records are inserted: four records, three distinct names.
    for (const char* name : {"Abies alba", "unknown", "Pinus sylvestris", "Abies alba"}) {
        if (withWorkNamesStep)
            db.Execute("INSERT OR IGNORE INTO [WorkNames]([Name]) VALUES (" + QuoteSql(name) + ")");
        db.Execute("INSERT INTO [Collections]([SpeciesName],[SpNameOriginal],[HerbarID]) VALUES (" +
                   QuoteSql(name) + ",'x',4711)");
    }
    // Leaves one NULL latitude in a field that the latest structure requires.
    db.Execute("UPDATE [Collections] SET [Latitude]=NULL WHERE rowid=1");
    return path;
}

// Each version runs exactly its remaining steps, in order, after the backup message.
TEST_F(TempDirTest, UpdateBringsEachOlderVersionToTheLatestStructure) {
    struct Case {
        const char* version;
        std::vector<std::string> steps;
    };
    const std::vector<Case> cases = {
        {"20080220",
         {"20080220 to 20081204", "20081204 to 20090805", "20090805 to 20090817", "20090817 to 20100114",
          "20100114 to 20270101"}},
        {"20080731",
         {"20080731 to 20081204", "20081204 to 20090805", "20090805 to 20090817", "20090817 to 20100114",
          "20100114 to 20270101"}},
        {"20081204",
         {"20081204 to 20090805", "20090805 to 20090817", "20090817 to 20100114", "20100114 to 20270101"}},
        {"20090805", {"20090805 to 20090817", "20090817 to 20100114", "20100114 to 20270101"}},
        {"20090817", {"20090817 to 20100114", "20100114 to 20270101"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version);
        const std::string v = c.version;
        // Two of the versions lack the product row, so the update must work without it.
        const std::string path =
            OldDatabase(PathOf(v + ".mdb"), v, {.productRow = v != "20080220" && v != "20081204"});
        CScriptedInteractionNC p;
        std::vector<std::string> texts;
        // The callback collects each progress text in order.
        EXPECT_TRUE(UpdateStructure(p, path, [&](const std::string& t) { texts.push_back(t); }));
        std::vector<std::string> expected = {"..a backup file is being created.."};
        for (const auto& s : c.steps)
            expected.push_back("..update from " + s + "..");
        EXPECT_EQ(texts, expected);
        // The final message names the old version, the latest version, the path, and the backup
        // made from the file's name with "Backup1".
        EXPECT_EQ(p.LastText(), "Structure updated from version " + v + " to " +
                                    std::string(LatestStructureVersion) + ":\n" + path +
                                    "\nThe backup copy: " + PathOf(v + "Backup1.mdb"));
        // After the update, IdentifyDatabase reports the file as current.
        EXPECT_EQ(IdentifyDatabase(p, path, true), "current");
        EXPECT_TRUE(fs::exists(PathOf(v + "Backup1.mdb")));
        // The structure is now exactly the expected one, but for the user's own table that stays.
        EXPECT_EQ(CheckLog(path),
                  Header(path) +
                      "EXTRA: Table 'MyPlants' is not part of the NerivoCollections structure.\n\n");
        EXPECT_EQ(Scalar(path, "SELECT [Code] FROM [MyPlants]"), "mine");
        // The numeric HerbarID becomes text: the stored 4711 reads back as the text "4711".
        EXPECT_EQ(Scalar(path, "SELECT typeof([HerbarID]) || ':' || [HerbarID] FROM [Collections] LIMIT 1"),
                  "text:4711");
        // The three distinct names, sorted; the duplicate record still yields one work name.
        EXPECT_EQ(
            Scalar(path,
                   "SELECT group_concat([Name],'|') FROM (SELECT [Name] FROM [WorkNames] ORDER BY [Name])"),
            "Abies alba|Pinus sylvestris|unknown");
        ExpectSound(path);
    }
}

// Rebuilding the work names must not let the relation's cascade take the collections with them.
TEST_F(TempDirTest, UpdateKeepsTheCollectionsOfARelationAlreadySet) {
    // The relation is set before its step would normally add it, and all four records must
    // survive.
    const std::string path = OldDatabase(PathOf("old.mdb"), "20090805", {.relation = true});
    EXPECT_TRUE(UpdateStructure(port, path, [](const std::string&) {}));
    EXPECT_EQ(Scalar(path, "SELECT count(*) FROM [Collections]"), "4");
    EXPECT_EQ(CheckLog(path),
              Header(path) + "EXTRA: Table 'MyPlants' is not part of the NerivoCollections structure.\n\n");
    ExpectSound(path);
}

TEST_F(TempDirTest, UpdateOfAnIncompleteFileStaysInvalid) {
    // Without the product row and SourceProvider, the update cannot finish.
    const std::string path =
        OldDatabase(PathOf("old.mdb"), "20081204", {.productRow = false, .sourceProvider = false});
    std::vector<std::string> texts;
    // Yes answers the first question that the command asks.
    port.answers = {Answer::Yes};
    EXPECT_EQ(UpdateDatabaseCommand(port, path, [&](const std::string& t) { texts.push_back(t); }),
              "Sorry. The update procedure failed. \n");
    // The failed update marks the structure version "invalid", so the file is no longer identified
    // as any version.
    EXPECT_EQ(Scalar(path, "SELECT [Content] FROM [Settings] WHERE [Kind]='DBSTRUCTURE'"), "invalid");
    EXPECT_EQ(IdentifyDatabase(port, path, true), "unknown");
    // The last progress text is the first step, so nothing after it ran.
    EXPECT_EQ(texts.back(), "..update from 20081204 to 20090805..");
}

TEST_F(TempDirTest, UpdateMakesOneWorkNamePerSpeciesName) {
    // The species name keeps its older, looser rules, so an empty name and a differently cased
    // duplicate can be inserted.
    const std::string path = OldDatabase(PathOf("old.mdb"), "20090805", {.laxSpeciesName = true});
    {
        CDatabase db;
        db.Open(path);
        db.Execute("INSERT INTO [Collections]([SpeciesName],[SpNameOriginal]) VALUES ('','x')");
        db.Execute("INSERT INTO [Collections]([SpeciesName],[SpNameOriginal]) VALUES ('UNKNOWN','x')");
    }
    EXPECT_TRUE(UpdateStructure(port, path, [](const std::string&) {}));
    // "UNKNOWN" and "unknown" collapse into one work name because work names ignore case; the
    // three names left are Abies alba, Pinus sylvestris and unknown.
    EXPECT_EQ(Scalar(path, "SELECT count(*) FROM [WorkNames] WHERE [Name]='unknown'"), "1");
    EXPECT_EQ(Scalar(path, "SELECT count(*) FROM [WorkNames]"), "3");
    // The record without a name now carries the default name, which is a work name.
    EXPECT_EQ(Scalar(path, "SELECT count(*) FROM [Collections] WHERE [SpeciesName]=''"), "0");
    ExpectSound(path);
}

TEST_F(TempDirTest, UpdateEndsAtASpeciesNameThatCannotBeAWorkName) {
    const std::string path = OldDatabase(PathOf("old.mdb"), "20090805", {.laxSpeciesName = true});
    // Two names of 150 and 151 characters, both longer than the work names can take.
    const std::string tooLong(150, 'a');
    {
        CDatabase db;
        db.Open(path);
        db.Execute("INSERT INTO [Collections]([SpeciesName],[SpNameOriginal]) VALUES ('" + tooLong +
                   "','x')");
        db.Execute("INSERT INTO [Collections]([SpeciesName],[SpNameOriginal]) VALUES ('" + tooLong +
                   "b','x')");
    }
    // The update stops after the first such name, so exactly one "Cannot save" message appears and
    // the version is marked "invalid".
    EXPECT_FALSE(UpdateStructure(port, path, [](const std::string&) {}));
    int cannotSave = 0;
    for (const auto& t : port.Texts())
        if (t.rfind("Cannot save '", 0) == 0) ++cannotSave;
    EXPECT_EQ(cannotSave, 1);
    EXPECT_EQ(Scalar(path, "SELECT [Content] FROM [Settings] WHERE [Kind]='DBSTRUCTURE'"), "invalid");
}

// For a current file the panel disables the update, and a direct call refuses with a message and
// makes no backup.
TEST_F(TempDirTest, UpToDateDatabaseIsNeverUpdated) {
    const std::string path = NewDatabase();
    const auto state = UpdatePanelOpened(port, path);
    EXPECT_FALSE(state.actionEnabled);
    EXPECT_EQ(state.info, "The database is up-to-date!\nNothing to do.");
    EXPECT_FALSE(UpdateStructure(port, path, [](const std::string&) {}));
    EXPECT_EQ(port.LastText(), "The database is up-to-date!\n");
    EXPECT_FALSE(fs::exists(PathOf("testBackup1.mdb")));
    // A file one version behind is offered the update.
    const auto old = UpdatePanelOpened(port, OldDatabase(PathOf("old.mdb"), "20090817"));
    EXPECT_TRUE(old.actionEnabled);
    EXPECT_EQ(old.info, "The database is of an older version.\nVersion: 20090817\nPlease update database.\n"
                        "Press button and wait a little moment.");
}

TEST_F(TempDirTest, StoppedUpdatePutsTheFileBackAsItWas) {
    const std::string path = OldDatabase(PathOf("old.mdb"), "20090805");
    {
        CDatabase db;
        db.Open(path);
        // One transaction makes the 300 inserts a single write.
        db.Execute("BEGIN");
        for (int i = 0; i < 300; ++i)
            db.Execute("INSERT INTO [Collections]([SpeciesName],[SpNameOriginal]) VALUES ('Name " +
                       std::to_string(i) + "','x')");
        db.Execute("COMMIT");
    }
    // The port stops the update at its second step.
    port.stopAtStep = 2;
    EXPECT_FALSE(UpdateStructure(port, path, [](const std::string&) {}));
    EXPECT_EQ(port.LastText(), kStoppedMessage);
    // The file is put back: still its old version, and 4 records from OldDatabase plus the 300
    // added give 304.
    EXPECT_EQ(IdentifyDatabase(port, path, true), "20090805");
    EXPECT_EQ(Scalar(path, "SELECT count(*) FROM [Collections]"), "304");
}

// ---------------------------------------------------------------------------------------------
// Merge and add

// Goal and source of a merge: the source starts as a copy of the goal, so the records share their IDs.
struct MergePair {
    // Paths of the file merged into and the file merged from.
    std::string goal, source;
};

// Fills newDb, then copies the file so the source starts identical; species names use i % 7, so
// record 7 gets "Species 0" and names repeat, while each place is unique.
MergePair MakePair(TempDirTest& t, const std::function<std::string(const std::string&)>& pathOf,
                   const std::string& newDb, int records) {
    (void)t;
    {
        CDatabase db;
        db.Open(newDb);
        db.Execute("BEGIN");
        for (int i = 1; i <= records; ++i)
            AddSpecimen(db, "Species " + std::to_string(i % 7), "Place " + std::to_string(i));
        db.Execute("COMMIT");
    }
    const std::string source = pathOf("source.mdb");
    fs::copy_file(newDb, source);
    return {newDb, source};
}

// Opens with default options, runs one statement, and closes when db leaves scope.
void Exec(const std::string& path, const std::string& sql) {
    CDatabase db;
    db.Open(path);
    db.Execute(sql);
}

// No confirmation and no question after each table, so a run needs no scripted answers.
CMergeOptionsNC Options(const MergePair& p) {
    return {.source = p.source, .goal = p.goal, .confirm = false, .askAfterTable = false};
}

// KeyCriterion joins "key=value" with AND, quotes text with doubled single quotes, writes a long
// bare and NULL as "=NULL", and refuses a double with nullopt and a message that differs when the
// double is the second key.
TEST_F(TempDirTest, KeyCriterionQuotesTextAndRefusesOtherKinds) {
    struct Case {
        std::vector<std::string> keys;
        std::vector<CVariant> values;
        std::optional<std::string> expected;
        std::string message;
    };
    const std::vector<Case> cases = {
        {{"[Name]"}, {CVariant::FromText("O'Brien's fern")}, "[Name]='O''Brien''s fern'", ""},
        {{"[ID]", "[Name]"}, {CVariant::FromLong(12), CVariant::Null()}, "[ID]=12 AND [Name]=NULL", ""},
        {{"[Latitude]"}, {CVariant::FromDouble(1.5)}, std::nullopt, "Error 729710: cVarValue nicht ok"},
        {{"[ID]", "[Latitude]"},
         {CVariant::FromLong(1), CVariant::FromDouble(1.5)},
         std::nullopt,
         "Error 729810: cVarValue nicht ok"},
    };
    for (const auto& c : cases) {
        CScriptedInteractionNC p;
        EXPECT_EQ(KeyCriterion(p, c.keys, c.values), c.expected);
        // An empty last text for the accepted cases means nothing was shown.
        EXPECT_EQ(p.LastText(), c.message);
    }
}

TEST_F(TempDirTest, MergeByIdFillsGapsAndParksConflicts) {
    // Six records on each side, with equal IDs, before the differences below.
    const MergePair p = MakePair(
        *this, [&](const std::string& n) { return PathOf(n); }, NewDatabase("goal.mdb"), 6);
    // 1 equal; 2 a gap in the goal; 3 "unknown" in the source; 4 a text conflict; 5 a number conflict;
    // 6 the goal's "unknown" replaced; 7 new in the source.
    Exec(p.goal, "UPDATE [Collections] SET [Locality]='' WHERE [ID]=2");
    Exec(p.source, "UPDATE [Collections] SET [Locality]='unknown' WHERE [ID]=3");
    Exec(p.source, "UPDATE [Collections] SET [Locality]='Elsewhere' WHERE [ID]=4");
    Exec(p.source, "UPDATE [Collections] SET [Altitude]=1200 WHERE [ID]=5");
    Exec(p.goal, "UPDATE [Collections] SET [Collector_Observer]='unknown' WHERE [ID]=6");
    Exec(p.source, "UPDATE [Collections] SET [Collector_Observer]='R. Brown' WHERE [ID]=6");
    {
        CDatabase db;
        db.Open(p.source);
        AddSpecimen(db, "Quercus robur", "New place");
    }
    // Saved so the test can show the merge never writes to the source.
    const std::string sourceBytes = FileBytes(p.source);
    CMergeCountsNC counts;
    ASSERT_TRUE(MergeMainRun(port, Options(p), true, &counts));
    // Record 7 is appended; records 2 and 6 are filled from the source; records 4 and 5 conflict;
    // records 1 and 3 stay, because a source "unknown" does not overwrite a value.
    EXPECT_EQ(port.LastText(),
              "Merge [Collections] done: 1 record appended, 2 completed from the source, 2 left "
              "for the question database.");
    EXPECT_EQ(counts.appended, 1);
    EXPECT_EQ(counts.filled, 2);
    EXPECT_EQ(counts.conflicts, 2);
    EXPECT_EQ(Scalar(p.goal, "SELECT group_concat([Locality],'|') FROM [Collections]"),
              "Place 1|Place 2|Place 3|Place 4|Place 5|Place 6|New place");
    EXPECT_EQ(Scalar(p.goal, "SELECT [Collector_Observer] FROM [Collections] WHERE [ID]=6"), "R. Brown");
    // The goal keeps its default altitude of -999, while the source's 1200 goes to the question
    // database.
    EXPECT_EQ(Scalar(p.goal, "SELECT [Altitude] FROM [Collections] WHERE [ID]=5"), "-999");
    const std::string question = QuestionDatabasePath(p.goal);
    // The conflicting records are parked in the question database with the source's values.
    EXPECT_EQ(Scalar(question, "SELECT group_concat([ID],'|') FROM [Collections]"), "4|5");
    EXPECT_EQ(Scalar(question, "SELECT [Locality] FROM [Collections] WHERE [ID]=4"), "Elsewhere");
    EXPECT_EQ(FileBytes(p.source), sourceBytes);
    // The goal is backed up before it is changed.
    EXPECT_TRUE(fs::exists(PathOf("goalBackup1.mdb")));
    ExpectSound(p.goal);
}

TEST_F(TempDirTest, MergeMainRunMatchesWorkNamesAndAppendsEveryCollection) {
    const MergePair p = MakePair(
        *this, [&](const std::string& n) { return PathOf(n); }, NewDatabase("goal.mdb"), 3);
    // The source's selection marks must not come through into the goal.
    Exec(p.source, "UPDATE [Collections] SET [Selection]=TRUE");
    {
        CDatabase db;
        db.Open(p.source);
        AddSpecimen(db, "Quercus robur");
    }
    Exec(p.goal, "UPDATE [Collections] SET [SelectionTemp]=TRUE");
    const std::string sourceBytes = FileBytes(p.source);
    // The answers are consumed in order of the shown texts; the third one, Cancel, answers
    // "Collections ok".
    port.answers = {Answer::Ok, Answer::Ok, Answer::Cancel};
    CMergeOptionsNC o = Options(p);
    o.confirm = o.askAfterTable = true;
    ASSERT_TRUE(MergeMainRun(port, o, false));
    EXPECT_EQ(port.shown.front().caption, "Merge main run");
    EXPECT_EQ(port.Texts()[1], "WorkNames ok");
    // Cancel on "Collections ok" ends the asking; the run is done.
    EXPECT_EQ(port.LastText(),
              "Merge main run done: 4 records appended, 0 completed from the source, 0 left for "
              "the question database.");
    EXPECT_EQ(port.shown.back().caption, "Merge main run");
    // All four source records are appended, copies included, to the goal's three: 7 in all.
    EXPECT_EQ(Scalar(p.goal, "SELECT count(*) FROM [Collections]"), "7");
    EXPECT_EQ(Scalar(p.goal, "SELECT count(*) FROM [WorkNames] WHERE [Name]='Quercus robur'"), "1");
    // After the run, no goal record is left marked in Selection or SelectionTemp.
    EXPECT_EQ(Scalar(p.goal, "SELECT count(*) FROM [Collections] WHERE [Selection] OR [SelectionTemp]"), "0");
    EXPECT_EQ(FileBytes(p.source), sourceBytes);
    // The source is backed up, yet its own bytes stay unchanged.
    EXPECT_TRUE(fs::exists(PathOf("sourceBackup1.mdb")));
    ExpectSound(p.goal);
}

TEST_F(TempDirTest, MergeShowsProgressFromAHundredRecords) {
    for (int records : {99, 100}) {
        SCOPED_TRACE(records);
        // TearDown and SetUp give each count a fresh temporary folder.
        TearDown();
        SetUp();
        const MergePair p = MakePair(
            *this, [&](const std::string& n) { return PathOf(n); }, NewDatabase("goal.mdb"), records);
        CScriptedInteractionNC q;
        ASSERT_TRUE(MergeMainRun(q, Options(p), true));
        // 99 records show no progress, while 100 start exactly one progress display.
        EXPECT_EQ(q.progressStarts.size(), records >= 100 ? 1u : 0u);
        if (records >= 100) {
            EXPECT_EQ(q.progressStarts[0].caption, "Merge");
        }
    }
}

TEST_F(TempDirTest, StoppedMergeLeavesTheTableAsItWas) {
    const MergePair p = MakePair(
        *this, [&](const std::string& n) { return PathOf(n); }, NewDatabase("goal.mdb"), 150);
    // All 150 goal records get an empty Locality, so every record is one the source could fill.
    Exec(p.goal, "UPDATE [Collections] SET [Locality]=''");
    port.stopAtStep = 2;
    EXPECT_FALSE(MergeMainRun(port, Options(p), true));
    EXPECT_EQ(port.LastText(),
              "Stopped: the table [Collections] was not changed; the tables before it were merged.");
    // Stopping at step 2 rolls the table back, so all 150 records are still empty.
    EXPECT_EQ(Scalar(p.goal, "SELECT count(*) FROM [Collections] WHERE [Locality]=''"), "150");
}

TEST_F(TempDirTest, QuestionDatabaseOfAnotherVersionIsReplaced) {
    const std::string goal = NewDatabase("goal.mdb");
    const std::string question = QuestionDatabasePath(goal);
    // An older question database sits where the goal's question database belongs.
    BuildDatabase(question, [](CTableDef&) {}, false,
                  {{"DBSTRUCTURE", "20090817"}, {"PRODUCT", "NerivoCollections"}});
    // It is renamed with "Backup1" and a new one of the current structure is made.
    ASSERT_TRUE(PrepareQuestionDatabase(port, goal));
    EXPECT_EQ(port.LastText(), "The old database 'DBQuestion.mdb' will be renamed to\n" +
                                   PathOf("DBQuestionBackup1.mdb") +
                                   "\nA new 'DBQuestion.mdb' in the correct format will be created.");
    EXPECT_EQ(IdentifyDatabase(port, question, true), "current");
    EXPECT_EQ(IdentifyDatabase(port, PathOf("DBQuestionBackup1.mdb"), true), "20090817");
}

// Each decision code on three parked records (IDs 1, 2, 3 with the source's Locality "S<ID>").
TEST_F(TempDirTest, ControlMergingActsOnEachDecision) {
    struct Case {
        const char* name;
        // Each code is what the dialog returns for the record it shows; 0 cancels the dialog.
        std::vector<int> codes; // 0: Cancel of the dialog
        std::deque<Answer> answers;
        std::string goalLocalities;
        std::string parked;
        int dialogs;
    };
    const std::vector<Case> cases = {
        {"take, keep, leave", {997, 999, 998}, {}, "S1|Place 2|Place 3", "3", 3},
        {"source for all", {999, 996}, {Answer::Ok}, "Place 1|S2|S3", "<null>", 2},
        {"source for all, asked again",
         {996, 997, 998, 998},
         {Answer::Cancel},
         "S1|Place 2|Place 3",
         "2|3",
         4},
        {"goal for all", {995}, {Answer::Ok}, "Place 1|Place 2|Place 3", "<null>", 1},
        {"no decision for all", {997, 994}, {Answer::Ok}, "S1|Place 2|Place 3", "2|3", 2},
        {"cancel", {998, 0}, {}, "Place 1|Place 2|Place 3", "1|2|3", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        const MergePair p = MakePair(
            *this, [&](const std::string& n) { return PathOf(n); }, NewDatabase("goal.mdb"), 3);
        // The source's Locality becomes "S" plus the ID, for example "S2", so all three records
        // conflict and are parked by the merge.
        Exec(p.source, "UPDATE [Collections] SET [Locality]='S' || [ID]");
        CScriptedInteractionNC merge;
        ASSERT_TRUE(MergeMainRun(merge, Options(p), true));
        CScriptedInteractionNC q;
        q.answers = c.answers;
        std::vector<int> shownRecords;
        for (int code : c.codes)
            q.dialogs.push_back([code, &shownRecords](CDialogModel& m) {
                auto& model = dynamic_cast<CDialogMergeControlModel&>(m);
                shownRecords.push_back(model.recordNumber);
                model.code = code;
                return code != 0;
            });
        ControlMerging(q, p.goal, false);
        // The number of dialogs shows how far each sequence of codes reached.
        EXPECT_EQ(q.dialogsShown.size(), static_cast<size_t>(c.dialogs));
        // Only the cancel case ends with "Canceled"; every other case ends with "Done".
        EXPECT_EQ(q.LastText(), std::string(c.name) == "cancel" ? "Canceled" : "Done");
        EXPECT_EQ(Scalar(p.goal, "SELECT group_concat([Locality],'|') FROM [Collections]"), c.goalLocalities);
        EXPECT_EQ(Scalar(QuestionDatabasePath(p.goal), "SELECT group_concat([ID],'|') FROM [Collections]"),
                  c.parked);
        if (std::string(c.name) == "source for all, asked again") {
            // After Cancel to the follow-up question, the same record is shown again.
            EXPECT_EQ(shownRecords[0], shownRecords[1]);
        }
        ExpectSound(p.goal);
    }
}

TEST_F(TempDirTest, ControlMergingShowsBothValuesOfEachField) {
    const MergePair p = MakePair(
        *this, [&](const std::string& n) { return PathOf(n); }, NewDatabase("goal.mdb"), 1);
    // Only the latitude differs, so the one record is parked in the question database.
    Exec(p.source, "UPDATE [Collections] SET [Latitude]=47.25");
    ASSERT_TRUE(MergeMainRun(port, Options(p), true));
    CDialogMergeControlModel shown;
    port.dialogs.push_back([&](CDialogModel& m) {
        // Copies the model and closes the dialog at once, keeping what the first dialog showed.
        shown = dynamic_cast<CDialogMergeControlModel&>(m);
        return false;
    });
    ControlMerging(port, p.goal, false);
    EXPECT_EQ(shown.keyText, "1");
    EXPECT_EQ(shown.recordCount, 1);
    bool found = false;
    for (const auto& r : shown.rows)
        if (r.field == "Latitude") {
            found = true;
            EXPECT_EQ(r.source, "47.25");
            // The goal shows its default latitude, 0, beside the source's 47.25.
            EXPECT_EQ(r.goal, "0");
        }
    EXPECT_TRUE(found);
}

TEST_F(TempDirTest, AddAppendsEverySourceRecordWithItsWorkName) {
    // With 98 copies the source holds 99 records and with 99 copies it holds 100, straddling the
    // progress threshold.
    for (int records : {98, 99}) { // the source holds one more
        SCOPED_TRACE(records);
        TearDown();
        SetUp();
        const MergePair p = MakePair(
            *this, [&](const std::string& n) { return PathOf(n); }, NewDatabase("goal.mdb"), records);
        {
            CDatabase db;
            db.Open(p.source);
            AddSpecimen(db, "Quercus robur");
        }
        const std::string sourceBytes = FileBytes(p.source);
        CScriptedInteractionNC q;
        int64_t added = 0;
        ASSERT_TRUE(AddDatabases(q, Options(p), &added));
        EXPECT_EQ(q.LastText(), "Add databases: " + std::to_string(records + 1) +
                                    " records were appended to " + p.goal + ".");
        EXPECT_EQ(added, records + 1);
        // The goal keeps its own copies and gains every source record: for 98, 98 + 99 = 197.
        EXPECT_EQ(Scalar(p.goal, "SELECT count(*) FROM [Collections]"), std::to_string(2 * records + 1));
        EXPECT_EQ(Scalar(p.goal, "SELECT count(*) FROM [Collections] WHERE [SpeciesName]='Quercus robur'"),
                  "1");
        // Progress appears only when 100 or more records are added.
        EXPECT_EQ(q.progressStarts.size(), records + 1 >= 100 ? 1u : 0u);
        EXPECT_EQ(FileBytes(p.source), sourceBytes);
        ExpectSound(p.goal);
    }
}

TEST_F(TempDirTest, AddAsksAboutAFieldTheGoalRefuses) {
    const std::string goal = NewDatabase("goal.mdb");
    // A source whose Locality holds more than the goal takes.
    const std::string source = BuildDatabase(
        PathOf("source.mdb"),
        [](CTableDef& d) {
            for (auto& f : d.fields)
                if (d.name == "Collections" && f.name == "Locality") f.size = 400;
        },
        true, kCurrentRows);
    {
        CDatabase db;
        db.Open(source);
        AddSpecimen(db, "Abies alba", std::string(300, 'x'));
        AddSpecimen(db, "Abies alba", "Short");
    }
    // Ok answers the question about the value the goal refuses.
    port.answers = {Answer::Ok};
    ASSERT_TRUE(AddDatabases(port, {.source = source, .goal = goal, .confirm = false}));
    ASSERT_GE(port.Texts().size(), 2u);
    // The question is the second-to-last text, before the final report.
    const std::string asked = port.Texts()[port.Texts().size() - 2];
    EXPECT_EQ(asked.rfind("Error 376291: Add records\nTable: [Collections]\nField: Locality\nValue:\t" +
                              std::string(300, 'x') + "\n",
                          0),
              0u);
    // The refused value is stored as NULL, shown as "-", and the short record is added intact.
    EXPECT_EQ(Scalar(goal, "SELECT group_concat(coalesce([Locality],'-'),'|') FROM [Collections]"),
              "-|Short");

    // Cancel stops the addition and leaves the goal as it was.
    CScriptedInteractionNC q;
    q.answers = {Answer::Cancel};
    // Cancel ends the addition; the goal keeps the two records from the first run.
    EXPECT_FALSE(AddDatabases(q, {.source = source, .goal = goal, .confirm = false}));
    EXPECT_EQ(q.LastText(), "Addition of the table [Collections] failed");
    EXPECT_EQ(Scalar(goal, "SELECT count(*) FROM [Collections]"), "2");
}

TEST_F(TempDirTest, StoppedAddChangesNothing) {
    const MergePair p = MakePair(
        *this, [&](const std::string& n) { return PathOf(n); }, NewDatabase("goal.mdb"), 400);
    // Stopping at the first step leaves none of the 400 source records appended.
    port.stopAtStep = 1;
    EXPECT_FALSE(AddDatabases(port, Options(p)));
    EXPECT_EQ(port.LastText(), kStoppedMessage);
    EXPECT_EQ(Scalar(p.goal, "SELECT count(*) FROM [Collections]"), "400");
}

TEST_F(TempDirTest, PreconditionsNameTheRecordsAddWouldDuplicate) {
    const MergePair p = MakePair(
        *this, [&](const std::string& n) { return PathOf(n); }, NewDatabase("goal.mdb"), 3);
    // Record 2 differs in Notes, so only records 1 and 3 match a goal record in every field but
    // ID.
    Exec(p.source, "UPDATE [Collections] SET [Notes]='changed' WHERE [ID]=2");
    ASSERT_TRUE(CheckPreconditionsForAddition(port, p.source, p.goal));
    // Each matching pair is listed as source ID, a tab, and goal ID.
    EXPECT_EQ(port.LastText(),
              "2 records of the source equal a record of the goal in every field but [ID].\n"
              "Add databases would append them once more.\n\nSource [ID]\tGoal [ID]\n1\t1\n3\t3\n");
}

TEST_F(TempDirTest, MergeRefusesFilesThatAreNotCurrentDatabases) {
    const std::string goal = NewDatabase("goal.mdb");
    const std::string old = OldDatabase(PathOf("old.mdb"), "20090817");
    const std::string before = FileBytes(goal);
    // A source of an older structure is refused by the merge.
    EXPECT_FALSE(MergeMainRun(port, {.source = old, .goal = goal, .confirm = false}, false));
    // The same path as source and goal is refused by the addition.
    EXPECT_FALSE(AddDatabases(port, {.source = goal, .goal = goal, .confirm = false}));
    EXPECT_EQ(port.LastText(), "The source and the goal must be two different databases.");
    EXPECT_EQ(FileBytes(goal), before);
    // Neither refusal writes to the goal or makes a backup.
    EXPECT_FALSE(fs::exists(PathOf("goalBackup1.mdb")));
}

} // namespace
} // namespace nc::test
