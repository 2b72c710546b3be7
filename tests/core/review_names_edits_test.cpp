// Species names, field-wide edits and their messages, where a batch run meets what it cannot
// write, a name that is not a work name, or a stored value it must leave alone.
#include "TestSupport.h"
#include "core/app/CMemorySettingsStoreNC.h"
#include "core/app/CNerivoCollectionsDoc.h"
#include "core/app/ConfirmationNC.h"
#include "core/batch/BatchRunNC.h"
#include "core/batch/SpeciesNameCommandsNC.h"
#include "core/batch/SpeciesNamesNC.h"
#include "core/edits/FieldEditCommandsNC.h"
#include "core/edits/FieldEditsNC.h"
#include "core/engine/CStatement.h"
#include "core/import/CsvImportNC.h"
#include "core/views/CollectionsFormFunctionsNC.h"

namespace nc::test {

namespace {

class ReviewNamesEditsTest : public TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        path = NewDatabase();
        db.Open(path);
    }

    // The field of every Collections record in ID order, joined by "|" (null as "-").
    std::string Column(const std::string& field, const std::string& table = "Collections") {
        CStatement st(db, "SELECT group_concat(x,'|') FROM (SELECT IFNULL(CAST([" + field +
                              "] AS TEXT),'-') AS x FROM [" + table + "] ORDER BY [ID])");
        return st.Step() ? st.ColumnText(0) : std::string();
    }
    void ExpectSound() {
        CStatement integrity(db, "PRAGMA integrity_check");
        ASSERT_TRUE(integrity.Step());
        EXPECT_EQ(integrity.ColumnText(0), "ok");
        CStatement keys(db, "PRAGMA foreign_key_check");
        EXPECT_FALSE(keys.Step());
    }
    // Runs a batch command of the species names on the records of filter.
    COutcomeNC
    RunOnSet(const std::string& filter,
             const std::function<COutcomeNC(const CCommandContextNC&, CRecordSet&, CBatchCountsNC&)>& run,
             CBatchCountsNC& counts) {
        CRecordSet set;
        set.SetFilter(filter);
        set.Open(db, "Collections");
        return run({port, settings, nullptr, nullptr}, set, counts);
    }

    std::string path;
    CDatabase db;
    CMemorySettingsStoreNC settings;
};

const std::string kLong(51, 'x'); // one character more than a component field holds

} // namespace

// A component too long for its field stops Split all and Lift: the records before it stay
// written, the stop is said with the record's ID, and the run does not end as done.
TEST_F(ReviewNamesEditsTest, AStopInSplitAllOrLiftIsNeverDone) {
    struct Case {
        const char* command;
        std::string stopping; // the species name of the second record
        std::function<COutcomeNC(const CCommandContextNC&, CRecordSet&, CBatchCountsNC&)> run;
        const char* number;
        const char* written; // the field the command writes, record by record afterwards
        std::string after;
    };
    const Case cases[] = {
        {"split-all", "Acacia " + kLong, SplitAllSpeciesNames, "291890", "Epithet", "erioloba|-|-"},
        {"lift", "Acacia " + kLong + " ssp. y", LiftNamesToSpeciesLevel, "589230", "SpeciesName",
         "Acacia erioloba|Acacia " + kLong + " ssp. y|Boscia albitrunca var. z"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        db.Execute("DELETE FROM [Collections]");
        db.Execute("DELETE FROM sqlite_sequence");
        AddSpecimen(db, c.command == std::string("lift") ? "Acacia erioloba ssp. x" : "Acacia erioloba");
        const int64_t stopping = AddSpecimen(db, c.stopping);
        AddSpecimen(db, c.command == std::string("lift") ? "Boscia albitrunca var. z" : "Boscia albitrunca");
        port.shown.clear();
        CBatchCountsNC counts;
        const COutcomeNC r = RunOnSet("", c.run, counts);
        EXPECT_FALSE(r.IsDone());
        EXPECT_EQ(r.kind, OutcomeKind::Failed);
        EXPECT_EQ(Column(c.written), c.after);
        ASSERT_EQ(port.shown.size(), 1u);
        const std::string text = port.LastText();
        EXPECT_EQ(text.rfind(std::string("Message ") + c.number + ":\n", 0), 0u) << text;
        EXPECT_NE(text.find("Stopped at the record with ID " + std::to_string(stopping) +
                            ": it and the records after it were left as they were.\n"
                            "1 record changed before it has been kept."),
                  std::string::npos)
            << text;
        EXPECT_EQ(text.find("Done"), std::string::npos) << text;
        ExpectSound();
    }
}

TEST_F(ReviewNamesEditsTest, TheSplitAllMenuCommandSaysNoDoneAfterAStop) {
    AddSpecimen(db, "Acacia erioloba");
    AddSpecimen(db, "Acacia " + kLong);
    CNerivoCollectionsDoc doc;
    CCollectionsSet& set = doc.CollectionsSet(path);
    port.dialogs = {[](CDialogModel&) { return true; }};
    EXPECT_FALSE(SplitAllSpeciesNamesCommand({port, settings, &doc, nullptr}, set));
    for (const auto& t : port.Texts())
        EXPECT_EQ(t.find("Done"), std::string::npos) << t;
    EXPECT_NE(port.LastText().find("Stopped at the record with ID 2"), std::string::npos);
}

// Change case on the Work names carries the new case to the Collections records of each name,
// as the rename on the Work names form does; names outside the filter keep theirs.
TEST_F(ReviewNamesEditsTest, ChangeCaseOnWorkNamesReachesTheCollections) {
    AddSpecimen(db, "Abrus precatorius");
    AddSpecimen(db, "Acacia erioloba");
    AddSpecimen(db, "Abrus precatorius");
    const COutcomeNC r = ChangeFieldCase(port, {db, DataSet::WorkNames, "[Name] LIKE 'Abrus*'"},
                                         {.field = "Name", .upper = true});
    EXPECT_TRUE(r.IsDone());
    EXPECT_EQ(r.changed, 1);
    EXPECT_EQ(Column("Name", "WorkNames"), "ABRUS PRECATORIUS|Acacia erioloba");
    EXPECT_EQ(Column("SpeciesName"), "ABRUS PRECATORIUS|Acacia erioloba|ABRUS PRECATORIUS");
    EXPECT_EQ(Column("SpNameOriginal"), "Abrus precatorius|Acacia erioloba|Abrus precatorius");
    ExpectSound();

    const COutcomeNC back = ChangeFieldCase(port, {db, DataSet::WorkNames, ""},
                                            {.field = "Name", .upper = false, .firstUpper = true});
    EXPECT_TRUE(back.IsDone());
    EXPECT_EQ(Column("SpeciesName"), "Abrus precatorius|Acacia erioloba|Abrus precatorius");
    ExpectSound();
}

// Calculate: a stored value whose result is out of range names its record; a division by zero
// and the unknown altitude (-999) check nothing and change nothing.
TEST_F(ReviewNamesEditsTest, CalculateNamesTheRecordAndLeavesWhatItMustNotTouch) {
    for (int i = 0; i < 3; ++i)
        AddSpecimen(db, "Acacia");
    // Record 2 holds a longitude outside the globe, as an older calculation could leave it.
    db.Execute("UPDATE [Collections] SET [Longitude]=CASE [ID] WHEN 2 THEN 180.875 ELSE 17.5 END,"
               "[Altitude]=CASE [ID] WHEN 1 THEN 100 WHEN 2 THEN -999 ELSE 32767 END");
    struct Case {
        const char* field;
        CalcOperation op;
        double constant;
        bool done;
        const char* message;
        const char* after;
    };
    using Op = CalcOperation;
    const Case cases[] = {
        {"Longitude", Op::Divide, 0, true, "", "17.5|180.875|17.5"},
        {"Longitude", Op::Multiply, 1, false,
         "Longitude (record with ID 2): 180.875000 value greater than 180.000000", "17.5|180.875|17.5"},
        {"Altitude", Op::Divide, 0, true, "", "100|-999|32767"},
        {"Altitude", Op::Add, 1, false,
         "Altitude (record with ID 3): 32768.000000 value greater than 32767.000000", "100|-999|32767"},
        {"Altitude", Op::Subtract, 10, true, "", "90|-999|32757"},
        {"Altitude", Op::Multiply, 2, false,
         "Altitude (record with ID 3): 65514.000000 value greater than 32767.000000", "90|-999|32757"},
        {"Altitude", Op::Divide, 2, true, "", "45|-999|16379"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " " + std::to_string(static_cast<int>(c.op)));
        port.shown.clear();
        const COutcomeNC r =
            CalculateFieldEntries(port, {db, DataSet::Collections, ""},
                                  {.field = c.field, .operation = c.op, .constant = c.constant});
        EXPECT_EQ(r.IsDone(), c.done);
        EXPECT_EQ(port.LastText(), c.message);
        EXPECT_EQ(Column(c.field), c.after);
    }
}

// A species name must be a work name: an edit that would write one that is not says which.
TEST_F(ReviewNamesEditsTest, AnEditToASpeciesNameThatIsNoWorkNameNamesIt) {
    AddSpecimen(db, " Abrus ");
    AddSpecimen(db, "Acacia", "Okahandja");
    struct Case {
        const char* edit;
        std::function<COutcomeNC(const CEditTarget&)> run;
        const char* missing;
        int64_t id;
    };
    const Case cases[] = {
        {"set",
         [&](const CEditTarget& t) {
             return SetFieldEntries(port, t, {.field = "SpeciesName", .value = "Boscia"});
         },
         "Boscia", 1},
        {"trim", [&](const CEditTarget& t) { return TrimFieldValues(port, t, "SpeciesName"); }, "Abrus", 1},
        {"copy",
         [&](const CEditTarget& t) {
             return CopyContents(port, t, {.fromField = "Locality", .toField = "SpeciesName"});
         },
         "Okahandja", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.edit);
        port.shown.clear();
        const COutcomeNC r = c.run({db, DataSet::Collections, "[ID]=" + std::to_string(c.id)});
        EXPECT_EQ(r.kind, OutcomeKind::Refused);
        EXPECT_EQ(port.LastText(),
                  "The species name \"" + std::string(c.missing) + "\" of the record with ID " +
                      std::to_string(c.id) +
                      " is not a work name.\nAdd it to the work names first; nothing was changed.");
        EXPECT_EQ(Column("SpeciesName"), " Abrus |Acacia");
    }
    // A name the work names hold is written.
    db.Execute("INSERT INTO [WorkNames]([Name]) VALUES ('Boscia')");
    EXPECT_TRUE(SetFieldEntries(port, {db, DataSet::Collections, "[ID]=1"},
                                {.field = "SpeciesName", .value = "Boscia"})
                    .IsDone());
    EXPECT_EQ(Column("SpeciesName"), "Boscia|Acacia");
    ExpectSound();
}

// Standardise dates lists only dates it left as they were, counting records, and never rewrites
// a date it cannot read.
TEST_F(ReviewNamesEditsTest, StandardiseDatesListsWhatItLeftByRecords) {
    const char* dates[] = {"12.1.200", "12.1.200", "12.1.200", "x.y.z", "5.6.1999", "1.2", "1.2"};
    for (const char* d : dates) {
        const int64_t id = AddSpecimen(db, "Acacia");
        db.Execute("UPDATE [Collections] SET [Date]=" + QuoteSql(d) + " WHERE [ID]=" + std::to_string(id));
    }
    const COutcomeNC r = StandardiseDates(port, {db, DataSet::Collections, ""}, false);
    EXPECT_TRUE(r.IsDone());
    EXPECT_EQ(r.changed, 1);
    EXPECT_EQ(Column("Date"), "12.1.200|12.1.200|12.1.200|x.y.z|19990605|1.2|1.2");
    EXPECT_EQ(port.LastText(), "6 dates were left as they were:\n\n"
                               "'1.2' (2 records): There is something wrong with the date format:\n1.2\n"
                               "'12.1.200' (3 records): Year cannot be determined.\n"
                               "'x.y.z': Year cannot be determined.");
}

TEST(ReviewSpeciesNames, MarkersAndSubspeciesInTheirCommonForms) {
    struct Case {
        const char* name;
        SpeciesNameComponents parts;
    };
    const Case cases[] = {
        {"Acacia cf. erioloba", {"Fabaceae", "Acacia", "erioloba", "", "", false, true}},
        {"Acacia erioloba subsp. kraussiana",
         {"Fabaceae", "Acacia", "erioloba", "kraussiana", "", false, false}},
        {"Acacia erioloba ssp kraussiana",
         {"Fabaceae", "Acacia", "erioloba", "kraussiana", "", false, false}},
        {"Acacia erioloba subsp. kraussiana var. alba",
         {"Fabaceae", "Acacia", "erioloba", "kraussiana", "alba", false, false}},
    };
    for (const auto& c : cases) {
        SpeciesNameComponents parts;
        std::string message;
        EXPECT_TRUE(SplitSpeciesName(c.name, parts, message)) << c.name;
        EXPECT_EQ(parts, c.parts) << c.name;
    }
}

// Split all keeps a stored subspecies written as "subsp." and a family the genus table does not
// know; Lift lifts a "subsp." name.
TEST_F(ReviewNamesEditsTest, SplitAllAndLiftKeepWhatTheNameDoesNotContradict) {
    AddSpecimen(db, "Acacia erioloba subsp. kraussiana");
    AddSpecimen(db, "Zzyzxia nova");
    AddSpecimen(db, "Acacia erioloba");
    db.Execute("UPDATE [Collections] SET [Family]='Stored',[Subspecies]='kraussiana'");
    CBatchCountsNC counts;
    EXPECT_TRUE(RunOnSet("", SplitAllSpeciesNames, counts).IsDone());
    EXPECT_EQ(Column("Family"), "Fabaceae|Stored|Fabaceae");
    EXPECT_EQ(Column("Subspecies"), "kraussiana||");
    EXPECT_EQ(Column("Genus"), "Acacia|Zzyzxia|Acacia");

    EXPECT_TRUE(RunOnSet("", LiftNamesToSpeciesLevel, counts).IsDone());
    EXPECT_EQ(counts.changed, 1);
    EXPECT_EQ(Column("SpeciesName"), "Acacia erioloba|Zzyzxia nova|Acacia erioloba");
    ExpectSound();

    // The form's split keeps the family the same way.
    CCollectionsFormData form;
    form.speciesName = "Zzyzxia nova";
    form.family = "Stored";
    SplitSpeciesNameInForm(port, form);
    EXPECT_EQ(form.family, "Stored");
    EXPECT_EQ(form.genus, "Zzyzxia");
}

// Counts read "1 record", never "1 records"; the field edits end with "Done," and the count.
TEST_F(ReviewNamesEditsTest, CountsAgreeWithTheirNumber) {
    EXPECT_EQ(BatchDoneMessage({1, 1}, "why."),
              "Done,\n1 record has been changed.\n1 record was left unchanged: why.");
    EXPECT_EQ(BatchDoneMessage({2, 0}, "why."), "Done,\n2 records have been changed.");
    EXPECT_EQ(ImportDoneMessage(1), "Done. 1 new record has been inserted.");
    EXPECT_EQ(ImportDoneMessage(3), "Done. 3 new records have been inserted.");

    AddSpecimen(db, "Acacia", "a");
    AddSpecimen(db, "Acacia", "b");
    db.Close();
    CNerivoCollectionsDoc doc;
    CCollectionsSet& set = doc.CollectionsSet(path);
    const CCommandContextNC ctx{port, settings, &doc, nullptr};
    struct Case {
        const char* filter;
        const char* text;
    };
    const Case cases[] = {
        {"[ID]=1", "Done,\n1 record has been changed."},
        {"[ID]=1", "Done,\n0 records have been changed."},
        {"[ID]>0", "Done,\n1 record has been changed."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.filter);
        set.SetFilter(c.filter);
        set.Requery();
        port.dialogs = {[](CDialogModel& d) {
            auto& m = dynamic_cast<CSetFieldEntryDialogModel&>(d);
            m.fieldIndex = static_cast<int>(
                std::find_if(m.fields.begin(), m.fields.end(), [](auto& f) { return f.name == "[Notes]"; }) -
                m.fields.begin());
            m.value = "seen";
            return true;
        }};
        EXPECT_TRUE(SetFieldEntriesCommand(ctx, set));
        EXPECT_EQ(port.LastText(), c.text);
    }
    port.dialogs = {[](CDialogModel&) { return true; }};
    EXPECT_TRUE(StandardiseDateFormatCommand(ctx, set));
    EXPECT_EQ(port.LastText(), "Done,\n0 records have been changed.");
}

} // namespace nc::test
