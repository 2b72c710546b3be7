// The Work names form's rules: rename, New and Copy with free names, deleting unlinked
// names, replacing a name, the pick-list flag over the filter, the list of names.
#include "TestSupport.h"
#include "core/app/CMemorySettingsStoreNC.h"
#include "core/app/CNerivoCollectionsDoc.h"
#include "core/db/CForwardSet.h"
#include "core/views/CollectionsFormFunctionsNC.h"
#include "core/views/SelectionDeletionNC.h"
#include "core/views/WorkNamesFormFunctionsNC.h"

namespace nc::test {

namespace {
// Records every notice this second view gets. Tests use it to check which notice a command sends
// and how many.
struct Listener : CViewNC {
    void OnUpdate(CViewNC*, int code, const CZelle& hint) override { notices.emplace_back(code, hint); }
    ViewKind Kind() const override { return ViewKind::CollectionsForm; }
    std::vector<std::pair<int, CZelle>> notices;
};
// The view the commands act for, passed in Ctx. It ignores notices.
struct Form : CViewNC {
    void OnUpdate(CViewNC*, int, const CZelle&) override {}
    ViewKind Kind() const override { return ViewKind::WorkNamesForm; }
};
// Builds the values typed into the form from a name and the two flags. Every other member keeps
// its default.
CWorkNamesFormData Typed(const std::string& name, bool selection = false, bool picklist = false) {
    CWorkNamesFormData d;
    d.name = name;
    d.selection = selection;
    d.picklist = picklist;
    return d;
}
} // namespace

class WorkNamesFormTest : public TempDirTest {
protected:
    // Abies alba and Picea abies are used by collection records, while Larix decidua, Pinus cembra
    // and new00 are not. Both views are attached before the form opens sorted by [Name].
    void SetUp() override {
        TempDirTest::SetUp();
        path = NewDatabase();
        CDatabase db;
        db.Open(path);
        AddSpecimen(db, "Abies alba");
        AddSpecimen(db, "Picea abies");
        for (const char* unused : {"Larix decidua", "Pinus cembra", "new00"})
            db.Execute(std::string("INSERT INTO [WorkNames]([Name]) VALUES ('") + unused + "')");
        doc.AddView(&form);
        doc.AddView(&other);
        settings.WriteText("SortCriterion", "SortGeneralWorkNames", "[Name]");
        WorkNamesFormInitialUpdate(port, settings, doc, path);
    }
    CWorkNamesSetNC& Set() { return doc.WorkNames(); }
    CCommandContextNC Ctx() { return {port, settings, &doc, &form}; }
    // Moves the set to the record with exactly that name. A name the current filter hides fails
    // the test.
    void GoTo(const std::string& name) { ASSERT_TRUE(Set().FindFirst("[Name]=" + QuoteSql(name))) << name; }
    // Reads the names of the whole table, ignoring the set's filter, joined by commas in name
    // order.
    std::string Names() {
        CForwardSet s;
        s.Open(doc.Database(),
               "SELECT group_concat([Name],',') FROM (SELECT [Name] FROM [WorkNames] ORDER BY [Name])");
        return s.GetFieldValue(0).AsText();
    }
    // Reads the species of every collection record in ID order, so a rename shows up as a changed
    // entry in the same place.
    std::string Species() {
        CForwardSet s;
        s.Open(doc.Database(), "SELECT group_concat([SpeciesName],',') FROM (SELECT [SpeciesName] FROM "
                               "[Collections] ORDER BY [ID])");
        return s.GetFieldValue(0).AsText();
    }
    std::string path;
    CNerivoCollectionsDoc doc;
    CMemorySettingsStoreNC settings;
    Form form;
    Listener other;
};

// Both forms open on one document: the Collections form's pick list keeps its own filter and
// position, so its notices never reset what the Work names form shows.
TEST_F(WorkNamesFormTest, TheCollectionsFormsPickListLeavesTheWorkNamesFormAlone) {
    // The Work names set is filtered and placed on Pinus cembra before the Collections form opens.
    // That form is then sent a name-change notice for Abies alba.
    Set().SetFilter("[Name] LIKE 'P*'");
    Set().Requery();
    GoTo("Pinus cembra");
    CollectionsFormInitialUpdate(port, settings, doc, path);
    CZelle hint;
    hint.texts[HintText::SpeciesName] = "Abies alba";
    CollectionsFormOnUpdate(port, doc, &form, Notice::NameChanged, hint);
    EXPECT_EQ(Set().GetFilter(), "[Name] LIKE 'P*'");
    EXPECT_EQ(LoadWorkNamesForm(Set()).name, "Pinus cembra");
    EXPECT_EQ(doc.PickList().GetFilter(), "[PicklistSpecies]=true");
}

// The stored filter keeps Picea abies and Pinus cembra. With the stored descending sort, Pinus
// cembra is the first record shown.
TEST_F(WorkNamesFormTest, OpensWithTheStoredFilterAndSort) {
    CMemorySettingsStoreNC stored;
    stored.WriteText("FilterCriterion", "FilterWorkNamesKindOf", "FilterStandardWorkNames");
    stored.WriteText("FilterCriterion", "FilterStandardWorkNames", "[Name] LIKE 'P*'");
    stored.WriteText("SortCriterion", "SortGeneralWorkNames", "[Name] DESC");
    WorkNamesFormInitialUpdate(port, stored, doc, path);
    const CWorkNamesFormData d = LoadWorkNamesForm(Set());
    EXPECT_EQ(d.name, "Pinus cembra");
    EXPECT_EQ(d.shortInfo, "2 | 1");
    EXPECT_TRUE(d.picklist);
}

// Each case starts on a name, saves the typed values, and checks the message, both tables, the
// set's fields and the notice. An empty names or species entry means that table must be unchanged.
TEST_F(WorkNamesFormTest, SaveFollowsTheRenameRules) {
    const std::string duplicate =
        "The changes you requested would create duplicate values\nin the species work "
        "name.\nChange the data in the field and try it again.";
    const std::string caseOnly =
        "Caution! The entered name and an already existing work name\ndiffer only in "
        "upper and lower letters. The existing name will be used.";
    struct Case {
        std::string from;
        CWorkNamesFormData typed;
        std::string message; // empty: saved
        std::string names;
        std::string species;
        int code;
    };
    // The cases share one database and run in order. A name that differs from another existing
    // name only by case is refused, but changing the case of the record's own name, as in ABIES
    // ALBA, is saved. Later cases expect that rename.
    const std::vector<Case> cases = {
        {"Larix decidua", Typed("Pinus cembra"), duplicate, "", "", 0},
        {"Larix decidua", Typed("PINUS cembra"), caseOnly, "", "", 0},
        {"Abies alba", Typed("ABIES ALBA", false, true), "",
         "ABIES ALBA,Larix decidua,new00,Picea abies,Pinus cembra", "ABIES ALBA,Picea abies",
         Notice::NameChanged},
        // The records that carry the name follow it.
        {"Picea abies", Typed("  Picea excelsa ", false, true), "",
         "ABIES ALBA,Larix decidua,new00,Picea excelsa,Pinus cembra", "ABIES ALBA,Picea excelsa",
         Notice::NameChanged},
        {"Larix decidua", Typed("Larix decidua", true, false), "",
         "ABIES ALBA,Larix decidua,new00,Picea excelsa,Pinus cembra", "ABIES ALBA,Picea excelsa",
         Notice::RecordChanged},
    };
    for (const Case& c : cases) {
        GoTo(c.from);
        const std::string namesBefore = Names(), speciesBefore = Species();
        port.shown.clear();
        other.notices.clear();
        const bool saved = SaveWorkNamesForm(Ctx(), Set(), c.typed);
        EXPECT_EQ(saved, c.message.empty()) << c.from;
        EXPECT_EQ(port.LastText(), c.message) << c.from;
        EXPECT_EQ(Names(), c.names.empty() ? namesBefore : c.names) << c.from;
        EXPECT_EQ(Species(), c.species.empty() ? speciesBefore : c.species) << c.from;
        if (!saved) continue;
        // The stored name is the trimmed typed name, so "  Picea excelsa " becomes "Picea
        // excelsa".
        EXPECT_EQ(Set().m_Name, Trim(c.typed.name));
        EXPECT_EQ(Set().m_Selection, c.typed.selection);
        EXPECT_EQ(Set().m_PicklistSpecies, c.typed.picklist);
        // Each saved case sends the other view exactly one notice. It is NameChanged when the name
        // changed and RecordChanged when only the flags did.
        ASSERT_EQ(other.notices.size(), 1u);
        EXPECT_EQ(other.notices[0].first, c.code);
    }
}

// The filter opens the set on Larix decidua. Tilia cordata no longer matches L*, so the filter
// gains an OR on the record's ID to keep it in view.
TEST_F(WorkNamesFormTest, RenameUnderAFilterKeepsTheRecordInView) {
    Set().SetFilter("[Name] LIKE 'L*'");
    Set().Requery();
    ASSERT_TRUE(SaveWorkNamesForm(Ctx(), Set(), Typed("Tilia cordata", false, true)));
    EXPECT_EQ(Set().m_Name, "Tilia cordata");
    EXPECT_EQ(Set().GetFilter(), "([Name] LIKE 'L*') OR [ID]=" + std::to_string(Set().m_ID));
}

// The cases trace these rules. new00 and new01 are taken, which gives new02. x10 is taken, which
// gives x11 with two digits kept. y100 is taken, which gives y101. z0 does not exist and is
// returned as it is. A name without digits gains 1.
TEST_F(WorkNamesFormTest, FreeNamesKeepTheirDigits) {
    CDatabase& db = doc.Database();
    for (const char* n : {"new01", "x09", "x10", "y99", "y100", "z"})
        db.Execute(std::string("INSERT INTO [WorkNames]([Name]) VALUES ('") + n + "')");
    struct Case {
        std::string start;
        std::string free;
    };
    const std::vector<Case> cases = {
        {"new00", "new02"},
        {"x09", "x11"},
        {"y99", "y101"},
        {"z0", "z0"},
        {"Larix decidua", "Larix decidua1"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FreeWorkName(db, c.start), c.free) << c.start;
}

// New gives new01 because new00 exists. Copying Larix decidua appends 0, and copying it again
// gives 1 once 0 is taken. The copy of a 110-character name drops one q before the digit, so the
// copy is again 110 characters.
TEST_F(WorkNamesFormTest, NewAndCopyAddAFreeNameAndMakeItCurrent) {
    ASSERT_TRUE(NewWorkNameCommand(Ctx(), Set(), NewWorkNameKind::New));
    EXPECT_EQ(Set().m_Name, "new01");
    EXPECT_TRUE(Set().m_PicklistSpecies);
    GoTo("Larix decidua");
    ASSERT_TRUE(NewWorkNameCommand(Ctx(), Set(), NewWorkNameKind::Copy));
    EXPECT_EQ(Set().m_Name, "Larix decidua0");
    ASSERT_TRUE(NewWorkNameCommand(Ctx(), Set(), NewWorkNameKind::Copy));
    EXPECT_EQ(Set().m_Name, "Larix decidua1");
    const std::string longName(110, 'q');
    doc.Database().Execute("INSERT INTO [WorkNames]([Name]) VALUES ('" + longName + "')");
    Set().Requery();
    GoTo(longName);
    ASSERT_TRUE(NewWorkNameCommand(Ctx(), Set(), NewWorkNameKind::Copy));
    EXPECT_EQ(Set().m_Name, std::string(109, 'q') + "0");
    // Each of the four commands added one record and sent one notice.
    EXPECT_EQ(other.notices.size(), 4u);
    EXPECT_EQ(other.notices.back().first, Notice::RecordsAdded);
    EXPECT_TRUE(port.shown.empty()) << port.LastText();
}

// Picea abies is used by a collection record, so deletion is refused with a message. Once that
// record names Larix decidua instead, a Yes answer deletes it.
TEST_F(WorkNamesFormTest, LinkedNamesAreNotDeleted) {
    GoTo("Picea abies");
    EXPECT_FALSE(DeleteRecordCommand(Ctx(), Set()));
    EXPECT_EQ(port.LastText(),
              "In [Collections] exits at least one record\nwith the current species work name.\nIt is not "
              "possible to delete a work name in this case.\n");
    doc.Database().Execute(
        "UPDATE [Collections] SET [SpeciesName]='Larix decidua' WHERE [SpeciesName]='Picea "
        "abies'");
    port.answers = {Answer::Yes};
    EXPECT_TRUE(DeleteRecordCommand(Ctx(), Set()));
    EXPECT_EQ(Names(), "Abies alba,Larix decidua,new00,Pinus cembra");
    EXPECT_EQ(Species(), "Abies alba,Larix decidua");
}

// The first call is cancelled and deletes nothing. The second counts the three unused names in the
// whole table, even though the filter shows only Abies alba.
TEST_F(WorkNamesFormTest, DeleteAllUnlinkedLeavesTheNamesInUse) {
    port.answers = {Answer::Cancel, Answer::Ok};
    EXPECT_FALSE(DeleteUnlinkedWorkNamesCommand(Ctx(), Set()));
    Set().SetFilter("[Name]='Abies alba'"); // the whole table counts, not the filter
    Set().Requery();
    EXPECT_TRUE(DeleteUnlinkedWorkNamesCommand(Ctx(), Set()));
    EXPECT_EQ(port.shown.at(0).caption, "delete all unlinked records");
    EXPECT_EQ(port.shown.at(0).text.substr(0, port.shown.at(0).text.find('\n')),
              "Delete 3 unlinked work names?");
    EXPECT_EQ(port.LastText(), "Done: 3 unlinked work names were deleted.");
    EXPECT_EQ(Names(), "Abies alba,Picea abies");
    // Nothing left to delete: said so, and no question.
    port.shown.clear();
    // Now every name is used, so the command only says so.
    EXPECT_FALSE(DeleteUnlinkedWorkNamesCommand(Ctx(), Set()));
    EXPECT_EQ(port.Texts(),
              std::vector<std::string>{"Every work name is in use in [Collections]; none was deleted."});
    EXPECT_EQ(Species(), "Abies alba,Picea abies");
    EXPECT_EQ(other.notices.back().first, Notice::RecordsDeleted);

    // With no collection records at all, the command refuses with a different message and deletes
    // nothing.
    doc.Database().Execute("DELETE FROM [Collections]");
    port.answers = {Answer::Ok};
    EXPECT_FALSE(DeleteUnlinkedWorkNamesCommand(Ctx(), Set()));
    EXPECT_EQ(port.LastText(),
              "In [Collections] exits no record.\nThis must be an error.\nIt is not possible to "
              "delete a work name in this case.\n");
}

// The dialog must start on the current name. newIndex 1 picks Larix decidua, the second name in
// sorted order. The records move to it, Picea abies is dropped, and the set moves to Larix decidua
// with the filter widened by an OR on that name.
TEST_F(WorkNamesFormTest, ReplaceMovesTheRecordsAndDropsTheOldName) {
    Set().SetFilter("[Name] LIKE 'P*'");
    Set().Requery();
    GoTo("Picea abies");
    port.dialogs = {[](CDialogModel& m) {
        auto& r = dynamic_cast<CErsetzenDialogModel&>(m);
        EXPECT_EQ(r.names.at(static_cast<size_t>(r.oldIndex)), "Picea abies");
        r.newIndex = 1; // names in order: Abies alba, Larix decidua, ...
        return true;
    }};
    ASSERT_TRUE(ReplaceWorkNameCommand(Ctx(), Set()));
    EXPECT_EQ(Species(), "Abies alba,Larix decidua");
    EXPECT_EQ(Names(), "Abies alba,Larix decidua,new00,Pinus cembra");
    EXPECT_EQ(Set().m_Name, "Larix decidua");
    EXPECT_EQ(Set().GetFilter(), "([Name] LIKE 'P*') OR [Name]='Larix decidua'");
    EXPECT_EQ(other.notices.back().first, Notice::RecordsDeleted);
}

// Clearing the pick-list flag with the filter on changes both records it shows, Picea abies and
// Pinus cembra. The current record stays on Pinus cembra.
TEST_F(WorkNamesFormTest, VisibilityFollowsTheFilter) {
    Set().SetFilter("[Name] LIKE 'P*'");
    Set().Requery();
    GoTo("Pinus cembra");
    ASSERT_TRUE(SetVisibilityCommand(Ctx(), Set(), false));
    EXPECT_EQ(Set().m_Name, "Pinus cembra");
    CForwardSet s;
    s.Open(doc.Database(), "SELECT group_concat([Name],',') FROM [WorkNames] WHERE NOT [PicklistSpecies]");
    EXPECT_EQ(s.GetFieldValue(0).AsText(), "Picea abies,Pinus cembra");
    EXPECT_EQ(other.notices.back().first, Notice::RecordChanged);
}

// The list has a header row followed by one row per name and its length. The last name is written
// as 12 bytes but its expected length is 11, so the length is not a byte count.
TEST_F(WorkNamesFormTest, NameAndLengthListsEveryName) {
    doc.Database().Execute("INSERT INTO [WorkNames]([Name]) VALUES ('Sorbus \xC3\xA1ria')");
    const CTableau t = NameAndLengthList(doc.Database());
    EXPECT_EQ(TableauText(t), "name\tlength\nAbies alba\t10\nLarix decidua\t13\nnew00\t5\nPicea abies\t11\n"
                              "Pinus cembra\t12\nSorbus \xC3\xA1ria\t11\n");
    EXPECT_EQ(t.GetRect(0, 1), (CCellRect{280, 0, 360, 16}));
}

} // namespace nc::test
