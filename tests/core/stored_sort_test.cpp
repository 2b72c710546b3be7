// A sort made in a list window, by a column header or by the Sort dialog, is the table's sort in
// force: a window opened later on the table starts with it, as it starts with the stored filter.
#include "TestSupport.h"
#include "core/app/CMemorySettingsStoreNC.h"
#include "core/app/CNerivoCollectionsDoc.h"
#include "core/filter/SortSearchNC.h"
#include "core/views/CollectionsFormFunctionsNC.h"
#include "core/views/ListViewFunctions.h"

#include <algorithm>
#include <functional>

namespace nc::test {

namespace {
struct ListView : CViewNC {
    void OnUpdate(CViewNC*, int, const CZelle&) override {}
    ViewKind Kind() const override { return ViewKind::CollectionsList; }
};
} // namespace

class StoredSortTest : public TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        path = NewDatabase();
        CDatabase db;
        db.Open(path);
        for (const char* species : {"Picea abies", "Abies alba", "Salix alba", "Quercus robur"})
            AddSpecimen(db, species);
        db.Execute("UPDATE [Collections] SET [Altitude]=[ID]*100");
    }

    // The sort and the first species of a Collections window opened now, on a new document.
    std::pair<std::string, std::string> Reopened() {
        CNerivoCollectionsDoc again;
        CollectionsFormInitialUpdate(port, settings, again, path);
        CCollectionsSet& set = again.Collections();
        return {set.GetSort(), set.m_SpeciesName};
    }

    std::string path;
    CMemorySettingsStoreNC settings;
};

TEST_F(StoredSortTest, AListsSortOutlivesItsWindow) {
    // The stored filter holds three of the four records; the sort must come back beside it.
    settings.WriteText("FilterCriterion", "FilterCollectionsKindOf", "FilterGeneral");
    settings.WriteText("FilterCriterion", "FilterGeneral", "[Altitude]>=200");
    struct Case {
        const char* how;
        std::function<bool(CListViewModelNC&, CScriptedInteractionNC&)> sort;
        const char* stored;
        const char* first; // the species the reopened window starts on
    };
    const Case cases[] = {
        {"header click", [](CListViewModelNC& m, CScriptedInteractionNC&) { return m.RunColumnSort(3); },
         "[SpeciesName]", "Abies alba"},
        {"the same header again",
         [](CListViewModelNC& m, CScriptedInteractionNC&) {
             return m.RunColumnSort(3) && m.RunColumnSort(3);
         },
         "[SpeciesName] DESC", "Salix alba"},
        {"the Sort dialog of the list",
         [](CListViewModelNC& m, CScriptedInteractionNC& p) {
             p.dialogs.push_back([](CDialogModel& d) {
                 auto& sort = dynamic_cast<CSortDialogModel&>(d);
                 const auto altitude = std::find(sort.fields.begin(), sort.fields.end(), "Altitude");
                 sort.rows = {{static_cast<int>(altitude - sort.fields.begin()), 1}};
                 return true;
             });
             return m.RunSort();
         },
         "[Altitude] DESC", "Quercus robur"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        settings.WriteText("SortCriterion", "SortGeneralCollections", "");
        {
            CNerivoCollectionsDoc doc;
            ListView view;
            CListViewModelNC model{port, settings, CollectionsListColumns()};
            CollectionsFormInitialUpdate(port, settings, doc, path);
            CCollectionsSet& set = doc.Collections();
            doc.AddView(&view);
            model.Attach(&doc, &set, &view);
            model.InitialUpdate();
            ASSERT_TRUE(c.sort(model, port)) << port.LastText();
            EXPECT_EQ(set.GetSort(), c.stored);
            doc.RemoveView(&view);
        }
        EXPECT_EQ(settings.GetText("SortCriterion", "SortGeneralCollections", ""), c.stored);
        const auto [sort, first] = Reopened();
        EXPECT_EQ(sort, c.stored);
        EXPECT_EQ(first, c.first);
    }
    EXPECT_TRUE(port.shown.empty()) << port.LastText();
}

} // namespace nc::test
