// The Collections form's rules: save with work names, new and copy, typing help, undo.
#include "TestSupport.h"
#include "core/app/CMemorySettingsStoreNC.h"
#include "core/app/CNerivoCollectionsDoc.h"
#include "core/db/CForwardSet.h"
#include "core/engine/CStatement.h"
#include "core/views/CollectionsFormFunctionsNC.h"
#include "core/views/SelectionDeletionNC.h"

#include <chrono>

namespace nc::test {

namespace {
// This view keeps every notice sent to it as a pair of code and hint; the tests read the last one.
struct Listener : CViewNC {
    void OnUpdate(CViewNC*, int code, const CZelle& hint) override { notices.emplace_back(code, hint); }
    ViewKind Kind() const override { return ViewKind::CollectionsList; }
    std::vector<std::pair<int, CZelle>> notices;
};
// This view ignores updates. The form functions get it as the view that sends notices.
struct Form : CViewNC {
    void OnUpdate(CViewNC*, int, const CZelle&) override {}
    ViewKind Kind() const override { return ViewKind::CollectionsForm; }
};
} // namespace

class FormTest : public TempDirTest {
protected:
    // Seven specimens give seven work names. With the hidden name and the apostrophe name there
    // are nine in the table, of which eight are offered in the pick list. All records get the same
    // coordinates and altitude, and a family with blanks around it.
    void SetUp() override {
        TempDirTest::SetUp();
        path = NewDatabase();
        CDatabase db;
        db.Open(path);
        for (const char* s :
             {"Abrus precatorius", "Acacia erioloba", "Acacia mellifera", "Adansonia digitata",
              "Albizia anthelmintica", "Aloe dichotoma", "Aristida adscensionis"})
            AddSpecimen(db, s, "somewhere");
        db.Execute("INSERT INTO [WorkNames]([Name],[PicklistSpecies]) VALUES ('Hidden name',FALSE)");
        // The apostrophes are doubled inside the SQL literal. PicklistSpecies is not set here, and
        // this name is offered afterwards.
        db.Execute("INSERT INTO [WorkNames]([Name]) VALUES ('O''Brien''s weed')");
        db.Execute("UPDATE [Collections] SET [Latitude]=-22.5,[Longitude]=17.25,[Altitude]=1200,[Family]=' "
                   "Fabaceae '");
        // The views are added before the initial update, so the list receives the notices that
        // later calls send.
        doc.AddView(&form);
        doc.AddView(&list);
        CollectionsFormInitialUpdate(port, settings, doc, path);
    }
    // Count returns the first field of the first row as an integer, whether that is a count or a
    // single value.
    int64_t Count(const std::string& sql) {
        CForwardSet s;
        s.Open(doc.Database(), sql);
        return s.GetFieldValue(0).AsInt();
    }
    std::string path;
    CNerivoCollectionsDoc doc;
    CMemorySettingsStoreNC settings;
    Form form;
    Listener list;
};

TEST_F(FormTest, LoadsTheCurrentRecord) {
    const CCollectionsFormData d = LoadCollectionsForm(doc.Collections());
    EXPECT_EQ(d.speciesName, "Abrus precatorius");
    EXPECT_EQ(d.latitude, "-22.5");
    EXPECT_EQ(d.altitude, "1200");
    // The short info is the record count and the current position: 7 records, on the first.
    EXPECT_EQ(d.shortInfo, "7 | 1");
    EXPECT_EQ(doc.PickList().GetFilter(), "[PicklistSpecies]=true");
    EXPECT_EQ(doc.PickList().GetRecordCount(), 8); // the hidden name is not offered
}

TEST_F(FormTest, SaveFollowsTheWorkNameRules) {
    CCollectionsFormData d = LoadCollectionsForm(doc.Collections());
    struct Case {
        std::string typed;
        std::string stored;
        std::string message;
        int64_t workNames;
        int code;
    };
    // For the blank name nothing is saved and the stored name stays as it was. For a name that
    // differs only in letter case, the existing spelling is stored. A save with a new name sends
    // -3 to the list; a save with the same name sends -4.
    const std::vector<Case> cases = {
        {"   ", "Abrus precatorius",
         "The name must not be empty.\nPlease type or select a name\nand retry to save the record.", 9, 0},
        {"  acacia ERIOLOBA ", "Acacia erioloba",
         "Caution! The entered name and an already existing work name\ndiffer only in upper and lower "
         "letters. The "
         "existing name will be used.",
         9, -3},
        {"Hidden name", "Hidden name", "", 9, -3}, // known but not offered: now offered, not added twice
        {"Welwitschia mirabilis", "Welwitschia mirabilis", "", 10, -3}, // new: added once, offered
        {"Welwitschia mirabilis", "Welwitschia mirabilis", "", 10, -4}, // unchanged name
        {"O'Brien's weed", "O'Brien's weed", "", 10, -3},
    };
    // All cases edit the same form data on the same record, in order, so the fifth case finds the
    // name that the fourth stored.
    for (const auto& c : cases) {
        // The shown texts are cleared, so LastText is empty when a case shows nothing.
        port.shown.clear();
        d.speciesName = c.typed;
        const bool saved = SaveCollectionsForm(port, doc, &form, d);
        EXPECT_EQ(saved, c.code != 0) << c.typed;
        EXPECT_EQ(port.LastText(), c.message) << c.typed;
        EXPECT_EQ(doc.Collections().m_SpeciesName, c.stored) << c.typed;
        EXPECT_EQ(Count("SELECT count(*) FROM [WorkNames]"), c.workNames) << c.typed;
        if (saved) {
            EXPECT_EQ(list.notices.back().first, c.code);
            EXPECT_EQ(list.notices.back().second.texts[HintText::Marker], "ChangeInWorkname");
        }
    }
    // Saving the hidden name turned on its pick list flag; it did not add a second row.
    EXPECT_EQ(Count("SELECT count(*) FROM [WorkNames] WHERE [PicklistSpecies]=TRUE AND [Name]='Hidden name'"),
              1);
}

TEST_F(FormTest, SaveChecksNumbersBeforeWritingAnything) {
    CCollectionsFormData d = LoadCollectionsForm(doc.Collections());
    d.speciesName = "Brand new name";
    d.altitude = "99999";
    // The altitude is refused before any work name is written, so the new name is not in the table
    // afterwards.
    EXPECT_FALSE(SaveCollectionsForm(port, doc, &form, d));
    EXPECT_EQ(port.LastText(), "Altitude: 99999.000000 value greater than 32767.000000");
    EXPECT_EQ(Count("SELECT count(*) FROM [WorkNames] WHERE [Name]='Brand new name'"), 0);
    d.altitude = "850";
    // A thousands separator beside a decimal comma cannot be read for sure: refused, field named.
    d.latitude = "-1.019,5";
    EXPECT_FALSE(SaveCollectionsForm(port, doc, &form, d));
    EXPECT_EQ(port.LastText(), "Latitude: '-1.019,5' is not a number; write it like -22.5");
    d.latitude = "-19,5"; // a decimal comma alone is taken as the point
    // The selection flag set in the form data is saved along with the numbers.
    d.selection = true;
    ASSERT_TRUE(SaveCollectionsForm(port, doc, &form, d));
    EXPECT_EQ(doc.Collections().m_Altitude, 850);
    EXPECT_EQ(doc.Collections().m_Latitude, -19.5);
    EXPECT_TRUE(doc.Collections().m_Selection);
}

TEST_F(FormTest, NewGivesAResetRecordAndCopyKeepsTheValues) {
    // With true, New starts a record from the defaults. The previous name is kept as the original
    // name, the count goes from 7 to 8, the list gets -7, and 'new' is added to the pick list.
    ASSERT_TRUE(NewCollectionsRecord(port, doc, &form, true));
    CCollectionsSet& set = doc.Collections();
    EXPECT_EQ(set.m_SpeciesName, "new");
    EXPECT_EQ(set.m_SpNameOriginal, "Abrus precatorius");
    EXPECT_EQ(set.m_Latitude, 0.0);
    EXPECT_EQ(set.m_Longitude, 0.0);
    EXPECT_EQ(set.m_Altitude, -999);
    EXPECT_EQ(set.m_Locality, "");
    EXPECT_TRUE(set.m_SelectionTemp);
    EXPECT_EQ(set.GetRecordCount(), 8);
    EXPECT_EQ(list.notices.back().first, -7);
    EXPECT_EQ(Count("SELECT [PicklistSpecies] FROM [WorkNames] WHERE [Name]='new'"), 1);

    doc.Database().Execute("UPDATE [Collections] SET [Country]='Namibia',[Duplicates]=4 WHERE [ID]=1");
    set.SetBookmark(1);
    // With false, New copies the record at bookmark 1, including the Country and Duplicates set
    // directly in the database. It gets ID 9, and no message is shown.
    ASSERT_TRUE(NewCollectionsRecord(port, doc, &form, false));
    EXPECT_EQ(set.m_SpeciesName, "Abrus precatorius");
    EXPECT_EQ(set.m_Family, "Fabaceae"); // texts trimmed
    EXPECT_EQ(set.m_Altitude, 1200);
    EXPECT_EQ(set.m_ID, 9);
    EXPECT_TRUE(port.shown.empty());
    // The copy takes the values but not the identifier; New starts from the defaults.
    EXPECT_EQ(Count("SELECT [Duplicates] FROM [Collections] WHERE [ID]=9 AND [Country]='Namibia'"), 4);
    EXPECT_EQ(Count("SELECT [Duplicates] FROM [Collections] WHERE [ID]=8 AND [Country]=''"), 1);
    // Every one of the nine records has its own OccurrenceID, so a copy does not take the one it
    // was copied from.
    EXPECT_EQ(Count("SELECT count(DISTINCT [OccurrenceID]) FROM [Collections]"), 9);
}

TEST_F(FormTest, NewUnderAFilterThatExcludesItWidensTheFilterOnce) {
    CCollectionsSet& set = doc.Collections();
    set.SetFilter("[SpeciesName] LIKE 'Acacia*'");
    set.Requery();
    ASSERT_TRUE(NewCollectionsRecord(port, doc, &form, true));
    // The filter shows two Acacias. The new record would not match it, so the filter is widened
    // with [SelectionTemp]=true, and 2 records plus the new one make 3.
    EXPECT_EQ(set.GetFilter(), "([SpeciesName] LIKE 'Acacia*') OR [SelectionTemp]=true");
    EXPECT_EQ(set.m_SpeciesName, "new");
    EXPECT_EQ(set.GetRecordCount(), 3);
    ASSERT_TRUE(NewCollectionsRecord(port, doc, &form, true));
    // The second New finds the filter already widened and leaves it as it is. The count goes to 4,
    // with two temporarily selected records.
    EXPECT_EQ(set.GetFilter(), "([SpeciesName] LIKE 'Acacia*') OR [SelectionTemp]=true");
    EXPECT_EQ(set.GetRecordCount(), 4);
    EXPECT_EQ(Count("SELECT count(*) FROM [Collections] WHERE [SelectionTemp]=TRUE"), 2);
}

TEST_F(FormTest, TypingHelpCompletesFromThePickList) {
    CWorkNamesSetNC& pick = doc.PickList();
    CTypingHelp h = TypingHelp(pick, "A", "Ac", false);
    EXPECT_TRUE(h.completed);
    EXPECT_EQ(h.name, "Acacia erioloba");
    // Two characters were typed; the rest of the name is the completion.
    EXPECT_EQ(h.typedLength, 2u);
    // The completed name is not among the proposals. The others follow in order: Abrus 0, Acacia
    // mellifera 1, and on to Aristida 5.
    EXPECT_EQ(h.proposals[0], "Abrus precatorius");
    EXPECT_EQ(h.proposals[1], "Acacia mellifera");
    EXPECT_EQ(h.proposals[5], "Aristida adscensionis");
    h = TypingHelp(pick, "Acacia erioloba", "Acacia eriolob", false); // Backspace: no completion
    EXPECT_FALSE(h.completed);
    EXPECT_FALSE(h.proposalsChanged);
    h = TypingHelp(pick, "A", "ab", false);
    EXPECT_EQ(h.name, "Abrus precatorius"); // as the work name is written
    EXPECT_EQ(h.typedLength, 2u);
    h = TypingHelp(pick, "A", "ab", true);
    EXPECT_FALSE(h.completed); // case sensitive: "Abrus" does not begin with "ab"
    h = TypingHelp(pick, "", "Ad", false);
    EXPECT_EQ(h.name, "Adansonia digitata");
    h = TypingHelp(pick, "", "O'", false);
    EXPECT_EQ(h.name, "O'Brien's weed");
    h = TypingHelp(pick, "", "Zz", false);
    EXPECT_FALSE(h.completed);
    // StepWorkName moves one name through the pick list in its order.
    h = StepWorkName(pick, "Acacia erioloba", 1);
    EXPECT_EQ(h.name, "Acacia mellifera");
    h = StepWorkName(pick, "Abrus precatorius", -1);
    EXPECT_EQ(h.name, "Abrus precatorius"); // the first stays the first
}

TEST_F(FormTest, SelectionToggleAndNoticesFromTheList) {
    // The toggle sets the selection and sends -4 to the list.
    ASSERT_TRUE(ToggleSelectionCommand({port, settings, &doc, &form}, doc.Collections()));
    EXPECT_TRUE(doc.Collections().m_Selection);
    EXPECT_EQ(list.notices.back().first, -4);
    CZelle hint;
    hint.bookmark = 5;
    // Code -9 from the list, with bookmark 5, moves the form to record 5.
    EXPECT_TRUE(CollectionsFormOnUpdate(port, doc, &list, -9, hint));
    EXPECT_EQ(doc.Collections().m_ID, 5);
    doc.Database().Execute("UPDATE [Collections] SET [Locality]='changed elsewhere' WHERE [ID]=5");
    // Code -4 reads the current record again, so a change made through another connection is
    // shown.
    EXPECT_TRUE(CollectionsFormOnUpdate(port, doc, &list, -4, hint));
    EXPECT_EQ(LoadCollectionsForm(doc.Collections()).locality, "changed elsewhere");
}

TEST_F(TempDirTest, FormInitialUpdateRestoresTheStoredFilterAndFillsAnEmptyTable) {
    const std::string path = NewDatabase();
    CMemorySettingsStoreNC settings;
    // The settings choose the standard filter, and that filter, along with the sort, is restored
    // when the form starts.
    settings.WriteText("FilterCriterion", "FilterCollectionsKindOf", "FilterStandardCollections");
    settings.WriteText("FilterCriterion", "FilterStandardCollections", "[Altitude]=-999");
    settings.WriteText("SortCriterion", "SortGeneralCollections", "[SpeciesName] DESC");
    CNerivoCollectionsDoc doc;
    CollectionsFormInitialUpdate(port, settings, doc, path);
    EXPECT_EQ(doc.Collections().GetFilter(), "[Altitude]=-999");
    EXPECT_EQ(doc.Collections().GetSort(), "[SpeciesName] DESC");
    // The empty table gets a record named 'unspecified', which gives the pick list its one name.
    EXPECT_EQ(doc.Collections().m_SpeciesName, "unspecified");
    EXPECT_EQ(doc.PickList().GetRecordCount(), 1);
    EXPECT_TRUE(port.shown.empty());
}

TEST_F(FormTest, ACompletedNameIsSavedWithoutACaseWarning) {
    CCollectionsFormData d = LoadCollectionsForm(doc.Collections());
    // The completed name is written as in the pick list, so saving it gives no warning about
    // letter case.
    d.speciesName = TypingHelp(doc.PickList(), "A", "ac", false).name;
    ASSERT_TRUE(SaveCollectionsForm(port, doc, &form, d));
    EXPECT_TRUE(port.shown.empty()) << port.LastText();
    EXPECT_EQ(doc.Collections().m_SpeciesName, "Acacia erioloba");
}

TEST_F(FormTest, SaveWritesOnlyTheFieldsTheUserChanged) {
    const double lat = -22.123456789012346, lon = 17.98765432109876;
    CDatabase other;
    other.Open(path);
    CStatement put(other, "UPDATE [Collections] SET [Latitude]=?1,[Longitude]=?2 WHERE [ID]=1");
    put.BindDouble(1, lat);
    put.BindDouble(2, lon);
    put.Step();
    CCollectionsSet& set = doc.Collections();
    set.Move(0);
    CCollectionsFormData d = LoadCollectionsForm(set);
    // The latitude stored at full double precision comes back from its form text as the same
    // double.
    EXPECT_EQ(std::strtod(d.latitude.c_str(), nullptr), lat); // shown as the same number
    EXPECT_EQ(d.longitude, "17.98765432109876");
    // Meanwhile another program moves the record a little; the user edits only the locality.
    other.Execute("UPDATE [Collections] SET [Longitude]=18.5 WHERE [ID]=1");
    d.locality = "Kuiseb";
    // Only the locality was edited. The save must leave the other program's longitude, 18.5, as it
    // is, and must not write back the value the form loaded.
    ASSERT_TRUE(SaveCollectionsForm(port, doc, &form, d));
    CStatement read(other, "SELECT [Latitude],[Longitude],[Locality] FROM [Collections] WHERE [ID]=1");
    ASSERT_TRUE(read.Step());
    EXPECT_EQ(read.ColumnDouble(0), lat);
    EXPECT_EQ(read.ColumnDouble(1), 18.5);
    EXPECT_EQ(read.ColumnText(2), "Kuiseb");
}

TEST_F(FormTest, ARecordThatCannotBeReadIsNeitherShownNorSavedInto) {
    CCollectionsSet& set = doc.Collections();
    CCollectionsFormData first = LoadCollectionsForm(set);
    // With no lock wait, the busy answer comes at once.
    doc.Database().SetLockWait(std::chrono::milliseconds(0)); // the same answer as after the wait, at once
    CDatabase other;
    other.Open(path);
    other.Execute("BEGIN EXCLUSIVE");
    set.MoveNext();
    // Record 2 cannot be read while the other connection holds its exclusive lock. The position
    // still moves to 2, but the fields are empty and the record is marked as not readable.
    const CCollectionsFormData shown = LoadCollectionsForm(set);
    EXPECT_EQ(shown.shortInfo, "7 | 2");
    EXPECT_EQ(shown.speciesName, ""); // never the record shown before
    EXPECT_FALSE(shown.readable);
    EXPECT_FALSE(ShowCollectionsRecord(port, doc, &form).readable);
    EXPECT_EQ(port.LastText().rfind("Error 063110: The database is busy", 0), 0u) << port.LastText();
    other.Execute("COMMIT");
    first.locality = "written into the wrong record";
    // Saving the first record's data after moving away is refused. All seven localities are still
    // 'somewhere'.
    EXPECT_FALSE(SaveCollectionsForm(port, doc, &form, first));
    EXPECT_EQ(port.LastText(), "Error 063104: It is not possible to save the record in this moment.");
    EXPECT_EQ(Count("SELECT count(*) FROM [Collections] WHERE [Locality]='somewhere'"), 7);
    // Asked again, the record is read.
    EXPECT_TRUE(RereadCollectionsRecord(port, doc, &form));
    EXPECT_EQ(LoadCollectionsForm(set).speciesName, "Acacia erioloba");
}

TEST_F(FormTest, ARecordDeletedByAnotherProgramIsSkipped) {
    struct Case {
        int64_t current, next;
    };
    // If record 2 is deleted, record 3 is shown next. If the last record, 7, is deleted, there is
    // none after it and record 6 is shown.
    for (const Case c : {Case{2, 3}, Case{7, 6}}) {
        CCollectionsSet& set = doc.Collections();
        set.Requery();
        ASSERT_TRUE(set.FindFirst("[ID]=" + std::to_string(c.current)));
        CDatabase other;
        other.Open(path);
        other.Execute("DELETE FROM [Collections] WHERE [ID]=" + std::to_string(c.current));
        list.notices.clear();
        port.shown.clear();
        EXPECT_FALSE(RereadCollectionsRecord(port, doc, &form)) << c.current;
        EXPECT_EQ(port.LastText(),
                  "Error 063111: The record has been deleted by another program.\nThe next record is shown.");
        EXPECT_EQ(set.m_ID, c.next);
        EXPECT_EQ(LoadCollectionsForm(set).speciesName, set.m_SpeciesName);
        ASSERT_FALSE(list.notices.empty());
        // The list is told with -8 that the record changed, and the record that is now current is
        // read at once.
        EXPECT_EQ(list.notices.back().first, -8);
        EXPECT_TRUE(RereadCollectionsRecord(port, doc, &form)); // the next one is there
    }
}

TEST_F(FormTest, TheFilterLineTellsTheFilterInForce) {
    struct Case {
        // An expected line ending in a blank is a prefix that a description follows; any other
        // expected line is the whole text.
        std::string kind, stored, inForce, line; // line: the whole text, or its beginning for a description
    };
    // When the filter in force is empty, the line says 'no filter'. When it equals the stored
    // filter, or is that filter widened by [SelectionTemp], it is named by its kind. With no
    // stored kind, or a different filter in force, the filter's text is shown.
    const std::vector<Case> cases = {
        {"FilterStandardCollections", "[Altitude]>0", "", "no filter"}, // cleared by a command
        {"FilterStandardCollections", "[Altitude]>0", "[Altitude]>0", "Standard: "},
        {"FilterGeneralCollections", "[SelectionTemp]=true", "[SelectionTemp]=true", "Extended: "},
        {"FilterStandardCollections", "[Altitude]>0", "([Altitude]>0) OR [SelectionTemp]=true", "Standard: "},
        {"FilterNoCollections", "", "[Altitude]>0", "Filter: [Altitude]>0"},
        {"FilterStandardCollections", "[Altitude]>0", "[Altitude]<0", "Filter: [Altitude]<0"},
    };
    CCollectionsSet& set = doc.Collections();
    for (const auto& c : cases) {
        settings.WriteText("FilterCriterion", "FilterCollectionsKindOf", c.kind);
        settings.WriteText("FilterCriterion", c.kind, c.stored);
        set.SetFilter(c.inForce);
        const std::string line = FormFilterLine(port, settings, set);
        EXPECT_EQ(line.substr(0, c.line.size()), c.line) << c.inForce;
        // The line equals the expected text exactly only when that text is a whole line.
        EXPECT_EQ(line == c.line, c.line.back() != ' ') << line;
    }
}

} // namespace nc::test
