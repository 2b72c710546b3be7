// The dynaset: keyset, moves, bookmarks, finds, editing, requery with filter and sort.
#include "TestSupport.h"
#include "core/db/CRecordSet.h"
#include "core/engine/CEngineError.h"

namespace nc::test {

// The fixture adds five specimens in the order Delta, alpha, Charlie, bravo, Echo and keeps their
// IDs in ids in that order. rs is opened on the table with no filter or sort, so it walks in that
// order.
class RecordSetTest : public TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        db.Open(NewDatabase());
        for (const char* s : {"Delta", "alpha", "Charlie", "bravo", "Echo"})
            ids.push_back(AddSpecimen(db, s));
        rs.Open(db, "[Collections]");
    }
    // This reads the current record's field. It throws when there is no current record, for
    // example at BOF.
    std::string Species() const { return rs.GetFieldValue("[SpeciesName]").AsText(); }
    // Walk moves the shared cursor and leaves rs at EOF, so later steps must reposition first.
    std::vector<std::string> Walk() {
        std::vector<std::string> out;
        for (rs.MoveFirst(); !rs.IsEOF(); rs.MoveNext())
            out.push_back(Species());
        return out;
    }
    CDatabase db;
    CRecordSet rs;
    std::vector<int64_t> ids;
};

// Positions are zero-based, and Move is relative. From the first record, Move(3) reaches index 3
// (bravo), and Move(-2) then reaches index 1 (alpha). Moving past either end lands on BOF or EOF
// without throwing, but reading a field there throws.
TEST_F(RecordSetTest, MovesStopAtBothEnds) {
    EXPECT_EQ(rs.GetRecordCount(), 5);
    EXPECT_EQ(Species(), "Delta");
    rs.MovePrev();
    EXPECT_TRUE(rs.IsBOF());
    EXPECT_THROW(rs.GetFieldValue("ID"), CEngineError);
    rs.MoveLast();
    EXPECT_EQ(Species(), "Echo");
    rs.MoveNext();
    EXPECT_TRUE(rs.IsEOF());
    rs.MoveFirst();
    rs.Move(3);
    EXPECT_EQ(Species(), "bravo");
    EXPECT_EQ(rs.GetAbsolutePosition(), 3);
    rs.Move(-2);
    EXPECT_EQ(Species(), "alpha");
    rs.Move(100);
    EXPECT_TRUE(rs.IsEOF());
    rs.SetAbsolutePosition(2);
    EXPECT_EQ(Species(), "Charlie");
}

// With no matching rows, BOF and EOF are both true, and MoveNext stays at EOF instead of throwing.
TEST_F(RecordSetTest, EmptySetIsBothBofAndEof) {
    rs.SetFilter("[SpeciesName]='none'");
    rs.Requery();
    EXPECT_TRUE(rs.IsBOF());
    EXPECT_TRUE(rs.IsEOF());
    EXPECT_EQ(rs.GetRecordCount(), 0);
    rs.MoveNext();
    EXPECT_TRUE(rs.IsEOF());
}

// In LIKE, '*' is the wildcard, so Delta, alpha, Charlie and bravo match and alpha is then
// excluded. Descending order gives Delta, Charlie, bravo, with lower-case bravo last, so the sort
// ignores case.
TEST_F(RecordSetTest, FilterSortAndBookmarks) {
    rs.SetSort("[SpeciesName] DESC");
    rs.SetFilter("[SpeciesName] LIKE '*a*' AND [SpeciesName]<>'alpha'");
    rs.Requery();
    EXPECT_EQ(Walk(), (std::vector<std::string>{"Delta", "Charlie", "bravo"}));
    rs.MoveFirst();
    rs.MoveNext();
    // The second record of the sorted set is Charlie, the third specimen added, so the bookmark
    // equals ids[2].
    const int64_t mark = rs.GetBookmark();
    EXPECT_EQ(mark, ids[2]); // bookmark = rowid = ID
    rs.MoveLast();
    rs.SetBookmark(mark);
    EXPECT_EQ(Species(), "Charlie");
    // Only rows in the current keyset can be bookmarked into.
    EXPECT_THROW(rs.SetBookmark(ids[1]), CEngineError); // alpha is outside the filter
}

// Ascending order is case-insensitive. FindFirst and FindLast search the whole set, while FindNext
// and FindPrev start from the current record. A failed find leaves the cursor where it was, and an
// unknown column raises error 3061.
TEST_F(RecordSetTest, FindsWalkFromTheCurrentRecordAndStayWhenNothingMatches) {
    rs.SetSort("[SpeciesName]");
    rs.Requery(); // alpha bravo Charlie Delta Echo
    EXPECT_TRUE(rs.FindFirst("[SpeciesName] LIKE '*o'"));
    EXPECT_EQ(Species(), "bravo");
    EXPECT_TRUE(rs.FindNext("[SpeciesName] LIKE '*o'"));
    EXPECT_EQ(Species(), "Echo");
    EXPECT_FALSE(rs.FindNext("[SpeciesName] LIKE '*o'"));
    EXPECT_EQ(Species(), "Echo");
    EXPECT_TRUE(rs.FindPrev("[SpeciesName] LIKE '*o'"));
    EXPECT_EQ(Species(), "bravo");
    EXPECT_TRUE(rs.FindLast("[ID]>0"));
    EXPECT_EQ(Species(), "Echo");
    EXPECT_FALSE(rs.FindFirst("[ID]=999"));
    EXPECT_EQ(Species(), "Echo");
    try {
        rs.FindFirst("[Nope]=1");
        FAIL();
    } catch (const CEngineError& e) {
        EXPECT_EQ(e.Number(), 3061);
    }
}

// A new row gets the fields' defaults. After Update it counts as a member of the keyset even
// though it fails the filter, and it drops out only when Requery rebuilds the keyset. The cursor
// returns to the record that was current before AddNew.
TEST_F(RecordSetTest, AddNewStaysVisibleUntilRequery) {
    rs.SetFilter("[SpeciesName]='Delta'");
    rs.Requery();
    EXPECT_EQ(rs.GetRecordCount(), 1);
    rs.AddNew();
    EXPECT_EQ(rs.GetFieldValue("SpeciesName").AsText(), "unknown"); // the field's default
    EXPECT_EQ(rs.GetFieldValue("Altitude"), CVariant::FromInteger(-999));
    rs.SetFieldValueText("SpeciesName", "Echo");
    rs.SetFieldValueText("SpNameOriginal", "Echo");
    rs.SetFieldValueText("Latitude", "12.5");
    rs.Update();
    EXPECT_EQ(rs.GetRecordCount(), 2);
    EXPECT_EQ(Species(), "Delta"); // the current record does not change
    rs.SetBookmark(rs.GetLastModifiedBookmark());
    EXPECT_EQ(Species(), "Echo");
    EXPECT_EQ(rs.GetFieldValue("Latitude"), CVariant::FromDouble(12.5));
    EXPECT_EQ(rs.GetFieldValue("Selection"), CVariant::FromBool(false));
    rs.Requery();
    EXPECT_EQ(rs.GetRecordCount(), 1);
}

// Text assigned to an integer field is stored as an integer. CancelUpdate and any move both
// discard a pending edit, so the value from the last Update survives.
TEST_F(RecordSetTest, EditUpdateCancelAndDelete) {
    rs.Edit();
    rs.SetFieldValue("Altitude", CVariant::FromText("1200"));
    rs.SetFieldValueText("Locality", "Hill");
    EXPECT_EQ(rs.GetFieldValue("Locality").AsText(), "Hill");
    rs.Update();
    EXPECT_EQ(rs.GetFieldValue("Altitude"), CVariant::FromInteger(1200));
    rs.Edit();
    rs.SetFieldValueText("Locality", "Valley");
    rs.CancelUpdate();
    EXPECT_EQ(rs.GetFieldValue("Locality").AsText(), "Hill");
    rs.Edit();
    rs.SetFieldValueText("Locality", "Moved away");
    rs.MoveNext(); // a move drops the pending edit
    rs.MovePrev();
    EXPECT_EQ(rs.GetFieldValue("Locality").AsText(), "Hill");

    // From Delta this lands on alpha, index 1, which is then deleted. The cursor stays on the
    // deleted row, so reads throw, while the count already drops from 5 to 4 and moves skip the
    // row.
    rs.MoveNext();
    rs.Delete();
    EXPECT_TRUE(rs.IsDeleted());
    EXPECT_THROW(rs.GetFieldValue("ID"), CEngineError);
    EXPECT_EQ(rs.GetRecordCount(), 4);
    rs.MoveNext();
    EXPECT_EQ(Species(), "Charlie");
    rs.MovePrev();
    EXPECT_EQ(Species(), "Delta"); // the deleted record is skipped
    EXPECT_EQ(Walk(), (std::vector<std::string>{"Delta", "Charlie", "bravo", "Echo"}));
}

// Bad text or an out-of-range value fails with 3421 as soon as it is assigned. 70000 is rejected
// although it fits in 32 bits, so Altitude's range is narrower. A species name that is not in the
// work names fails later, at Update, with 3201 and keeps the edit mode.
TEST_F(RecordSetTest, ValuesAreCheckedOnAssignmentAndByTheEngine) {
    rs.Edit();
    // The helper returns the thrown engine error number, or 0 when the call succeeds.
    auto number = [&](auto&& f) {
        try {
            f();
        } catch (const CEngineError& e) {
            return e.Number();
        }
        return 0;
    };
    EXPECT_EQ(number([&] { rs.SetFieldValueText("Altitude", "high"); }), 3421);
    EXPECT_EQ(number([&] { rs.SetFieldValueText("Altitude", "70000"); }), 3421);
    EXPECT_EQ(number([&] { rs.SetFieldValueText("Selection", "maybe"); }), 3421);
    rs.SetFieldValueText("Selection", "TRUE");
    rs.SetFieldValueText("SpeciesName", "not a work name");
    EXPECT_EQ(number([&] { rs.Update(); }), 3201);
    EXPECT_EQ(rs.GetEditMode(), EditMode::Edit); // the user may correct and save again
    rs.SetFieldValueText("SpeciesName", "ECHO"); // names compare without regard to case
    rs.Update();
    EXPECT_EQ(rs.GetFieldValue("Selection"), CVariant::FromBool(true));
    // Once Update has finished, the set is no longer editing, so assigning a value fails with
    // 3020. An unknown field name gives 3265.
    EXPECT_EQ(number([&] { rs.SetFieldValueText("Locality", "x"); }), 3020); // not in edit
    EXPECT_EQ(number([&] { rs.GetFieldValue("Nope"); }), 3265);
}

// Field reads reflect the database rather than a copy held at move time. A write on the same
// connection shows at once, and one from another connection shows after Move(0) reads the record
// again.
TEST_F(RecordSetTest, SeesChangesMadeOutsideTheSet) {
    rs.MoveFirst();
    EXPECT_EQ(rs.GetFieldValue("Locality").AsText(), "");
    db.Execute("UPDATE [Collections] SET [Locality]='changed' WHERE [ID]=" + std::to_string(ids[0]));
    EXPECT_EQ(rs.GetFieldValue("Locality").AsText(), "changed");
    CDatabase other;
    other.Open(db.Path());
    other.Execute("UPDATE [Collections] SET [Locality]='by another' WHERE [ID]=" + std::to_string(ids[0]));
    rs.Move(0); // reading the record again shows what another connection wrote
    EXPECT_EQ(rs.GetFieldValue("Locality").AsText(), "by another");
}

// 64-bit values read back intact, both from an INTEGER column and from the column with no declared
// type.
TEST_F(RecordSetTest, IntegersWrittenByOtherToolsReadBackUnwrapped) {
    db.Execute("CREATE TABLE [Counts]([ID] INTEGER PRIMARY KEY AUTOINCREMENT, [N] INTEGER, [Free])");
    const int64_t values[] = {3000000000, -3000000000, 2147483648, INT64_MAX, INT64_MIN};
    for (const int64_t v : values)
        db.Execute("INSERT INTO [Counts]([N],[Free]) VALUES (" + std::to_string(v) + "," + std::to_string(v) +
                   ")");
    CRecordSet counts;
    counts.Open(db, "[Counts]");
    for (const int64_t v : values) {
        EXPECT_EQ(counts.GetFieldValue("N").AsInt(), v);
        EXPECT_EQ(counts.GetFieldValue("Free").AsInt(), v); // no declared type
        counts.MoveNext();
    }
    // Writing keeps to the declared 32-bit range of a long field.
    counts.MoveFirst();
    counts.Edit();
    EXPECT_THROW(counts.SetFieldValueText("N", "3000000000"), CEngineError);
    EXPECT_THROW(counts.SetFieldValue("N", CVariant::FromLong(-2147483649)), CEngineError);
    counts.SetFieldValue("N", CVariant::FromLong(2147483647));
    counts.Update();
    EXPECT_EQ(counts.GetFieldValue("N").AsInt(), 2147483647);

    // Numbering goes on from the largest number, not from a wrapped one.
    db.Execute(
        "INSERT INTO [Collections]([ID],[SpeciesName],[SpNameOriginal]) VALUES (3000000000,'Echo','Echo')");
    rs.Requery();
    rs.AddNew();
    rs.SetFieldValueText("SpeciesName", "Echo");
    rs.Update();
    rs.SetBookmark(rs.GetLastModifiedBookmark());
    EXPECT_EQ(rs.GetFieldValue("ID").AsInt(), 3000000001);
}

// Fields can be looked up by index or by bracketed name. A set opened read-only on a query refuses
// AddNew, and a failed Open leaves the set closed.
TEST_F(RecordSetTest, FieldInfosAndReadOnlySets) {
    EXPECT_EQ(rs.GetFieldCount(), 36);
    EXPECT_EQ(rs.GetFieldInfo(0).name, "ID");
    EXPECT_EQ(rs.GetFieldInfo("[Altitude]").type, FieldType::Integer);
    CRecordSet ro;
    ro.Open(db, "SELECT * FROM [Settings]", true);
    EXPECT_EQ(ro.GetRecordCount(), 2);
    EXPECT_THROW(ro.AddNew(), CEngineError);
    CRecordSet none;
    EXPECT_THROW(none.Open(db, "[NoTable]"), CEngineError);
    EXPECT_FALSE(none.IsOpen());
}

} // namespace nc::test

namespace nc::test {

// Without a filter, the sort text passes through unchanged. With any filter, even "1", each plain
// column term gets a "+" prefix and terms are joined by ", ". An expression term such as
// lower([Genus]) stays as written, and an empty sort stays empty.
TEST(KeysetSortText, FilteredSortsAreSortedRatherThanWalkedByIndex) {
    EXPECT_EQ(KeysetSortText("", "[SpeciesName]"), "[SpeciesName]");
    EXPECT_EQ(KeysetSortText("[Genus]='Abrus'", ""), "");
    EXPECT_EQ(KeysetSortText("[Genus]='Abrus'", "[Genus],[Date] DESC"), "+[Genus], +[Date] DESC");
    EXPECT_EQ(KeysetSortText("1", "lower([Genus]), [ID]"), "lower([Genus]), +[ID]");
}

} // namespace nc::test
