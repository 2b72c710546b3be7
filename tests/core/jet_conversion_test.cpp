// Jet files: recognition, conversion into our databases, and their replacement under the same name.
#include "TestSupport.h"

#include "core/app/IdentifyDatabase.h"
#include "core/app/JetOpeningNC.h"
#include "core/app/RecordStatusNC.h"
#include "core/db/TableDefinitions.h"
#include "core/engine/CStatement.h"
#include "core/jet/CJetReaderNC.h"
#include "core/jet/JetConversionNC.h"
#include "core/service/CDefinitionReaderNC.h"
#include "core/service/StructureCheckNC.h"
#include "core/service/StructureUpdateNC.h"

#include <fstream>
#include <iterator>

namespace nc::test {
namespace {

namespace fs = std::filesystem;

std::string Fixture(const std::string& name) {
    // Joins name to the folder given by NC_JET_FIXTURES.
    return std::string(NC_JET_FIXTURES) + "/" + name;
}

std::string Bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // Reads the whole file as bytes. An unreadable file gives an empty string.
    return {std::istreambuf_iterator<char>(in), {}};
}

size_t CodePoints(const std::string& s) {
    size_t n = 0;
    for (unsigned char c : s)
        n += (c & 0xc0) != 0x80;
    return n;
}

class JetTest : public TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        // Every JetTest is skipped when the fixture folder lacks this file.
        if (!fs::exists(Fixture("v20100114.mdb"))) GTEST_SKIP() << "no Jet fixtures";
    }
    // Converts a fixture into a new file of the folder; fails the test when that fails.
    std::string Converted(const std::string& fixture) {
        const std::string target = PathOf(fixture + ".db");
        // The conversion runs with empty options, and its target is the fixture name plus ".db" in
        // the test folder.
        const auto r = ConvertJetFile(Fixture(fixture), target, {});
        EXPECT_EQ(r.kind, OutcomeKind::Done) << fixture << ": " << r.message;
        return target;
    }
    // A copy of a fixture in the folder under name.
    std::string Copy(const std::string& fixture, const std::string& name) {
        fs::copy_file(Fixture(fixture), PathOf(name));
        return PathOf(name);
    }
    // The first column of the first row, typed as SQLite stores it.
    static CVariant Value(CDatabase& db, const std::string& sql) {
        CStatement st(db, sql);
        // A query with no row gives an empty CVariant. NULL and blob values give CVariant::Null().
        if (!st.Step()) return {};
        switch (st.ColumnKind(0)) {
        case StorageKind::Integer:
            return CVariant::FromLong(st.ColumnInt(0));
        case StorageKind::Real:
            return CVariant::FromDouble(st.ColumnDouble(0));
        case StorageKind::Text:
            return CVariant::FromText(st.ColumnText(0));
        default:
            return CVariant::Null();
        }
    }
    static int64_t Count(CDatabase& db, const std::string& table) {
        return Value(db, "SELECT count(*) FROM [" + table + "]").AsInt();
    }
};

TEST(JetFiles, RecognisedByTheirHeaderNotByTheirName) {
    if (!fs::exists(Fixture("v20100114.mdb"))) GTEST_SKIP() << "no Jet fixtures";
    // IsJetFile judges by the header, so a truncated file still counts while a text file and a
    // missing one do not.
    EXPECT_TRUE(IsJetFile(Fixture("v20100114.mdb")));
    EXPECT_TRUE(IsJetFile(Fixture("damaged_truncated_v20100114.mdb")));
    EXPECT_FALSE(IsJetFile(Fixture("README.md")));
    EXPECT_FALSE(IsJetFile(Fixture("no such file.mdb")));
}

TEST(JetFiles, TextInBothStoredFormsKeepsCharactersOutsideTheBasicPlane) {
    // "a😀" as UTF-16LE, and "Aé" then "🌺" in the compressed form (one byte per character, 0 switches).
    const unsigned char plain[] = {'a', 0, 0x3d, 0xd8, 0x00, 0xde};
    // The two-byte pair after 'a' is a high and a low surrogate, which are joined into one
    // four-byte UTF-8 character.
    EXPECT_EQ(JetTextToUtf8(plain, sizeof plain), "a\xf0\x9f\x98\x80");
    const unsigned char packed[] = {0xff, 0xfe, 'A', 0xe9, 0, 0x3c, 0xd8, 0x3a, 0xdf};
    // 0xFF 0xFE opens the compressed form. 'A' and 0xE9 take one byte each, then 0 switches to
    // two-byte units for the surrogate pair.
    EXPECT_EQ(JetTextToUtf8(packed, sizeof packed), "A\xc3\xa9\xf0\x9f\x8c\xba");
    const unsigned char lone[] = {0x3d, 0xd8, 'b', 0};
    // A high surrogate followed by 'b' instead of a low surrogate becomes U+FFFD, and 'b' is still
    // read.
    EXPECT_EQ(JetTextToUtf8(lone, sizeof lone), "\xef\xbf\xbd"
                                                "b");
}

// Each file identifies as the same rows of Settings do in a database made here, with the same messages.
TEST_F(JetTest, EachFileIdentifiesAsItsSettingsRowsDoInOurDatabase) {
    const struct {
        const char* file;
        const char* result;
    } cases[] = {
        {"v20080220.mdb", "20080220"},
        {"v20080731.mdb", "20080731"},
        {"v20081204.mdb", "20081204"},
        {"v20090805.mdb", "20090805"},
        {"v20090817.mdb", "20090817"},
        {"v20090817_herbarid_text.mdb", "20090817"},
        {"v20100114.mdb", "20100114"},
        {"id_no_dbstructure.mdb", "unknown"},
        {"id_invalid.mdb", "unknown"},
        {"id_newer_20991231.mdb", "20991231"},
        {"id_nerivobase.mdb", "unknown"},
        {"id_no_settings.mdb", "unknown"},
        {"id_empty_settings.mdb", "unknown"},
        {"id_padded_version.mdb", "20100114"},
        {"id_empty_product.mdb", "unknown"},
        {"id_20080731_no_product.mdb", "unknown"},
        {"upd_20081204_no_sourceprovider.mdb", "20081204"},
        {"extra_mynotes_20100114.mdb", "20100114"},
        {"extra_mynotes_20090805.mdb", "20090805"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        // Conversion is expected to succeed for every fixture, including those that identify as
        // "unknown".
        const std::string converted = Converted(c.file);
        CScriptedInteractionNC seen;
        EXPECT_EQ(IdentifyDatabase(seen, converted, false), c.result);

        // The same rows in a database of ours, at the same path.
        const std::string ours = PathOf("ours.mdb");
        {
            CDatabase from;
            from.Open(converted, {.readOnly = true});
            const bool hasSettings = TableExists(from, "Settings");
            std::vector<std::pair<CVariant, CVariant>> rows;
            if (hasSettings) {
                CStatement st(from, "SELECT [Kind],[Content] FROM [Settings] ORDER BY [ID]");
                while (st.Step())
                    rows.push_back(
                        {st.ColumnIsNull(0) ? CVariant::Null() : CVariant::FromText(st.ColumnText(0)),
                         st.ColumnIsNull(1) ? CVariant::Null() : CVariant::FromText(st.ColumnText(1))});
            }
            CDatabase db;
            NewDatabase("ours.mdb");
            db.Open(ours);
            db.Execute("DELETE FROM [Settings]");
            // A fixture without Settings gives a database without Settings.
            if (!hasSettings) db.Execute("DROP TABLE [Settings]");
            for (const auto& [kind, content] : rows) {
                CStatement ins(db, "INSERT INTO [Settings]([Kind],[Content]) VALUES(?1,?2)");
                ins.BindVariant(1, kind);
                ins.BindVariant(2, content);
                ins.Step();
            }
        }
        CScriptedInteractionNC expected;
        EXPECT_EQ(IdentifyDatabase(expected, ours, false), c.result);
        fs::remove(ours);
        // The converted file takes the path of ours, so messages that name the path compare equal.
        fs::rename(converted, ours);
        CScriptedInteractionNC again;
        IdentifyDatabase(again, ours, false);
        EXPECT_EQ(again.Texts(), expected.Texts());
        fs::remove(ours);
    }
}

// A file of the latest Jet structure, converted and updated, has exactly the structure a new
// database of ours has.
TEST_F(JetTest, ALatestJetFileUpdatesToTheStructureOfANewDatabase) {
    const std::string converted = Converted("v20100114.mdb");
    // The progress callback is ignored.
    ASSERT_TRUE(UpdateStructure(port, converted, [](const std::string&) {})) << port.LastText();
    const std::string fresh = NewDatabase("fresh.mdb");
    CDatabase a, b;
    a.Open(converted, {.readOnly = true});
    b.Open(fresh, {.readOnly = true});
    auto sorted = [](std::vector<std::string> v) {
        std::sort(v.begin(), v.end());
        return v;
    };
    // Table names are sorted first, so only the set of names is compared, not their order.
    EXPECT_EQ(sorted(TableDefNames(a)), sorted(TableDefNames(b)));
    for (const char* table : {"Collections", "WorkNames", "Settings"}) {
        SCOPED_TRACE(table);
        const CTableDef x = ReadTableDef(a, table), y = ReadTableDef(b, table);
        EXPECT_EQ(x.fields, y.fields);
        auto byName = [](std::vector<CIndexInfo> v) {
            // Indexes are compared by name, whatever order ReadTableDef lists them in.
            std::sort(v.begin(), v.end(), [](auto& l, auto& r) { return l.name < r.name; });
            return v;
        };
        EXPECT_EQ(byName(x.indexes), byName(y.indexes));
    }
    EXPECT_EQ(ReadRelations(a), ReadRelations(b));
}

TEST_F(JetTest, RecordsComeThroughValueForValue) {
    const std::string converted = Converted("v20100114.mdb");
    CDatabase db;
    db.Open(converted, {.readOnly = true});
    // 30 records, 26 work names and 2 Settings rows come over.
    EXPECT_EQ(Count(db, "Collections"), 30);
    EXPECT_EQ(Count(db, "WorkNames"), 26);
    EXPECT_EQ(Count(db, "Settings"), 2);
    const auto at = [&](int id, const std::string& field) {
        return Value(db, "SELECT [" + field + "] FROM [Collections] WHERE [ID]=" + std::to_string(id));
    };
    const struct {
        int id;
        const char* field;
        const char* text;
    } texts[] = {
        {2, "Collector_Observer", "Seán O'Brien"},
        {2, "Locality", "Kuiseb riverbed below D'Arcy's Drift"},
        {3, "Locality", "Ölbaumtal, Südhang über der Quelle"},
        {5, "HerbarLocation", "Møller-herbariet, Ålborg"},
        {6, "Collector_Observer", "王小明"},
        {6, "Notes", "标本保存良好。Specimen in good condition."},
        {7, "Notes", "Flowers bright red 🌺, visited by bees 🐝 (photo 📷 12)."},
        {8, "Family", ""},
        {18, "Collector_Observer", " Anna Berger "},
        {25, "Notes", "Label: \"type; duplicate\"\r\nSecond line; end"},
        {2, "Date", "5.6.1999"},
    };
    // Text comes through exactly: accents, CJK, emoji, quotes, spaces around a name and a CR LF
    // inside a note. The empty Family of ID 8 stays empty text, while ID 9's stays NULL. The date
    // stays the text "5.6.1999".
    for (const auto& t : texts) {
        SCOPED_TRACE(std::to_string(t.id) + " " + t.field);
        const CVariant v = at(t.id, t.field);
        EXPECT_EQ(v.Kind(), VariantKind::Text);
        EXPECT_EQ(v.AsText(), t.text);
    }
    EXPECT_TRUE(at(9, "Family").IsNull());
    EXPECT_TRUE(at(9, "Notes").IsNull());
    const std::string notes = at(10, "Notes").AsText();
    // The count is 12000 characters, not bytes, since the note holds letters such as "ü".
    EXPECT_EQ(CodePoints(notes), 12000u);
    EXPECT_EQ(notes.rfind("[00001] Dense stand on calcrete ridge, Südhang;", 0), 0u);
    EXPECT_EQ(notes.substr(notes.size() - 3), "END");

    const struct {
        int id;
        const char* field;
        double value;
    } doubles[] = {
        {1, "Latitude", -22.5609876543219},
        {1, "Longitude", 17.0832654321987},
        {17, "Latitude", 38.1234567890123},
        {17, "Longitude", -8.6543210987654},
        {24, "Latitude", -0.000123456789012},
        {24, "Longitude", 179.999999999999},
        {8, "Latitude", 0.0},
    };
    // EXPECT_EQ on doubles demands exact equality, so each value must come through without
    // rounding.
    for (const auto& d : doubles)
        EXPECT_EQ(at(d.id, d.field).AsDouble(), d.value) << d.id << " " << d.field; // bit for bit
    for (const auto& [id, altitude] :
         std::vector<std::pair<int, int>>{{11, -35}, {12, -1}, {8, -999}, {1, 1650}})
        EXPECT_EQ(at(id, "Altitude").AsInt(), altitude) << id;
    const auto ids = [&](const std::string& where) {
        std::vector<int64_t> out;
        CStatement st(db, "SELECT [ID] FROM [Collections] WHERE " + where + " ORDER BY [ID]");
        while (st.Step())
            out.push_back(st.ColumnInt(0));
        return out;
    };
    // The yes/no fields can be used directly as conditions. Only IDs 1 and 29 are selected, and ID
    // 2 is not.
    EXPECT_EQ(ids("[Selection]"), (std::vector<int64_t>{1, 29}));
    EXPECT_EQ(ids("[Changed]"), (std::vector<int64_t>{27, 29}));
    EXPECT_EQ(ids("[SelectionTemp_2]"), (std::vector<int64_t>{29, 30}));
    EXPECT_EQ(ids("NOT [Selection] AND [ID]=2"), (std::vector<int64_t>{2}));
    // The doubled quote is how SQL writes one quote inside a literal.
    EXPECT_EQ(Value(db, "SELECT [ID] FROM [WorkNames] WHERE [Name]='Lithops o''brieniana'").AsInt(), 15);
    // New records go on from the file's counter.
    EXPECT_EQ(Value(db, "SELECT seq FROM sqlite_sequence WHERE name='Collections'").AsInt(), 30);
}

TEST_F(JetTest, OlderLayoutsKeepTheirOwnFieldsAndNulls) {
    // The oldest layout keeps HerbarID as a Long field and SpeciesName as optional, and its NULLs
    // stay NULL.
    const std::string converted = Converted("v20080220.mdb");
    CDatabase db;
    db.Open(converted, {.readOnly = true});
    const CTableDef def = ReadTableDef(db, "Collections");
    ASSERT_NE(def.Field("HerbarID"), nullptr);
    EXPECT_EQ(def.Field("HerbarID")->type, FieldType::Long);
    EXPECT_FALSE(def.Field("SpeciesName")->required);
    EXPECT_EQ(Value(db, "SELECT [HerbarID] FROM [Collections] WHERE [ID]=1").AsInt(), 40312);
    EXPECT_TRUE(Value(db, "SELECT [HerbarID] FROM [Collections] WHERE [ID]=8").IsNull());
    EXPECT_TRUE(Value(db, "SELECT [SpeciesName] FROM [Collections] WHERE [ID]=21").IsNull());
    EXPECT_TRUE(Value(db, "SELECT [Altitude] FROM [Collections] WHERE [ID]=23").IsNull());
    EXPECT_EQ(ReadTableDef(db, "WorkNames").Field("PicklistSpecies"), nullptr);
    EXPECT_TRUE(ReadRelations(db).empty());

    // A relation the file does not enforce is not carried over; the data would not satisfy it.
    CDatabase older;
    // In v20090805 the SpeciesName of ID 21 is empty text, not NULL.
    older.Open(Converted("v20090805.mdb"), {.readOnly = true});
    EXPECT_TRUE(ReadRelations(older).empty());
    EXPECT_EQ(Value(older, "SELECT [SpeciesName] FROM [Collections] WHERE [ID]=21").AsText(), "");
}

TEST_F(JetTest, TheUsersOwnTablesComeAlong) {
    const std::string converted = Converted("extra_mynotes_20090805.mdb");
    CDatabase db;
    db.Open(converted, {.readOnly = true});
    // The user's MyNotes table comes after the three standard tables.
    EXPECT_EQ(TableDefNames(db),
              (std::vector<std::string>{"Collections", "WorkNames", "Settings", "MyNotes"}));
    CStatement st(db, "SELECT [ID],[Title],[Body],[Created],[Done] FROM [MyNotes] ORDER BY [ID]");
    ASSERT_TRUE(st.Step());
    EXPECT_EQ(st.ColumnText(1), "Herbarium visit");
    EXPECT_EQ(st.ColumnText(2), "Check the Aloe sheets; ask Seán about D'Arcy's Drift.");
    // Dates come as "YYYY-MM-DD HH:MM:SS" text, and the yes/no field comes as 1 or 0.
    EXPECT_EQ(st.ColumnText(3), "2009-08-05 14:30:00");
    EXPECT_EQ(st.ColumnInt(4), 1);
    ASSERT_TRUE(st.Step());
    EXPECT_EQ(st.ColumnText(2), "Flora Südwest-Afrikas, Heft 3 – Größe A4.");
    EXPECT_EQ(st.ColumnText(3), "2010-01-14 09:05:07");
    EXPECT_EQ(st.ColumnInt(4), 0);
    ASSERT_TRUE(st.Step());
    // The third note has NULL body and date, and it is the last row.
    EXPECT_TRUE(st.ColumnIsNull(2));
    EXPECT_TRUE(st.ColumnIsNull(3));
    EXPECT_FALSE(st.Step());
}

// A converter that leaves a partial file behind and reports the outcome it is given.
class CPartialConverter : public CJetConverterNC {
public:
    explicit CPartialConverter(OutcomeKind outcome) : m_outcome(outcome) {}
    // Writes "half" into the target and its journal, then returns the outcome given at
    // construction with a fixed message.
    COutcomeNC Convert(CUserInteractionNC&, const std::string&, const std::string& target) override {
        std::ofstream(target) << "half";
        std::ofstream(target + "-journal") << "half";
        return COutcomeNC::Of(m_outcome, "the reading process crashed");
    }

private:
    OutcomeKind m_outcome;
};

// plantsBackup1.mdb is taken, so the Jet file is kept byte for byte as plantsBackup2.mdb and the
// older backup is left as it was. The replacement at the original path identifies as the fixture's
// version.
TEST_F(JetTest, ConversionReplacesTheFileAndKeepsTheJetFileAsItsBackup) {
    const std::string path = Copy("v20090817.mdb", "plants.mdb");
    std::ofstream(PathOf("plantsBackup1.mdb")) << "an older backup";
    CJetLibraryConverterNC library;
    port.answers = {Answer::Ok};
    const JetReplaceResult r = ReplaceJetByDatabase(port, library, path);
    ASSERT_EQ(r.outcome.kind, OutcomeKind::Done) << port.LastText();
    EXPECT_EQ(r.backupName, PathOf("plantsBackup2.mdb"));
    EXPECT_EQ(Bytes(r.backupName), Bytes(Fixture("v20090817.mdb")));
    EXPECT_EQ(Bytes(PathOf("plantsBackup1.mdb")), "an older backup");
    EXPECT_FALSE(IsJetFile(path));
    EXPECT_EQ(IdentifyDatabase(port, path, true), "20090817");
    ASSERT_EQ(port.shown.size(), 1u);
    // The single message names the backup as 'plantsBackup2.mdb'.
    EXPECT_NE(port.shown[0].text.find("'plantsBackup2.mdb'"), std::string::npos);
    EXPECT_FALSE(port.progressStarts.empty());
    // Three files in all: the replacement and two backups, with no journal or temporary file.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 3);
}

TEST_F(JetTest, CancelFailureAndStopLeaveTheJetFileAndNothingElse) {
    const struct {
        const char* name;
        Answer answer;
        OutcomeKind outcome;
        OutcomeKind expected;
        const char* message; // shown after the question; empty: none
    } cases[] = {
        {"cancel", Answer::Cancel, OutcomeKind::Done, OutcomeKind::Refused, ""},
        {"unreadable", Answer::Ok, OutcomeKind::Refused, OutcomeKind::Refused,
         "The file could not be read as a Jet database"},
        {"engine", Answer::Ok, OutcomeKind::Failed, OutcomeKind::Failed,
         "The file could not be read as a Jet database"},
        {"stop", Answer::Ok, OutcomeKind::Stopped, OutcomeKind::Stopped, ""},
    };
    // Whatever the outcome, the Jet file stays byte for byte and is the only file left, so the
    // converter's half-written target and journal are gone.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = Copy("v20100114.mdb", std::string(c.name) + ".mdb");
        CPartialConverter converter(c.outcome);
        CScriptedInteractionNC seen;
        seen.answers = {c.answer};
        EXPECT_EQ(ReplaceJetByDatabase(seen, converter, path).outcome.kind, c.expected);
        EXPECT_EQ(Bytes(path), Bytes(Fixture("v20100114.mdb")));
        EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
        // The question is always shown. A second message follows when the converter reports
        // Refused or Failed; it starts with the fixed text and includes the converter's own
        // message.
        ASSERT_EQ(seen.shown.size(), *c.message ? 2u : 1u);
        if (*c.message) {
            EXPECT_EQ(seen.shown[1].text.rfind(c.message, 0), 0u);
            EXPECT_NE(seen.shown[1].text.find("the reading process crashed"), std::string::npos);
        }
        fs::remove(path);
    }
}

// Every fixture of a known structure version converts and updates to the latest one, and then
// the structure check finds nothing but the user's own tables.
TEST_F(JetTest, EveryOlderFixtureConvertsAndUpdatesToTheLatestStructure) {
    for (const char* fixture :
         {"v20080220.mdb", "v20080731.mdb", "v20081204.mdb", "v20090805.mdb", "v20090817.mdb",
          "v20090817_herbarid_text.mdb", "v20100114.mdb", "large_20000_20100114.mdb",
          "extra_mynotes_20090805.mdb", "extra_mynotes_20100114.mdb"}) {
        SCOPED_TRACE(fixture);
        const std::string converted = Converted(fixture);
        CScriptedInteractionNC p;
        // UpdateStructure must succeed from every version, after which the file identifies as
        // "current".
        ASSERT_TRUE(UpdateStructure(p, converted, [](const std::string&) {})) << p.LastText();
        EXPECT_EQ(IdentifyDatabase(p, converted, true), "current");
        CDatabase db;
        db.Open(converted, {.exclusive = false, .readOnly = true});
        CSqliteDefinitionReaderNC reader(db);
        // The structure check's log is the header alone, plus one EXTRA line for the fixtures that
        // hold MyNotes.
        std::string log = CheckStructure(p, reader, converted).log;
        const std::string header = "PREVIEW OF THE DATABASE STRUCTURE\nFILE: " + converted + "\n\n";
        ASSERT_EQ(log.rfind(header, 0), 0u) << log;
        log.erase(0, header.size());
        // The user's own table stays, and is named as not part of the structure.
        const bool ownTable = std::string(fixture).rfind("extra_mynotes", 0) == 0;
        EXPECT_EQ(log, ownTable ? "EXTRA: Table 'MyNotes' is not part of the NerivoCollections structure.\n\n"
                                : "");
        // The comparison yields 1 only when no two records share an OccurrenceID.
        EXPECT_EQ(Value(db, "SELECT count(DISTINCT [OccurrenceID]) = count(*) FROM [Collections]").AsInt(),
                  1);
        EXPECT_EQ(Value(db, "PRAGMA integrity_check").AsText(), "ok");
        db.Close();
        // The folder is emptied so that each fixture starts in an empty folder.
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
}

TEST_F(JetTest, OpeningAJetFileConvertsItAndOffersTheUpdateOfAnOlderStructure) {
    CJetLibraryConverterNC library;
    // IdentifyOrConvert uses the converter set here. It is reset to nullptr at the end of the
    // test.
    SetJetConverter(&library);
    const std::string older = Copy("v20081204.mdb", "older.mdb");
    port.answers = {Answer::Ok};
    EXPECT_EQ(IdentifyOrConvert(port, older), "20081204");
    // Three messages are expected: the question, "Converted: ..." and the older-version message
    // offering the update.
    ASSERT_EQ(port.shown.size(), 3u);
    EXPECT_EQ(port.shown[1].text.rfind("Converted: ", 0), 0u) << port.shown[1].text;
    EXPECT_NE(port.shown[2].text.find("Your database is of version:\t20081204"), std::string::npos);

    // The latest Jet structure is older than ours: the update is offered too.
    const std::string latestJet = Copy("v20100114.mdb", "latest.mdb");
    CScriptedInteractionNC seen;
    seen.answers = {Answer::Ok};
    EXPECT_EQ(IdentifyOrConvert(seen, latestJet), "20100114");
    // What the new database holds is said, counted over its tables, before the update is offered.
    ASSERT_EQ(seen.shown.size(), 3u);
    EXPECT_NE(seen.shown[2].text.find("Your database is of version:\t20100114"), std::string::npos);
    {
        CDatabase db;
        db.Open(latestJet);
        int64_t records = 0;
        const std::vector<std::string> tables = TableDefNames(db);
        for (const std::string& t : tables) {
            // Records are summed over every table, as the "Converted" message counts them.
            CStatement count(db, "SELECT COUNT(*) FROM [" + t + "]");
            ASSERT_TRUE(count.Step());
            records += count.ColumnInt(0);
        }
        // GroupedCount formats the total in the same way as the message does.
        EXPECT_EQ(seen.shown[1].text, "Converted: " + GroupedCount(records) + " records in " +
                                          std::to_string(tables.size()) + " tables");
    }

    // Stopped at the first record: the stop is said, the file stays.
    const std::string stopped = Copy("v20100114.mdb", "stopped.mdb");
    CScriptedInteractionNC stopping;
    stopping.answers = {Answer::Ok};
    // stopAtStep = 1 stops the conversion at its first progress step.
    stopping.stopAtStep = 1;
    EXPECT_EQ(IdentifyOrConvert(stopping, stopped), "unknown");
    EXPECT_EQ(stopping.LastText(), "Stopped: nothing was changed.");
    // The stopped file is still the Jet file.
    EXPECT_TRUE(IsJetFile(stopped));
    SetJetConverter(nullptr);
}

} // namespace
} // namespace nc::test
