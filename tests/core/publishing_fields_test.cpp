// The fields of structure version 20270101: the update step that adds them, the occurrence
// identifier that follows a record from file to file, their rules, and their way through import,
// Darwin Core, filters, merge and add.
#include "TestSupport.h"
#include "core/app/IdentifyDatabase.h"
#include "core/darwincore/DarwinCoreNC.h"
#include "core/db/CProgressNC.h"
#include "core/db/CRecordSet.h"
#include "core/db/FieldRulesNC.h"
#include "core/edits/FieldEditsNC.h"
#include "core/engine/CEngineError.h"
#include "core/history/HistoryNC.h"
#include "core/import/CsvImportNC.h"
#include "core/service/CDefinitionReaderNC.h"
#include "core/service/MergeDatabasesNC.h"
#include "core/service/StructureCheckNC.h"
#include "core/service/StructureUpdateNC.h"

#include <fstream>
#include <iterator>
#include <regex>
#include <set>

namespace nc::test {
namespace {

namespace fs = std::filesystem;

// Nine of the fields that 20270101 adds, OccurrenceID not among them. The import and Darwin Core
// tests select them in this order.
constexpr const char* kNewFields = "[Country],[CountryCode],[StateProvince],[Habitat],[Determiner],"
                                   "[DeterminationDate],[CoordinateUncertainty],[BasisOfRecord],[Duplicates]";

// Reads the whole file as raw bytes, so comparing the result before and after shows any write.
std::string FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Writes the text unchanged in binary mode, so the line ends are exactly the \n given. An existing
// file is overwritten.
void WriteFile(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// Every value of the given columns of a table, typed, one line per record in rowid order.
std::string ColumnsDump(CDatabase& db, const std::string& table, const std::vector<std::string>& columns) {
    // quote() writes text in single quotes, numbers bare and NULL as NULL. A changed type, or an
    // empty text where NULL was, therefore shows in the dump. The rowid comes first so the lines
    // pair up.
    std::string select = "quote(rowid)";
    for (const auto& c : columns)
        select += "||','||quote(" + Bracket(c) + ")";
    std::string out;
    CStatement st(db, "SELECT " + select + " FROM " + Bracket(table) + " ORDER BY rowid");
    while (st.Step())
        out += st.ColumnText(0) + "\n";
    return out;
}

// Keeps the fields of the expected definition whose ordinal is up to
// CollectionsFieldsBefore20270101, the same boundary OldDatabase uses when it deletes fields.
std::vector<std::string> OldCollectionsColumns() {
    CScriptedInteractionNC quiet;
    std::vector<std::string> out;
    for (const CFieldInfo& f : ExpectedTableDef(quiet, "Collections").fields)
        if (f.ordinal <= CollectionsFieldsBefore20270101) out.push_back(f.name);
    return out;
}

// What the old fields of the file hold: Collections' first 26 fields, the work names, and the
// settings but for the version mark.
std::string OldFieldsDump(const std::string& path) {
    // Opened read-only and not exclusive.
    CDatabase db;
    db.Open(path, {.exclusive = false, .readOnly = true});
    std::string out = ColumnsDump(db, "Collections", OldCollectionsColumns());
    out += ColumnsDump(db, "WorkNames",
                       {"ID", "Name", "Selection", "PicklistSpecies", "SelectionTemp", "SelectionTemp_2"});
    // The version mark is left out because the update changes it; every other setting must stay.
    CStatement st(db, "SELECT [Kind] || '=' || [Content] FROM [Settings] WHERE [Kind]<>'DBSTRUCTURE'");
    while (st.Step())
        out += st.ColumnText(0) + "\n";
    return out;
}

// The log the structure check writes for the file. The update test expects it to hold only the
// text of CheckHeader.
std::string CheckLog(const std::string& path) {
    CScriptedInteractionNC quiet;
    CDatabase db;
    db.Open(path, {.exclusive = false, .readOnly = true});
    CSqliteDefinitionReaderNC reader(db);
    return CheckStructure(quiet, reader, path).log;
}

std::string CheckHeader(const std::string& path) {
    return "PREVIEW OF THE DATABASE STRUCTURE\nFILE: " + path + "\n\n";
}

// Identifiers in ID order, so index i of two calls refers to the same record.
std::vector<std::string> OccurrenceIds(CDatabase& db) {
    std::vector<std::string> out;
    CStatement st(db, "SELECT [OccurrenceID] FROM [Collections] ORDER BY [ID]");
    while (st.Step())
        out.push_back(st.ColumnText(0));
    return out;
}

std::vector<std::string> OccurrenceIds(const std::string& path) {
    CDatabase db;
    db.Open(path, {.exclusive = false, .readOnly = true});
    return OccurrenceIds(db);
}

// Matches a version 4 UUID in lower case and in URN form: the version digit 4, and a variant digit
// of 8, 9, a or b.
bool IsUuidUrn(const std::string& id) {
    static const std::regex urn(
        "urn:uuid:[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
    return std::regex_match(id, urn);
}

// Equals the vector's size only when no identifier repeats.
size_t Distinct(const std::vector<std::string>& ids) {
    return std::set<std::string>(ids.begin(), ids.end()).size();
}

std::string Text(CDatabase& db, const std::string& sql) {
    CStatement st(db, sql);
    return st.Step() && !st.ColumnIsNull(0) ? st.ColumnText(0) : std::string("<null>");
}

class PublishingFieldsTest : public TempDirTest {
protected:
    // A database as version 20100114 made it, with records that use every old field.
    std::string OldDatabase(const std::string& name, int records) {
        const std::string path = NewDatabase(name);
        CDatabase db;
        db.Open(path);
        // The index goes before the fields, so no index is left on a field being deleted.
        DeleteIndex(db, "Collections", "OccurrenceID");
        CScriptedInteractionNC quiet;
        for (const CFieldInfo& f : ExpectedTableDef(quiet, "Collections").fields)
            if (f.ordinal > CollectionsFieldsBefore20270101) DeleteField(db, "Collections", f.name);
        db.Execute("UPDATE [Settings] SET [Content]='20100114' WHERE [Kind]='DBSTRUCTURE'");
        db.Execute("BEGIN");
        for (int i = 0; i < records; ++i) {
            const int64_t id =
                AddSpecimen(db, "Acacia " + std::to_string(i % 5), "Place 'Nr' " + std::to_string(i));
            // Each record gets coordinates, an altitude equal to i, a HerbarID, notes with a
            // double quote and a non-ASCII letter, and Selection TRUE for odd i. Every old field
            // therefore carries a value, and the locality holds a single quote.
            db.Execute("UPDATE [Collections] SET [Latitude]=-22.5609, [Longitude]=17.0658, [Altitude]=" +
                       std::to_string(i) + ", [HerbarID]='WIND " + std::to_string(i) +
                       "', [Notes]='Notiz \"ä\"', [Date]='19990300', [Selection]=" +
                       (i % 2 ? "TRUE" : "FALSE") + " WHERE [ID]=" + std::to_string(id));
        }
        db.Execute("COMMIT");
        return path;
    }
};

// ---------------------------------------------------------------------------------------------
// The update step

TEST_F(PublishingFieldsTest, UpdateFrom20100114KeepsEveryOldValueAndGivesEachRecordItsIdentifier) {
    // Fifty records, each of which must receive its own identifier.
    const std::string path = OldDatabase("old.mdb", 50);
    // Identification only reads: the older file stays as it is and is offered the update.
    const std::string bytes = FileBytes(path);
    EXPECT_EQ(IdentifyDatabase(port, path, true), "20100114");
    EXPECT_TRUE(UpdatePanelOpened(port, path).actionEnabled);
    EXPECT_EQ(FileBytes(path), bytes);

    const std::string before = OldFieldsDump(path);
    std::vector<std::string> texts;
    CScriptedInteractionNC p;
    // The callback gathers the status texts, which must be exactly the backup notice and one
    // update step.
    ASSERT_TRUE(UpdateStructure(p, path, [&](const std::string& t) { texts.push_back(t); })) << p.LastText();
    EXPECT_EQ(texts, (std::vector<std::string>{"..a backup file is being created..",
                                               "..update from 20100114 to 20270101.."}));
    EXPECT_EQ(IdentifyDatabase(p, path, true), "current");
    // Every old value, work name and setting is kept.
    EXPECT_EQ(OldFieldsDump(path), before);
    EXPECT_EQ(CheckLog(path), CheckHeader(path));

    // The structure is the one a new database has.
    const std::string fresh = NewDatabase("fresh.mdb");
    CDatabase a, b;
    a.Open(path, {.exclusive = false, .readOnly = true});
    b.Open(fresh, {.exclusive = false, .readOnly = true});
    // Table by table, the fields and indexes must equal those of a fresh database; the relations
    // are compared after the loop.
    for (const char* table : {"Collections", "WorkNames", "Settings"}) {
        SCOPED_TRACE(table);
        const CTableDef x = ReadTableDef(a, table), y = ReadTableDef(b, table);
        EXPECT_EQ(x.fields, y.fields);
        EXPECT_EQ(x.indexes, y.indexes);
    }
    EXPECT_EQ(ReadRelations(a), ReadRelations(b));
    EXPECT_EQ(Text(a, "PRAGMA integrity_check"), "ok");
    EXPECT_EQ(Text(a, "PRAGMA foreign_key_check"), "<null>");

    const auto ids = OccurrenceIds(a);
    ASSERT_EQ(ids.size(), 50u);
    EXPECT_EQ(Distinct(ids), ids.size());
    for (const auto& id : ids)
        EXPECT_TRUE(IsUuidUrn(id)) << id;
    // DISTINCT over one concatenation yields a single value only if all 50 records hold the same
    // defaults: no country and no code, uncertainty 0, PreservedSpecimen and 1 duplicate. quote()
    // is needed for the fields that are NULL, because || with NULL gives NULL.
    EXPECT_EQ(Text(a, "SELECT group_concat(DISTINCT quote([Country]) || quote([CountryCode]) || "
                      "[CoordinateUncertainty] || [BasisOfRecord] || [Duplicates]) FROM [Collections]"),
              "NULLNULL0PreservedSpecimen1");
}

TEST_F(PublishingFieldsTest, AStopInTheStepPutsTheBackupBack) {
    // 400 records and a stop at the second step; the update must report failure with the stop
    // message.
    const std::string path = OldDatabase("old.mdb", 400);
    const std::string before = OldFieldsDump(path);
    port.stopAtStep = 2;
    EXPECT_FALSE(UpdateStructure(port, path, [](const std::string&) {}));
    EXPECT_EQ(port.LastText(), kStoppedMessage);
    // After the stop the file reads as the old version, with its old values and only the old
    // number of Collections fields.
    EXPECT_EQ(IdentifyDatabase(port, path, true), "20100114");
    EXPECT_EQ(OldFieldsDump(path), before);
    CDatabase db;
    db.Open(path, {.exclusive = false, .readOnly = true});
    EXPECT_EQ(ReadTableDef(db, "Collections").fields.size(),
              static_cast<size_t>(CollectionsFieldsBefore20270101));
}

TEST_F(PublishingFieldsTest, OlderVersionsReachTheLatestThroughTheChain) {
    // The last link of the chain leads from 20100114 to the latest version, so every older version
    // passes through it.
    const auto& chain = VersionChain();
    ASSERT_FALSE(chain.empty());
    EXPECT_EQ(std::string(chain.back().from), "20100114");
    EXPECT_EQ(std::string(chain.back().to), LatestStructureVersion);
}

// ---------------------------------------------------------------------------------------------
// The occurrence identifier

TEST_F(PublishingFieldsTest, EveryNewRecordGetsAnIdentifierOfItsOwnAndNoTwoShareOne) {
    const std::string path = NewDatabase();
    CDatabase db;
    db.Open(path);
    // Two records come through AddSpecimen and a third through a record set without OccurrenceID
    // being set. All three must get distinct identifiers.
    AddSpecimen(db, "Abies alba");
    AddSpecimen(db, "Abies alba");
    {
        // As the form adds a record, its identifier untouched.
        CRecordSet rs;
        rs.Open(db, "SELECT * FROM [Collections]");
        rs.AddNew();
        rs.SetFieldValueText("SpeciesName", "Abies alba");
        rs.SetFieldValueText("SpNameOriginal", "Abies alba");
        rs.Update();
    }
    const auto ids = OccurrenceIds(db);
    ASSERT_EQ(ids.size(), 3u);
    EXPECT_EQ(Distinct(ids), 3u);
    for (const auto& id : ids)
        EXPECT_TRUE(IsUuidUrn(id)) << id;

    // Each update gives record 2 an identifier that the rules refuse: the same as record 1's, the
    // same but for letter case, NULL, empty, or 65 characters, one more than the 64 that the
    // import message allows.
    const struct {
        const char* name;
        std::string sql;
    } refused[] = {
        {"the same", "UPDATE [Collections] SET [OccurrenceID]=" + QuoteSql(ids[0]) + " WHERE [ID]=2"},
        {"in other letter case",
         "UPDATE [Collections] SET [OccurrenceID]=" + QuoteSql(Upper(ids[0])) + " WHERE [ID]=2"},
        {"none", "UPDATE [Collections] SET [OccurrenceID]=NULL WHERE [ID]=2"},
        {"empty", "UPDATE [Collections] SET [OccurrenceID]='' WHERE [ID]=2"},
        {"too long", "UPDATE [Collections] SET [OccurrenceID]='" + std::string(65, 'x') + "' WHERE [ID]=2"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        // Each update is refused with CEngineError, and afterwards the identifiers are as they
        // were.
        EXPECT_THROW(db.Execute(c.sql), CEngineError);
    }
    EXPECT_EQ(OccurrenceIds(db), ids);
}

TEST_F(PublishingFieldsTest, EditsBatchCommandsUndoAndRedoLeaveTheIdentifierAlone) {
    const std::string path = NewDatabase();
    CDatabase db;
    db.Open(path);
    for (int i = 0; i < 4; ++i)
        AddSpecimen(db, "Abies alba", " Place " + std::to_string(i));
    // Identifiers taken before any edit; every step below must leave them unchanged.
    const auto ids = OccurrenceIds(db);
    {
        CRecordSet rs;
        rs.Open(db, "SELECT * FROM [Collections]");
        rs.Edit();
        rs.SetFieldValueText("Locality", "Edited");
        rs.Update();
    }
    const CEditTarget target{db, DataSet::Collections, ""};
    // No edit offers the field, and none takes it by name.
    for (EditFieldList list : {EditFieldList::SetEntries, EditFieldList::Calculate, EditFieldList::Text})
        EXPECT_FALSE(FindEditField(EditFields(port, DataSet::Collections, list), "OccurrenceID"));
    // Setting OccurrenceID and copying into it are both refused, and the copy names the field in
    // its message.
    EXPECT_FALSE(SetFieldEntries(port, target, {.field = "OccurrenceID", .value = "urn:x"}).IsDone());
    EXPECT_FALSE(CopyContents(port, target, {.fromField = "HerbarID", .toField = "OccurrenceID"}).IsDone());
    EXPECT_EQ(port.LastText(), "Sorry, the field OccurrenceID can't be a to-field.");
    // A copy from it is allowed.
    ASSERT_TRUE(CopyContents(port, target, {.fromField = "OccurrenceID", .toField = "Notes"}).IsDone());
    // The copy wrote each record's identifier into Notes. Record 1 holds ids[0] because the
    // identifiers are in ID order.
    EXPECT_EQ(Text(db, "SELECT [Notes] FROM [Collections] WHERE [ID]=1"), ids[0]);
    // An ordinary edit of all four records; it is the latest command, so undo and redo act on it.
    ASSERT_TRUE(SetFieldEntries(port, target, {.field = "Locality", .value = "Set"}).IsDone());
    EXPECT_EQ(OccurrenceIds(db), ids);
    // Undoing and redoing that edit leave the identifiers alone as well.
    ASSERT_TRUE(UndoLatestCommand(port, db).outcome.IsDone());
    EXPECT_EQ(OccurrenceIds(db), ids);
    ASSERT_TRUE(RedoLatestCommand(port, db).outcome.IsDone());
    EXPECT_EQ(OccurrenceIds(db), ids);
    // Redo brought back Locality 'Set' on all four records.
    EXPECT_EQ(Text(db, "SELECT count(*) FROM [Collections] WHERE [Locality]='Set'"), "4");
}

TEST_F(PublishingFieldsTest, SetFieldEntriesKeepsToTheRulesOfCodeAndBasis) {
    const std::string path = NewDatabase();
    CDatabase db;
    db.Open(path);
    AddSpecimen(db, "Abies alba");
    const CEditTarget target{db, DataSet::Collections, ""};
    const struct {
        const char* field;
        const char* value;
        const char* stored; // nullptr: refused
    } cases[] = {
        {"CountryCode", "na", "NA"},
        {"CountryCode", "XK", "XK"},
        {"CountryCode", "XX", nullptr},
        {"CountryCode", "Namibia", nullptr},
        {"BasisOfRecord", "livingspecimen", "LivingSpecimen"},
        {"BasisOfRecord", "Herbarium sheet", nullptr},
        {"Duplicates", "999", "999"},
        {"Duplicates", "1000", nullptr},
        {"Duplicates", "-1", nullptr},
        {"CoordinateUncertainty", "20037509", "20037509"},
        {"CoordinateUncertainty", "20037510", nullptr},
        {"CoordinateUncertainty", "-5", nullptr},
    };
    // The cases run in order on one record, and was is read before each one. A refused case must
    // therefore leave the value of the case before it: XX is refused and XK stays. Accepted values
    // come out in fixed case, as na to NA and livingspecimen to LivingSpecimen.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.field) + "=" + c.value);
        const std::string was = Text(db, std::string("SELECT [") + c.field + "] FROM [Collections]");
        const bool done = SetFieldEntries(port, target, {.field = c.field, .value = c.value}).IsDone();
        EXPECT_EQ(done, c.stored != nullptr) << port.LastText();
        EXPECT_EQ(Text(db, std::string("SELECT [") + c.field + "] FROM [Collections]"),
                  c.stored ? c.stored : was);
    }
}

// ---------------------------------------------------------------------------------------------
// CSV import

TEST_F(PublishingFieldsTest, CsvImportTakesEachNewFieldAndFillsWhatALineLeavesOut) {
    const std::string path = NewDatabase();
    CDatabase db;
    db.Open(path);
    const std::string file = PathOf("import.txt");
    // The header uses labels, not field names. The second line has every field empty and the third
    // stops after three fields. Both get the defaults: uncertainty 0, PreservedSpecimen, 1
    // duplicate, and an identifier of their own.
    WriteFile(file,
              "Species name;Country;Country code;State/province;Habitat;Determined by;Determination date;"
              "Co-ordinate uncertainty;Basis of record;Duplicates;Occurrence ID\n"
              "Acacia erioloba;Namibia;na;Khomas;Dry river bed;Dinter, K.;19340601;250;humanobservation;3;"
              "urn:catalog:WIND:Herb:1\n"
              "Acacia erioloba;;;;;;;;;;\n"
              "Acacia erioloba;Kosovo;XK\n");
    ASSERT_TRUE(ImportCsvFile(port, db, DataSet::Collections, file).IsDone()) << port.LastText();
    // An empty cell in the expected rows stands for a field with no value.
    CStatement st(db, std::string("SELECT ") + kNewFields + " FROM [Collections] ORDER BY [ID]");
    std::vector<std::string> rows;
    while (st.Step()) {
        std::string row;
        for (int c = 0; c < st.ColumnCount(); ++c)
            row += st.ColumnText(c) + "|";
        rows.push_back(row);
    }
    // na and humanobservation arrive as NA and HumanObservation, and the determination date is
    // kept as given.
    EXPECT_EQ(rows, (std::vector<std::string>{
                        "Namibia|NA|Khomas|Dry river bed|Dinter, K.|19340601|250|HumanObservation|3|",
                        "||||||0|PreservedSpecimen|1|",
                        "Kosovo|XK|||||0|PreservedSpecimen|1|",
                    }));
    const auto ids = OccurrenceIds(db);
    ASSERT_EQ(ids.size(), 3u);
    // An identifier given in the file is kept as it is. The missing ones are generated, and each
    // differs from the others.
    EXPECT_EQ(ids[0], "urn:catalog:WIND:Herb:1");
    EXPECT_TRUE(IsUuidUrn(ids[1])) << ids[1];
    EXPECT_TRUE(IsUuidUrn(ids[2])) << ids[2];
    EXPECT_NE(ids[1], ids[2]);
}

TEST_F(PublishingFieldsTest, CsvImportRefusesAWrongValueWithItsLineAndWritesNothing) {
    const std::string path = NewDatabase();
    CDatabase db;
    db.Open(path);
    AddSpecimen(db, "Abies alba");
    const std::string existing = OccurrenceIds(db).front();
    const struct {
        const char* name;
        std::string file;
        std::string message; // the start of the message
        int line;
    } cases[] = {
        {"unknown country code", "Species name;Country code\nA b;DE\nA b;XX\n",
         "Error 239389: A value of Country code must be a country code of ISO 3166-1", 3},
        {"basis outside the vocabulary", "Species name;Basis of record\nA b;Herbarium\n",
         "Error 239389: A value of Basis of record must be one of PreservedSpecimen, HumanObservation", 2},
        {"duplicates too many", "Species name;Duplicates\nA b;1000\n",
         "Error 239389: A value of Duplicates must lie between 0 and 999", 2},
        {"duplicates below zero", "Species name;Duplicates\nA b;-1\n",
         "Error 239389: A value of Duplicates must lie between 0 and 999", 2},
        {"duplicates no whole number", "Species name;Duplicates\nA b;2.5\n",
         "Error 239388: A value of Duplicates must be a whole number", 2},
        {"uncertainty beyond half the equator", "Species name;Co-ordinate uncertainty\nA b;20037510\n",
         "Error 239389: A value of Co-ordinate uncertainty must lie between 0 and 20037509", 2},
        {"uncertainty beyond the integer", "Species name;Co-ordinate uncertainty\nA b;99999999999999999999\n",
         "Error 239389: A value of Co-ordinate uncertainty must lie between 0 and 20037509", 2},
        {"occurrence ID twice in the file",
         "Species name;Occurrence ID\nA b;urn:x:1\nA b;urn:x:2\nA b;URN:X:1\n",
         "Error 239392: The occurrence ID URN:X:1 is given twice in the file, first in line 2.", 4},
        {"occurrence ID of a record already there",
         "Species name;Occurrence ID\nA b;urn:x:3\nA b;" + existing + "\n",
         "Error 239390: The record cannot be inserted.", 3},
        {"occurrence ID too long", "Species name;Occurrence ID\nA b;" + std::string(65, 'u') + "\n",
         "Error 239387: A value of Occurrence ID must not have more characters than 64", 2},
    };
    // One file name is rewritten for each case. The database dump must match before and after, so
    // no line of a refused file is written.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = PathOf("bad.txt");
        WriteFile(file, c.file);
        const std::string before = Dump(db);
        CScriptedInteractionNC p;
        const COutcomeNC r = ImportCsvFile(p, db, DataSet::Collections, file);
        EXPECT_EQ(r.kind, OutcomeKind::Refused);
        // rfind with position 0 checks only the start of the message; the line number and the
        // closing sentence are looked for on their own.
        EXPECT_EQ(r.message.rfind(c.message, 0), 0u) << r.message;
        EXPECT_NE(r.message.find("Line " + std::to_string(c.line) +
                                 " of the file. Nothing of the file was imported."),
                  std::string::npos)
            << r.message;
        EXPECT_EQ(Dump(db), before);
    }
}

// In an empty table the import builds the indexes afterwards: a repeat is still found, by line.
TEST_F(PublishingFieldsTest, CsvImportFindsARepeatedIdentifierInAnEmptyTable) {
    const std::string path = NewDatabase();
    CDatabase db;
    db.Open(path);
    db.Execute("DELETE FROM [Collections]");
    const std::string file = PathOf("bad.txt");
    std::string text = "Species name;Occurrence ID\n";
    for (int i = 0; i < 40; ++i)
        text += "A b;urn:x:" + std::to_string(i) + "\n";
    text += "A b;urn:x:17\n";
    WriteFile(file, text);
    const COutcomeNC r = ImportCsvFile(port, db, DataSet::Collections, file);
    EXPECT_EQ(r.kind, OutcomeKind::Refused);
    EXPECT_NE(r.message.find("first in line 19"), std::string::npos) << r.message;
    EXPECT_NE(r.message.find("Line 42 of the file."), std::string::npos) << r.message;
    // Nothing is imported, and the OccurrenceID index exists after the refusal.
    EXPECT_EQ(Text(db, "SELECT count(*) FROM [Collections]"), "0");
    EXPECT_EQ(Text(db, "SELECT count(*) FROM sqlite_master WHERE name='Collections.OccurrenceID'"), "1");
}

// ---------------------------------------------------------------------------------------------
// Darwin Core, filter, merge and add

class PublishingDarwinCoreTest : public PublishingFieldsTest {
protected:
    // Metadata for the archive export; only these four fields are set.
    void SetUp() override {
        PublishingFieldsTest::SetUp();
        meta.institutionCode = "WIND";
        meta.collectionCode = "Herb";
        meta.title = "Herbarium of the highlands";
        meta.publisher = "National Botanical Research Institute";
    }
    // A file with two records that use every new field, imported through the CSV keywords.
    std::string Filled(const std::string& name) {
        const std::string path = NewDatabase(name);
        CDatabase db;
        db.Open(path);
        // The table is emptied first, so the file's two records are the only ones. Neither line
        // gives an identifier, so both identifiers are generated.
        db.Execute("DELETE FROM [Collections]");
        const std::string file = PathOf("filled.txt");
        WriteFile(file,
                  "Species name;Latitude;Longitude;Country;Country code;State/province;Habitat;Determined by;"
                  "Determination date;Co-ordinate uncertainty;Basis of record;Duplicates\n"
                  "Acacia erioloba;-22.56;17.07;Namibia;NA;Khomas;Dry river bed;Dinter, K.;19340601;250;"
                  "LivingSpecimen;3\n"
                  "Welwitschia mirabilis;-23.5;15.1;Namibia;NA;Erongo;Gravel plain;Mannheimer, C.;19990300;0;"
                  "PreservedSpecimen;1\n");
        EXPECT_TRUE(ImportCsvFile(port, db, DataSet::Collections, file).IsDone()) << port.LastText();
        return path;
    }
    // Ordered by OccurrenceID rather than ID, so records match by identifier whatever IDs the
    // target gives them.
    static std::vector<std::string> Rows(const std::string& path) {
        CDatabase db;
        db.Open(path, {.exclusive = false, .readOnly = true});
        std::vector<std::string> rows;
        CStatement st(db, std::string("SELECT [SpeciesName],") + kNewFields +
                              ",[OccurrenceID] FROM [Collections] ORDER BY [OccurrenceID]");
        while (st.Step()) {
            std::string row;
            for (int c = 0; c < st.ColumnCount(); ++c)
                row += st.ColumnText(c) + "|";
            rows.push_back(row);
        }
        return rows;
    }
    CDialogDarwinCoreNC meta;
};

TEST_F(PublishingDarwinCoreTest, EachNewFieldGoesOutToItsTermAndComesBack) {
    const std::string source = Filled("source.mdb");
    const std::string zip = PathOf("dwca.zip");
    {
        CDatabase db;
        db.Open(source);
        // An export with no filter and a fixed publication date. Both records go out, and no
        // problem is listed.
        const auto r = ExportDarwinCoreArchive(port, db, meta, {.filter = "", .pubDate = "2027-01-01"}, zip);
        ASSERT_EQ(r.outcome.kind, OutcomeKind::Done) << port.LastText();
        EXPECT_EQ(r.records, 2);
        EXPECT_TRUE(r.problemList.empty());
    }
    const std::string target = NewDatabase("target.mdb");
    {
        CDatabase db;
        db.Open(target);
        db.Execute("DELETE FROM [Collections]");
        // The import's question is answered Ok.
        port.answers = {Answer::Ok};
        ASSERT_TRUE(ImportDarwinCoreFile(port, db, zip).IsDone()) << port.LastText();
    }
    // Duplicates, for labels, has no Darwin Core term: the records come back with its default.
    {
        CDatabase db;
        db.Open(source);
        // The source had Duplicates 3 and 1. It is set to 1 here to match the default the import
        // filled in.
        db.Execute("UPDATE [Collections] SET [Duplicates]=1");
    }
    // Once Duplicates is brought into line, target and source agree field by field.
    EXPECT_EQ(Rows(target), Rows(source));
    EXPECT_EQ(Rows(target).size(), 2u);

    // The same archive once more would give two records one identifier: refused, with its line.
    CDatabase db;
    db.Open(target);
    const std::string before = Dump(db);
    port.answers = {Answer::Ok};
    const COutcomeNC again = ImportDarwinCoreFile(port, db, zip);
    EXPECT_EQ(again.kind, OutcomeKind::Refused);
    EXPECT_NE(again.message.find("UNIQUE"), std::string::npos) << again.message;
    EXPECT_NE(again.message.find("Line 2 of the file"), std::string::npos) << again.message;
    EXPECT_EQ(Dump(db), before);

    // The filter finds records by the new fields.
    const struct {
        const char* filter;
        int64_t count;
    } filters[] = {
        {"[CountryCode]='NA'", 2},
        {"[StateProvince]='Erongo'", 1},
        {"[Habitat] LIKE '*river*'", 1},
        {"[Determiner]='Dinter, K.' AND [DeterminationDate]='19340601'", 1},
        {"[CoordinateUncertainty]>100", 1},
        {"[BasisOfRecord]='LivingSpecimen' AND [Duplicates]=1", 1},
        {"[Country]='Namibia'", 2},
    };
    // These run on the target. 250 is the only uncertainty above 100, and the LivingSpecimen
    // record has Duplicates 1 after the import, so both of those filters find one record. The LIKE
    // filter uses * as its wildcard.
    for (const auto& f : filters) {
        SCOPED_TRACE(f.filter);
        CRecordSet rs;
        rs.SetFilter(f.filter);
        rs.Open(db, "SELECT * FROM [Collections]", true);
        EXPECT_EQ(rs.GetRecordCount(), f.count);
    }
}

TEST_F(PublishingDarwinCoreTest, AnAggregatorsTermsAreReadIntoTheNewFields) {
    const std::string path = NewDatabase();
    CDatabase db;
    db.Open(path);
    db.Execute("DELETE FROM [Collections]");
    const std::string file = PathOf("occurrence.txt");
    // Tab-separated terms as an aggregator delivers them. gbifID is not a field here, and
    // basisOfRecord comes in upper case with underscores. The date carries a time, and the second
    // line leaves most terms empty.
    WriteFile(file,
              "gbifID\toccurrenceID\tbasisOfRecord\tscientificName\tcountryCode\tstateProvince\t"
              "coordinateUncertaintyInMeters\tidentifiedBy\tdateIdentified\thabitat\n"
              "1\thttps://example.org/o/1\tPRESERVED_SPECIMEN\tAcacia erioloba E.Mey.\tna\tKhomas\t30.6\t"
              "Dinter, K.\t1934-06-01T00:00:00\tRiver bed\n"
              "2\t\tHUMAN_OBSERVATION\tAbrus precatorius L.\t\t\t\t\t\t\n");
    port.answers = {Answer::Yes}; // gbifID and the time of dateIdentified are kept in Notes
    ASSERT_TRUE(ImportDarwinCoreFile(port, db, file).IsDone()) << port.LastText();
    // Expected: the basis in the field's spelling, the code in upper case, 30.6 metres rounded to
    // 31, and the ISO date cut to 19340601.
    EXPECT_EQ(Text(db, "SELECT [OccurrenceID] || '|' || [BasisOfRecord] || '|' || [CountryCode] || '|' || "
                       "[StateProvince] || '|' || [CoordinateUncertainty] || '|' || [Determiner] || '|' || "
                       "[DeterminationDate] || '|' || [Habitat] FROM [Collections] WHERE [ID]=1"),
              "https://example.org/o/1|PreservedSpecimen|NA|Khomas|31|Dinter, K.|19340601|River bed");
    EXPECT_EQ(Text(db, "SELECT [BasisOfRecord] FROM [Collections] WHERE [ID]=2"), "HumanObservation");
    // An empty occurrenceID leads to a generated identifier.
    EXPECT_TRUE(IsUuidUrn(Text(db, "SELECT [OccurrenceID] FROM [Collections] WHERE [ID]=2")));
}

TEST_F(PublishingDarwinCoreTest, MergeAndAddKeepTheSourcesIdentifiers) {
    const std::string goal = Filled("goal.mdb");
    const std::string source = PathOf("source.mdb");
    // The source starts as a copy of goal, so both share two identifiers; the source then gains a
    // third record.
    fs::copy_file(goal, source);
    {
        CDatabase db;
        db.Open(source);
        AddSpecimen(db, "Aloe dichotoma", "Quiver tree forest");
        // A gap of the goal that the source fills, in a new field.
        db.Execute("UPDATE [Collections] SET [Habitat]='Gravel plain, north slope' WHERE [ID]=2");
    }
    const auto sourceIds = OccurrenceIds(source);
    ASSERT_EQ(sourceIds.size(), 3u);
    {
        CDatabase db;
        db.Open(goal);
        // The goal loses its Habitat for ID 2. This is the gap the merge must fill from the
        // source.
        db.Execute("UPDATE [Collections] SET [Habitat]=NULL WHERE [ID]=2");
    }

    // Add: a record the goal holds already (the same identifier) is appended with one of its own.
    const std::string added = PathOf("added.mdb");
    fs::copy_file(goal, added);
    CScriptedInteractionNC quiet;
    ASSERT_TRUE(AddDatabases(quiet, {.source = source, .goal = added, .confirm = false})) << quiet.LastText();
    const auto addedIds = OccurrenceIds(added);
    // Add appends all three source records, 2 + 3 = 5. The two whose identifiers the goal already
    // holds get new ones, so all five differ.
    ASSERT_EQ(addedIds.size(), 5u);
    EXPECT_EQ(Distinct(addedIds), 5u);
    EXPECT_EQ(addedIds[4], sourceIds[2]); // the new record came with its own
    // The two shared records were appended with new version 4 identifiers.
    EXPECT_TRUE(IsUuidUrn(addedIds[2]) && IsUuidUrn(addedIds[3]));

    // Merge by identifier: the shared records are matched and their gaps filled, the new one appended.
    CMergeCountsNC counts;
    ASSERT_TRUE(MergeMainRun(
        quiet, {.source = source, .goal = goal, .confirm = false, .askAfterTable = false}, true, &counts))
        << quiet.LastText();
    // One record appended (the new one), one field filled (Habitat of ID 2) and no conflict. The
    // goal ends with exactly the source's identifiers in ID order.
    EXPECT_EQ(counts.appended, 1);
    EXPECT_EQ(counts.filled, 1);
    EXPECT_EQ(counts.conflicts, 0);
    EXPECT_EQ(OccurrenceIds(goal), sourceIds);
    CDatabase db;
    db.Open(goal, {.exclusive = false, .readOnly = true});
    EXPECT_EQ(Text(db, "SELECT [Habitat] FROM [Collections] WHERE [ID]=2"), "Gravel plain, north slope");
}

TEST(FieldRules, CountryCodesAreTheAssignedOnesAndKosovo) {
    const auto& codes = CountryCodes();
    // The list is sorted and has no two equal neighbours, which in a sorted list means no code
    // repeats.
    EXPECT_EQ(codes.size(), 250u); // 249 assigned, and XK
    EXPECT_TRUE(std::is_sorted(codes.begin(), codes.end()));
    EXPECT_EQ(std::adjacent_find(codes.begin(), codes.end()), codes.end());
    for (const char* code : {"DE", "NA", "ZA", "AX", "SS", "XK", "BQ"})
        EXPECT_TRUE(IsCountryCode(code)) << code;
    // IsCountryCode accepts only upper case: de is refused here, while the edit and the import
    // take na and store NA. UK, EU, AN and YU are codes outside the list.
    for (const char* code : {"de", "XX", "UK", "EU", "D", "DEU", "", "AN", "YU"})
        EXPECT_FALSE(IsCountryCode(code)) << code;
}

} // namespace
} // namespace nc::test
