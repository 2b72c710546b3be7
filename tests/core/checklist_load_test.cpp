// Loading a checklist: from a semicolon file and from a Darwin Core archive with a Taxon core, the
// same names either way; refusals; a stopped load keeps the checklist there was; a reload replaces
// it whole; and the families Split species name and the data checks take from it once it is in use.
#include "ChecklistTestSupport.h"
#include "TestSupport.h"
#include "core/batch/SpeciesNamesNC.h"
#include "core/checklist/ChecklistStoreNC.h"
#include "core/checks/DataChecksNC.h"
#include "core/db/AsciiTextNC.h"
#include "core/namecheck/ChecklistLoadNC.h"

#include <filesystem>

namespace nc::test {
namespace {

class ChecklistLoadTest : public TempDirTest {
protected:
    // The checklist in use is cleared after every test, so a test that called UseChecklistFamilies
    // cannot leave its families behind for the next test; this happens before the base class's own
    // teardown runs.
    void TearDown() override {
        UseChecklistFamilies({});
        TempDirTest::TearDown();
    }
    // Every column of every name, in the order of the taxon IDs.
    static std::string Dump(const std::string& checklist) {
        // The dump opens the checklist read-only and not exclusive, so comparing two checklists
        // changes neither.
        CDatabase db;
        db.Open(checklist, {.exclusive = false, .readOnly = true});
        // Each name becomes one line of twelve fields joined by '|'. The taxon IDs are cast to
        // integers so that 13 sorts after 8; as text it would sort before it. An empty column
        // shows as nothing between two bars, as the expected strings below rely on.
        CStatement st(
            db, "SELECT group_concat([taxonID]||'|'||[scientificName]||'|'||[authorship]||'|'||[rank]||'|'||"
                "[status]||'|'||[acceptedID]||'|'||[family]||'|'||[genus]||'|'||[epithet]||'|'||"
                "[infraspecificEpithet]||'|'||[nameKey]||'|'||[genusKey],'\n') FROM "
                "(SELECT * FROM [names] ORDER BY CAST([taxonID] AS INTEGER))");
        // When the statement gives no row, the dump is the empty string.
        return st.Step() ? st.ColumnText(0) : "";
    }
    static CChecklistInfoNC Info(const std::string& checklist) {
        CDatabase db;
        db.Open(checklist, {.exclusive = false, .readOnly = true});
        // A checklist whose info cannot be read gives a default CChecklistInfoNC, so the
        // expectations fail on their values and not on an empty optional.
        return ReadChecklistInfo(db).value_or(CChecklistInfoNC{});
    }
};

TEST_F(ChecklistLoadTest, ASemicolonFileAndATaxonCoreArchiveGiveTheSameNames) {
    const std::string semicolons = PathOf("names.csv"), zip = PathOf("backbone.zip");
    WriteTextFile(semicolons, kChecklistHeader + kChecklistRows);
    ASSERT_TRUE(WriteChecklistArchive(zip));
    // Each load writes into its own subdirectory, so the two checklists are separate files that
    // Dump can compare whole.
    const std::string fromFile = PathOf("a/checklist.db"), fromArchive = PathOf("b/checklist.db");

    // The fourth argument is the date recorded as the load date; changed is the number of names
    // written.
    const COutcomeNC a = LoadChecklist(port, semicolons, fromFile, "2026-12-01");
    ASSERT_TRUE(a.IsDone()) << port.LastText();
    EXPECT_EQ(a.changed, kChecklistNames);
    const COutcomeNC b = LoadChecklist(port, zip, fromArchive, "2026-12-02");
    ASSERT_TRUE(b.IsDone()) << port.LastText();
    EXPECT_EQ(b.changed, kChecklistNames);

    const std::string dump = Dump(fromFile);
    // The whole dumps are compared, so the two readers must also agree on keys, statuses and
    // accepted IDs, not only on the names.
    EXPECT_EQ(dump, Dump(fromArchive));
    // The keys: rank words, hybrid signs and authorship are no parts of them; statuses in our words.
    EXPECT_NE(dump.find("8|Mentha \xC3\x97piperita|L.|species|accepted||Lamiaceae|Mentha|piperita||mentha "
                        "piperita|mentha"),
              std::string::npos)
        << dump;
    // The infraspecific name's key holds the three words and no rank word between them.
    EXPECT_NE(dump.find("|festuca ovina guestfalica|festuca"), std::string::npos) << dump;
    // The synonym points through acceptedID to name 12, which the next expectation shows to be
    // accepted.
    EXPECT_NE(dump.find("13|Quercus pedunculata|Ehrh. ex Hoffm.|species|synonym|12|"), std::string::npos)
        << dump;
    EXPECT_NE(dump.find("12|Quercus robur|L.|species|accepted|"), std::string::npos) << dump;
    EXPECT_NE(dump.find("20|Carex flava|L.|species|unchecked|"), std::string::npos) << dump;

    const CChecklistInfoNC info = Info(fromArchive);
    EXPECT_EQ(info.loaded, "2026-12-02");
    EXPECT_EQ(info.source, zip);
    EXPECT_EQ(info.names, kChecklistNames);
    // After a load that is done, no file with the '.loading' suffix is left beside the checklist.
    EXPECT_FALSE(std::filesystem::exists(fromFile + ".loading"));
}

TEST_F(ChecklistLoadTest, QuotedValuesAndWindowsLineEndsAreRead) {
    const std::string file = PathOf("names.csv"), checklist = PathOf("checklist.db");
    // A quoted authorship keeps its semicolon, and a doubled quote inside quotes becomes one
    // quote. The lines end in carriage return and line feed, which must not stay in the last
    // field.
    WriteTextFile(file, "\xEF\xBB\xBF"
                        "taxonID;scientificName;scientificNameAuthorship;taxonomicStatus;family\r\n"
                        "1;\"Abies alba\";\"Mill.; nom. cons.\";accepted;Pinaceae\r\n"
                        "2;\"Abies \"\"x\"\"\";;accepted;Pinaceae\r\n");
    ASSERT_TRUE(LoadChecklist(port, file, checklist).IsDone()) << port.LastText();
    // The file has no rank, genus or epithet columns, so those fields are empty. For name 2 the
    // quoted word is left out of the key, which leaves 'abies'.
    EXPECT_EQ(Dump(checklist), "1|Abies alba|Mill.; nom. cons.||accepted||Pinaceae||||abies alba|abies\n"
                               "2|Abies \"x\"|||accepted||Pinaceae||||abies|abies");
    // Without a date argument, the day of the load is recorded.
    EXPECT_EQ(Info(checklist).loaded, TodayIsoDate());
}

TEST_F(ChecklistLoadTest, FilesThatHoldNoChecklistAreRefusedAndChangeNothing) {
    const std::string checklist = PathOf("checklist.db");
    const std::string occurrences = PathOf("occurrences.zip"), noNames = PathOf("nonames.csv"),
                      empty = PathOf("empty.csv");
    // This archive is written with an Occurrence core instead of a Taxon core.
    ASSERT_TRUE(WriteChecklistArchive(occurrences, "Occurrence"));
    WriteTextFile(noNames, "taxonID;family\n1;Pinaceae\n");
    // This file has the header only, with no rows.
    WriteTextFile(empty, kChecklistHeader);
    const struct {
        std::string source, message;
    } cases[] = {
        {occurrences,
         "Error 861346: The core of the archive holds Occurrence records; this needs a Taxon core."},
        {noNames, "The file " + noNames + " has no column scientificName."},
        {empty, "The file " + empty + " holds no taxon names."},
        {PathOf("missing.csv"), "There is no file " + PathOf("missing.csv") + "."},
    };
    for (const auto& c : cases) {
        // Each case gets a fresh interaction, so LastText is that case's own message.
        CScriptedInteractionNC quiet;
        const COutcomeNC outcome = LoadChecklist(quiet, c.source, checklist);
        EXPECT_EQ(outcome.kind, OutcomeKind::Refused) << c.source;
        EXPECT_EQ(quiet.LastText(), c.message);
        // A refusal leaves neither a checklist nor a working file behind.
        EXPECT_FALSE(std::filesystem::exists(checklist)) << c.source;
        EXPECT_FALSE(std::filesystem::exists(checklist + ".loading")) << c.source;
    }
}

TEST_F(ChecklistLoadTest, AStoppedLoadKeepsTheChecklistAndAReloadReplacesItWhole) {
    const std::string small = PathOf("small.csv"), large = PathOf("large.csv"),
                      checklist = PathOf("checklist.db");
    WriteTextFile(small, kChecklistHeader + kChecklistRows);
    ASSERT_TRUE(LoadChecklist(port, small, checklist, "2026-11-30").IsDone());
    const std::string before = Dump(checklist);

    std::string rows = kChecklistHeader;
    // These rows make 20000 names in 50 genera. For example, i=7 gives 'Genus7 epithet7' with ID
    // 1007, and the same genus comes back every 50 rows.
    for (int i = 0; i < 20000; ++i)
        rows += std::to_string(1000 + i) + ";Genus" + std::to_string(i % 50) + " epithet" +
                std::to_string(i) + ";L.;species;accepted;;Familyaceae;;;\n";
    WriteTextFile(large, rows);
    CScriptedInteractionNC stopping;
    // The scripted interaction answers 'stop' at its second step, so the load ends as Stopped and
    // is not done.
    stopping.stopAtStep = 2;
    EXPECT_EQ(LoadChecklist(stopping, large, checklist).kind, OutcomeKind::Stopped);
    // After the stop, the earlier checklist is there in full, with its old load date.
    EXPECT_EQ(Dump(checklist), before);
    EXPECT_EQ(Info(checklist).loaded, "2026-11-30");
    EXPECT_FALSE(std::filesystem::exists(checklist + ".loading"));

    // A checklist in use stays in use through the reload, with the new names' families.
    UseChecklistFamilies(checklist);
    // The first checklist, now in use, knows Grewia.
    EXPECT_EQ(FamilyFromChecklist("Grewia"), "Malvaceae");
    const COutcomeNC reload = LoadChecklist(port, large, checklist, "2026-12-03");
    ASSERT_TRUE(reload.IsDone());
    EXPECT_EQ(reload.changed, 20000);
    EXPECT_EQ(Info(checklist).names, 20000);
    EXPECT_EQ(Dump(checklist).find("Abies"), std::string::npos);
    // After the reload Grewia is gone, so no family is found. Genera from the new file are found
    // in lower case: 'genus7' finds the family of Genus7.
    EXPECT_EQ(FamilyFromChecklist("Grewia"), std::nullopt);
    EXPECT_EQ(FamilyFromChecklist("genus7"), "Familyaceae");
}

TEST_F(ChecklistLoadTest, SplitAndTheDataChecksTakeFamiliesFromTheChecklistInUse) {
    const std::string file = PathOf("names.csv"), checklist = PathOf("checklist.db");
    WriteTextFile(file, kChecklistHeader + kChecklistRows);
    ASSERT_TRUE(LoadChecklist(port, file, checklist).IsDone());
    const std::string db = NewDatabase();
    {
        CDatabase d;
        d.Open(db);
        // The specimen's stored family, Malvaceae, differs from the table's family for Grewia but
        // matches the checklist's.
        const int64_t id = AddSpecimen(d, "Grewia flava");
        d.Execute("UPDATE [Collections] SET [Genus]='Grewia',[Family]='Malvaceae' WHERE [ID]=" +
                  std::to_string(id));
    }
    auto familyFlags = [&] {
        CDatabase d;
        d.Open(db);
        CDataCheckOptionsNC options;
        // All checks are switched off first, so only FamilyDiffers runs and the count is that
        // check's alone.
        options.flags.reset();
        options.flags.set(static_cast<std::size_t>(CheckFlag::FamilyDiffers));
        CDataCheckResultNC result;
        CScriptedInteractionNC quiet;
        EXPECT_TRUE(RunDataChecks(quiet, d, "", options, result).IsDone());
        return result.Count(CheckFlag::FamilyDiffers);
    };
    struct Case {
        const char* genus;
        const char* withoutChecklist;
        const char* withChecklist;
    };
    const Case cases[] = {
        {"Grewia", "Tiliaceae", "Malvaceae"},            // the checklist's family replaces the table's
        {"Sterculia", "Sterculiaceae", "Sterculiaceae"}, // a genus it does not know: the table's
        {"Brunellia", kUnknownFamily, "Brunelliaceae"},  // a genus only it knows
        {"grewia", kUnknownFamily, "Malvaceae"},         // the checklist's genera ignore letter case
    };
    // The cases run first without a checklist and then with it. Only without the checklist does
    // the stored Malvaceae differ from Tiliaceae, so the count goes from one flag to none.
    for (const bool inUse : {false, true}) {
        UseChecklistFamilies(inUse ? checklist : std::string());
        for (const Case& c : cases) {
            SpeciesNameComponents parts;
            std::string message;
            SplitSpeciesName(std::string(c.genus) + " species", parts, message);
            EXPECT_EQ(parts.family, inUse ? c.withChecklist : c.withoutChecklist) << c.genus << " " << inUse;
        }
        EXPECT_EQ(familyFlags(), inUse ? 0 : 1);
    }
    // A file that is no checklist is not used.
    UseChecklistFamilies(db);
    // The specimen database holds no checklist, so using it leaves no checklist path set.
    EXPECT_EQ(ChecklistFamiliesPath(), "");
}

} // namespace
} // namespace nc::test
