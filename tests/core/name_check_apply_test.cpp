// Check names against the checklist over a filter, then accept: nothing changes a record before the
// user accepts a proposal; an accepted batch writes Proposal, Rationale, and where chosen the work
// name and Family into exactly the records concerned, in one run that Undo takes back whole.
#include "ChecklistTestSupport.h"
#include "TestSupport.h"
#include "core/history/HistoryNC.h"
#include "core/namecheck/ChecklistLoadNC.h"
#include "core/namecheck/NameCheckNC.h"

namespace nc::test {
namespace {

// Each test starts from a checklist database loaded from the shared CSV rows and a new collection
// database of eight records; the assertions read records by ID 1 to 8, in the order they are added
// here.
class NameCheckApplyTest : public TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        const std::string file = PathOf("names.csv");
        WriteTextFile(file, kChecklistHeader + kChecklistRows);
        checklist = PathOf("checklist.db");
        // The load date given here comes back in the Rationale text that an accepted proposal
        // writes; an ASSERT failing in SetUp ends the test before any record is added.
        ASSERT_TRUE(LoadChecklist(port, file, checklist, "2026-12-01").IsDone()) << port.LastText();
        path = NewDatabase();
        db.Open(path);
        // Seven records at one locality with six distinct names: Abies pectinata twice, and the
        // misspelt Abeis alba as record 6.
        for (const char* name : {"Abies pectinata", "Abies pectinata", "Abies alba", "Carex cf. viridula",
                                 "Leontopodium nivale", "Abeis alba", "Quercus pedunculata"})
            AddSpecimen(db, name, "here");
        // Record 8 is the only one that the filter on Locality 'elsewhere' selects; it shares its
        // name with record 7, so a filtered run can be told apart from a full one.
        AddSpecimen(db, "Quercus pedunculata", "elsewhere");
    }
    // Every record and work name, all the fields the acceptance may write.
    std::string Dump() {
        // quote() writes NULL and an empty string differently, so comparing dumps also catches a
        // field turned from NULL to empty; work names are sorted so their insertion order does not
        // matter.
        CStatement st(
            db, "SELECT (SELECT group_concat(quote([ID])||quote([SpeciesName])||quote([Family])||"
                "quote([Proposal])||quote([Rationale]),'\n') FROM [Collections]) || '\n--\n' || "
                "(SELECT group_concat([Name],'|') FROM (SELECT [Name] FROM [WorkNames] ORDER BY [Name]))");
        return st.Step() ? st.ColumnText(0) : "";
    }
    // Returns "(none)" when no record has the ID, which no field value here equals; the field name
    // goes straight into the SQL, so only fixed column names are passed.
    std::string Field(int64_t id, const std::string& field) {
        CStatement st(db, "SELECT [" + field + "] FROM [Collections] WHERE [ID]=" + std::to_string(id));
        return st.Step() ? st.ColumnText(0) : "(none)";
    }
    std::string checklist, path;
    CDatabase db;
};

TEST_F(NameCheckApplyTest, NothingChangesUntilAcceptedAndUndoTakesTheBatchBack) {
    const std::string before = Dump();
    CNameCheckResultNC result;
    ASSERT_TRUE(CheckNames(port, db, checklist, "", result).IsDone());
    // The check only reads: the dump taken before it is unchanged.
    EXPECT_EQ(Dump(), before);
    // One match per distinct work name, not per record: eight records give six matches.
    ASSERT_EQ(result.matches.size(), 6u);
    // Matches come in alphabetical order of work name, so "Abeis" sorts before "Abies"; Abies
    // pectinata is then index 2 and Quercus pedunculata index 5.
    EXPECT_EQ(result.matches[0].workName, "Abeis alba");
    EXPECT_EQ(result.records[2], 2); // Abies pectinata
    EXPECT_EQ(result.records[5], 2); // Quercus pedunculata

    CTableau table;
    // Seven rows: header row 0 and one row per match, so row 3 holds match 2; columns 0, 2, 3 and
    // 5 hold work name, status, proposal and kind.
    EXPECT_EQ(NameCheckReport(result, table), 7);
    EXPECT_EQ(table.GetText(0, 3), "Proposal");
    EXPECT_EQ(table.GetText(3, 0) + "|" + table.GetText(3, 2) + "|" + table.GetText(3, 3) + "|" +
                  table.GetText(3, 5),
              "Abies pectinata|synonym|Abies alba Mill.|exact");

    // The exact synonym resolutions, with new work names and families.
    CNameAcceptanceNC acceptance;
    // ProposalsOf turns category words into match indexes; only the two synonyms matched exactly
    // fall under "exact-synonym".
    acceptance.accepted = ProposalsOf(result, {"exact-synonym"});
    ASSERT_EQ(acceptance.accepted, (std::vector<std::size_t>{2, 5}));
    acceptance.replaceWorkNames = true;
    acceptance.setFamily = true;
    const COutcomeNC outcome = AcceptNameProposals(port, db, result, acceptance);
    ASSERT_TRUE(outcome.IsDone()) << port.LastText();
    // changed counts records, not proposals: two proposals of two records each give 4.
    EXPECT_EQ(outcome.changed, 4);
    EXPECT_EQ(port.LastText(), "Accept name proposals: 2 proposals written into 4 records.");
    // The replaced work name is the proposal without its authors.
    EXPECT_EQ(Field(1, "SpeciesName"), "Abies alba");
    EXPECT_EQ(Field(1, "Proposal"), "Abies alba Mill.");
    EXPECT_EQ(Field(1, "Rationale"),
              "synonym of Abies alba Mill. in the checklist loaded on 2026-12-01; exact match");
    EXPECT_EQ(Field(1, "Family"), "Pinaceae");
    EXPECT_EQ(Field(7, "SpeciesName"), "Quercus robur"); // a work name the table did not have
    EXPECT_EQ(Field(8, "SpeciesName"), "Quercus robur");
    EXPECT_EQ(Field(3, "Proposal"), ""); // Abies alba was not accepted
    EXPECT_EQ(Field(6, "SpeciesName"), "Abeis alba");
    EXPECT_NE(Dump().find("Abies pectinata"), std::string::npos); // the old work name stays

    // AddSpecimen leaves no history, as the third test shows, so the front entry is the
    // acceptance.
    const std::vector<CHistoryEntryNC> history = ReadHistory(db);
    ASSERT_FALSE(history.empty());
    EXPECT_EQ(HistoryEntryText(history.front()),
              "Accept name proposals: 2 names, work names replaced, families set");
    // One undo reverses all four records and removes the added work name, so the dump equals the
    // one taken before the check.
    EXPECT_TRUE(UndoLatestCommand(port, db).outcome.IsDone()) << port.LastText();
    EXPECT_EQ(Dump(), before);
}

TEST_F(NameCheckApplyTest, OnlyTheRecordsOfTheFilterAndOnlyWhatIsChosenChange) {
    CNameCheckResultNC result;
    // The filter is an SQL condition on the records; only record 8 meets it.
    ASSERT_TRUE(CheckNames(port, db, checklist, "[Locality]='elsewhere'", result).IsDone());
    ASSERT_EQ(result.matches.size(), 1u);
    EXPECT_EQ(result.records[0], 1);
    CNameAcceptanceNC acceptance;
    // "all" takes every proposal of the result; with neither option set, only Proposal and
    // Rationale are written.
    acceptance.accepted = ProposalsOf(result, {"all"});
    ASSERT_TRUE(AcceptNameProposals(port, db, result, acceptance).IsDone());
    EXPECT_EQ(Field(8, "Proposal"), "Quercus robur L.");
    EXPECT_EQ(Field(8, "SpeciesName"), "Quercus pedunculata"); // the work name only where chosen
    EXPECT_EQ(Field(8, "Family"), "");
    EXPECT_EQ(Field(7, "Proposal"), ""); // outside the filter

    // Near matches name what they matched; cf. keeps its work name even where replacing is chosen.
    ASSERT_TRUE(CheckNames(port, db, checklist, "", result).IsDone());
    // The same result object is refilled by a check over all records; the two categories pick
    // Abeis alba and Carex cf. viridula.
    acceptance.accepted = ProposalsOf(result, {"near-accepted", "normalised-accepted"});
    ASSERT_EQ(acceptance.accepted.size(), 2u);
    acceptance.replaceWorkNames = true;
    ASSERT_TRUE(AcceptNameProposals(port, db, result, acceptance).IsDone());
    EXPECT_EQ(Field(6, "SpeciesName"), "Abies alba");
    // Score 90 is one edit: the swapped letters of Abeis count as one.
    EXPECT_EQ(Field(6, "Rationale"),
              "accepted in the checklist loaded on 2026-12-01; near match of Abies alba Mill. (score 90)");
    EXPECT_EQ(Field(4, "SpeciesName"), "Carex cf. viridula");
    // The proposal is still written for the cf. record, although its work name is not replaced.
    EXPECT_EQ(Field(4, "Proposal"), "Carex viridula Michx.");
}

TEST_F(NameCheckApplyTest, NoChecklistNoRecordOrNoProposalChangesNothing) {
    const std::string before = Dump();
    CNameCheckResultNC result;
    CScriptedInteractionNC quiet;
    // A missing checklist file is refused, and the message names the path.
    EXPECT_EQ(CheckNames(quiet, db, PathOf("none.db"), "", result).kind, OutcomeKind::Refused);
    EXPECT_EQ(quiet.LastText(), "No checklist is loaded (" + PathOf("none.db") +
                                    "): load one first with \"Load checklist...\".");
    // No record has an ID above 8, so the check finds nothing and ends Empty.
    EXPECT_EQ(CheckNames(quiet, db, checklist, "[ID]>99", result).kind, OutcomeKind::Empty);
    ASSERT_TRUE(CheckNames(quiet, db, checklist, "", result).IsDone());
    CNameAcceptanceNC acceptance;
    // Index 4 is a name with no proposal, and 99 is past the six matches; with nothing to write,
    // the acceptance ends Empty and leaves no history entry.
    acceptance.accepted = {4 /* Leontopodium nivale: not found */, 99};
    EXPECT_EQ(AcceptNameProposals(quiet, db, result, acceptance).kind, OutcomeKind::Empty);
    EXPECT_EQ(Dump(), before);
    EXPECT_TRUE(ReadHistory(db).empty());
}

TEST_F(NameCheckApplyTest, AStoppedCheckAndAStoppedAcceptanceChangeNothing) {
    {
        // The extra records are committed in one transaction before the dump, so both stopped runs
        // must leave them as they are.
        CTransaction tx(db);
        for (int i = 0; i < 300; ++i)
            AddSpecimen(db, "Abies pectinata var. " + std::to_string(i));
        tx.Commit();
    }
    const std::string before = Dump();
    CNameCheckResultNC result;
    CScriptedInteractionNC stopping;
    stopping.stopAtStep = 1;
    EXPECT_EQ(CheckNames(stopping, db, checklist, "", result).kind, OutcomeKind::Stopped);
    // A stopped check leaves the result empty rather than partly filled.
    EXPECT_TRUE(result.matches.empty());
    ASSERT_TRUE(CheckNames(port, db, checklist, "", result).IsDone());
    CNameAcceptanceNC acceptance;
    acceptance.accepted = ProposalsOf(result, {"all"});
    acceptance.replaceWorkNames = true;
    CScriptedInteractionNC stopAccept;
    // Stopping the acceptance at its second step must roll back whatever it wrote before, as the
    // unchanged dump shows.
    stopAccept.stopAtStep = 2;
    EXPECT_EQ(AcceptNameProposals(stopAccept, db, result, acceptance).kind, OutcomeKind::Stopped);
    EXPECT_EQ(Dump(), before);
}

} // namespace
} // namespace nc::test
