// What the user types and picks in the forms and dialogs: numbers with a decimal comma, one
// name per field in every chooser, Save/Discard/Cancel before windows close, and the work
// names' order and usage.
#include "TestSupport.h"
#include "core/app/CMemorySettingsStoreNC.h"
#include "core/app/CNerivoCollectionsDoc.h"
#include "core/batch/GridReferenceCommandsNC.h"
#include "core/db/NumberConversions.h"
#include "core/edits/FieldEditCommandsNC.h"
#include "core/edits/FieldEditsNC.h"
#include "core/filter/FilterCommandsNC.h"
#include "core/filter/FilterDialogSettingsNC.h"
#include "core/filter/RechenFunktionen.h"
#include "core/filter/SortSearchNC.h"
#include "core/views/CollectionsFormFunctionsNC.h"
#include "core/views/ListsNC.h"
#include "core/views/WorkNamesFormFunctionsNC.h"

#include <algorithm>

namespace nc::test {

// Checks how typed text, field names and dialog answers are handled between the user and the
// Collections and WorkNames tables. Commands reach the user through a CScriptedInteractionNC:
// queued dialog handlers fill or inspect each dialog model and answer OK (true) or Cancel (false),
// queued answers settle message boxes, and every message shown is kept so LastText can be
// compared. The FieldEntryTest fixture fills a new database with four specimens and an extra work
// name, then opens the Collections set through the document, whose database the checks later read
// back. The form tests put a counting view in place of a real window.
TEST(DecimalComma, TypedNumbersTakeACommaOnlyWhereItCannotBeMistaken) {
    // Each row pairs the typed text and value class with the normalized text expected in the
    // accepted string (empty when refused) and the exact message (empty when accepted).
    struct Case {
        const char* typed;
        ValueClass cls;
        const char* stored;  // "" when refused
        const char* message; // "" when accepted
    };
    // A comma is taken only as the sole separator: "-22,5" is stored as "-22.5" and ",5" as ".5",
    // with nothing else rewritten. Beside a point, doubled, or next to stray characters it is
    // refused, and the message names the field.
    const Case cases[] = {
        {"-22,5", ValueClass::RATIONAL, "-22.5", ""},
        {",5", ValueClass::RATIONAL, ".5", ""},
        {"-22.5", ValueClass::RATIONAL, "-22.5", ""},
        {"17", ValueClass::RATIONAL, "17", ""},
        {"-22,5x", ValueClass::RATIONAL, "", "Latitude: '-22,5x' is not a number; write it like -22.5"},
        {"1.234,5", ValueClass::RATIONAL, "", "Latitude: '1.234,5' is not a number; write it like -22.5"},
        {"1,234.5", ValueClass::RATIONAL, "", "Latitude: '1,234.5' is not a number; write it like -22.5"},
        {"1,2,3", ValueClass::RATIONAL, "", "Latitude: '1,2,3' is not a number; write it like -22.5"},
        {"2-2", ValueClass::RATIONAL, "", "Latitude: '2-2' is not a number; write it like -22.5"},
        {"1.2.3", ValueClass::RATIONAL, "", "Latitude: '1.2.3' is not a number; write it like -22.5"},
        // A whole number has no decimals, whichever sign separates them.
        {"12,5", ValueClass::INTEGER, "", "Latitude: '12,5' is not a whole number; write it like -12"},
        {"-12", ValueClass::INTEGER, "-12", ""},
    };
    for (const auto& c : cases) {
        // A fresh port for each case, so LastText stays empty unless this case showed a message.
        CScriptedInteractionNC port;
        // The sentinel shows that a refused value never writes through the accepted pointer.
        std::string stored = "untouched";
        CheckTypedValueRequest r;
        r.text = c.typed;
        r.iArt = c.cls;
        r.field = "Latitude";
        r.accepted = &stored;
        const bool ok = CheckTypedValue(port, r);
        // Success is expected exactly when no message is expected.
        EXPECT_EQ(ok, std::string(c.message).empty()) << c.typed;
        // The stored text is compared only on success; on refusal both sides become empty.
        EXPECT_EQ(ok ? stored : std::string(), c.stored) << c.typed;
        EXPECT_EQ(port.LastText(), c.message) << c.typed;
        if (!ok) {
            EXPECT_EQ(stored, "untouched") << c.typed;
        }
    }
    // DecimalPointText turns the lone comma of "3,25" into a point, leaves "3.25" alone, and
    // returns "1.003,25" as typed.
    EXPECT_EQ(DecimalPointText("3,25"), "3.25");
    EXPECT_EQ(DecimalPointText("3.25"), "3.25");
    EXPECT_EQ(DecimalPointText("1.003,25"), "1.003,25"); // left for the check to refuse
}

// FieldLabel maps a stored name, bracketed or not and with or without a table, to its label, and
// returns unknown names unchanged. StoredFieldName goes back from a label or a bracketed name and
// gives "" for anything unknown. IsProgramOwnedField separates the marks the program keeps
// (SelectionTemp, SelectionTemp_2, Changed) from user fields such as Selection.
TEST(FieldNames, LabelsAndStoredNamesOfTheOneTable) {
    EXPECT_EQ(FieldLabel("Collections", "SpNameOriginal"), "Species name (original)");
    EXPECT_EQ(FieldLabel("", "[Collector_Observer]"), "Collector");
    EXPECT_EQ(FieldLabel("WorkNames", "PicklistSpecies"), "Picklist(Collections)");
    EXPECT_EQ(FieldLabel("", "NoSuchField"), "NoSuchField");
    EXPECT_EQ(StoredFieldName("", "Grid reference"), "GridRef");
    EXPECT_EQ(StoredFieldName("Collections", "[Latitude]"), "Latitude");
    EXPECT_EQ(StoredFieldName("", "Nothing like it"), "");
    for (const char* owned : {"SelectionTemp", "[SelectionTemp_2]", "Changed"})
        EXPECT_TRUE(IsProgramOwnedField(owned)) << owned;
    for (const char* users : {"Selection", "SpeciesName", "PicklistSpecies"})
        EXPECT_FALSE(IsProgramOwnedField(users)) << users;
}

// Later checks rely on this data: the set holds four records, "Acacia erioloba" twice, three of
// them in Namib, and Boscia albitrunca appears only in WorkNames.
class FieldEntryTest : public TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        path = NewDatabase();
        // The rows are written through a separate connection before the document opens the set, so
        // the set sees all four.
        CDatabase db;
        db.Open(path);
        for (const char* s : {"Welwitschia mirabilis", "Acacia erioloba", "Aloe dichotoma"})
            AddSpecimen(db, s, "Namib");
        AddSpecimen(db, "Acacia erioloba", "Kuiseb");
        db.Execute("INSERT INTO [WorkNames]([Name]) VALUES ('Boscia albitrunca')");
        set = &doc.CollectionsSet(path);
    }
    // Every command here gets the scripted port, the memory settings and the document; the last
    // member is left null.
    CCommandContextNC Ctx() { return {port, settings, &doc, nullptr}; }
    // Answers the next dialog with Cancel after handing its model to look.
    template <class Model> void LookAtDialog(std::function<void(Model&)> look) {
        // The handler runs when the command shows its dialog. The reference dynamic_cast throws
        // std::bad_cast if the dialog holds another model. Returning false answers Cancel, which
        // is why each command below returns false.
        port.dialogs.push_back([look](CDialogModel& m) {
            look(dynamic_cast<Model&>(m));
            return false;
        });
    }

    std::string path;
    CNerivoCollectionsDoc doc;
    CMemorySettingsStoreNC settings;
    CCollectionsSet* set = nullptr;
};

// Each chooser is opened and cancelled in turn; its list is copied out before the Cancel.
TEST_F(FieldEntryTest, ChoosersOfferNoFieldOfTheProgramsOwn) {
    // The choosers that hold stored names: each shows the label of the one table.
    std::vector<std::pair<std::string, std::vector<std::string>>> named;
    // The filter dialog offers two lists, one for each criterion group, so four dialogs give five
    // lists.
    LookAtDialog<CFilterDialogModel>([&](auto& m) {
        named.emplace_back("filter", m.fields);
        named.emplace_back("filter, second group", m.secondFields);
    });
    EXPECT_FALSE(StandardFilterCommand(Ctx(), *set));
    LookAtDialog<CSortDialogModel>([&](auto& m) { named.emplace_back("sort", m.fields); });
    EXPECT_FALSE(SortCommand(Ctx(), *set));
    LookAtDialog<CSearchDialogModel>([&](auto& m) { named.emplace_back("search", m.fields); });
    EXPECT_FALSE(SearchCommand(Ctx(), *set, SearchMode::First));
    LookAtDialog<CFilterFileDialogModel>([&](auto& m) { named.emplace_back("filter file", m.fields); });
    EXPECT_FALSE(CreateFilterFileCommand(Ctx(), *set));
    // Five entries show that every dialog was shown; a command that skipped its dialog would never
    // run the handler.
    ASSERT_EQ(named.size(), 5u);
    for (const auto& [chooser, fields] : named) {
        EXPECT_FALSE(fields.empty()) << chooser;
        for (const auto& f : fields) {
            EXPECT_FALSE(IsProgramOwnedField(f)) << chooser << ": " << f;
            // Entries here are stored names, so each must resolve in the Collections table, and
            // SpNameOriginal must appear in that raw form.
            EXPECT_NE(StoredFieldName("Collections", f), "") << chooser << ": " << f;
        }
        EXPECT_NE(std::find(fields.begin(), fields.end(), "SpNameOriginal"), fields.end()) << chooser;
    }

    // The choosers that hold descriptors or labels.
    std::vector<std::pair<std::string, std::vector<std::string>>> labelled;
    // The descriptor-based dialogs are reduced to their labels so all six lists are checked alike.
    auto labels = [](const std::vector<CFieldDescriptor>& fields) {
        std::vector<std::string> out;
        for (const auto& f : fields)
            out.push_back(f.label);
        return out;
    };
    LookAtDialog<CSetFieldEntryDialogModel>([&](auto& m) { labelled.emplace_back("set", labels(m.fields)); });
    EXPECT_FALSE(SetFieldEntriesCommand(Ctx(), *set));
    LookAtDialog<CCopyContentsDialogModel>([&](auto& m) { labelled.emplace_back("copy", labels(m.fields)); });
    EXPECT_FALSE(CopyContentsCommand(Ctx(), *set));
    LookAtDialog<CCalculateDialogModel>(
        [&](auto& m) { labelled.emplace_back("calculate", labels(m.fields)); });
    EXPECT_FALSE(CalculateFieldEntriesCommand(Ctx(), *set));
    LookAtDialog<CFieldCaseDialogModel>([&](auto& m) { labelled.emplace_back("trim", labels(m.fields)); });
    EXPECT_FALSE(TrimFieldValuesCommand(Ctx(), *set));
    // The list and missing-entries dialogs already hold plain label strings.
    LookAtDialog<CListFieldsDialogModel>([&](auto& m) { labelled.emplace_back("list", m.fields); });
    EXPECT_FALSE(ListSelectedFieldsCommand(Ctx(), *set));
    LookAtDialog<CMissingEntriesDialogModel>([&](auto& m) { labelled.emplace_back("missing", m.fields); });
    EXPECT_FALSE(ListMissingEntriesCommand(Ctx(), *set));
    ASSERT_EQ(labelled.size(), 6u);
    for (const auto& [chooser, fields] : labelled) {
        EXPECT_FALSE(fields.empty()) << chooser;
        for (const auto& label : fields) {
            // A label must survive the round trip from label to stored name and back unchanged,
            // and the stored name behind it must be a user field.
            const std::string stored = StoredFieldName("Collections", label);
            EXPECT_NE(stored, "") << chooser << ": " << label;
            EXPECT_EQ(FieldLabel("Collections", stored), label) << chooser << ": " << label;
            EXPECT_FALSE(IsProgramOwnedField(stored)) << chooser << ": " << label;
        }
    }
}

// Both grid commands show a CGridDialogModel; its text must name the fields by their labels and
// contain neither ">Map<" nor "centre<".
TEST_F(FieldEntryTest, GridDialogsSpeakOfTheFieldsByTheirLabels) {
    // The two commands share one signature, so they can be iterated as function pointers.
    for (auto command : {CalculateGridReferencesCommand, CalculateCoordinatesCommand}) {
        std::string text;
        LookAtDialog<CGridDialogModel>([&](auto& m) { text = m.text; });
        EXPECT_FALSE(command(Ctx(), *set));
        EXPECT_NE(text.find("Grid reference"), std::string::npos) << text;
        EXPECT_NE(text.find("Latitude and Longitude"), std::string::npos) << text;
        EXPECT_EQ(text.find(">Map<"), std::string::npos) << text;
        EXPECT_EQ(text.find("centre<"), std::string::npos) << text;
    }
}

// The cases run in order on the same data. The refused second value writes nothing, so every
// record still holds the -21.25 of the first case. Min equal to max shows that all four records
// hold the value, matching "4 records have been changed".
TEST_F(FieldEntryTest, SetFieldEntriesTakesADecimalComma) {
    struct Case {
        const char* typed;
        double stored; // what every record holds afterwards
        const char* message;
    };
    const Case cases[] = {
        {"-21,25", -21.25, "Done,\n4 records have been changed."},
        {"-1.021,25", -21.25, "Latitude: '-1.021,25' is not a number; write it like -22.5"},
        {"-19.5", -19.5, "Done,\n4 records have been changed."},
    };
    for (const auto& c : cases) {
        // Cleared so LastText belongs to this command alone.
        port.shown.clear();
        port.dialogs.push_back([&c](CDialogModel& d) {
            auto& m = dynamic_cast<CSetFieldEntryDialogModel&>(d);
            // The field is chosen by the position of the [Latitude] descriptor in the dialog's
            // list.
            m.fieldIndex = static_cast<int>(std::find_if(m.fields.begin(), m.fields.end(),
                                                         [](auto& f) { return f.name == "[Latitude]"; }) -
                                            m.fields.begin());
            m.value = c.typed;
            return true;
        });
        SetFieldEntriesCommand(Ctx(), *set);
        EXPECT_EQ(port.LastText(), c.message) << c.typed;
        CStatement st(doc.Database(), "SELECT min([Latitude]), max([Latitude]) FROM [Collections]");
        ASSERT_TRUE(st.Step());
        EXPECT_EQ(st.ColumnDouble(0), c.stored) << c.typed;
        EXPECT_EQ(st.ColumnDouble(1), c.stored) << c.typed;
    }
}

// The message names the field by its label, Collector, and counts the four records of the current,
// unfiltered set; a miss makes the command return false.
TEST_F(FieldEntryTest, SearchNamesTheFieldAndTheRecordsSearched) {
    port.dialogs.push_back([](CDialogModel& d) {
        auto& m = dynamic_cast<CSearchDialogModel&>(d);
        m.field = FieldIndexOf("Collections", "Collector_Observer");
        m.text = "Dinter*";
        return true;
    });
    EXPECT_FALSE(SearchCommand(Ctx(), *set, SearchMode::First));
    EXPECT_EQ(port.LastText(), "Collector: 'Dinter*' was not found in the 4 records of the filter.");
}

namespace {
// A form holding an edit: what Save answers, and what the form was asked to do.
struct EditingForm : CViewNC {
    // The constructor fixes which form this view claims to be and whether SaveEdit reports
    // success.
    explicit EditingForm(ViewKind k, bool saves) : kind(k), saveSucceeds(saves) {}
    void OnUpdate(CViewNC*, int, const CZelle&) override {}
    ViewKind Kind() const override { return kind; }
    void ActivateFrame() override { ++activated; }
    // Counts each save and returns the fixed outcome, so a refused save can be played through.
    bool SaveEdit() override {
        ++saved;
        return saveSucceeds;
    }
    void DiscardEdit() override { ++discarded; }
    ViewKind kind;
    bool saveSucceeds;
    int activated = 0, saved = 0, discarded = 0;
};
} // namespace

// SaveOrDiscardEdits returns whether the windows may close. A successful Save or a Discard clears
// the changed flag and allows closing, a refused Save keeps the flag and blocks closing, and
// Cancel calls neither method.
TEST(UnsavedEdits, SaveDiscardOrCancelBeforeTheWindowsClose) {
    struct Case {
        const char* name;
        Answer answer;
        bool saveSucceeds;
        bool mayClose;
        int saved, discarded;
        bool stillChanged;
    };
    const Case cases[] = {
        {"save", Answer::Save, true, true, 1, 0, false},
        {"refused save", Answer::Save, false, false, 1, 0, true},
        {"discard", Answer::Discard, true, true, 0, 1, false},
        {"cancel", Answer::Cancel, true, false, 0, 0, true},
    };
    for (const auto& c : cases) {
        CScriptedInteractionNC port;
        CNerivoCollectionsDoc doc;
        EditingForm form(ViewKind::CollectionsForm, c.saveSucceeds);
        doc.AddView(&form);
        // The flag, together with a form of the matching kind, is what makes the document ask.
        doc.m_collectionsChanged = true;
        // The single scripted answer settles the one question.
        port.answers = {c.answer};
        EXPECT_EQ(doc.SaveOrDiscardEdits(port), c.mayClose) << c.name;
        EXPECT_EQ(port.LastText(),
                  "The record shown in the Collections form has changes that are not saved.\n"
                  "Save them, discard them, or cancel and go on editing?")
            << c.name;
        EXPECT_EQ(port.shown.back().caption, "Unsaved changes") << c.name;
        EXPECT_EQ(form.activated, 1) << c.name; // the form with the edit is shown first
        EXPECT_EQ(form.saved, c.saved) << c.name;
        EXPECT_EQ(form.discarded, c.discarded) << c.name;
        EXPECT_EQ(doc.m_collectionsChanged, c.stillChanged) << c.name;
        // The form is destroyed before doc at the end of each pass, so it is taken out of the
        // document first.
        doc.RemoveView(&form);
    }
    // Without an edit nothing is asked; with edits in both forms, each is asked about in turn.
    CScriptedInteractionNC port;
    CNerivoCollectionsDoc doc;
    // With no flag set, the call allows closing without showing a message.
    EXPECT_TRUE(doc.SaveOrDiscardEdits(port));
    EXPECT_TRUE(port.shown.empty());
    EditingForm collections(ViewKind::CollectionsForm, true), names(ViewKind::WorkNamesForm, true);
    doc.AddView(&collections);
    doc.AddView(&names);
    doc.m_collectionsChanged = doc.m_workNamesChanged = true;
    // Answers are used in order: Collections is asked first and discarded, Work names second and
    // saved, so the last message is the Work names one.
    port.answers = {Answer::Discard, Answer::Save};
    EXPECT_TRUE(doc.SaveOrDiscardEdits(port));
    EXPECT_EQ(collections.discarded, 1);
    EXPECT_EQ(names.saved, 1);
    // rfind from position 0 tests for a prefix.
    EXPECT_EQ(port.LastText().rfind("The record shown in the Work names form", 0), 0u);
    doc.RemoveView(&collections);
    doc.RemoveView(&names);
}

// The set runs alphabetically, so Boscia albitrunca, added only to WorkNames, lands third. Each
// specimen name appears once, although Acacia erioloba has two records.
TEST_F(FieldEntryTest, WorkNamesComeInAlphabeticalOrderWithTheirUsage) {
    CWorkNamesSetNC& names = doc.WorkNamesSet(path);
    std::vector<std::string> order;
    for (names.MoveFirst(); !names.IsEOF(); names.MoveNext())
        order.push_back(names.m_Name);
    EXPECT_EQ(order, (std::vector<std::string>{"Acacia erioloba", "Aloe dichotoma", "Boscia albitrunca",
                                               "Welwitschia mirabilis"}));
    struct Case {
        const char* name;
        int64_t records;
        const char* text;
    };
    const Case cases[] = {
        {"Acacia erioloba", 2, "Used by 2 Collections records"},
        {"Aloe dichotoma", 1, "Used by 1 Collections record"},
        {"Boscia albitrunca", 0, "Used by no Collections record"},
        {"ACACIA ERIOLOBA", 2, "Used by 2 Collections records"}, // names compare without letter case
    };
    // WorkNameUsage counts matching Collections records; WorkNameUsageText chooses between "no",
    // singular and plural wording from the count alone.
    for (const auto& c : cases) {
        EXPECT_EQ(WorkNameUsage(doc.Database(), c.name), c.records) << c.name;
        EXPECT_EQ(WorkNameUsageText(c.records), c.text) << c.name;
    }
    // The first name is Acacia erioloba, used by its two records.
    names.MoveFirst();
    EXPECT_EQ(LoadWorkNamesForm(names).usage, "Used by 2 Collections records");
    // The usage follows the records: it is read again with the record.
    doc.Database().Execute("UPDATE [Collections] SET [SpeciesName]='Acacia erioloba'");
    // Move(0) reloads the current record, and the form data now shows all four records using the
    // name.
    names.Move(0);
    EXPECT_EQ(LoadWorkNamesForm(names).usage, "Used by 4 Collections records");
    // The index on the species names answers the count: no pass over the table.
    CStatement plan(doc.Database(),
                    "EXPLAIN QUERY PLAN SELECT count(*) FROM [Collections] WHERE [SpeciesName]=?1");
    // SQLite's EXPLAIN QUERY PLAN puts its description in the fourth column; a search through an
    // index mentions INDEX there, while a full scan does not. The ?1 parameter stays unbound
    // because the statement is only planned.
    ASSERT_TRUE(plan.Step());
    EXPECT_NE(plan.ColumnText(3).find("INDEX"), std::string::npos) << plan.ColumnText(3);
}

TEST_F(FieldEntryTest, ANewRecordIsWrittenOnlyWhenSaved) {
    // The form's initial update runs first, as when the form opens.
    CollectionsFormInitialUpdate(port, settings, doc, path);
    auto count = [&](const std::string& sql) {
        CStatement st(doc.Database(), sql);
        // -1 marks a statement that returned no row, which matches no expected count.
        return st.Step() ? st.ColumnInt(0) : -1;
    };
    const int64_t before = count("SELECT count(*) FROM [Collections]");
    // With true the data starts from defaults and keeps nothing of the current record; with false
    // it copies the current record. Neither call writes a row.
    CCollectionsFormData fresh = NewCollectionsFormData(*set, true);
    EXPECT_EQ(fresh.speciesName, "new");
    EXPECT_EQ(fresh.spNameOriginal, ""); // nothing of the record shown before
    EXPECT_EQ(fresh.altitude, "-999");
    EXPECT_EQ(fresh.shortInfo, "4 | new");
    const CCollectionsFormData copy = NewCollectionsFormData(*set, false);
    EXPECT_EQ(copy.speciesName, set->m_SpeciesName);
    EXPECT_EQ(copy.locality, "Namib");
    EXPECT_EQ(count("SELECT count(*) FROM [Collections]"), before); // nothing written yet
    // The placeholder name "new" is not added to WorkNames either.
    EXPECT_EQ(count("SELECT count(*) FROM [WorkNames] WHERE [Name]='new'"), 0);

    fresh.latitude = "1.234,5"; // refused before anything is written
    EXPECT_FALSE(SaveNewCollectionsRecord(port, doc, nullptr, fresh));
    EXPECT_EQ(port.LastText(), "Latitude: '1.234,5' is not a number; write it like -22.5");
    EXPECT_EQ(count("SELECT count(*) FROM [Collections]"), before);
    EXPECT_EQ(count("SELECT count(*) FROM [WorkNames] WHERE [Name]='new'"), 0);
    fresh.latitude = "-22,75";
    fresh.speciesName = "Boscia albitrunca";
    // Set so the save can be seen to clear it.
    doc.m_collectionsChanged = true;
    ASSERT_TRUE(SaveNewCollectionsRecord(port, doc, nullptr, fresh));
    EXPECT_FALSE(doc.m_collectionsChanged);
    EXPECT_EQ(count("SELECT count(*) FROM [Collections]"), before + 1);
    EXPECT_EQ(set->m_SpeciesName, "Boscia albitrunca"); // the new record is current
    // The original species name, empty in the form data, is filled from the species name on save.
    EXPECT_EQ(set->m_SpNameOriginal, "Boscia albitrunca");
    // The typed "-22,75" reached the table as -22.75.
    EXPECT_EQ(set->m_Latitude, -22.75);
    EXPECT_EQ(set->m_Altitude, -999);
}

} // namespace nc::test
