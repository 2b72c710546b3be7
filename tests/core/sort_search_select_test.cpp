// Sort, search, selection marks and deletions.
#include "TestSupport.h"
#include "core/app/CMemorySettingsStoreNC.h"
#include "core/app/CNerivoCollectionsDoc.h"
#include "core/app/ConfirmationNC.h"
#include "core/db/CForwardSet.h"
#include "core/engine/CEngineError.h"
#include "core/filter/SortSearchNC.h"
#include "core/views/RecordViewRulesNC.h"
#include "core/views/SelectionDeletionNC.h"

#include <cmath>
#include <cstdlib>

namespace nc::test {

namespace {

// The subtractive generator as it is published (1-based table, the same constants), to hold ours against.
double PublishedRan3(int* idum) {
    // The static state lives across calls, so every seed shares one table. A negative seed, or the
    // very first call, fills it anew, which is why each test seed below is negative.
    static int inext, inextp;
    static long ma[56];
    static int iff = 0;
    long mj, mk;
    int i, ii, k;
    if (*idum < 0 || iff == 0) {
        iff = 1;
        // The start value comes from the seed's absolute value and is reduced to below 1000000000.
        mj = std::labs(161803398L - std::labs(static_cast<long>(*idum)));
        mj %= 1000000000L;
        ma[55] = mj;
        mk = 1;
        for (i = 1; i <= 54; i++) {
            // Since 21 and 55 share no factor, (21*i)%55 reaches each index from 1 to 54 exactly
            // once; index 55 was set just above.
            ii = (21 * i) % 55;
            ma[ii] = mk;
            mk = mj - mk;
            if (mk < 0) mk += 1000000000L;
            mj = ma[ii];
        }
        // Four passes subtract, from each entry, the entry 31 places further round the table.
        // Adding 1000000000 to any negative result keeps every entry in [0, 1000000000).
        for (k = 1; k <= 4; k++)
            for (i = 1; i <= 55; i++) {
                ma[i] -= ma[1 + (i + 30) % 55];
                if (ma[i] < 0) ma[i] += 1000000000L;
            }
        // The two read positions start 31 apart. Setting *idum to 1 stops the next call from
        // filling the table again.
        inext = 0;
        inextp = 31;
        *idum = 1;
    }
    // Each call moves both positions one step round 1 to 55, stores their wrapped difference, and
    // scales it. Because the difference is below 1000000000, the result lies in [0, 1).
    if (++inext == 56) inext = 1;
    if (++inextp == 56) inextp = 1;
    mj = ma[inext] - ma[inextp];
    if (mj < 0) mj += 1000000000L;
    ma[inext] = mj;
    return static_cast<double>(mj) * (1.0 / 1000000000L);
}

struct Sender : CViewNC {
    void OnUpdate(CViewNC*, int, const CZelle&) override {}
    ViewKind Kind() const override { return ViewKind::CollectionsForm; }
};
struct Listener : CViewNC {
    void OnUpdate(CViewNC*, int code, const CZelle&) override { codes.push_back(code); }
    ViewKind Kind() const override { return ViewKind::CollectionsList; }
    std::vector<int> codes;
};

} // namespace

// Doubles are compared with exact equality over 500 draws for each seed. Each negative seed makes
// both generators fill their tables anew, so the seeds do not affect one another.
TEST(SubtractiveRandom, SameSequenceAsThePublishedGenerator) {
    for (int seed : {-1, -17, -119}) {
        CSubtractiveRandomNC ours;
        int a = seed, b = seed;
        for (int i = 0; i < 500; ++i) {
            const double x = ours.Next(a);
            EXPECT_EQ(x, PublishedRan3(&b)) << seed << " " << i;
            EXPECT_GE(x, 0.0);
            EXPECT_LT(x, 1.0);
        }
    }
}

class CommandsTest : public TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        path = NewDatabase();
        CDatabase db;
        db.Open(path);
        struct R {
            const char* name;
            const char* locality;
            double lat, lon;
            int altitude;
        };
        // Row 2 differs from row 1 only in the case of its name. Row 3 is 0.000005 away in both
        // coordinates, and row 4 is 0.0001 away in latitude. The two Acacia rows have the same
        // coordinates but different localities, one of them empty.
        const R rows[] = {{"Abrus", "Namibia", -22.5, 17.0, 100},
                          {"abrus", "Namib", -22.5, 17.5, 200},
                          {"Abrus", "Kuiseb", -22.500005, 17.000005, 300},
                          {"Abrus", "O'Brien's farm", -22.5001, 17.0, 400},
                          {"Acacia", "", -19.0, 15.0, 500},
                          {"Acacia", "Namibia", -19.0, 15.0, 600}};
        for (const auto& r : rows) {
            AddSpecimen(db, r.name, r.locality);
            // std::to_string writes doubles with six decimals, and the rows get IDs 1 to 6 in this
            // order.
            db.Execute("UPDATE [Collections] SET [Latitude]=" + std::to_string(r.lat) +
                       ",[Longitude]=" + std::to_string(r.lon) + ",[Altitude]=" + std::to_string(r.altitude) +
                       " WHERE [ID]=" + std::to_string(db.LastInsertRowid()));
        }
        // Row 3's latitude is written again as a literal, so its value does not depend on
        // to_string's formatting.
        db.Execute("UPDATE [Collections] SET [Latitude]=-22.500005 WHERE [ID]=3");
        set = &doc.CollectionsSet(path);
        doc.AddView(&sender);
        doc.AddView(&listener);
    }
    static int FieldIndex(const std::string& name) { return FieldIndexOf("Collections", name); }
    void SearchFor(const std::string& field, const std::string& text) {
        // The field and text are captured by copy, so the queued answer outlives the call that
        // queued it.
        port.dialogs.push_back([=, this](CDialogModel& m) {
            auto& s = dynamic_cast<CSearchDialogModel&>(m);
            s.field = FieldIndex(field);
            s.text = text;
            return true;
        });
    }
    // Counts rows matching the condition; the default "1" counts every row.
    int64_t Count(const std::string& where = "1") {
        CForwardSet s;
        s.Open(doc.Database(), "SELECT count(*) FROM [Collections] WHERE " + where);
        return s.GetFieldValue(0).AsInt();
    }
    void Confirm(const std::string& word, bool backup = true) {
        port.dialogs.push_back([=](CDialogModel& m) {
            auto& c = dynamic_cast<CConfirmDialogModel&>(m);
            c.password = word;
            c.backup = backup;
            return true;
        });
    }
    std::string path;
    CNerivoCollectionsDoc doc;
    CCollectionsSet* set = nullptr;
    CMemorySettingsStoreNC settings;
    Sender sender;
    Listener listener;
    int64_t bookmark = 0;
};

TEST_F(CommandsTest, SortDialogTextAndDescription) {
    std::vector<std::pair<int, int>> offered;
    port.dialogs.push_back([&](CDialogModel& m) {
        auto& s = dynamic_cast<CSortDialogModel&>(m);
        offered = s.rows;
        s.rows = {{FieldIndex("Genus"), 0}, {FieldIndex("Date"), 1}};
        return true;
    });
    // Direction 0 adds nothing and direction 1 adds " DESC", and the rows are joined with a comma.
    EXPECT_EQ(SortText(port, settings, *set), "[Genus],[Date] DESC");
    EXPECT_EQ(offered,
              (std::vector<std::pair<int, int>>{{0, 0}})); // a fresh store: one row, first field, ascend
    // No dialog is queued here: the description is built from the rows chosen in the SortText
    // call.
    EXPECT_EQ(SortDescription(port, settings, *set), "Genus ascend | Date descend");
    port.dialogs.push_back([&](CDialogModel& m) {
        auto& s = dynamic_cast<CSortDialogModel&>(m);
        s.rows = {{FieldIndex("Altitude"), 1}};
        return true;
    });
    ASSERT_TRUE(SortCommand({port, settings, nullptr, &sender}, *set));
    EXPECT_EQ(set->GetSort(), "[Altitude] DESC");
    EXPECT_EQ(settings.GetText("SortCriterion", "SortGeneralCollections", ""), "[Altitude] DESC");
    set->MoveFirst();
    // The first record under the descending altitude sort is the 600 m one.
    EXPECT_EQ(set->m_Altitude, 600);
    port.dialogs.push_back([](CDialogModel&) { return false; });
    EXPECT_FALSE(SortCommand({port, settings, nullptr, &sender}, *set)); // Cancel changes nothing
    EXPECT_EQ(set->GetSort(), "[Altitude] DESC");
}

TEST_F(CommandsTest, SearchByFieldType) {
    // "Namib*" matches Namibia and Namib but not Kuiseb, so going forward it finds 1, 2 and 6.
    // Going back from 6 it finds 2.
    SearchFor("Locality", "Namib*");
    ASSERT_TRUE(Search(port, settings, SearchMode::First, *set, bookmark));
    EXPECT_EQ(set->m_ID, 1);
    ASSERT_TRUE(Search(port, settings, SearchMode::Next, *set, bookmark)); // F3: the next occurrence
    EXPECT_EQ(set->m_ID, 2);
    ASSERT_TRUE(Search(port, settings, SearchMode::Next, *set, bookmark));
    EXPECT_EQ(set->m_ID, 6);
    EXPECT_FALSE(Search(port, settings, SearchMode::Next, *set, bookmark));
    EXPECT_EQ(port.LastText(),
              "Locality: 'Namib*' was not found after the current record (the filter holds 6 "
              "records).");
    EXPECT_EQ(set->m_ID, 6); // stays
    ASSERT_TRUE(Search(port, settings, SearchMode::Previous, *set, bookmark));
    EXPECT_EQ(set->m_ID, 2);

    struct Case {
        const char* field;
        const char* text;
        int64_t id; // 0: not found, stays
        const char* message;
    };
    // Without a star the whole value must match: "Namib" finds record 2 and "Kuis" finds nothing.
    // An empty text finds the empty locality of record 5. Numbers are checked against the field's
    // type first, and "-22,5" is read with a decimal comma and finds record 1.
    const Case cases[] = {
        {"Locality", "Namib", 2, ""},
        {"Locality", "Kuis", 0, "Locality: 'Kuis' was not found in the 6 records of the filter."},
        {"Locality", "", 5, ""},
        {"Locality", "O'Brien*", 4, ""},
        {"Altitude", "1.5", 0, "Altitude: '1.5' is not a whole number; write it like -12"},
        {"Altitude", "300", 3, ""},
        {"Latitude", "-19", 5, ""},
        {"Latitude", "-22,5", 1, ""}, // a decimal comma
        {"Latitude", ".", 0, "Latitude: '.' is not a number; write it like -22.5"},
        {"Latitude", "-.", 0, "Latitude: '-.' is not a number; write it like -22.5"},
        {"Latitude", "-2.250,5", 0, "Latitude: '-2.250,5' is not a number; write it like -22.5"},
        {"Altitude", "-", 0, "Altitude: '-' is not a whole number; write it like -12"},
        {"Selection", "no", 1, ""},
        {"Selection", "maybe", 0, "Selection: No boolean value: 'maybe' ! (0 false FALSE, 1 true TRUE)"},
    };
    for (const auto& c : cases) {
        // Each case starts at record 2 with no messages shown, so a failed search must leave
        // record 2 current, and the message checked is this case's own.
        set->SetBookmark(2);
        port.shown.clear();
        SearchFor(c.field, c.text);
        EXPECT_EQ(Search(port, settings, SearchMode::First, *set, bookmark), c.id != 0)
            << c.field << " " << c.text;
        EXPECT_EQ(set->m_ID, c.id ? c.id : 2) << c.field << " " << c.text;
        EXPECT_EQ(port.LastText(), c.message) << c.field << " " << c.text;
    }
    // The last typed text is stored even though it was refused.
    EXPECT_EQ(settings.GetText("SearchCCollectionsSet", "EditSearchOne", ""), "maybe");
    // A date field gives an empty criterion and an error message.
    EXPECT_EQ(SearchCriterion(port, "[Date]", FieldType::Date, "x"), "");
    EXPECT_EQ(port.LastText(), "Error 725679: The field [Date] isn't searchable!");
    bool found = false;
    // FindByValue returns whether the search could run, and reports a match through found. A
    // latitude field is refused outright.
    EXPECT_TRUE(FindByValue(port, found, "[SpeciesName]", "Acacia", *set));
    EXPECT_TRUE(found);
    EXPECT_TRUE(FindByValue(port, found, "[SpeciesName]", "Welwitschia", *set));
    EXPECT_FALSE(found);
    EXPECT_FALSE(FindByValue(port, found, "[Latitude]", "1", *set));
    EXPECT_EQ(port.LastText(), "Error 933379: Data type not accepted");
}

TEST_F(CommandsTest, SelectRecordsAndRandomSelect) {
    // The filter shows the five unmarked records. Selecting them marks exactly those, which makes
    // six together with record 1.
    doc.Database().Execute("UPDATE [Collections] SET [Selection]=TRUE WHERE [ID]=1");
    set->SetFilter("[Selection]=FALSE");
    set->Requery();
    ASSERT_TRUE(SelectRecordsCommand({port, settings, nullptr, &sender}, *set, SelectionChange::Select));
    EXPECT_EQ(Count("[Selection]=TRUE"), 6); // exactly the five that were shown, plus the one marked before
    EXPECT_EQ(listener.codes.back(), -1);

    set->SetFilter("[Selection]=TRUE");
    set->Requery();
    // The refusal comes from the filter text naming the selection field.
    EXPECT_FALSE(RandomSelectCommand({port, settings, nullptr, &sender}, *set, {.fromList = false}));
    EXPECT_EQ(port.LastText(),
              "The field 'Selection' is part of the filter expression.\nUnfortunately it is impossible "
              "to set a random selection\nwhen the selection field is involved.");
    // All six names start with "a" or "A", so the filter holds six records.
    set->SetFilter("[SpeciesName] LIKE 'a*'");
    set->Requery();
    // The first answer, "0", is refused with a retry, and the dialog is asked again. The second
    // answer is accepted even with spaces around the 2.
    port.dialogs.push_back([](CDialogModel& m) {
        dynamic_cast<CJumpDialogModel&>(m).distance = "0";
        return true;
    });
    port.dialogs.push_back([](CDialogModel& m) {
        dynamic_cast<CJumpDialogModel&>(m).distance = " 2 ";
        return true;
    });
    ASSERT_TRUE(
        RandomSelectCommand({port, settings, nullptr, &sender}, *set, {.fromList = true, .seed = -7}));
    EXPECT_EQ(port.Texts()[port.Texts().size() - 2],
              "The input is not a positive number.\nPlease try again.");
    EXPECT_EQ(port.LastText(), "Random select: 2 of 6 records marked");
    EXPECT_EQ(port.shown.back().caption, "Random select");
    // Only 2 records are marked, so the earlier marks on all six were cleared first.
    EXPECT_EQ(Count("[Selection]=TRUE"), 2);
    EXPECT_EQ(settings.GetInt("Collections", "RandomSelect", 0), 2);
    EXPECT_EQ(listener.codes.back(), -4);
    port.dialogs.push_back([](CDialogModel& m) {
        dynamic_cast<CJumpDialogModel&>(m).distance = "100";
        return true;
    });
    ASSERT_TRUE(
        RandomSelectCommand({port, settings, nullptr, &sender}, *set, {.fromList = false, .seed = -3}));
    // A count larger than the filter holds marks every record it shows.
    EXPECT_EQ(Count("[Selection]=TRUE"), 6); // more than the filter holds: every record
    EXPECT_EQ(listener.codes.back(), -27);
}

TEST_F(CommandsTest, RandomSelectRefusesCountsBeyondAnInt) {
    doc.Database().Execute("UPDATE [Collections] SET [Selection]=TRUE WHERE [ID]=1");
    // Each value is beyond the 32-bit range. After the refusal the dialog is asked again and
    // cancelled.
    for (const std::string typed : {"2147483648", "4294967297", "99999999999999999999"}) {
        port.dialogs.push_back([typed](CDialogModel& m) {
            dynamic_cast<CJumpDialogModel&>(m).distance = typed;
            return true;
        });
        port.dialogs.push_back([](CDialogModel&) { return false; }); // the user gives up
        EXPECT_FALSE(
            RandomSelectCommand({port, settings, nullptr, &sender}, *set, {.fromList = true, .seed = -7}))
            << typed;
        EXPECT_EQ(port.LastText(),
                  "The number is too large: at most 2147483647 records can be selected.\nPlease try again.");
        EXPECT_EQ(Count("[Selection]=TRUE"), 1) << typed; // the old marks stay
    }
}

TEST_F(CommandsTest, DeleteRecordNeverTheLast) {
    set->SetFilter("[ID]=5");
    set->Requery();
    // With only one record shown, the delete is refused before any question is asked.
    EXPECT_FALSE(DeleteRecordCommand({port, settings, nullptr, &sender}, *set));
    EXPECT_EQ(port.LastText(), "The only record cannot be deleted.");
    set->SetFilter("");
    set->Requery();
    set->SetBookmark(6);
    // No declines the first delete and Yes allows the second.
    port.answers = {Answer::No, Answer::Yes};
    EXPECT_FALSE(DeleteRecordCommand({port, settings, nullptr, &sender}, *set));
    ASSERT_TRUE(DeleteRecordCommand({port, settings, nullptr, &sender}, *set));
    // Record 6 was the last one, so after it goes the new last, record 5, is current.
    EXPECT_EQ(set->m_ID, 5); // the last one went: the new last is current
    EXPECT_EQ(Count(), 5);
    EXPECT_EQ(listener.codes.back(), -8);
}

TEST_F(CommandsTest, DeleteAllShownRecords) {
    // The confirmation word comes from the store. "Efface" is rejected with a retry and "Weg" is
    // accepted, but the command still refuses because no filter is set.
    settings.WriteText("Confirmation", "Word", "Weg");
    Confirm("Efface");
    Confirm("Weg");
    EXPECT_FALSE(DeleteAllShownCommand({port, settings, nullptr, &sender}, *set)); // no filter
    EXPECT_EQ(port.Texts()[0], "Error: The password is wrong, please try again.");
    EXPECT_EQ(port.LastText(),
              "The filter criterion is empty.\nThis must be a mistake.\nYou don't want to delete all "
              "records!\nPlease, set a filter and try again.");
    EXPECT_EQ(Count(), 6);

    std::string text;
    port.dialogs.push_back([&](CDialogModel& m) {
        auto& c = dynamic_cast<CConfirmDialogModel&>(m);
        text = c.text;
        c.password = "Weg";
        return true;
    });
    set->SetFilter("[Altitude]>=0");
    set->Requery();
    ASSERT_TRUE(DeleteAllShownCommand({port, settings, nullptr, &sender}, *set));
    // The confirmation text names the stored word.
    EXPECT_NE(text.find("Use the password 'Weg'."), std::string::npos);
    // All six shown records were deleted, yet one remains. As the next lines show, it reads
    // "unspecified", the filter is cleared, and a backup of the file exists.
    EXPECT_EQ(Count(), 1);
    set->MoveFirst();
    EXPECT_EQ(set->m_SpeciesName, "unspecified");
    EXPECT_EQ(set->GetFilter(), "");
    EXPECT_TRUE(std::filesystem::exists(PathOf("testBackup1.mdb")));
    EXPECT_EQ(port.LastText(), "Done: 6 records were deleted.");
    CForwardSet check;
    // SQLite's integrity check answers "ok" when the file has no damage after the deletions.
    check.Open(doc.Database(), "PRAGMA integrity_check");
    EXPECT_EQ(check.GetFieldValue(0).AsText(), "ok");
}

TEST_F(CommandsTest, DeleteDuplicatesComparesNeighbours) {
    port.dialogs.push_back([](CDialogModel& m) {
        dynamic_cast<CConfirmDialogModel&>(m).backup = false;
        return true;
    });
    // Three answers are queued. The first one only turns the backup off, and the first message
    // shown names the exact word required.
    Confirm("efface");
    Confirm("Efface");
    ASSERT_TRUE(DeleteDuplicatesCommand({port, settings, nullptr, &sender}, *set));
    EXPECT_EQ(port.Texts()[0], "Error: The password is wrong. It must be >Efface<. Please, try again!");
    // 0.000005 apart: duplicates (the later of 3 and 1 in the sorted order goes); 0.0001 apart, or "abrus"
    // against "Abrus": not. Of the two equal Acacia records one stays.
    EXPECT_EQ(Count("[ID]=1"), 0);
    EXPECT_EQ(Count("[ID] IN (2,3,4)"), 3);
    EXPECT_EQ(Count("[ID] IN (5,6)"), 1);
    // No backup file was made by this run.
    EXPECT_FALSE(std::filesystem::exists(PathOf("testBackup1.mdb")));
    // On the second run, nothing is left to delete, so the command returns false with a message.
    port.dialogs.push_back([](CDialogModel&) { return true; });
    Confirm("Efface");
    EXPECT_FALSE(DeleteDuplicatesCommand({port, settings, nullptr, &sender}, *set));
    EXPECT_EQ(port.LastText(), "No duplicates found!");
    CForwardSet check;
    check.Open(doc.Database(), "PRAGMA integrity_check");
    EXPECT_EQ(check.GetFieldValue(0).AsText(), "ok");
}

TEST_F(CommandsTest, RandomSelectKeepsTheOldMarksWhenItCannotFinish) {
    doc.Database().Execute("UPDATE [Collections] SET [Selection]=TRUE WHERE [ID] IN (2,5)");
    // Marking a record fails as a kill at that moment would stop it: after the old marks were cleared.
    doc.Database().Execute(
        "CREATE TEMP TRIGGER nc_stop BEFORE UPDATE OF [Selection] ON [Collections] "
        "WHEN NEW.[Selection]=1 AND OLD.[Selection]=0 BEGIN SELECT RAISE(ABORT,'stopped'); END");
    port.dialogs.push_back([](CDialogModel& m) {
        dynamic_cast<CJumpDialogModel&>(m).distance = "3";
        return true;
    });
    // done starts as true, so only a false return or an engine error counts as not done.
    bool done = true;
    try {
        done = RandomSelectCommand({port, settings, nullptr, &sender}, *set, {.fromList = false, .seed = -5});
    } catch (const CEngineError&) {
        done = false;
    }
    EXPECT_FALSE(done);
    // The two old marks are back on records 2 and 5, so clearing the old marks and setting new
    // ones failed as one step.
    EXPECT_EQ(Count("[Selection]=TRUE"), 2);
    EXPECT_EQ(Count("[Selection]=TRUE AND [ID] IN (2,5)"), 2);
}

TEST_F(CommandsTest, DeleteDuplicatesFindsEqualNamesWhateverTheCaseBetween) {
    CDatabase& db = doc.Database();
    // The three new records get IDs 7, 8 and 9 with the same coordinates, and the filter below
    // shows only them.
    for (const char* name : {"Bauhinia", "bauhinia", "Bauhinia"}) {
        const int64_t id = AddSpecimen(db, name);
        db.Execute("UPDATE [Collections] SET [Latitude]=1.5,[Longitude]=2.5 WHERE [ID]=" +
                   std::to_string(id));
    }
    set->SetFilter("[Latitude]=1.5");
    set->Requery();
    port.dialogs.push_back([](CDialogModel& m) {
        dynamic_cast<CConfirmDialogModel&>(m).backup = false;
        return true;
    });
    Confirm("Efface");
    ASSERT_TRUE(DeleteDuplicatesCommand({port, settings, nullptr, &sender}, *set));
    // One of the two "Bauhinia" records is gone, although "bauhinia" sits between them.
    EXPECT_EQ(Count("[Latitude]=1.5"), 2);
    EXPECT_EQ(Count("[ID]=9"), 0); // the second "Bauhinia"; "bauhinia" is another name
}

TEST_F(CommandsTest, WorkNamesThatRecordsUseAreNeverDeleted) {
    CDatabase& db = doc.Database();
    db.Execute("INSERT INTO [WorkNames]([Name]) VALUES ('Unused name')");
    // The work-name set is sorted by name, so the duplicate search compares alphabetical
    // neighbours.
    CWorkNamesSetNC& names = doc.WorkNamesSet(path);
    names.SetSort("[Name]");
    const std::string refused = "In [Collections] exits at least one record\nwith the current species work "
                                "name.\nIt is not possible to delete a work name in this case.\n";
    struct Case {
        std::string what;
        std::string filter;  // of the work-name set
        std::string current; // its current name
        bool deleted;
    };
    // Every used name is refused, whether the command deletes the current record, everything
    // shown, or duplicates. Only the name no record uses is deleted, and the collection records
    // stay at six each time.
    const std::vector<Case> cases = {
        {"delete record", "", "Acacia", false},
        {"delete record", "", "Unused name", true},
        {"delete all shown", "[Name] LIKE 'A*'", "Abrus", false},
        {"delete all shown", "[Name]<>'Unused name'", "Acacia", false},
        {"delete duplicates", "", "Abrus", false},
    };
    for (const auto& c : cases) {
        port.shown.clear();
        port.answers = {Answer::Yes};
        Confirm("Efface");
        names.SetFilter(c.filter);
        names.Requery();
        // Each command acts on the name made current here. QuoteSql turns the name into an SQL
        // literal.
        ASSERT_TRUE(names.FindFirst("[Name]=" + QuoteSql(c.current))) << c.what;
        bool done = false;
        if (c.what == "delete record") done = DeleteRecordCommand({port, settings, nullptr, &sender}, names);
        if (c.what == "delete all shown")
            done = DeleteAllShownCommand({port, settings, nullptr, &sender}, names);
        if (c.what == "delete duplicates")
            done = DeleteDuplicatesCommand({port, settings, nullptr, &sender}, names);
        EXPECT_EQ(done, c.deleted) << c.what << " " << c.current;
        EXPECT_EQ(Count(), 6) << c.what << " " << c.current; // no record went with a name
        CForwardSet left;
        left.Open(db, "SELECT count(*) FROM [WorkNames] WHERE [Name]=" + QuoteSql(c.current));
        EXPECT_EQ(left.GetFieldValue(0).AsInt(), c.deleted ? 0 : 1) << c.what << " " << c.current;
        // Only the record and all-shown deletions are checked for the refusal text.
        if (c.what != "delete duplicates" && !c.deleted) {
            EXPECT_EQ(port.LastText(), refused) << c.what << " " << c.current;
        }
        // Leftover dialog answers are dropped so they cannot answer the next case.
        port.dialogs.clear();
    }
    // A name in another case still counts as used.
    EXPECT_TRUE(WorkNameIsLinked(db, "ACACIA")); // the engine's comparison ignores case
}

} // namespace nc::test
