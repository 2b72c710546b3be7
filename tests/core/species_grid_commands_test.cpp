// The batch commands on species names and grid references over the records of a filter.
#include "TestSupport.h"
#include "core/app/CMemorySettingsStoreNC.h"
#include "core/app/CNerivoCollectionsDoc.h"
#include "core/app/ConfirmationNC.h"
#include "core/batch/GridReferenceCommandsNC.h"
#include "core/batch/SpeciesNameCommandsNC.h"
#include "core/db/CForwardSet.h"
#include "core/edits/FieldEditCommandsNC.h"
#include "core/views/SelectionDeletionNC.h"

namespace nc::test {

namespace {

// Records every update code the document sends to its views, so a test can check which notices a
// command raised and that a cancelled command raised none.
struct Listener : CViewNC {
    void OnUpdate(CViewNC*, int code, const CZelle&) override { codes.push_back(code); }
    ViewKind Kind() const override { return ViewKind::CollectionsList; }
    // Kept in arrival order and compared as a whole vector, so one extra or repeated notice fails
    // the test.
    std::vector<int> codes;
};

// Each test starts from a new database of seven specimens: five inside the filter and two outside.
// All seven share one family, one pair of co-ordinates and one grid reference, so any field a
// command rewrites stands out against that common start.
class BatchCommandsTest : public TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        path = NewDatabase();
        {
            // The database lives in an inner scope, so this handle is gone before the document
            // opens the same file for the set.
            CDatabase db;
            db.Open(path);
            // Locality marks the records the filter holds ("in") and those it leaves ("out").
            const std::pair<const char*, const char*> records[] = {
                {"Acacia erioloba E.Mey.", "in"},
                {"Abrus precatorius ssp. africanus", "in"},
                {"Welwitschia", "in"},
                {"Abutilon angulatum var. angulatum", "in"},
                {"Aloe dichotoma ssp. O'Brien", "in"},
                {"Abrus precatorius ssp. africanus", "out"},
                {"Boscia", "out"},
            };
            // The tests refer to records by the ID this order gives them: ID 3 is the one-word
            // Welwitschia, and IDs 6 and 7 are the records outside the filter.
            for (const auto& [name, locality] : records)
                AddSpecimen(db, name, locality);
            // There is no WHERE clause, so every record, inside or outside the filter, starts with
            // Family 'Old', latitude -22.6, longitude 17.2 and the same grid reference.
            db.Execute("UPDATE [Collections] SET [Family]='Old',[Latitude]=-22.6,[Longitude]=17.2,"
                       "[GridRef]='E017S22CA'");
        }
        // The filter and requery come before the listener is added, so notices from setup never
        // reach listener.codes.
        set = &doc.CollectionsSet(path);
        set->SetFilter("[Locality]='in'");
        set->Requery();
        doc.AddView(&listener);
    }

    // Builds the context from the scripted port, the in-memory settings and the document, with the
    // last member left null.
    CCommandContextNC Ctx() { return {port, settings, &doc, nullptr}; }

    // Fields of every record, in ID order: the fields joined by ":" (null as "-"), the records by "|".
    std::string Column(const std::vector<std::string>& fields, const std::string& where = "1") {
        // For fields {"Family","Genus"} the expression is
        // IFNULL([Family],'-')||':'||IFNULL([Genus],'-'), and two records read
        // "Old:Abrus|Old:Acacia". A null shows as "-", but an empty string leaves nothing between
        // the colons. The default condition "1" selects all records.
        std::string expr;
        for (const auto& f : fields)
            expr += (expr.empty() ? "" : "||':'||") + std::string("IFNULL([") + f + "],'-')";
        return Value("SELECT group_concat(x,'|') FROM (SELECT " + expr + " AS x FROM [Collections] WHERE " +
                     where + " ORDER BY [ID])");
    }
    // The query is wrapped in CAST AS TEXT, so counts and coordinates compare as strings; only the
    // first column of the first row is read.
    std::string Value(const std::string& sql) {
        CForwardSet s;
        s.Open(doc.Database(), "SELECT CAST((" + sql + ") AS TEXT)");
        return s.GetFieldValue(0).AsText();
    }

    // After a command, SQLite's integrity check must report exactly "ok" and the foreign key check
    // must return no rows.
    void ExpectSoundDatabase() {
        EXPECT_EQ(Value("SELECT group_concat(integrity_check) FROM pragma_integrity_check"), "ok");
        EXPECT_EQ(Value("SELECT count(*) FROM pragma_foreign_key_check"), "0");
    }

    std::string path;
    CNerivoCollectionsDoc doc;
    CCollectionsSet* set = nullptr;
    CMemorySettingsStoreNC settings;
    Listener listener;
};

// Accepts whichever dialog comes. For a confirmation or grid dialog it also sets the backup
// choice, which is off unless asked for.
std::function<bool(CDialogModel&)> Ok(bool backup = false) {
    return [backup](CDialogModel& m) {
        if (auto* c = dynamic_cast<CConfirmDialogModel*>(&m)) c->backup = backup;
        if (auto* g = dynamic_cast<CGridDialogModel*>(&m)) g->backup = backup;
        return true;
    };
}

} // namespace

TEST_F(BatchCommandsTest, SplitAllWritesTheComponentsOfTheFilterOnly) {
    port.dialogs = {Ok()};
    port.answers = {Answer::Yes}; // the one-word name: go on
    const std::vector<std::string> parts = {"Family", "Genus", "Epithet", "Subspecies", "Variety"};
    // Taken before the run, so the two records outside the filter can be compared with their state
    // afterwards.
    const std::string outside = Column(parts, "[Locality]='out'");
    ASSERT_TRUE(SplitAllSpeciesNamesCommand(Ctx(), *set));
    // Both arguments are evaluated after the run. Record 3 is therefore compared with itself here,
    // and its content is checked on the next lines. Abrus keeps family 'Old' because its genus has
    // no family in the table.
    EXPECT_EQ(Column(parts, "[Locality]='in'"),
              "Fabaceae:Acacia:erioloba::|Old:Abrus:precatorius:africanus:|" + Column(parts, "[ID]=3") +
                  "|"
                  "Malvaceae:Abutilon:angulatum::angulatum|Asphodelaceae:Aloe:dichotoma:O'Brien:");
    EXPECT_EQ(Column(parts, "[Locality]='out'"), outside);
    // Welwitschia is one word, so its split fails; the command writes none of its fields, not even
    // the family the split found.
    EXPECT_EQ(Column({"Family"}, "[ID]=3"), "Old"); // a name that does not fit leaves its record as it was
    // Two messages: the report on Welwitschia and the final summary.
    ASSERT_EQ(port.shown.size(), 2u);
    EXPECT_EQ(port.shown[0].text, "This isn't a possible name for a species:\nWelwitschia\n\n"
                                  "Press [Yes] \tif you want to go on and to see further messages.\n"
                                  "Press [No] \tif you want to go on and not to see further messages.\n"
                                  "Press [Cancel] \tif you want to stop the procedure.\n");
    // Of the five records in the filter, four are split and written, and one cannot be split.
    EXPECT_EQ(port.LastText(), "Done,\n4 records have been changed.\n"
                               "1 record was left unchanged: their species names could not be split.");
    // The whole batch raises a single FieldEditEnded notice, not one per record.
    EXPECT_EQ(listener.codes, std::vector<int>{Notice::FieldEditEnded});
    ExpectSoundDatabase();

    // Run again: nothing differs, and No silences the reports.
    port.shown.clear();
    port.dialogs = {Ok()};
    port.answers = {Answer::No};
    // With no filter all seven records are treated. Records 1, 2, 4 and 5 already hold their
    // components and count neither as changed nor as unchanged. Record 6 is the one changed;
    // Welwitschia and Boscia are the two unchanged.
    set->SetFilter("");
    set->Requery();
    ASSERT_TRUE(SplitAllSpeciesNamesCommand(Ctx(), *set));
    // No after the Welwitschia report silences the later report on Boscia, leaving that report and
    // the summary.
    EXPECT_EQ(port.shown.size(), 2u);
    EXPECT_EQ(port.LastText(), "Done,\n1 record has been changed.\n"
                               "2 records were left unchanged: their species names could not be split.");
}

TEST_F(BatchCommandsTest, CancelInAReportOrAtTheProgressChangesNothing) {
    const std::vector<std::string> fields = {"SpeciesName", "Genus", "Family", "GridRef", "Latitude"};
    // Taken before any run so that all five commands can be checked together at the end.
    const std::string before = Column(fields);
    const std::string names = Value("SELECT count(*) FROM [WorkNames]");
    port.dialogs = {Ok()};
    // Cancel at the first report stops the split before anything is written.
    port.answers = {Answer::Cancel};
    EXPECT_FALSE(SplitAllSpeciesNamesCommand(Ctx(), *set));
    EXPECT_EQ(port.LastText(), "Stopped: nothing was changed.");

    const std::function<bool()> runs[] = {
        [&] { return SplitAllSpeciesNamesCommand(Ctx(), *set); },
        [&] {
            // Lift asks for a password after its confirmation. The right one is queued here so
            // that the stop comes from the progress and not from a rejected password.
            port.dialogs.push_back([](CDialogModel& m) {
                dynamic_cast<CConfirmDialogModel&>(m).password = "Efface";
                return true;
            });
            return LiftNamesCommand(Ctx(), *set);
        },
        [&] { return CalculateGridReferencesCommand(Ctx(), *set); },
        [&] { return CalculateCoordinatesCommand(Ctx(), *set); },
    };
    for (const auto& run : runs) {
        port.dialogs = {Ok()};
        // Each of the four commands is stopped at its first progress step, after its dialogs have
        // been accepted.
        port.stopAtStep = 1;
        EXPECT_FALSE(run());
        EXPECT_EQ(port.LastText(), "Stopped: nothing was changed.");
    }
    // No field, no WorkNames row and no notice may result from any stopped command.
    EXPECT_EQ(Column(fields), before);
    EXPECT_EQ(Value("SELECT count(*) FROM [WorkNames]"), names);
    EXPECT_TRUE(listener.codes.empty());
}

TEST_F(BatchCommandsTest, LiftQuotesNamesAndAddsMissingWorkNames) {
    // Three dialogs: the confirmation, then a password that differs only in case, then the
    // accepted one. The command rejects the first password with an error and asks again, so the
    // comparison is case sensitive.
    port.dialogs = {Ok(),
                    [](CDialogModel& m) {
                        dynamic_cast<CConfirmDialogModel&>(m).password = "efface";
                        return true;
                    },
                    [](CDialogModel& m) {
                        dynamic_cast<CConfirmDialogModel&>(m).password = "Efface";
                        return true;
                    }};
    // The apostrophe is doubled for SQL. This name already has a WorkNames row before the lift.
    doc.Database().Execute("INSERT INTO [WorkNames]([Name]) VALUES ('Abrus O''Brien var. x')");
    doc.Database().Execute("UPDATE [Collections] SET [SpeciesName]='Abrus O''Brien var. x' WHERE [ID]=1");
    ASSERT_TRUE(LiftNamesCommand(Ctx(), *set));
    EXPECT_EQ(port.Texts().front(), "Error: The password is wrong. It must be >Efface<. Please, try again!");
    // Each name in the filter is cut to genus and epithet, so record 1 becomes "Abrus O'Brien".
    // Welwitschia stays as it was, and records 6 and 7 outside the filter keep their full names.
    EXPECT_EQ(Column({"SpeciesName"}), "Abrus O'Brien|Abrus precatorius|Welwitschia|Abutilon angulatum|"
                                       "Aloe dichotoma|Abrus precatorius ssp. africanus|Boscia");
    // Subspecies and variety of the four lifted records are set to the empty string, not to null.
    EXPECT_EQ(Value("SELECT count(*) FROM [Collections] WHERE [Subspecies]='' AND [Variety]='' AND [ID] IN "
                    "(1,2,4,5)"),
              "4");
    // Every lifted name has a WorkNames row afterwards, including the one that existed before.
    EXPECT_EQ(Value("SELECT count(*) FROM [WorkNames] WHERE [Name] IN ('Abrus O''Brien','Abrus precatorius',"
                    "'Abutilon angulatum','Aloe dichotoma')"),
              "4");
    // Four records changed; Welwitschia, which has nothing to lift, is not counted.
    EXPECT_EQ(port.LastText(), "Done,\n4 records have been changed.");
    EXPECT_EQ(set->GetAbsolutePosition(), 0);
    ExpectSoundDatabase();
}

TEST_F(BatchCommandsTest, GridReferencesAndCoordinatesKeepWhatTheyCannotReplace) {
    // Record 2 gets a positive latitude, which raises the report checked below.
    doc.Database().Execute("UPDATE [Collections] SET [Latitude]=5.5 WHERE [ID]=2");
    port.dialogs = {[](CDialogModel& m) {
        auto& g = dynamic_cast<CGridDialogModel&>(m);
        EXPECT_EQ(g.resolutions.size(), 6u);
        EXPECT_EQ(g.backupLabel.rfind("Backup in file: ", 0), 0u);
        // Chooses the second of the six offered resolutions.
        g.resolution = 1;
        g.checkOne = false; // tree-atlas
        g.backup = false;
        return true;
    }};
    port.answers = {Answer::Yes};
    ASSERT_TRUE(CalculateGridReferencesCommand(Ctx(), *set));
    EXPECT_EQ(
        port.shown[0].text.rfind("A record with latitude > 0.0 exists:\nLat.\t5.5\nLong\t17.2\n\nPress", 0),
        0u);
    // Records 1, 3, 4 and 5 get the new reference. Record 2, with its positive latitude, keeps the
    // old one even after Yes, as do records 6 and 7 outside the filter.
    EXPECT_EQ(Column({"GridRef"}), "2217C|E017S22CA|2217C|2217C|2217C|E017S22CA|E017S22CA");
    // The stored values differ from the defaults passed, so a missing key would fail these checks.
    EXPECT_EQ(settings.GetInt("GridReference", "Selection", 0), 1);
    EXPECT_EQ(settings.GetInt("GridReference", "CheckBoxStateOne", 1), 0);
    EXPECT_EQ(listener.codes, std::vector<int>{Notice::RecordChanged});

    // Empty and unreadable references leave the co-ordinates alone.
    doc.Database().Execute("UPDATE [Collections] SET [GridRef]='' WHERE [ID]=3");
    doc.Database().Execute("UPDATE [Collections] SET [GridRef]='E000S00D' WHERE [ID]=4");
    doc.Database().Execute("UPDATE [Collections] SET [GridRef]='517CA' WHERE [ID]=5");
    port.dialogs = {[](CDialogModel& m) {
        auto& g = dynamic_cast<CGridDialogModel&>(m);
        // The co-ordinates dialog offers no resolution, so its label stays empty.
        EXPECT_TRUE(g.resolutionLabel.empty());
        g.checkOne = false; // north-west corner
        g.backup = false;
        return true;
    }};
    ASSERT_TRUE(CalculateCoordinatesCommand(Ctx(), *set));
    // Records 1, 2 and 4 are rewritten, and record 2's positive latitude is replaced. Records 3
    // and 5 keep -22.6:17.2 and make up the two unchanged.
    EXPECT_EQ(Column({"Latitude", "Longitude"}),
              "-22.5:17.0|-22.5:17.0|-22.6:17.2|-0.5:0.5|-22.6:17.2|-22.6:17.2|-22.6:17.2");
    // The unchecked box is stored as 0 against a default of 1.
    EXPECT_EQ(settings.GetInt("GridCalculation", "CentrePoint", 1), 0);
    EXPECT_EQ(port.LastText(), "Done,\n3 records have been changed.\n2 records were left unchanged: "
                               "their grid references are empty, cannot be read or name the cell of "
                               "co-ordinates not set (0/0).");
    ExpectSoundDatabase();

    // A filter the run empties goes.
    set->SetFilter("[Latitude]<-1");
    set->Requery();
    port.dialogs = {Ok()};
    doc.Database().Execute("UPDATE [Collections] SET [GridRef]='E017N22'");
    ASSERT_TRUE(CalculateCoordinatesCommand(Ctx(), *set));
    EXPECT_EQ(set->GetFilter(), "");
    EXPECT_EQ(settings.GetText("FilterCriterion", "FilterCollectionsKindOf", ""), "FilterNoCollections");

    // No record has an ID above 100. The command fails before any dialog and reports the empty
    // filter.
    set->SetFilter("[ID]>100");
    set->Requery();
    port.dialogs = {Ok()};
    EXPECT_FALSE(CalculateGridReferencesCommand(Ctx(), *set));
    EXPECT_EQ(port.LastText(), "No record in filter!");
}

} // namespace nc::test

namespace nc::test {
namespace {

// What a confirmation said before it was cancelled.
std::function<bool(CDialogModel&)> CancelAndKeep(std::string& text) {
    // Returns false, so the command sees a cancel and writes nothing; the text is caught by
    // reference for the test to inspect.
    return [&text](CDialogModel& m) {
        if (auto* c = dynamic_cast<CConfirmDialogModel*>(&m)) text = c->text;
        return false;
    };
}

} // namespace

// Four commands are each cancelled at their confirmation. Each confirmation must name the five
// records in the filter.
TEST_F(BatchCommandsTest, EachConfirmationNamesHowManyRecordsTheFilterHolds) {
    const std::pair<const char*, std::function<bool()>> commands[] = {
        {"split", [&] { return SplitAllSpeciesNamesCommand(Ctx(), *set); }},
        {"lift", [&] { return LiftNamesCommand(Ctx(), *set); }},
        {"dates", [&] { return StandardiseDateFormatCommand(Ctx(), *set); }},
        {"duplicates", [&] { return DeleteDuplicatesCommand(Ctx(), *set); }},
    };
    const std::string before = Column({"SpeciesName", "Date"});
    for (const auto& [name, run] : commands) {
        std::string text;
        port.dialogs = {CancelAndKeep(text)};
        EXPECT_FALSE(run()) << name;
        EXPECT_NE(text.find("All 5 records in the current filter will be"), std::string::npos)
            << name << ": " << text;
    }
    // Every command was cancelled, so names and dates are unchanged.
    EXPECT_EQ(Column({"SpeciesName", "Date"}), before);

    // With a single record the wording changes to "The one record", not "All 1 records".
    set->SetFilter("[SpeciesName]='Welwitschia'");
    set->Requery();
    std::string text;
    port.dialogs = {CancelAndKeep(text)};
    EXPECT_FALSE(SplitAllSpeciesNamesCommand(Ctx(), *set));
    EXPECT_NE(text.find("The one record in the current filter will be treated."), std::string::npos) << text;
}

} // namespace nc::test

namespace nc::test {
namespace {

// The words of a command's dialog, whichever dialog it is.
std::string DialogWords(CDialogModel& m) {
    // Confirmation and grid dialogs carry their words in text, the field-edit dialogs in
    // information. The case dialog joins information and prompt with a newline. Any other dialog
    // type fails the test.
    if (auto* c = dynamic_cast<CConfirmDialogModel*>(&m)) return c->text;
    if (auto* g = dynamic_cast<CGridDialogModel*>(&m)) return g->text;
    if (auto* s = dynamic_cast<CSetFieldEntryDialogModel*>(&m)) return s->information;
    if (auto* c = dynamic_cast<CCopyContentsDialogModel*>(&m)) return c->information;
    if (auto* c = dynamic_cast<CCalculateDialogModel*>(&m)) return c->information;
    if (auto* f = dynamic_cast<CFieldCaseDialogModel*>(&m)) return f->information + "\n" + f->prompt;
    ADD_FAILURE() << "a dialog the test does not know";
    return {};
}

} // namespace

// Seven commands are run under each of two filters, and every dialog is cancelled.
TEST_F(BatchCommandsTest, GridAndFieldEditDialogsNameHowManyRecordsTheFilterHolds) {
    const std::pair<const char*, std::function<bool()>> commands[] = {
        {"grid references", [&] { return CalculateGridReferencesCommand(Ctx(), *set); }},
        {"co-ordinates", [&] { return CalculateCoordinatesCommand(Ctx(), *set); }},
        {"set field entries", [&] { return SetFieldEntriesCommand(Ctx(), *set); }},
        {"copy contents", [&] { return CopyContentsCommand(Ctx(), *set); }},
        {"calculate", [&] { return CalculateFieldEntriesCommand(Ctx(), *set); }},
        {"trim", [&] { return TrimFieldValuesCommand(Ctx(), *set); }},
        {"case", [&] { return ChangeFieldCaseCommand(Ctx(), *set); }},
    };
    // Each filter is paired with the wording its record count must produce: five records for the
    // first, one for the second.
    const struct {
        const char* filter;
        const char* words;
    } filters[] = {
        {"[Locality]='in'", "All 5 records in the current filter will be "},
        {"[SpeciesName]='Welwitschia'", "The one record in the current filter will be "},
    };
    const std::vector<std::string> fields = {"SpeciesName", "GridRef", "Latitude", "Longitude", "Locality"};
    const std::string before = Column(fields);
    for (const auto& [filter, words] : filters) {
        set->SetFilter(filter);
        set->Requery();
        for (const auto& [name, run] : commands) {
            std::string text;
            port.dialogs = {[&text](CDialogModel& m) {
                text = DialogWords(m);
                return false;
            }};
            EXPECT_FALSE(run()) << name;
            EXPECT_NE(text.find(words), std::string::npos) << filter << ", " << name << ": " << text;
            // Whatever the count, the generic "All records" wording must not appear.
            EXPECT_EQ(text.find("All records"), std::string::npos) << name << ": " << text;
        }
    }
    EXPECT_EQ(Column(fields), before); // every dialog was cancelled
}

} // namespace nc::test
