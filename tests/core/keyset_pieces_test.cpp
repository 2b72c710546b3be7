// Large keysets: the compact representation, and a record set whose keyset is still being
// read in pieces behaving as one read whole.
#include "TestSupport.h"
#include "core/app/CMemorySettingsStoreNC.h"
#include "core/app/CNerivoCollectionsDoc.h"
#include "core/db/CRecordSet.h"
#include "core/engine/CEngineError.h"
#include "core/engine/CKeysetNC.h"
#include "core/engine/EngineDialect.h"
#include "core/views/ListViewFunctions.h"

#include <csignal>
#include <fstream>
#include <functional>
#include <iterator>
#include <sys/wait.h>
#include <unistd.h>

namespace nc::test {

namespace {
// Runs the query on a connection of its own and returns the first column of the first row, or -1
// when the query yields no row; the tests use it for counts.
int64_t RowsIn(const std::string& path, const std::string& sql) {
    CDatabase db;
    db.Open(path, {false, true});
    CStatement st(db, sql);
    return st.Step() ? st.ColumnInt(0) : -1;
}
} // namespace

// Each case appends its keys in order, then checks the form chosen, the size, every key read back
// by position, that Find locates the last key, and that it gives -1 for a key never appended.
TEST(Keyset, KeepsEveryKeyInTheSmallestForm) {
    struct Case {
        const char* name;
        std::vector<int64_t> keys;
        CKeysetNC::Form form;
    };
    std::vector<int64_t> shuffled;
    // 7919 shares no factor with 5000, so i*7919 % 5000 visits each of 0..4999 once; this holds
    // every key from 1 to 5000 exactly once in scrambled order: i=1 gives 2920, i=2 gives 839.
    for (int64_t i = 0; i < 5000; ++i)
        shuffled.push_back((i * 7919) % 5000 + 1);
    std::vector<int64_t> large = shuffled;
    // (1<<33)+5 is 8589934597; this is the only key that needs 64 bits, and the case expects the
    // whole set to take Packed64 because of it.
    large[2500] = (int64_t{1} << 33) + 5; // beyond 32 bits half-way through
    std::vector<int64_t> gaps;
    // Skipping every multiple of 500 leaves 3992 keys in 8 unbroken stretches, 1..499, 501..999
    // and so on up to 3501..3999, which the case expects still to be kept as Runs.
    for (int64_t i = 1; i <= 4000; ++i)
        if (i % 500 != 0) gaps.push_back(i);
    const Case cases[] = {
        {"consecutive", {3, 4, 5, 6, 7, 8}, CKeysetNC::Form::Runs},
        {"a few gaps", gaps, CKeysetNC::Form::Runs},
        {"sorted by a field", shuffled, CKeysetNC::Form::Packed32},
        {"a rowid beyond 32 bits", large, CKeysetNC::Form::Packed64},
        {"single keys", {9}, CKeysetNC::Form::Runs},
    };
    for (const Case& c : cases) {
        CKeysetNC keys;
        for (int64_t k : c.keys)
            keys.Append(k);
        EXPECT_EQ(keys.Representation(), c.form) << c.name;
        // An ASSERT rather than an EXPECT, so a wrong size ends the case before At is asked for
        // positions the keyset may not have.
        ASSERT_EQ(keys.Size(), static_cast<int64_t>(c.keys.size())) << c.name;
        for (size_t i = 0; i < c.keys.size(); ++i)
            ASSERT_EQ(keys.At(static_cast<int64_t>(i)), c.keys[i]) << c.name << " at " << i;
        const auto last = static_cast<int64_t>(c.keys.size()) - 1;
        // The predicate receives a position and accepts every one here, so Find returns the first
        // position holding the key; each case's last key appears once, so that is the final
        // position.
        EXPECT_EQ(keys.Find(c.keys.back(), 0, [](int64_t) { return true; }), last) << c.name;
        EXPECT_EQ(keys.Find(-77, 0, [](int64_t) { return true; }), -1) << c.name;
    }
}

// A million consecutive keys are expected to collapse into one run, kept in under 1 KB where eight
// bytes per key would take about 8 MB.
TEST(Keyset, AnUnsortedTableTakesAlmostNothing) {
    CKeysetNC keys;
    for (int64_t k = 1; k <= 1000000; ++k)
        keys.Append(k);
    EXPECT_LT(keys.MemoryBytes(), 1024u);
}

TEST(Keyset, FindSkipsAKeyThatIsNotAccepted) {
    CKeysetNC keys;
    for (int64_t k : {5, 6, 7, 6})
        keys.Append(k); // a deleted rowid given again to an added record
    // Key 6 stands at positions 1 and 3; the predicate refuses position 1, so Find passes over it
    // and returns 3.
    EXPECT_EQ(keys.Find(6, 0, [](int64_t i) { return i != 1; }), 3);
}

// Each test gets a fresh database of kRecords specimens and two record sets on it, one reading its
// keyset in pieces and one reading it at once, so a difference between them comes from the reading
// in pieces.
class KeysetPiecesTest : public TempDirTest {
protected:
    static constexpr int kRecords = 3000; // more than the first piece
    void SetUp() override {
        TempDirTest::SetUp();
        path = NewDatabase();
        db.Open(path);
        // One transaction around all 3000 inserts, committed once.
        CTransaction tx(db);
        for (int i = 1; i <= kRecords; ++i)
            AddSpecimen(db, "Species " + std::to_string((i * 37) % kRecords));
        tx.Commit();
    }
    // Both sets get the same filter and sort; only pieces is switched to reading in pieces, and
    // that is done before it is opened.
    void OpenBoth(const std::string& filter, const std::string& sort) {
        for (CRecordSet* s : {&pieces, &whole}) {
            s->SetFilter(filter);
            s->SetSort(sort);
        }
        pieces.SetReadInPieces(true);
        pieces.Open(db, "[Collections]");
        whole.Open(db, "[Collections]");
    }
    std::string path;
    CDatabase db;
    CRecordSet pieces, whole;
};

TEST_F(KeysetPiecesTest, MovesFindsAndBookmarksDuringTheReadMatchAWholeRead) {
    struct Case {
        const char* name;
        std::function<void(CRecordSet&)> act;
    };
    // The key of the record at absolute position 2800, counted from 0, in the descending name
    // order, taken from a separate set opened in the usual way.
    const int64_t lateKey = [&] {
        CRecordSet s;
        s.SetSort("[SpeciesName] DESC");
        s.Open(db, "[Collections]");
        s.SetAbsolutePosition(2800);
        return s.GetBookmark();
    }();
    const Case cases[] = {
        {"move far", [](CRecordSet& s) { s.Move(2500); }},
        {"move next to the end",
         [](CRecordSet& s) {
             // Walks to EOF one record at a time, so MoveNext itself has to carry on wherever the
             // read stopped, then steps back onto the last record.
             for (s.MoveFirst(); !s.IsEOF(); s.MoveNext()) {
             }
             s.MovePrev();
         }},
        {"last", [](CRecordSet& s) { s.MoveLast(); }},
        {"absolute position", [](CRecordSet& s) { s.SetAbsolutePosition(2999); }},
        {"scroll thumb (keyset index)", [](CRecordSet& s) { s.SetKeysetIndex(2222); }},
        {"bookmark not read yet", [&](CRecordSet& s) { s.SetBookmark(lateKey); }},
        {"find first", [](CRecordSet& s) { s.FindFirst("[ID]>2990"); }},
        {"find next past the piece",
         [](CRecordSet& s) {
             // Moves 1000 records on, then searches forward from there for a record whose ID is
             // below 5.
             s.Move(1000);
             s.FindNext("[ID]<5");
         }},
        {"find last", [](CRecordSet& s) { s.FindLast("[ID]<5"); }},
    };
    for (const Case& c : cases) {
        OpenBoth("", "[SpeciesName] DESC");
        // Checks that the read is still under way after Open; otherwise the action would run on a
        // finished keyset and prove nothing.
        ASSERT_FALSE(pieces.KeysetComplete()) << c.name;
        EXPECT_LT(pieces.KeysetSize(), kRecords) << c.name;
        // The same action on both sets; position, EOF state and bookmark must then agree.
        c.act(pieces);
        c.act(whole);
        ASSERT_EQ(pieces.IsEOF(), whole.IsEOF()) << c.name;
        EXPECT_EQ(pieces.GetAbsolutePosition(), whole.GetAbsolutePosition()) << c.name;
        // The bookmark is compared only when the set stands on a record, neither before the first
        // nor after the last.
        if (!whole.IsEOF() && !whole.IsBOF()) {
            EXPECT_EQ(pieces.GetBookmark(), whole.GetBookmark()) << c.name;
        }
        // The count is asked before KeysetComplete, so the completion checked next may come from
        // GetRecordCount as well as from the action.
        EXPECT_EQ(pieces.GetRecordCount(), kRecords) << c.name;
        EXPECT_TRUE(pieces.KeysetComplete()) << c.name;
    }
}

TEST_F(KeysetPiecesTest, UnsortedSetComesInTheTablesOrder) {
    // Without a sort the keys come in the table's order; the filter keeps the IDs not divisible by
    // 3, and once CompleteKeyset has read the rest every key must match the whole read position by
    // position.
    OpenBoth("[ID] % 3 <> 0", "");
    EXPECT_FALSE(pieces.KeysetComplete());
    pieces.CompleteKeyset();
    ASSERT_EQ(pieces.KeysetSize(), whole.KeysetSize());
    for (int64_t i = 0; i < whole.KeysetSize(); ++i)
        ASSERT_EQ(pieces.KeyAt(i), whole.KeyAt(i)) << i;
}

TEST_F(KeysetPiecesTest, ARequeryReplacesTheReadUnderWay) {
    OpenBoth("", "[SpeciesName]");
    ASSERT_FALSE(pieces.KeysetComplete());
    // Only pieces gets the new filter; the requery has to drop the read still running for the old
    // query, and the test expects 10 records, the last at position 9.
    pieces.SetFilter("[ID]<=10");
    pieces.Requery();
    EXPECT_EQ(pieces.GetRecordCount(), 10);
    pieces.MoveLast();
    EXPECT_EQ(pieces.GetAbsolutePosition(), 9);
}

TEST_F(KeysetPiecesTest, AWriteFinishesTheReadFirst) {
    struct Case {
        const char* name;
        std::function<void()> write;
    };
    const Case cases[] = {
        {"an edit through the set",
         [&] {
             pieces.Edit();
             pieces.SetFieldValue("Locality", CVariant::FromText("edited"));
             pieces.Update();
         }},
        {"a record added through the set",
         [&] {
             pieces.AddNew();
             pieces.SetFieldValue("SpeciesName", CVariant::FromText("Species 1"));
             pieces.Update();
         }},
        {"another statement in a transaction",
         [&] {
             CTransaction tx(db);
             // This write goes to the connection directly rather than through the record set, yet
             // the read on that connection is expected to be finished by the time the write
             // returns.
             db.Execute("UPDATE [Collections] SET [Locality]='batch' WHERE [ID]<=5");
             tx.Commit();
         }},
    };
    for (const Case& c : cases) {
        // Both sets are reopened for each case, so every write meets a read that has not finished.
        OpenBoth("", "[SpeciesName]");
        ASSERT_FALSE(pieces.KeysetComplete()) << c.name;
        c.write();
        EXPECT_TRUE(pieces.KeysetComplete()) << c.name;
        // The keyset holds every record, a record added through the set at the end.
        EXPECT_EQ(pieces.KeysetSize(), RowsIn(path, "SELECT count(*) FROM [Collections]")) << c.name;
        whole.Requery();
        pieces.Requery();
    }
    // After all three cases one record carries the edit and five the batch value, so each write
    // reached the file.
    EXPECT_EQ(RowsIn(path, "SELECT count(*) FROM [Collections] WHERE [Locality]='edited'"), 1);
    EXPECT_EQ(RowsIn(path, "SELECT count(*) FROM [Collections] WHERE [Locality]='batch'"), 5);
}

TEST_F(KeysetPiecesTest, ClosingTheDatabaseDropsTheRead) {
    OpenBoth("", "[SpeciesName]");
    ASSERT_FALSE(pieces.KeysetComplete());
    // whole is closed first so that the read left unfinished on the connection belongs to pieces
    // alone.
    whole.Close();
    db.Close();
    EXPECT_TRUE(pieces.KeysetComplete()); // nothing left open on the closed connection
}

TEST_F(KeysetPiecesTest, KillingTheProgramDuringTheReadLeavesTheFileAsItWas) {
    // The fixture's connection is closed so the child process opens the file by itself.
    db.Close();
    auto bytes = [&] {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    const std::string before = bytes();
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    // The child opens its own connection, starts a read in pieces, reports through the pipe
    // whether the keyset is complete ('c') or partial ('p'), then waits in pause until it is
    // killed.
    const pid_t child = fork();
    if (child == 0) {
        CDatabase own;
        own.Open(path);
        CRecordSet set;
        set.SetReadInPieces(true);
        set.SetSort("[SpeciesName]");
        set.Open(own, "[Collections]");
        const char ready = set.KeysetComplete() ? 'c' : 'p';
        (void)!write(fds[1], &ready, 1);
        pause();
        _exit(0);
    }
    char ready = 0;
    // The parent blocks here until the child reports, so the kill always falls after Open has
    // returned.
    ASSERT_EQ(read(fds[0], &ready, 1), 1);
    EXPECT_EQ(ready, 'p');
    // SIGKILL leaves the child no chance to close its connection or run destructors.
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    close(fds[0]);
    close(fds[1]);
    EXPECT_TRUE(bytes() == before);
    // SQLite names its rollback journal after the file with -journal appended; none must be left
    // behind.
    EXPECT_FALSE(std::filesystem::exists(path + "-journal"));
}

TEST_F(KeysetPiecesTest, ListShowsTheFirstRowsAndGrowsToTheWholeCount) {
    // The fixture's connection is closed; the document opens the file itself through
    // CollectionsSet.
    db.Close();
    CNerivoCollectionsDoc doc;
    CMemorySettingsStoreNC settings;
    // A view that ignores updates, there only so the model has one to attach to.
    struct View : CViewNC {
        void OnUpdate(CViewNC*, int, const CZelle&) override {}
        ViewKind Kind() const override { return ViewKind::CollectionsList; }
    } view;
    CListViewModelNC model(port, settings, CollectionsListColumns());
    CRecordSet& set = doc.CollectionsSet(path);
    model.Attach(&doc, &set, &view);
    model.InitialUpdate();
    model.SetVisibleRows(40);
    // While the read is under way the count is not known and RecordCount reports fewer than the
    // 3000 records, yet the first 40 rows are filled.
    ASSERT_FALSE(model.CountKnown());
    EXPECT_LT(model.RecordCount(), kRecords);
    EXPECT_EQ(model.FilledRows(), 40);
    // The scroll thumb dragged past what is read so far reads on to the record it names,
    // as it does in a list whose keyset was read whole.
    CNerivoCollectionsDoc doc2;
    CRecordSet& set2 = doc2.CollectionsSet(path);
    // The second document's keyset is read to the end before its model is attached, to serve as
    // the whole read to compare with.
    set2.CompleteKeyset();
    CListViewModelNC wholeModel(port, settings, CollectionsListColumns());
    wholeModel.Attach(&doc2, &set2, &view);
    wholeModel.InitialUpdate();
    wholeModel.SetVisibleRows(40);
    model.ScrollTrack(2500);
    wholeModel.ScrollTrack(2500);
    EXPECT_EQ(model.ScrollPosition(), wholeModel.ScrollPosition());
    EXPECT_EQ(model.varFirstVisibleRow, wholeModel.varFirstVisibleRow);
    // Idle reading completes the count; the window stays where it is.
    const int64_t top = model.varFirstVisibleRow;
    // ReadMoreKeys is asked for 500 keys per call and the loop repeats while it returns false.
    while (!model.ReadMoreKeys(500)) {
    }
    EXPECT_TRUE(model.CountKnown());
    EXPECT_EQ(model.RecordCount(), kRecords);
    model.Refresh();
    EXPECT_EQ(model.varFirstVisibleRow, top);
    // End moves to the last record, position 2999, with a full window of 40 rows still filled.
    model.Navigate(NavCode::End);
    EXPECT_EQ(model.ScrollPosition(), kRecords - 1);
    EXPECT_EQ(model.FilledRows(), 40);
}

TEST(LikePrefixRange, OnlyASingleLikeWithAPlainPrefixGetsARange) {
    struct Case {
        const char* filter;
        const char* expected;
    } cases[] = {
        {"[Genus] LIKE 'Acac*'", "[Genus]>='acac' COLLATE NOCASE AND [Genus]<'acad' COLLATE NOCASE AND "
                                 "[Genus] LIKE 'Acac*'"},
        {"[Genus] LIKE 'AZ?'",
         "[Genus]>='az' COLLATE NOCASE AND [Genus]<'a{' COLLATE NOCASE AND [Genus] LIKE 'AZ?'"},
        {"[Collector_Observer] LIKE 'O''B*'", "[Collector_Observer]>='o''b' COLLATE NOCASE AND "
                                              "[Collector_Observer]<'o''c' COLLATE NOCASE AND "
                                              "[Collector_Observer] LIKE 'O''B*'"},
        {"[Genus] LIKE 'Aci*'", "[Genus]>='ac' COLLATE NOCASE AND [Genus]<'ad' COLLATE NOCASE AND "
                                "[Genus] LIKE 'Aci*'"},
        {"[Genus] LIKE '*river*'", "[Genus] LIKE '*river*'"},
        {"[Genus] LIKE '[A]b*'", "[Genus] LIKE '[A]b*'"},
        {"[Genus] LIKE 'Äp*'", "[Genus] LIKE 'Äp*'"},
        {"[Genus] LIKE 'Ab*' OR [ID]=3", "[Genus] LIKE 'Ab*' OR [ID]=3"},
        {"[Genus]='Ab'", "[Genus]='Ab'"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WithLikePrefixRange(c.filter), c.expected) << c.filter;
}

TEST(LikeMatch, AsciiAndUnicodeTextFollowTheSameRules) {
    struct Case {
        const char* pattern;
        const char* text;
        bool match;
    } cases[] = {
        {"*river*", "Fish River canyon", true},
        {"*river*", "Fish Rover canyon", false},
        {"acacia*", "ACACIA erioloba", true},
        {"a?c", "abc", true},
        {"a?c",
         "a\xC3\xA4"
         "c",
         true}, // one character, two bytes
        {"\xC3\xA4*", "\xC3\x84pfel", true},
        {"k*",
         "\xE2\x84\xAA"
         "elvin",
         true}, // the Kelvin sign folds to k
        {"[*]x", "*x", true},
        {"[a-c]z", "Bz", true},
        {"[!a-c]z", "dz", true},
        {"*a*b", "aaab", true},
        {"*a*b", "aaac", false},
        // One plain literal with "*" at its ends, matched on the bytes where they can tell.
        {"*river", "Fish River", true},
        {"*river", "Fish River canyon", false},
        {"river", "RIVER", true},
        {"river", "rivers", false},
        {"*river*", "Par\xC3\xA1 river", true},
        {"*river*", "Par\xC3\xA1 creek", false},
        {"*kel*",
         "\xE2\x84\xAA"
         "elvin",
         true},
        {"kelvin",
         "\xE2\x84\xAA"
         "elvin",
         true},
        {"*vin",
         "\xE2\x84\xAA"
         "elvin",
         true},
        {"*rr*", "r", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LikeMatch(c.pattern, c.text), c.match) << c.pattern << " / " << c.text;
}

} // namespace nc::test
