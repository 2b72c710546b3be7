// Fill country from co-ordinates over the records of a filter: what it fills and what it leaves,
// the question and the closing text, Stop, and undo.
#include "TestSupport.h"
#include "core/app/CMemorySettingsStoreNC.h"
#include "core/app/CNerivoCollectionsDoc.h"
#include "core/batch/CountryFillNC.h"
#include "core/db/CForwardSet.h"
#include "core/history/HistoryNC.h"

namespace nc::test {

namespace {

// Each test starts from a new database holding the eleven Records. It reaches the fill through the
// document's Collections set, so the command works on the same file and filter that the assertions
// later read.
class CountryFillTest : public TempDirTest {
protected:
    // Each record: where it lies, what it has, and (Locality) what the fill must leave it with.
    struct Record {
        // Stored as the record's Locality, which the Berlin/Lima filter of a later test matches
        // on, and printed when a check fails.
        const char* what;
        double latitude, longitude;
        const char* code;    // nullptr: NULL
        const char* country; // nullptr: NULL
        const char* after;   // "code:country" after the fill ("-" for NULL)
    };
    // The order fixes the IDs: the first record gets ID 1, which the per-record check relies on.
    // Over these records a full run fills 5 (Berlin, both Lima, Windhoek, Maseru). It leaves 4:
    // mid-Atlantic, 0/0, latitude 95 and Paris. It counts Oslo's own name and the French Berlin as
    // already having a country.
    static std::vector<Record> Records() {
        return {
            {"Berlin, nothing set", 52.52, 13.405, nullptr, nullptr, "DE:Germany"},
            {"Lima, empty texts", -12.046, -77.043, "", "", "PE:Peru"},
            {"Lima, code only", -12.05, -77.04, "PE", nullptr, "PE:Peru"},
            {"Windhoek, the outline's name only", -22.56, 17.08, nullptr, "namibia", "NA:namibia"},
            {"Oslo, a name of its own", 59.91, 10.75, nullptr, "Norwegen", "-:Norwegen"},
            {"Paris, another country's code", 48.85, 2.35, "DE", nullptr, "DE:-"},
            {"Berlin, both set otherwise", 52.52, 13.405, "FR", "France", "FR:France"},
            {"not set (0/0)", 0, 0, nullptr, nullptr, "-:-"},
            {"mid-Atlantic", 30, -40, nullptr, nullptr, "-:-"},
            {"beyond the pole", 95, 10, nullptr, nullptr, "-:-"},
            {"Maseru, in the hole of South Africa", -29.31, 27.48, nullptr, nullptr, "LS:Lesotho"},
        };
    }

    void SetUp() override {
        TempDirTest::SetUp();
        path = NewDatabase();
        {
            // The inner scope ends this connection before the document opens the same file.
            CDatabase db;
            db.Open(path);
            for (const Record& r : Records()) {
                const int64_t id = AddSpecimen(db, "Acacia erioloba", r.what);
                CStatement st(db, "UPDATE [Collections] SET [Latitude]=?1,[Longitude]=?2,[CountryCode]=?3,"
                                  "[Country]=?4 WHERE [ID]=?5");
                st.BindDouble(1, r.latitude);
                st.BindDouble(2, r.longitude);
                // Binding NULL for nullptr keeps NULL and empty text apart, so the Lima records
                // show that empty texts count as empty fields just as NULL does.
                r.code ? st.BindText(3, r.code) : st.BindNull(3);
                r.country ? st.BindText(4, r.country) : st.BindNull(4);
                st.BindInt(5, id);
                st.Step();
            }
        }
        // Points into the document, so it is valid only as long as doc is.
        set = &doc.CollectionsSet(path);
    }

    // Built anew for each call from the port of TempDirTest, the settings and the document, with
    // the view left null.
    CCommandContextNC Ctx() { return {port, settings, &doc, nullptr}; }

    // Casting to TEXT lets one reader return counts and strings alike.
    std::string Value(const std::string& sql) {
        CForwardSet s;
        s.Open(doc.Database(), "SELECT CAST((" + sql + ") AS TEXT)");
        return s.GetFieldValue(0).AsText();
    }
    // For example the Paris record reads "DE:-". The whole table gives eleven such entries joined
    // by '|' in ID order, and where narrows it, as with "[ID]=3".
    std::string Countries(const std::string& where = "1") {
        return Value(
            "SELECT group_concat(x,'|') FROM (SELECT IFNULL([CountryCode],'-')||':'||IFNULL([Country],'-') "
            "AS x FROM [Collections] WHERE " +
            where + " ORDER BY [ID])");
    }

    std::string path;
    CNerivoCollectionsDoc doc;
    CCollectionsSet* set = nullptr;
    CMemorySettingsStoreNC settings;
};

TEST_F(CountryFillTest, FillsOnlyEmptyFieldsAndCountsWhatItLeaves) {
    const std::string before = Dump(doc.Database());
    // One Yes answers the only question; the question names 11 records because no filter is set.
    port.answers = {Answer::Yes};
    ASSERT_TRUE(FillCountryCommand(Ctx(), *set)) << port.LastText();
    ASSERT_EQ(port.shown.size(), 2u);
    EXPECT_EQ(port.shown[0].text, FillCountryQuestion(11));
    EXPECT_EQ(port.shown[0].text.substr(0, port.shown[0].text.find('\n')),
              "Fill the empty country fields of 11 records of the filter?");
    EXPECT_EQ(port.LastText(),
              "Filled 5 records; 1 in the sea, 1 without co-ordinates, 1 with co-ordinates out "
              "of range and 1 whose country code is not that of their co-ordinates were left; "
              "2 records had a country already.");
    const auto records = Records();
    // i + 1 is the ID of records[i], and after holds what that record must read once filled.
    for (size_t i = 0; i < records.size(); ++i)
        EXPECT_EQ(Countries("[ID]=" + std::to_string(i + 1)), records[i].after) << records[i].what;

    // One step of the history takes it all back.
    const auto history = ReadHistory(doc.Database());
    ASSERT_FALSE(history.empty());
    EXPECT_EQ(history[0].caption, kFillCountryCaption);
    // The history entry counts the 5 filled records, not the 11 the question named.
    EXPECT_EQ(history[0].records, 5);
    EXPECT_EQ(UndoLatestCommand(port, doc.Database()).outcome.kind, OutcomeKind::Done) << port.LastText();
    EXPECT_EQ(Dump(doc.Database()), before);
}

TEST_F(CountryFillTest, TreatsTheFilterOnlyAndFillsNothingTwice) {
    // Both Berlin and both Lima records match, 4 in all. The French Berlin already has a country,
    // so 3 are filled and the other seven records keep their values.
    set->SetFilter("[Locality] LIKE 'Berlin*' OR [Locality] LIKE 'Lima*'");
    set->Requery();
    // One Yes for each of the two runs.
    port.answers = {Answer::Yes, Answer::Yes};
    ASSERT_TRUE(FillCountryCommand(Ctx(), *set));
    EXPECT_EQ(port.shown[0].text.substr(0, port.shown[0].text.find('\n')),
              "Fill the empty country fields of 4 records of the filter?");
    EXPECT_EQ(port.LastText(), "Filled 3 records; 1 record had a country already.");
    EXPECT_EQ(Countries(), "DE:Germany|PE:Peru|PE:Peru|-:namibia|-:Norwegen|DE:-|FR:France|-:-|-:-|-:-|-:-");
    // Run again, the records it filled have their country.
    ASSERT_TRUE(FillCountryCommand(Ctx(), *set));
    EXPECT_EQ(port.LastText(), "Filled 0 records; 4 records had a country already.");
}

// Covers three ways out: No to the question, Stop at the first progress step, and a filter with no
// record, which ends before any question is asked.
TEST_F(CountryFillTest, DeclinedStoppedOrEmptyChangesNothing) {
    const std::string before = Dump(doc.Database());
    port.answers = {Answer::No};
    EXPECT_FALSE(FillCountryCommand(Ctx(), *set));
    EXPECT_EQ(port.shown.size(), 1u);

    port.answers = {Answer::Yes};
    port.stopAtStep = 1;
    EXPECT_FALSE(FillCountryCommand(Ctx(), *set));
    EXPECT_EQ(port.LastText(), "Stopped: nothing was changed.");
    // Reset so that the third run is not stopped too.
    port.stopAtStep = 0;

    set->SetFilter("[ID]>1000");
    set->Requery();
    // Cleared so that Texts holds only the third run's message.
    port.shown.clear();
    EXPECT_FALSE(FillCountryCommand(Ctx(), *set));
    EXPECT_EQ(port.Texts(), std::vector<std::string>{"No record in filter!"});
    EXPECT_EQ(Dump(doc.Database()), before);
    EXPECT_TRUE(ReadHistory(doc.Database()).empty());
}

// Counts of zero are left out and 1 takes the singular. Thousands get commas, and the last two
// left counts are joined by "and".
TEST(CountryFillText, CountsReadAsWords) {
    struct Case {
        CCountryFillCountsNC counts;
        const char* text;
    };
    const Case cases[] = {
        {{.filled = 812,
          .sea = 23,
          .noCoordinates = 40,
          .outsideRange = 0,
          .disagreeing = 0,
          .hadCountry = 0},
         "Filled 812 records; 23 in the sea and 40 without co-ordinates were left."},
        {{.filled = 1, .sea = 0, .noCoordinates = 0, .outsideRange = 0, .disagreeing = 0, .hadCountry = 0},
         "Filled 1 record."},
        {{.filled = 1234567,
          .sea = 1,
          .noCoordinates = 0,
          .outsideRange = 0,
          .disagreeing = 0,
          .hadCountry = 1},
         "Filled 1,234,567 records; 1 in the sea was left; 1 record had a country already."},
        {{.filled = 0, .sea = 0, .noCoordinates = 2, .outsideRange = 1, .disagreeing = 0, .hadCountry = 0},
         "Filled 0 records; 2 without co-ordinates and 1 with co-ordinates out of range were left."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FillCountryDoneText(c.counts), c.text);
}

} // namespace
} // namespace nc::test
