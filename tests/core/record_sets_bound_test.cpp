// The three bound record sets, set terms, parallel sets, the species list, and
// applying a filter or sort with BereiteDasErgebnisAuf.
#include "TestSupport.h"
#include "core/app/CNerivoCollectionsDoc.h"
#include "core/db/CCollectionsSet.h"
#include "core/db/CSettingsSetNC.h"
#include "core/db/CWorkNamesSetNC.h"
#include "core/db/RecordSetTermsNC.h"
#include "core/filter/StammDatenFunktionenNC.h"

namespace nc::test {

// A view that records the notices it hears.
struct RecordingView : CViewNC {
    // A view built without a kind counts as a collections list.
    explicit RecordingView(ViewKind viewKind = ViewKind::CollectionsList) : kind(viewKind) {}
    // Each notice is stored with a copy of its hint, so later changes to the caller's hint do not
    // alter what was recorded.
    void OnUpdate(CViewNC* sender, int code, const CZelle& hint) override {
        heard.push_back({sender, code, hint});
    }
    ViewKind Kind() const override { return kind; }
    // The count shows which view HasUnsavedChanges brought forward, and how often.
    void ActivateFrame() override { ++activated; }
    struct Heard {
        CViewNC* sender;
        int code;
        CZelle hint;
    };
    ViewKind kind;
    std::vector<Heard> heard;
    int activated = 0;
};

// The bound ID member holds 64 bits. Editing only Locality and updating must leave the ID of
// 3000000000 as it was.
TEST_F(TempDirTest, BoundNumbersBeyond32BitsAreNotWrapped) {
    CDatabase db;
    db.Open(NewDatabase());
    AddSpecimen(db, "Abrus");
    db.Execute("UPDATE [Collections] SET [ID]=3000000000");
    CCollectionsSet set;
    set.Open(db);
    EXPECT_EQ(set.m_ID, 3000000000);
    set.Edit();
    set.m_Locality = "edited";
    set.Update(); // the unchanged ID is not written back wrapped
    EXPECT_EQ(set.m_ID, 3000000000);
    EXPECT_EQ(set.m_Locality, "edited");
}

// Before Open, the members already hold the fields' defaults, matching what AddNew gives in the
// generic set.
TEST(BoundSets, InitialValuesBeforeAnyRecordIsRead) {
    CCollectionsSet c;
    EXPECT_EQ(c.m_SpeciesName, "unknown");
    EXPECT_EQ(c.m_Altitude, -999);
    EXPECT_EQ(c.m_Latitude, 0.0);
    EXPECT_FALSE(c.m_SelectionTemp_2);
    EXPECT_EQ(c.GetDefaultSQL(), "[Collections]");
    CWorkNamesSetNC w;
    EXPECT_TRUE(w.m_PicklistSpecies);
    EXPECT_EQ(w.GetDefaultSQL(), "[WorkNames]");
    CSettingsSetNC s;
    EXPECT_EQ(s.GetDefaultSQL(), "[Settings]");
}

// Each specimen gets a second text, "at " plus its first letter. "O'Brien's weed" exists so that
// apostrophe quoting can be exercised in criteria.
class BoundSetTest : public TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        db.Open(NewDatabase());
        for (const char* s : {"Acacia", "Abrus", "Ziziphus", "O'Brien's weed"})
            AddSpecimen(db, s, std::string("at ") + s[0]);
    }
    CDatabase db;
};

// Members are reloaded on every move. Update writes the changed members, and CancelUpdate restores
// them. AddNew resets them to the defaults, and the new row gets ID 5 after the four already
// present.
TEST_F(BoundSetTest, MembersFollowTheCurrentRecordAndUpdateWritesWhatChanged) {
    CCollectionsSet rs;
    rs.Open(db);
    EXPECT_EQ(rs.m_SpeciesName, "Acacia");
    rs.MoveNext();
    EXPECT_EQ(rs.m_SpeciesName, "Abrus");
    rs.Edit();
    rs.m_Locality = "Brandberg";
    rs.m_Altitude = 1200;
    rs.Update();
    EXPECT_EQ(rs.GetFieldValue("Locality").AsText(), "Brandberg");
    EXPECT_EQ(rs.m_Altitude, 1200);
    rs.Edit();
    rs.m_Locality = "changed my mind";
    rs.CancelUpdate();
    EXPECT_EQ(rs.m_Locality, "Brandberg");

    rs.AddNew();
    EXPECT_EQ(rs.m_SpeciesName, "unknown");
    EXPECT_EQ(rs.m_Altitude, -999);
    rs.m_SpeciesName = "Ziziphus";
    rs.m_SpNameOriginal = "Ziziphus mucronata";
    rs.m_Latitude = -22.5;
    rs.Update();
    EXPECT_EQ(rs.m_SpeciesName, "Abrus"); // back on the record that was current
    rs.SetBookmark(rs.GetLastModifiedBookmark());
    EXPECT_EQ(rs.m_SpNameOriginal, "Ziziphus mucronata");
    EXPECT_EQ(rs.m_Latitude, -22.5);
    EXPECT_EQ(rs.m_ID, 5);
}

// Display name, bracketed display name, table name and class name all resolve to the same data set
// and the same code: 28 for collections and 29 for work names.
TEST(SetTerms, EveryNameOfADataSetAndItsCode) {
    CScriptedInteractionNC port;
    struct Case {
        const char* term;
        const char* display;
        const char* table;
        const char* bracketed;
        const char* cls;
        int code;
    };
    const Case cases[] = {
        {"Collections", "Collections", "Collections", "[Collections]", "CCollectionsSet", 28},
        {"CCollectionsSet", "Collections", "Collections", "[Collections]", "CCollectionsSet", 28},
        {"[Work names]", "Work names", "WorkNames", "[WorkNames]", "CWorkNamesSetNC", 29},
        {"WorkNames", "Work names", "WorkNames", "[WorkNames]", "CWorkNamesSetNC", 29},
        {"CWorkNamesSetNC", "Work names", "WorkNames", "[WorkNames]", "CWorkNamesSetNC", 29},
    };
    for (const auto& c : cases) {
        const std::optional<DataSet> set = DataSetOfTerm(c.term);
        ASSERT_TRUE(set.has_value()) << c.term;
        const CDataSetNames& n = Names(*set);
        EXPECT_STREQ(n.display, c.display);
        EXPECT_STREQ(n.table, c.table);
        EXPECT_STREQ(n.bracketed, c.bracketed);
        EXPECT_STREQ(n.className, c.cls);
        EXPECT_EQ(SetCode(port, c.term), c.code);
        // DataTableNames returns the address of the entry from Names, not a copy.
        EXPECT_EQ(DataTableNames(set), &n);
    }
    EXPECT_TRUE(port.shown.empty());
    // Settings is a known data set but has no names entry, so SetCode reports an error and returns
    // 255.
    EXPECT_EQ(DataSetOfTerm("[Settings]"), DataSet::Settings);
    EXPECT_EQ(DataTableNames(DataSet::Settings), nullptr);
    EXPECT_EQ(DataSetOfTerm("Plants"), std::nullopt);
    EXPECT_EQ(SetCode(port, "Settings"), 255);
    EXPECT_EQ(port.LastText(), "Error 3173898: Unknown term of set: Settings");

    // Record sets tell their data set themselves; a set over any other source has none.
    EXPECT_EQ(CCollectionsSet().Kind(), DataSet::Collections);
    EXPECT_EQ(CWorkNamesSetNC().Kind(), DataSet::WorkNames);
    EXPECT_EQ(CSettingsSetNC().Kind(), DataSet::Settings);
    EXPECT_EQ(CRecordSet().Kind(), std::nullopt);
}

// A parallel set is a new, unopened set of the same class, made only for collections. For Settings
// it is null, with a message.
TEST_F(BoundSetTest, ParallelSetsAndTheSpeciesList) {
    CCollectionsSet c;
    CSettingsSetNC s;
    auto p = CreateParallelSet(port, c);
    ASSERT_TRUE(p);
    EXPECT_NE(dynamic_cast<CCollectionsSet*>(p.get()), nullptr);
    EXPECT_FALSE(p->IsOpen());
    EXPECT_EQ(CreateParallelSet(port, s), nullptr);
    EXPECT_EQ(port.LastText(), "Error 647310: For this set a parallel set couldn't be created.");

    // FillSpeciesList replaces the list's old contents and ignores the set's filter. It includes
    // the Abrus added after Open, keeps duplicates, returns names in sorted order and leaves the
    // filter cleared.
    c.SetFilter("[SpeciesName]='Abrus'");
    c.Open(db);
    AddSpecimen(db, "Abrus");
    std::vector<std::string> list{"stale"};
    FillSpeciesList(port, c, list);
    EXPECT_EQ(list, (std::vector<std::string>{"Abrus", "Abrus", "Acacia", "O'Brien's weed", "Ziziphus"}));
    EXPECT_EQ(c.GetFilter(), "");
    s.Open(db);
    FillSpeciesList(port, s, list);
    EXPECT_EQ(port.LastText(), "Error 377821: something to do");
}

// The document supplies the collections set for the database file, and two views are registered.
// count and bookmark start with marker values, so each case can tell whether they were written.
class PrepareResultTest : public BoundSetTest {
protected:
    void SetUp() override {
        BoundSetTest::SetUp();
        rs = &doc.CollectionsSet(db.Path());
        doc.AddView(&sender);
        doc.AddView(&other);
    }
    CNerivoCollectionsDoc doc;
    CCollectionsSet* rs = nullptr;
    RecordingView sender, other;
    std::string count = "untouched";
    int64_t bookmark = -1;
};

// A filter that still contains the current record keeps it current. count receives the record
// count as text and bookmark the current bookmark. Every view except the sender hears code -1,
// with the filter text and bookmark in the hint.
TEST_F(PrepareResultTest, KeepsTheCurrentRecordWhenTheFilterKeepsIt) {
    rs->MoveNext(); // Abrus
    ASSERT_TRUE(BereiteDasErgebnisAuf(port, ResultMode::Filter, "[SpeciesName] LIKE 'A*'", *rs, &sender,
                                      count, bookmark));
    EXPECT_EQ(rs->m_SpeciesName, "Abrus");
    EXPECT_EQ(count, "2");
    EXPECT_EQ(bookmark, rs->GetBookmark());
    ASSERT_EQ(other.heard.size(), 1u);
    EXPECT_TRUE(sender.heard.empty());
    EXPECT_EQ(other.heard[0].code, -1);
    EXPECT_EQ(other.heard[0].hint.texts[0], "[SpeciesName] LIKE 'A*'");
    EXPECT_EQ(other.heard[0].hint.bookmark, bookmark);

    ASSERT_TRUE(BereiteDasErgebnisAuf(port, ResultMode::Filter, "[SpeciesName] LIKE '*s*'", *rs, &sender,
                                      count, bookmark));
    EXPECT_EQ(rs->m_SpeciesName, "Abrus"); // still inside
    ASSERT_TRUE(BereiteDasErgebnisAuf(port, ResultMode::Filter, "[SpeciesName]<>'Abrus'", *rs, &sender, count,
                                      bookmark));
    // Once Abrus is filtered out, the first record of the new set becomes current.
    EXPECT_EQ(rs->m_SpeciesName, "Acacia"); // not inside any more: the first record
    // A sort sends code -2 and keeps the current record. Ziziphus comes first because the three
    // remaining names are now in descending order.
    ASSERT_TRUE(
        BereiteDasErgebnisAuf(port, ResultMode::Sort, "[SpeciesName] DESC", *rs, &sender, count, bookmark));
    EXPECT_EQ(rs->m_SpeciesName, "Acacia");
    EXPECT_EQ(other.heard.back().code, -2);
    rs->MoveFirst();
    EXPECT_EQ(rs->m_SpeciesName, "Ziziphus");
    EXPECT_TRUE(port.shown.empty());
}

// Every rejected text leaves the filter, sort, count, bookmark and notices exactly as the last
// accepted call left them. Each kind of failure has its own message.
TEST_F(PrepareResultTest, RejectedTextsLeaveTheAcceptedOnes) {
    ASSERT_TRUE(BereiteDasErgebnisAuf(port, ResultMode::Filter, "[SpeciesName]<>'Abrus'", *rs, &sender, count,
                                      bookmark));
    count = "untouched";
    bookmark = -1;
    const size_t heard = other.heard.size();

    struct Case {
        ResultMode mode;
        std::string text;
        std::string message;
    };
    const std::vector<Case> cases = {
        {ResultMode::Filter, "[SpeciesName]='Nothing'",
         "No record found.\nfilter expression: \n[SpeciesName]='Nothing'"},
        {ResultMode::Filter, "[Nonsense]=1",
         "Error 124578:\nno such column: Nonsense\n"
         "Perhaps the current field does not match with the filter expression."},
        {ResultMode::Filter, "[SpeciesName]=", "Error 124579:\nnear \")\": syntax error"},
        {ResultMode::Sort, "[Nonsense]", "Error 143102: Reason unknown"},
        {static_cast<ResultMode>(-3), "x",
         "unzulässiger Aufruf von CStammDatenFunktionenNC::BereiteDasErgebnisAuf"},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(BereiteDasErgebnisAuf(port, c.mode, c.text, *rs, &sender, count, bookmark)) << c.text;
        EXPECT_EQ(port.LastText(), c.message);
        EXPECT_EQ(rs->GetFilter(), "[SpeciesName]<>'Abrus'");
        EXPECT_EQ(rs->GetSort(), "");
        EXPECT_EQ(rs->GetRecordCount(), 3);
    }
    EXPECT_EQ(count, "untouched");
    EXPECT_EQ(bookmark, -1);
    EXPECT_EQ(other.heard.size(), heard);

    // This builds 1200 nested levels of parentheses, which the engine refuses as too deep; the
    // message then carries the extended-filter hint.
    std::string deep = "[ID]=1";
    for (int i = 0; i < 1200; ++i)
        deep = "(" + deep + " OR [ID]=" + std::to_string(i) + ")";
    EXPECT_FALSE(BereiteDasErgebnisAuf(port, ResultMode::Filter, deep, *rs, &sender, count, bookmark));
    EXPECT_EQ(port.LastText().rfind("Error 714590:\n", 0), 0u);
    EXPECT_NE(port.LastText().find(
                  "\nPerhaps the filter criterion is too complex. Please use the extended filter."),
              std::string::npos);
}

// Doubling an apostrophe inside a quoted literal matches a name that contains apostrophes.
TEST_F(PrepareResultTest, ApostrophesInNamesWorkInCriteria) {
    ASSERT_TRUE(BereiteDasErgebnisAuf(port, ResultMode::Filter, "[SpeciesName]='O''Brien''s weed'", *rs,
                                      &sender, count, bookmark));
    EXPECT_EQ(rs->m_SpeciesName, "O'Brien's weed");
}

// A notice reaches every view except the sender, and a null sender reaches all of them.
// HasUnsavedChanges names the changed table and activates that table's form. When both flags are
// set, Collections is the one reported. A removed view hears nothing more.
TEST(Document, NoticesReachEveryOtherViewAndUnsavedEditsAreGuarded) {
    CNerivoCollectionsDoc doc;
    RecordingView list, form(ViewKind::CollectionsForm), wform(ViewKind::WorkNamesForm);
    doc.AddView(&list);
    doc.AddView(&form);
    doc.AddView(&wform);
    EXPECT_EQ(list.GetDocument(), &doc);
    CZelle hint;
    hint.id = 7;
    doc.UpdateAllViews(&list, -9, hint);
    EXPECT_TRUE(list.heard.empty());
    ASSERT_EQ(form.heard.size(), 1u);
    EXPECT_EQ(form.heard[0].hint.id, 7);
    EXPECT_EQ(wform.heard.size(), 1u);
    doc.UpdateAllViews(nullptr, -4, hint);
    EXPECT_EQ(list.heard.size(), 1u);

    CScriptedInteractionNC port;
    EXPECT_FALSE(doc.HasUnsavedChanges(port));
    EXPECT_TRUE(port.shown.empty());
    doc.m_workNamesChanged = true;
    EXPECT_TRUE(doc.HasUnsavedChanges(port));
    EXPECT_EQ(port.LastText(), "Data changes of [WorkNames] arn't saved or rejected!");
    EXPECT_EQ(wform.activated, 1);
    doc.m_collectionsChanged = true;
    EXPECT_TRUE(doc.HasUnsavedChanges(port));
    EXPECT_EQ(port.LastText(), "Data changes of [Collections] arn't saved or rejected!");
    EXPECT_EQ(form.activated, 1);
    doc.RemoveView(&form);
    doc.UpdateAllViews(nullptr, -4, hint);
    EXPECT_EQ(form.heard.size(), 2u); // no longer told
}

} // namespace nc::test
