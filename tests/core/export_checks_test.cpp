// The data checks before a Darwin Core export: the offer, the counts and the way out, and the
// flags of the exported records in the problem list beside the archive, next to the values left
// out, while an export without checks writes the list as it always has.
#include "TestSupport.h"

#include "core/app/CMemorySettingsStoreNC.h"
#include "core/app/CNerivoCollectionsDoc.h"
#include "core/checks/DataChecksNC.h"
#include "core/darwincore/DarwinCoreNC.h"
#include "core/db/CCollectionsSet.h"
#include "core/engine/CStatement.h"

#include <filesystem>
#include <fstream>
#include <sstream>

namespace nc::test {
namespace {

// The fixture empties [Collections] and plants four records, so the export counts of four records
// and three flagged ones cover exactly these. The problem list orders its lines by record, so the
// order of the Add calls in SetUp is the order the expected lists follow.
class ExportChecksTest : public TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        path = NewDatabase();
        db.Open(path);
        // Without this delete, whatever NewDatabase starts with would be exported as well, and the
        // counts and lists the tests expect would no longer match.
        db.Execute("DELETE FROM [Collections]");
        meta.institutionCode = "WIND";
        meta.collectionCode = "Herb";
        meta.title = "Herbarium of the highlands";
        meta.publisher = "National Botanical Research Institute";
        // A clean record, then one fault each: in the sea, a day February does not have (which the
        // export also leaves out of eventDate), an altitude above any mountain.
        clean = Add("Berlin", 52.52, 13.405, "DE", "19990615", 40);
        // Besides its sea coordinates, this record has an empty country code and an altitude of
        // -999. Neither of these shows in the expected problem list.
        sea = Add("Atlantic", 30.5, -40.25, "", "19990615", -999);
        badDate = Add("Paris", 48.85, 2.35, "FR", "19990230", 35);
        high = Add("Munich", 48.14, 11.58, "DE", "19990615", 9000);
    }
    // Adds one specimen through AddSpecimen and fills the remaining fields with a single bound
    // UPDATE. Collection number, herbarium ID and occurrence ID are built from the new ID. For ID
    // 7 they are "7", "H7" and "urn:test:7", so every record has its own number and identifiers.
    int64_t Add(const std::string& locality, double latitude, double longitude, const std::string& code,
                const std::string& date, int altitude) {
        const int64_t id = AddSpecimen(db, "Abies alba", locality);
        const std::string n = std::to_string(id);
        CStatement st(db, "UPDATE [Collections] SET [Genus]='Abies',[Latitude]=?1,[Longitude]=?2,"
                          "[CountryCode]=?3,[Date]=?4,[Altitude]=?5,[Collector_Observer]='A. Smith',"
                          "[CollectionNumber]=?6,[HerbarID]=?7,[OccurrenceID]=?8,"
                          "[BasisOfRecord]='PreservedSpecimen' WHERE [ID]=?9");
        // The bind indexes 1 to 9 must match the ?1 to ?9 placeholders in the statement. The ID
        // comes last because it only appears in the WHERE clause.
        st.BindDouble(1, latitude);
        st.BindDouble(2, longitude);
        st.BindText(3, code);
        st.BindText(4, date);
        st.BindInt(5, altitude);
        st.BindText(6, n);
        st.BindText(7, "H" + n);
        st.BindText(8, "urn:test:" + n);
        st.BindInt(9, id);
        st.Step();
        return id;
    }
    // Reads the whole file in binary mode, so line endings are compared byte for byte against the
    // expected text.
    static std::string FileText(const std::string& file) {
        std::ifstream in(file, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // Builds one tab-separated line of the problem list, in the same column order as Header: ID,
    // term, value, reason.
    static std::string Line(int64_t id, const std::string& term, const std::string& value,
                            const std::string& reason) {
        return std::to_string(id) + "\t" + term + "\t" + value + "\t" + reason + "\n";
    }
    // In a flag line, the term column holds the flag's name from FlagInfo and the reason column
    // its sentence. The value column holds the checked fields as Name=value pairs, joined by "; "
    // when there are several.
    static std::string FlagLine(int64_t id, CheckFlag flag, const std::string& fields) {
        return Line(id, FlagInfo(flag).name, fields, FlagInfo(flag).sentence);
    }
    std::string Header() const { return "ID\tterm\tvalue\treason\n"; }
    // What the list holds without checks: the one value the terms forbid.
    std::string ListWithoutFlags() const {
        return Header() + Line(badDate, "eventDate", "19990230", "no such date");
    }
    // The expected order goes by record: sea, then badDate, then high. Within badDate, the line
    // for the omitted eventDate comes before its date-impossible flag. The clean record has no
    // line at all.
    std::string ListWithFlags() const {
        return Header() + FlagLine(sea, CheckFlag::InSea, "Latitude=30.5; Longitude=-40.25") +
               Line(badDate, "eventDate", "19990230", "no such date") +
               FlagLine(badDate, CheckFlag::DateImpossible, "Date=19990230") +
               FlagLine(high, CheckFlag::AltitudeImplausible, "Altitude=9000");
    }
    // The publication date is fixed so the archive does not depend on the day the test runs. A
    // null checked result means an export without checks.
    CDarwinCoreExportResult Export(const std::string& zip, const std::string& filter,
                                   const CDataCheckResultNC* checked) {
        return ExportDarwinCoreArchive(port, db, meta, {.filter = filter, .pubDate = "2026-03-01"}, zip,
                                       checked);
    }
    // Runs the checks with default options through a scripted interaction that gets no answers.
    // The checks are expected to run to the end without asking anything.
    CDataCheckResultNC Checked(const std::string& filter) {
        CDataCheckResultNC result;
        CScriptedInteractionNC quiet;
        EXPECT_TRUE(RunDataChecks(quiet, db, filter, CDataCheckOptionsNC{}, result).IsDone());
        return result;
    }

    std::string path;
    CDatabase db;
    CDialogDarwinCoreNC meta;
    // IDs of the planted records, assigned in SetUp; they stay 0 until then.
    int64_t clean = 0, sea = 0, badDate = 0, high = 0;
};

// With checks done on every record, all four are exported. Only badDate counts as a record with
// problems, because only its eventDate was left out, while three records carry flags. The summary
// gives one line for the left-out term and one per flag.
TEST_F(ExportChecksTest, TheFlagsOfThePlantedFaultsGoIntoTheProblemListInTheOrderOfTheRecords) {
    const CDataCheckResultNC checked = Checked("");
    ASSERT_EQ(checked.flaggedRecords, 3) << "the fixture plants one fault in each of three records";
    const std::string zip = PathOf("flags.zip");
    const CDarwinCoreExportResult r = Export(zip, "", &checked);
    ASSERT_EQ(r.outcome.kind, OutcomeKind::Done) << port.LastText();
    EXPECT_EQ(r.records, 4);
    EXPECT_EQ(r.recordsWithProblems, 1);
    EXPECT_EQ(r.recordsFlagged, 3);
    // The list is named after the archive, with "_problems.txt" in place of ".zip": flags.zip
    // becomes flags_problems.txt.
    EXPECT_EQ(r.problemList, PathOf("flags_problems.txt"));
    EXPECT_EQ(FileText(r.problemList), ListWithFlags());
    EXPECT_EQ(r.summary, "Done. 4 records have been written to\n" + zip +
                             ".\n1 record: eventDate left empty, see the list"
                             "\n1 record: flag in-sea, see the list"
                             "\n1 record: flag date-impossible, see the list"
                             "\n1 record: flag altitude-implausible, see the list\n" +
                             r.problemList);
}

TEST_F(ExportChecksTest, WithoutChecksTheListAndSummaryAreAsBefore) {
    const std::string zip = PathOf("plain.zip");
    // A null checked result means no flags at all: the list and summary hold only the eventDate
    // left out.
    const CDarwinCoreExportResult r = Export(zip, "", nullptr);
    ASSERT_EQ(r.outcome.kind, OutcomeKind::Done) << port.LastText();
    EXPECT_EQ(r.recordsFlagged, 0);
    EXPECT_EQ(FileText(r.problemList), ListWithoutFlags());
    EXPECT_EQ(r.summary, "Done. 4 records have been written to\n" + zip +
                             ".\n1 record: eventDate left empty, see the list\n" + r.problemList);
    // Checks that find nothing add nothing either: no list where no value was left out.
    db.Execute("UPDATE [Collections] SET [Date]='19990615' WHERE [ID]=" + std::to_string(badDate));
    // After the date is corrected, checking only the clean record finds nothing to flag.
    const CDataCheckResultNC none = Checked("[ID]=" + std::to_string(clean));
    ASSERT_EQ(none.flaggedRecords, 0);
    // The same archive name is used again, so the check below also covers the list that the first
    // export wrote under that name.
    const CDarwinCoreExportResult cleanOnly = Export(zip, "[ID]=" + std::to_string(clean), &none);
    ASSERT_EQ(cleanOnly.outcome.kind, OutcomeKind::Done) << port.LastText();
    EXPECT_EQ(cleanOnly.problemList, "");
    EXPECT_FALSE(std::filesystem::exists(PathOf("plain_problems.txt")));
}

// The checks cover all four records, but only clean and high are exported. From the findings only
// high's altitude flag is listed; badDate's eventDate line disappears along with badDate.
TEST_F(ExportChecksTest, OnlyTheFlagsOfExportedRecordsAreListed) {
    // Findings of every record, an export of two: the others' flags stay out.
    const CDataCheckResultNC checked = Checked("");
    const std::string filter = "[ID] IN (" + std::to_string(clean) + "," + std::to_string(high) + ")";
    const CDarwinCoreExportResult r = Export(PathOf("two.zip"), filter, &checked);
    ASSERT_EQ(r.outcome.kind, OutcomeKind::Done) << port.LastText();
    EXPECT_EQ(r.records, 2);
    EXPECT_EQ(r.recordsFlagged, 1);
    EXPECT_EQ(FileText(r.problemList),
              Header() + FlagLine(high, CheckFlag::AltitudeImplausible, "Altitude=9000"));
}

// The command from the view: metadata, file, then the offer; what each answer writes.
TEST_F(ExportChecksTest, TheOfferAfterTheFileIsChosenAndWhatEachAnswerWrites) {
    // Answers are taken in order. A stopAtStep of 1 stops at the first progress step. "written" is
    // both the expected return value and whether the archive and list exist; "flags" chooses which
    // expected list applies.
    struct Case {
        const char* name;
        std::vector<Answer> answers;
        int stopAtStep;
        bool written;
        bool flags;
    };
    // The first answer replies to the offer to check. After Yes, the second answer replies to the
    // counts message, where OK writes and Cancel writes nothing.
    const Case cases[] = {
        {"Yes, then OK after the counts", {Answer::Yes, Answer::Ok}, 0, true, true},
        {"Yes, then Cancel after the counts", {Answer::Yes, Answer::Cancel}, 0, false, false},
        {"No: no checks", {Answer::No}, 0, true, false},
        {"Cancel: nothing at all", {Answer::Cancel}, 0, false, false},
        {"Yes, then Stop during the checks", {Answer::Yes}, 1, false, false},
    };
    for (const Case& c : cases) {
        // All cases share the same file names, so both files are removed first. A case that must
        // write nothing then cannot pass on files left by an earlier case.
        const std::string zip = PathOf("offer.zip"), list = PathOf("offer_problems.txt");
        std::filesystem::remove(zip);
        std::filesystem::remove(list);
        CNerivoCollectionsDoc doc;
        CCollectionsSet& set = doc.CollectionsSet(path);
        CMemorySettingsStoreNC settings;
        CScriptedInteractionNC script;
        // The metadata dialog is answered by copying the fixture's metadata into the export dialog
        // model and confirming it.
        script.dialogs = {[&](CDialogModel& m) {
            dynamic_cast<CDialogDarwinCoreNC&>(m) = meta;
            return true;
        }};
        script.files = {zip};
        script.answers.assign(c.answers.begin(), c.answers.end());
        script.stopAtStep = c.stopAtStep;
        EXPECT_EQ(ExportDarwinCoreCommand({script, settings, &doc, nullptr}, set), c.written) << c.name;
        // Every scripted answer must have been used, so no case ends before its last answer is
        // asked for.
        EXPECT_TRUE(script.answers.empty()) << c.name;
        ASSERT_FALSE(script.shown.empty()) << c.name;
        // The offer is always the first message shown, even when it is cancelled, and it names the
        // four records of the set.
        EXPECT_EQ(script.shown[0].text, ExportCheckQuestion(4)) << c.name;
        EXPECT_EQ(std::filesystem::exists(zip), c.written) << c.name;
        EXPECT_EQ(std::filesystem::exists(list), c.written) << c.name;
        if (c.written) {
            EXPECT_EQ(FileText(list), c.flags ? ListWithFlags() : ListWithoutFlags()) << c.name;
        }
        // Only the cases with two answers got past the checks, so only they have a counts message
        // to inspect.
        if (c.answers.size() == 2) {
            ASSERT_GE(script.shown.size(), 2u) << c.name;
            const std::string& counts = script.shown[1].text;
            EXPECT_TRUE(script.shown[1].question) << c.name;
            // The counts also list flags that found nothing, such as coordinates-missing: 0, not
            // just the ones that were hit.
            EXPECT_TRUE(counts.starts_with("Check data: 4 records checked, 3 flagged.\n\n")) << counts;
            for (const char* line : {"\ncoordinates-missing: 0\n", "\nin-sea: 1\n", "\ndate-impossible: 1\n",
                                     "\naltitude-implausible: 1\n", "\nnumber-missing: 0\n"})
                EXPECT_NE(counts.find(line), std::string::npos) << line << " in " << counts;
        }
    }
}

TEST_F(ExportChecksTest, TheOfferNamesTheCountAndTheCountsListOnlyTheChosenFlags) {
    // With one record the question uses the singular. Larger counts are written with thousands
    // separators, as in 1,234,567.
    EXPECT_TRUE(ExportCheckQuestion(1).starts_with("Check the data of the record before export?\n\n"));
    EXPECT_TRUE(
        ExportCheckQuestion(1234567).starts_with("Check the data of the 1,234,567 records before export?"));
    CDataCheckOptionsNC options;
    options.flags.reset();
    options.flags.set(static_cast<size_t>(CheckFlag::InSea));
    options.flags.set(static_cast<size_t>(CheckFlag::NumberMissing));
    CDataCheckResultNC result;
    result.records = 12345;
    result.flaggedRecords = 1001;
    result.counts[static_cast<size_t>(CheckFlag::InSea)] = 1000;
    result.counts[static_cast<size_t>(CheckFlag::NumberMissing)] = 1;
    // The counts text is built from the chosen flags alone, so flags that were not chosen stay out
    // of it even when their count is set.
    result.counts[static_cast<size_t>(CheckFlag::DateFuture)] = 7; // not chosen: not listed
    EXPECT_EQ(ExportCheckCounts(result, options),
              "Check data: 12,345 records checked, 1,001 flagged.\n\nin-sea: 1,000\nnumber-missing: 1\n\n"
              "OK writes the archive, with the flags in the problem list beside it. Cancel writes nothing.");
}

// When the stored options choose no flag, the command makes no offer: only one message is shown,
// it is not a question, and the list is written as it is without checks.
TEST_F(ExportChecksTest, NoOfferWhereNoFlagIsChosen) {
    CNerivoCollectionsDoc doc;
    CCollectionsSet& set = doc.CollectionsSet(path);
    CMemorySettingsStoreNC settings;
    CDataCheckOptionsNC none;
    none.flags.reset();
    SaveCheckOptions(settings, none);
    port.dialogs = {[&](CDialogModel& m) {
        dynamic_cast<CDialogDarwinCoreNC&>(m) = meta;
        return true;
    }};
    port.files = {PathOf("none.zip")};
    EXPECT_TRUE(ExportDarwinCoreCommand({port, settings, &doc, nullptr}, set));
    ASSERT_EQ(port.shown.size(), 1u);
    EXPECT_FALSE(port.shown[0].question);
    EXPECT_EQ(FileText(PathOf("none_problems.txt")), ListWithoutFlags());
}

} // namespace
} // namespace nc::test
