// The list machinery: which records show in which rows, moves, clicks, notices.
#include "TestSupport.h"
#include "core/app/CMemorySettingsStoreNC.h"
#include "core/app/CNerivoCollectionsDoc.h"
#include "core/app/RecordRoutinesNC.h"
#include "core/db/CForwardSet.h"
#include "core/views/ListViewFunctions.h"

namespace nc::test {

namespace {
struct Listener : CViewNC {
    void OnUpdate(CViewNC*, int code, const CZelle& hint) override {
        notices.emplace_back(code, hint.bookmark);
    }
    ViewKind Kind() const override { return ViewKind::CollectionsForm; }
    std::vector<std::pair<int, int64_t>> notices;
};
struct ListView : CViewNC {
    void OnUpdate(CViewNC*, int, const CZelle&) override {}
    ViewKind Kind() const override { return ViewKind::CollectionsList; }
};
} // namespace

class ListViewTest : public TempDirTest {
protected:
    void Open(int records, int rows) {
        path = NewDatabase();
        {
            CDatabase db;
            db.Open(path);
            CTransaction tx(db);
            for (int i = 1; i <= records; ++i)
                AddSpecimen(db, "Species " + std::to_string(i));
            tx.Commit();
        }
        set = &doc.CollectionsSet(path);
        doc.AddView(&view);
        doc.AddView(&form);
        model.Attach(&doc, set, &view);
        model.InitialUpdate();
        model.SetVisibleRows(rows);
    }
    // The IDs shown, top to bottom, with "*" after the current one.
    std::string Window() const {
        std::string out;
        for (int r = 0; r < model.FilledRows(); ++r)
            out += (r ? " " : "") + Trim(model.CellText(r, 8)) + (model.RowIsCurrent(r) ? "*" : "");
        return out;
    }
    std::string path;
    CNerivoCollectionsDoc doc;
    CCollectionsSet* set = nullptr;
    CMemorySettingsStoreNC settings;
    ListView view;
    Listener form;
    CListViewModelNC model{port, settings, CollectionsListColumns()};
};

TEST(VisibleRowCount, FromClientHeight) {
    CScriptedInteractionNC port;
    EXPECT_EQ(VisibleRowCount(port, 200, 20), 9); // header plus nine rows
    EXPECT_EQ(VisibleRowCount(port, 219, 20), 10);
    EXPECT_EQ(VisibleRowCount(port, 20, 20), 1); // the formula never gives less than one row
    EXPECT_EQ(VisibleRowCount(port, 200, 0), 0);
    EXPECT_EQ(port.LastText(), "Error 286789: RowHeight<=0");
}

TEST_F(ListViewTest, KeysMoveTheCurrentRecordAndTheWindowFollows) {
    Open(25, 5);
    EXPECT_EQ(model.RecordCount(), 25);
    EXPECT_EQ(Window(), "1* 2 3 4 5");
    struct Step {
        NavCode code;
        int64_t n;
        const char* window;
    };
    const Step steps[] = {
        {NavCode::Up, 0, "1* 2 3 4 5"}, // Up on the first record changes nothing
        {NavCode::Down, 0, "1 2* 3 4 5"},
        {NavCode::PageDown, 0, "3 4 5 6 7*"}, // five records on; the current one shows at the bottom
        {NavCode::Up, 0, "3 4 5 6* 7"},       // inside the window: the window stays
        {NavCode::End, 0, "21 22 23 24 25*"},
        {NavCode::Down, 0, "21 22 23 24 25*"},   // Down on the last record changes nothing
        {NavCode::PageUp, 0, "20* 21 22 23 24"}, // above the window: it becomes the top row
        {NavCode::Home, 0, "1* 2 3 4 5"},
        {NavCode::Jump, 0, "1* 2 3 4 5"},        // a jump of 0 refreshes
        {NavCode::Jump, 100, "21 22 23 24 25*"}, // beyond the end: the last record
        {NavCode::Jump, -3, "21 22* 23 24 25"},
        {NavCode::Jump, -100, "1* 2 3 4 5"},       // below the start: the first record
        {NavCode::Jump, 22, "19 20 21 22 23*"},    // below the window: it becomes the bottom row
        {NavCode::PageDown, 0, "21 22 23 24 25*"}, // Page down near the end stops on the last record
    };
    for (const auto& s : steps) {
        ASSERT_TRUE(model.Navigate(s.code, s.n));
        EXPECT_EQ(Window(), s.window) << static_cast<int>(s.code) << " " << s.n;
        EXPECT_EQ(model.varSelectedRow, set->GetBookmark());
    }
    EXPECT_EQ(form.notices.back().first, -9);
    EXPECT_EQ(form.notices.back().second, set->GetBookmark());
    EXPECT_EQ(model.varFirstVisibleRow, 21);
    EXPECT_EQ(model.varPrevSelectedRow, 23);
    EXPECT_EQ(model.varLastVisibleRow, 25);
    EXPECT_TRUE(port.shown.empty());
}

TEST_F(ListViewTest, AWindowTallerThanTheRecordsShowsTheLastRecordInTheBottomRow) {
    Open(25, 10);
    ASSERT_TRUE(model.Navigate(NavCode::Jump, 17)); // record 18: a window from 18 would reach past 25
    set->SetBookmark(18);
    model.OnUpdate(&form, -1, {}); // a new filter puts the current record at the top...
    EXPECT_EQ(Window(), "16 17 18* 19 20 21 22 23 24 25"); // ...as far as records exist
    model.SetVisibleRows(40);
    EXPECT_EQ(model.FilledRows(), 25);
    EXPECT_EQ(Trim(model.CellText(0, 8)), "1");
}

TEST_F(ListViewTest, ClicksSelectTheRowUnderThePointer) {
    Open(25, 5);
    ASSERT_TRUE(model.ClickRow(3));
    EXPECT_EQ(Window(), "1 2 3 4* 5");
    ASSERT_TRUE(model.Navigate(NavCode::End));
    ASSERT_TRUE(model.ClickRow(12)); // below the last row
    EXPECT_EQ(set->m_ID, 25);
    model.SetVisibleRows(40);
    ASSERT_TRUE(model.ClickRow(30)); // below the last record of a half-empty window
    EXPECT_EQ(set->m_ID, 25);
}

TEST_F(ListViewTest, UnsavedFormEditsRefuseEveryMove) {
    Open(25, 5);
    doc.m_collectionsChanged = true;
    EXPECT_FALSE(model.Navigate(NavCode::Down));
    EXPECT_FALSE(model.ClickRow(2));
    EXPECT_FALSE(model.ScrollTrack(10));
    EXPECT_EQ(set->m_ID, 1);
    EXPECT_EQ(port.LastText(), "Data changes of [Collections] arn't saved or rejected!");
    EXPECT_EQ(port.shown.size(), 3u);
}

TEST_F(ListViewTest, ScrollThumbAndJumpDialog) {
    Open(100, 10);
    ASSERT_TRUE(model.ScrollTrack(50)); // 50 - 0 + 10 + 1 records on
    EXPECT_EQ(set->m_ID, 62);
    EXPECT_EQ(model.ScrollPosition(), 61);
    ASSERT_TRUE(model.ScrollTrack(20)); // 20 - 61 - 1
    EXPECT_EQ(set->m_ID, 20);
    port.dialogs.push_back([](CDialogModel& m) {
        dynamic_cast<CJumpDialogModel&>(m).distance = "30";
        return true;
    });
    ASSERT_TRUE(model.Jump(JumpKind::Ask));
    EXPECT_EQ(set->m_ID, 50);
    ASSERT_TRUE(model.Jump(JumpKind::Repeat));
    EXPECT_EQ(set->m_ID, 80);
    EXPECT_EQ(model.varSelectedRow, 80);
    EXPECT_EQ(Trim(model.CellText(model.FilledRows() - 1, 8)), "80");
}

TEST_F(ListViewTest, CellsAreFormattedByValueType) {
    Open(3, 5);
    doc.Database().Execute(
        "UPDATE [Collections] SET [Latitude]=-22.567, [Changed]=TRUE, [Selection]=TRUE WHERE [ID]=2");
    model.Refresh();
    EXPECT_EQ(model.CellText(1, 6), "    -22.57");
    EXPECT_EQ(model.CellValueType(1, 6), ListValueType::Double);
    EXPECT_EQ(model.CellText(1, 2), "x");
    EXPECT_EQ(model.CellText(0, 2), "");
    EXPECT_EQ(model.CellValueType(1, 2), ListValueType::Boolean);
    EXPECT_EQ(model.CellValueType(1, 8), ListValueType::Long);
    EXPECT_EQ(model.CellText(1, 4), "");
    EXPECT_TRUE(model.RowIsMarked(1));
    EXPECT_FALSE(model.RowIsMarked(0));
    EXPECT_TRUE(model.RowIsCurrent(0));
}

TEST_F(ListViewTest, NoticesFromOtherViews) {
    Open(25, 5);
    set->SetBookmark(12);
    model.OnUpdate(&form, -9, {});
    EXPECT_EQ(Window(), "8 9 10 11 12*");
    set->SetFilter("[ID]>20");
    set->Requery();
    model.OnUpdate(&form, -1, {});
    EXPECT_EQ(Window(), "21* 22 23 24 25");
    set->Delete();
    set->MoveNext();
    model.OnUpdate(&form, -8, {});
    EXPECT_EQ(Window(), "22* 23 24 25");
    model.OnUpdate(&form, -42, {});
    EXPECT_EQ(port.LastText(),
              "Error 112345: invalid update of View plots (List)!Class CCollectionsFormView");
}

TEST_F(TempDirTest, AnEmptyCollectionsTableGetsItsUnspecifiedRecord) {
    const std::string path = NewDatabase();
    CNerivoCollectionsDoc doc;
    CMemorySettingsStoreNC settings;
    ListView view;
    CListViewModelNC model(port, settings, {{"Species name", "[SpeciesName]", 250}});
    model.Attach(&doc, &doc.CollectionsSet(path), &view);
    model.InitialUpdate();
    EXPECT_EQ(model.RecordCount(), 1);
    EXPECT_EQ(model.CellText(0, 0), "unspecified");
    CForwardSet w;
    w.Open(doc.Database(), "SELECT [Name],[PicklistSpecies] FROM [WorkNames]");
    EXPECT_EQ(w.GetFieldValue(0).AsText(), "unspecified");
    EXPECT_TRUE(w.GetFieldValue(1).AsBool());
}

} // namespace nc::test
