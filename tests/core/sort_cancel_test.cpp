// Cancel in the Sort dialog leaves everything as it was: the sort in force, the stored rows
// and criterion, the record shown, and the other views untold; from a form and from a list.
#include "TestSupport.h"
#include "core/app/CMemorySettingsStoreNC.h"
#include "core/app/CNerivoCollectionsDoc.h"
#include "core/db/TableDefinitions.h"
#include "core/filter/SortSearchNC.h"
#include "core/views/ListViewFunctions.h"

#include <functional>

namespace nc::test {

namespace {

// Records every update code it gets, so a Cancel that told the other views anything would make the
// list longer.
struct Listener : CViewNC {
    void OnUpdate(CViewNC*, int code, const CZelle&) override { codes.push_back(code); }
    ViewKind Kind() const override { return ViewKind::CollectionsForm; }
    std::vector<int> codes;
};
// Ignores updates. It is the view the list model is attached to, and the sender for the form
// command.
struct ListView : CViewNC {
    void OnUpdate(CViewNC*, int, const CZelle&) override {}
    ViewKind Kind() const override { return ViewKind::CollectionsList; }
};

} // namespace

class SortCancelTest : public TempDirTest {
protected:
    // The four specimens are written in one transaction before the document opens the set. Both
    // views are registered before the list model attaches and shows 10 rows.
    void SetUp() override {
        TempDirTest::SetUp();
        path = NewDatabase();
        {
            CDatabase db;
            db.Open(path);
            CTransaction tx(db);
            for (const char* name : {"Acacia", "Abrus", "Boscia", "Aloe"})
                AddSpecimen(db, name);
            tx.Commit();
        }
        set = &doc.CollectionsSet(path);
        doc.AddView(&view);
        doc.AddView(&listener);
        model.Attach(&doc, set, &view);
        model.InitialUpdate();
        model.SetVisibleRows(10);
    }
    // Queues a dialog answer with one SpeciesName row and the given direction. A direction of 1
    // gives "[SpeciesName] DESC".
    void Choose(int direction) {
        port.dialogs.push_back([direction](CDialogModel& m) {
            dynamic_cast<CSortDialogModel&>(m).rows = {
                {FieldIndexOf("Collections", "SpeciesName"), direction}};
            return true;
        });
    }
    // Joins the stored criterion with the field count, first field and first direction into one
    // string, so one comparison covers every stored sort key. "?" and -1 mark keys that are
    // missing.
    std::string Stored() {
        return settings.GetText("SortCriterion", "SortGeneralCollections", "?") + " / " +
               std::to_string(settings.GetInt("SortGeneralCollections", "FieldsCount", -1)) + " " +
               std::to_string(settings.GetInt("SortGeneralCollections", "EntryField0", -1)) + " " +
               std::to_string(settings.GetInt("SortGeneralCollections", "Direction_0", -1));
    }

    std::string path;
    CNerivoCollectionsDoc doc;
    CCollectionsSet* set = nullptr;
    CMemorySettingsStoreNC settings;
    ListView view;
    Listener listener;
    CListViewModelNC model{port, settings, CollectionsListColumns()};
};

// The same steps run for the form command and for the list model. Each case first sorts with OK
// and records the state, then changes the rows and cancels.
TEST_F(SortCancelTest, CancelKeepsTheSortInForce) {
    struct Case {
        const char* from;
        std::function<bool()> sort;
    };
    const Case cases[] = {
        {"form",
         [this] {
             // The form path goes through SortCommand with the list view as the sender.
             return SortCommand({port, settings, &doc, &view}, *set);
         }},
        {"list", [this] { return model.RunSort(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.from);
        Choose(1);
        ASSERT_TRUE(c.sort());
        ASSERT_EQ(set->GetSort(), "[SpeciesName] DESC");
        // The first record under the descending sort becomes the one shown, so a Cancel that moved
        // or re-read the set would change it.
        set->MoveFirst();
        const int64_t shown = set->m_ID;
        const std::string stored = Stored();
        const size_t notices = listener.codes.size();
        const size_t messages = port.shown.size();

        port.dialogs.push_back([](CDialogModel& m) {
            // The user changes the rows, then thinks better of it.
            dynamic_cast<CSortDialogModel&>(m).rows = {{FieldIndexOf("Collections", "Locality"), 0}};
            return false;
        });
        EXPECT_FALSE(c.sort());
        EXPECT_EQ(set->GetSort(), "[SpeciesName] DESC");
        EXPECT_EQ(set->m_ID, shown);
        EXPECT_EQ(Stored(), stored);
        EXPECT_EQ(listener.codes.size(), notices);
        EXPECT_EQ(port.shown.size(), messages);
        // The Cancel used up its queued answer, so the dialog really was shown.
        EXPECT_TRUE(port.dialogs.empty());
    }
}

} // namespace nc::test
