// The field-wide edits: set, copy, calculate, trim, change case, standardise dates.
#include "TestSupport.h"
#include "core/app/CMemorySettingsStoreNC.h"
#include "core/app/CNerivoCollectionsDoc.h"
#include "core/app/ConfirmationNC.h"
#include "core/edits/FieldEditCommandsNC.h"
#include "core/edits/FieldEditsNC.h"
#include "core/engine/CStatement.h"
#include "core/engine/EngineDialect.h"
#include "core/views/SelectionDeletionNC.h"

#include <filesystem>

namespace nc::test {

namespace {

// A test view that records every update code it receives, so a test can see exactly which notices
// a command sends.
struct Listener : CViewNC {
    void OnUpdate(CViewNC*, int code, const CZelle&) override { codes.push_back(code); }
    ViewKind Kind() const override { return ViewKind::CollectionsList; }
    std::vector<int> codes;
};

} // namespace

// Record 1 is the one the edits work on ([ID]=1); record 2 lies outside that filter and must
// never change.
class FieldEditsTest : public TempDirTest {
protected:
    // Two records are added, and the UPDATE has no WHERE, so both get altitude 7, latitude 2.5 and
    // date '5.6.1999'. The tests rely on these being records 1 and 2.
    void SetUp() override {
        TempDirTest::SetUp();
        path = NewDatabase();
        db.Open(path);
        AddSpecimen(db, "Abrus precatorius", "b");
        AddSpecimen(db, "Acacia", "outside");
        db.Execute("UPDATE [Collections] SET [Altitude]=7,[Latitude]=2.5,[Date]='5.6.1999'");
    }

    // Every value of the records the filter leaves out, exactly as stored.
    std::string Outside(const std::string& filter) {
        std::string columns;
        CStatement info(db, "SELECT name FROM pragma_table_info('Collections')");
        while (info.Step())
            columns += (columns.empty() ? "quote([" : "||','||quote([") + info.ColumnText(0) + "])";
        std::string out;
        CStatement rows(db, "SELECT " + columns + " FROM [Collections] WHERE NOT (" + filter +
                                ") ORDER BY rowid");
        while (rows.Step())
            out += rows.ColumnText(0) + "\n";
        return out;
    }
    // integrity_check gives a single row "ok" when the file is sound. foreign_key_check gives no
    // rows when no key is violated.
    void ExpectSound() {
        CStatement integrity(db, "PRAGMA integrity_check");
        ASSERT_TRUE(integrity.Step());
        EXPECT_EQ(integrity.ColumnText(0), "ok");
        CStatement keys(db, "PRAGMA foreign_key_check");
        EXPECT_FALSE(keys.Step());
    }
    // Reads one field of one record as text. The record must exist, or the Step expectation fails.
    std::string Value(const std::string& field, int id = 1) {
        CStatement st(db, "SELECT " + field + " FROM [Collections] WHERE [ID]=" + std::to_string(id));
        EXPECT_TRUE(st.Step());
        return st.ColumnText(0);
    }
    // Sets a value of record 1, runs the edit on it alone and checks what it must leave alone.
    COutcomeNC Run(const std::string& field, const std::string& before,
                   const std::function<COutcomeNC(const CEditTarget&)>& edit) {
        db.Execute("UPDATE [Collections] SET " + field + "=" + before + " WHERE [ID]=1");
        port.shown.clear();
        const std::string outside = Outside("[ID]=1");
        const COutcomeNC r = edit({db, DataSet::Collections, "[ID]=1"});
        EXPECT_EQ(Outside("[ID]=1"), outside);
        ExpectSound();
        return r;
    }

    std::string path;
    CDatabase db;
};

TEST_F(FieldEditsTest, SetFieldEntriesChecksTheValueAndJoinsTexts) {
    struct Case {
        const char* field;
        const char* before; // SQL literal
        CSetFieldOptions options;
        const char* after;   // as read back; for a refusal the unchanged value
        const char* message; // empty when accepted
    };
    // One character longer than the 255 that the Locality field accepts.
    const std::string longText(256, 'x');
    // Texts are joined as prepend, separator, old value, separator, append. 'b' with "a" on both
    // sides becomes "a,b a". On an empty field no separator is added, so the result is just "a".
    // Altitude accepts -999 up to 32767, and Selection takes "true" as 1.
    const Case cases[] = {
        {"[Locality]", "''", {.value = "a", .append = true, .appendSeparator = " "}, "a", ""},
        {"[Locality]",
         "'b'",
         {.value = "a", .append = true, .prepend = true, .appendSeparator = " ", .prependSeparator = ","},
         "a,b a",
         ""},
        {"[Locality]", "'b'", {.value = "a", .prepend = true, .prependSeparator = "\r\n"}, "a\r\nb", ""},
        {"[Locality]", "'b'", {.value = "O'Brien"}, "O'Brien", ""},
        {"[Altitude]", "7", {.value = "-999"}, "-999", ""},
        {"[Altitude]", "7", {.value = "-1000"}, "7", "Altitude: -1000.000000 value lesser than -999.000000"},
        {"[Altitude]",
         "7",
         {.value = "40000"},
         "7",
         "Altitude: 40000.000000 value greater than 32767.000000"},
        {"[Latitude]", "2.5", {.value = "-90.5"}, "2.5", "Latitude: -90.500000 value lesser than -90.000000"},
        {"[Longitude]", "2.5", {.value = "12.75"}, "12.75", ""},
        {"[Selection]", "0", {.value = "true"}, "1", ""},
        {"[Selection]",
         "1",
         {.value = "maybe"},
         "1",
         "Selection: No boolean value: 'maybe' ! (0 false FALSE, 1 true TRUE)"},
        {"[Locality]",
         "'b'",
         {.value = longText},
         "b",
         "The string you want to insert in the field has too many characters.\nField: \tLocality\n"
         "Length(max): \t255\nValue: \t"},
        // Joined, the text would pass the field's size: refused before anything is written.
        {"[Locality]",
         "'b'",
         {.value = std::string(254, 'y'), .append = true, .appendSeparator = " "},
         "b",
         "The string you want to insert in the field has too many characters.\nField: \tLocality\n"},
    };
    for (const auto& c : cases) {
        CSetFieldOptions o = c.options;
        o.field = c.field;
        const auto r =
            Run(c.field, c.before, [&](const CEditTarget& t) { return SetFieldEntries(port, t, o); });
        // Only the first 20 characters of the value go into the trace, so the long texts do not
        // flood the output.
        SCOPED_TRACE(std::string(c.field) + " <- " + o.value.substr(0, 20));
        EXPECT_EQ(Value(c.field), c.after);
        // An empty message marks a case that must be accepted.
        EXPECT_EQ(r.IsDone(), *c.message == 0);
        if (*c.message) {
            ASSERT_EQ(port.shown.size(), 1u);
            // Only the start of a refusal is compared, because some messages go on, for example
            // with the value after "Value: \t".
            EXPECT_TRUE(port.LastText().starts_with(c.message)) << port.LastText();
        } else {
            EXPECT_TRUE(port.shown.empty()) << port.LastText();
            EXPECT_EQ(r.changed, 1);
        }
    }
}

// Both records hold 'same', so "Same" changes both, since a change of case counts. A second run
// with the same value is still Done but changes nothing.
TEST_F(FieldEditsTest, SetFieldEntriesCountsOnlyChangedRecords) {
    db.Execute("UPDATE [Collections] SET [Locality]='same'");
    const auto r =
        SetFieldEntries(port, {db, DataSet::Collections, ""}, {.field = "Locality", .value = "Same"});
    EXPECT_EQ(r.changed, 2); // a change of case is a change
    const auto again =
        SetFieldEntries(port, {db, DataSet::Collections, ""}, {.field = "Locality", .value = "Same"});
    EXPECT_TRUE(again.IsDone());
    EXPECT_EQ(again.changed, 0);
}

TEST_F(FieldEditsTest, CalculateRoundsWholeNumbersAndRefusesResultsOutOfRange) {
    struct Case {
        const char* field;
        const char* before;
        CalcOperation op;
        double constant;
        const char* after;
        bool refused;
    };
    using Op = CalcOperation;
    // Whole-number results round halves away from zero: 7/2=3.5 gives 4, -7/2 gives -4, -5/2=-2.5
    // gives -3 and 5*0.1=0.5 gives 1. 10-2.4=7.6 gives 8. Dividing by 0 leaves the value as it was
    // and still counts as Done. Latitude reads back as 80.0 because that column stores it as a
    // real.
    const Case cases[] = {
        {"[Altitude]", "-3", Op::Add, 0, "-3", false},
        {"[Altitude]", "7", Op::Divide, 2, "4", false},
        {"[Altitude]", "-7", Op::Divide, 2, "-4", false},
        {"[Altitude]", "5", Op::Multiply, 0.1, "1", false},
        {"[Altitude]", "-5", Op::Divide, 2, "-3", false},
        {"[Altitude]", "10", Op::Subtract, 2.4, "8", false},
        {"[Altitude]", "7", Op::Divide, 0, "7", false},
        {"[Altitude]", "-7", Op::Divide, 0.00001, "-7", false},
        {"[Latitude]", "2.5", Op::Divide, 0, "2.5", false},
        {"[Latitude]", "2.5", Op::Multiply, 3, "7.5", false},
        {"[Altitude]", "32000", Op::Add, 1000, "32000", true},
        {"[Altitude]", "-990", Op::Subtract, 10, "-990", true},
        {"[Latitude]", "80", Op::Add, 20, "80.0", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " " + c.before);
        const CCalculateOptions o{.field = c.field, .operation = c.op, .constant = c.constant};
        const auto r =
            Run(c.field, c.before, [&](const CEditTarget& t) { return CalculateFieldEntries(port, t, o); });
        EXPECT_EQ(Value(c.field), c.after);
        EXPECT_EQ(r.IsDone(), !c.refused);
        EXPECT_EQ(port.shown.size(), c.refused ? 1u : 0u);
        if (c.refused) {
            // A range refusal contains " value ", as in "value greater than".
            EXPECT_NE(port.LastText().find(" value "), std::string::npos) << port.LastText();
        }
    }
}

// Record 2 sits at the upper limit of 32767, so adding 1 gives 32768 and the edit is refused.
// Record 1 would only go from 100 to 101, yet it stays 100: one refusal leaves the whole filter
// unchanged.
TEST_F(FieldEditsTest, CalculateRefusalChangesNoRecordOfTheFilter) {
    db.Execute("UPDATE [Collections] SET [Altitude]=32767 WHERE [ID]=2");
    db.Execute("UPDATE [Collections] SET [Altitude]=100 WHERE [ID]=1");
    const auto r =
        CalculateFieldEntries(port, {db, DataSet::Collections, ""},
                              {.field = "Altitude", .operation = CalcOperation::Add, .constant = 1});
    EXPECT_FALSE(r.IsDone());
    EXPECT_EQ(port.LastText(), "Altitude (record with ID 2): 32768.000000 value greater than 32767.000000");
    EXPECT_EQ(Value("[Altitude]", 1), "100");
}

TEST_F(FieldEditsTest, CopyContentsConvertsByTheToField) {
    struct Case {
        const char* from;
        const char* fromValue;
        const char* to;
        const char* toValue;
        bool append;
        const char* after;
        const char* message;
    };
    // Conversion follows the to-field. Selection 1 becomes "x" in a text field and 0 becomes
    // empty. A text with a leading number gives that number, '12 kg' giving 12, and 'kg' gives 0.
    // Appending uses ";" unless the field is empty. Text cannot go into a boolean, and ID cannot
    // be a to-field.
    const Case cases[] = {
        {"[Latitude]", "2.5", "[Locality]", "'old'", false, "2.5", ""},
        {"[Latitude]", "0.1", "[Locality]", "'old'", false, "0.1", ""},
        {"[Selection]", "1", "[Locality]", "'old'", false, "x", ""},
        {"[Selection]", "0", "[Locality]", "'old'", false, "", ""},
        {"[Notes]", "'12 kg'", "[Altitude]", "7", false, "12", ""},
        {"[Notes]", "'kg'", "[Altitude]", "7", false, "0", ""},
        {"[Notes]", "'-40000 m'", "[Altitude]", "7", false, "7", "Altitude: -40000.000000 value lesser than"},
        {"[Notes]", "'45.5 N'", "[Latitude]", "1", false, "45.5", ""},
        {"[Altitude]", "12", "[Latitude]", "1", false, "12.0", ""},
        {"[Notes]", "'abc'", "[Locality]", "''", true, "abc", ""},
        {"[Notes]", "'abc'", "[Locality]", "'old'", true, "old;abc", ""},
        {"[Notes]", "'yes'", "[Selection]", "0", false, "0",
         "The to-field is of type boolean whereas the the from-field is of type textual.\n"
         "Data of this types can't be copied."},
        {"[Notes]", "'x'", "[ID]", "1", false, "1", "Sorry, the field ID can't be a to-field."},
        {"[Notes]",
         "'"
         "012345678901234567890123456789012345678901234567890"
         "'",
         "[HerbarID]", "''", false, "",
         "The string you want to insert in the field has too many characters."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.from) + " -> " + c.to);
        // The from-value is set before Run takes its snapshot, and only on record 1, so record 2
        // stays out of the comparison.
        db.Execute(std::string("UPDATE [Collections] SET ") + c.from + "=" + c.fromValue + " WHERE [ID]=1");
        const CCopyContentsOptions o{
            .fromField = c.from, .toField = c.to, .append = c.append, .appendSeparator = ";"};
        const auto r = Run(c.to, c.toValue, [&](const CEditTarget& t) { return CopyContents(port, t, o); });
        EXPECT_EQ(Value(c.to), c.after);
        EXPECT_EQ(r.IsDone(), *c.message == 0);
        if (*c.message) {
            EXPECT_TRUE(port.LastText().starts_with(c.message)) << port.LastText();
        }
    }
}

// The first backup is named testBackup1.mdb. A filter without records fails with "no record", and
// no second backup file is made for it.
TEST_F(FieldEditsTest, CopyContentsMakesTheBackupItOffersBeforeWriting) {
    const auto r = CopyContents(port, {db, DataSet::Collections, "[ID]=1"},
                                {.fromField = "Genus", .toField = "Family", .backup = true});
    EXPECT_TRUE(r.IsDone());
    EXPECT_TRUE(std::filesystem::exists(PathOf("testBackup1.mdb")));
    const auto empty = CopyContents(port, {db, DataSet::Collections, "[ID]=99"},
                                    {.fromField = "Genus", .toField = "Family", .backup = true});
    EXPECT_FALSE(empty.IsDone());
    EXPECT_EQ(port.LastText(), "Error 298293: no record");
    EXPECT_FALSE(std::filesystem::exists(PathOf("testBackup2.mdb")));
}

TEST_F(FieldEditsTest, TrimAndChangeCaseCountWhatTheyChange) {
    struct Case {
        const char* before;
        std::function<COutcomeNC(const CEditTarget&)> edit;
        const char* after;
        int changed;
    };
    auto trim = [&](const CEditTarget& t) { return TrimFieldValues(port, t, "Locality"); };
    auto changeCase = [&](bool upper, bool first) {
        // upper and first are captured by value because the returned lambda is called after
        // changeCase has returned.
        return [&, upper, first](const CEditTarget& t) {
            return ChangeFieldCase(port, t, {.field = "Locality", .upper = upper, .firstUpper = first});
        };
    };
    // With firstUpper, the first letter is made upper case and the rest lower, so 'ABRUS
    // PRECATORIUS' becomes 'Abrus precatorius'. Non-ASCII letters change case as well. A value
    // that is already in the wanted form counts 0 changed.
    const Case cases[] = {
        {"'  a b  '", trim, "a b", 1},
        {"'a b'", trim, "a b", 0},
        {"'ABRUS PRECATORIUS'", changeCase(false, true), "Abrus precatorius", 1},
        {"'ÅNGSTRÖM'", changeCase(false, false), "ångström", 1},
        {"'ångström'", changeCase(true, false), "ÅNGSTRÖM", 1},
        {"'ÉCOLE'", changeCase(false, true), "École", 1},
        {"'école'", changeCase(false, false), "école", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.before);
        const auto r = Run("[Locality]", c.before, c.edit);
        EXPECT_TRUE(r.IsDone());
        EXPECT_EQ(Value("[Locality]"), c.after);
        EXPECT_EQ(r.changed, c.changed);
    }
}

TEST_F(FieldEditsTest, StandardiseDatesRewritesWhatItCanReadAndListsTheRest) {
    struct Case {
        const char* before;
        const char* after;
        const char* listed; // what the list at the end says of it
    };
    // "5.6.1999" is read as day.month and "6/5/1999" as month/day; both give 19990605. Two-digit
    // years 99, 49 and 7 become 1999, 2049 and 2007. Dates already in YYYYMMDD form and empty ones
    // stay as they are and are not listed.
    const Case cases[] = {
        {"5.6.1999", "19990605", ""},
        {"6/5/1999", "19990605", ""},
        {"05.06.99", "19990605", ""},
        {"05.06.49", "20490605", ""},
        {"19990605", "19990605", ""},
        {"", "", ""},
        {"1.2", "1.2", "'1.2': There is something wrong with the date format:\n1.2"},
        {"1.2/1999", "1.2/1999", "'1.2/1999': Date could not be determined."},
        {"5.6.7", "20070605", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.before);
        const auto r = Run("[Date]", QuoteSql(c.before),
                           [&](const CEditTarget& t) { return StandardiseDates(port, t, false); });
        EXPECT_TRUE(r.IsDone());
        EXPECT_EQ(Value("[Date]"), c.after);
        if (*c.listed) {
            EXPECT_EQ(port.LastText(), std::string("1 date was left as it was:\n\n") + c.listed);
        } else {
            EXPECT_TRUE(port.shown.empty()) << port.LastText();
        }
    }
    // The determination date is written as the collection date is, in the same run; a record
    // counts once however many of its dates changed.
    db.Execute("UPDATE [Collections] SET [DeterminationDate]='7.3.2001'");
    auto r = Run("[Date]", QuoteSql("5.6.1999"),
                 [&](const CEditTarget& t) { return StandardiseDates(port, t, false); });
    EXPECT_EQ(Value("[Date]") + " " + Value("[DeterminationDate]"), "19990605 20010307");
    EXPECT_EQ(r.changed, 1);
    // Date already reads 19990605 from the run before, and '1.2' cannot be read, so nothing
    // changes and the unreadable date is listed.
    r = Run("[DeterminationDate]", QuoteSql("1.2"),
            [&](const CEditTarget& t) { return StandardiseDates(port, t, false); });
    EXPECT_EQ(r.changed, 0);
    EXPECT_EQ(port.LastText(),
              "1 date was left as it was:\n\n'1.2': There is something wrong with the date format:\n1.2");
}

// 3000 extra records are added in one transaction, so the edits below have many records to work
// through. With stopAtStep set to 1, each edit is stopped at its first progress step and every row
// must compare equal to the snapshot taken before.
TEST_F(FieldEditsTest, StopRollsBackEveryEdit) {
    db.Execute("BEGIN");
    for (int i = 0; i < 3000; ++i)
        AddSpecimen(db, "Acacia", " padded ");
    db.Execute("COMMIT");
    const std::function<COutcomeNC(const CEditTarget&)> edits[] = {
        [&](const CEditTarget& t) { return SetFieldEntries(port, t, {.field = "Locality", .value = "z"}); },
        [&](const CEditTarget& t) {
            return CopyContents(port, t, {.fromField = "Genus", .toField = "Locality"});
        },
        [&](const CEditTarget& t) {
            return CalculateFieldEntries(
                port, t, {.field = "Altitude", .operation = CalcOperation::Add, .constant = 1});
        },
        [&](const CEditTarget& t) { return TrimFieldValues(port, t, "Locality"); },
        [&](const CEditTarget& t) { return ChangeFieldCase(port, t, {.field = "Locality"}); },
        [&](const CEditTarget& t) { return StandardiseDates(port, t, false); },
    };
    const std::string before = Outside("0");
    port.stopAtStep = 1;
    for (const auto& edit : edits) {
        port.shown.clear();
        // The filter [ID]>0 takes in every record, including the 3000 padded ones.
        const auto r = edit({db, DataSet::Collections, "[ID]>0"});
        EXPECT_EQ(r.kind, OutcomeKind::Stopped);
        EXPECT_EQ(port.LastText(), "Stopped: nothing was changed.");
        EXPECT_EQ(Outside("0"), before);
    }
}

// In upper case ß stays ß and ǅ becomes Ǆ. With firstUpper, only the first letter of the whole
// text is made upper case: "ΑΒΓ déjà" becomes "Αβγ déjà".
TEST(ChangeCaseText, FollowsTheUnicodeCaseOfEveryLetter) {
    EXPECT_EQ(ChangeCaseText("straße ÇA ǅ", true, false), "STRAßE ÇA Ǆ");
    EXPECT_EQ(ChangeCaseText("ΑΒΓ déjà", false, true), "Αβγ déjà");
}

// The commands of the form: the dialog starts from the stored choices and stores the new ones.
class FieldEditCommandsTest : public TempDirTest {
protected:
    // The database opened here only lives inside this block, so it is destroyed before the
    // document opens the same file. The listener is registered as a view so it can record the
    // notices that commands send.
    void SetUp() override {
        TempDirTest::SetUp();
        path = NewDatabase();
        {
            CDatabase db;
            db.Open(path);
            AddSpecimen(db, "Abrus", " Namib ");
            AddSpecimen(db, "Acacia", "Kuiseb");
            db.Execute("UPDATE [Collections] SET [Altitude]=100");
        }
        set = &doc.CollectionsSet(path);
        doc.AddView(&listener);
    }
    CNerivoCollectionsDoc doc;
    CCollectionsSet* set = nullptr;
    CMemorySettingsStoreNC settings;
    Listener listener;
    std::string path;
    CCommandContextNC Ctx() { return {port, settings, &doc, nullptr}; }
};

// The stored value "before" must appear in the dialog. The filter limits the set to the Kuiseb
// record, so exactly one record changes. The new choices are stored: the value, append as "true"
// and the separator index. The listener receives exactly one RecordChanged notice.
TEST_F(FieldEditCommandsTest, SetFieldEntriesStoresTheDialogAndReportsTheCount) {
    settings.WriteText("SetFieldEntryCollections", "FreeTermValue", "before");
    settings.WriteInt("SetFieldEntryCollections", "FieldIndex", 1); // Family
    port.dialogs.push_back([](CDialogModel& d) {
        auto& m = dynamic_cast<CSetFieldEntryDialogModel&>(d);
        EXPECT_EQ(m.value, "before");
        // The Notes field is found by name in the dialog's field list instead of by a fixed index.
        m.fieldIndex = static_cast<int>(
            std::find_if(m.fields.begin(), m.fields.end(), [](auto& f) { return f.name == "[Notes]"; }) -
            m.fields.begin());
        m.value = "seen";
        m.append = true;
        m.appendSeparator = 1;
        return true;
    });
    set->SetFilter("[Locality]='Kuiseb'");
    set->Requery();
    EXPECT_TRUE(SetFieldEntriesCommand(Ctx(), *set));
    EXPECT_EQ(port.LastText(), "Done,\n1 record has been changed.");
    EXPECT_EQ(settings.GetText("SetFieldEntryCollections", "FreeTermValue", ""), "seen");
    EXPECT_EQ(settings.GetText("SetFieldEntryCollections", "AppendString", ""), "true");
    EXPECT_EQ(settings.GetInt("SetFieldEntryCollections", "SeparatorAppendIndex", 0), 1);
    EXPECT_EQ(set->GetFieldValue("Notes").AsText(), "seen");
    EXPECT_EQ(listener.codes, std::vector<int>{Notice::RecordChanged});
}

// The case dialog for work names offers one field, and upper case changes both records. The choice
// is stored as "upper". Trimming afterwards changes no record, and the chosen field index 0 is
// stored.
TEST_F(FieldEditCommandsTest, TrimAndCaseWorkOnWorkNamesToo) {
    CWorkNamesSetNC& names = doc.WorkNamesSet(path);
    port.dialogs.push_back([](CDialogModel& d) {
        auto& m = dynamic_cast<CFieldCaseDialogModel&>(d);
        EXPECT_EQ(m.fields.size(), 1u); // Name
        EXPECT_TRUE(m.offerCase);
        m.upper = true;
        return true;
    });
    EXPECT_TRUE(ChangeFieldCaseCommand(Ctx(), names));
    EXPECT_EQ(port.LastText(), "Done,\n2 records have been changed.");
    EXPECT_EQ(settings.GetText("ChangeFieldCharactersCaseWorkNames", "Case", ""), "upper");
    port.dialogs.push_back([](CDialogModel&) { return true; });
    EXPECT_TRUE(TrimFieldValuesCommand(Ctx(), names));
    EXPECT_EQ(port.LastText(), "Done,\n0 records have been changed.");
    EXPECT_EQ(settings.GetInt("TrimAllEntriesWorkNames", "ComboBoxFieldOne", -1), 0);
}

TEST_F(FieldEditCommandsTest, CalculateChecksTheConstantAndKeepsTheFieldOrder) {
    // A readable constant is returned as a point decimal. A text that cannot be read gives back
    // the second argument instead: "1.002,5" yields "1.5".
    EXPECT_EQ(CheckedConstant(port, "2.5", "1"), "2.5");
    EXPECT_EQ(CheckedConstant(port, "2,5", "1.5"), "2.5");     // a decimal comma is a point
    EXPECT_EQ(CheckedConstant(port, "1.002,5", "1.5"), "1.5"); // with a point beside it: refused
    port.dialogs.push_back([](CDialogModel& d) {
        auto& m = dynamic_cast<CCalculateDialogModel&>(d);
        m.alphabetical = true;
        // With alphabetical set, CalculateFieldOrder gives the field indexes in the order they are
        // shown, and Altitude comes first. Operation 2 with constant 2 takes Altitude from 100 to
        // 200.
        const auto order = CalculateFieldOrder(m);
        EXPECT_EQ(m.fields[static_cast<size_t>(order[0])].label, "Altitude");
        m.fieldIndex = order[0];
        m.operation = 2;
        m.constant = "2";
        return true;
    });
    EXPECT_TRUE(CalculateFieldEntriesCommand(Ctx(), *set));
    EXPECT_EQ(settings.GetText("CalculateFieldEntryCollections", "SortDirection", ""), "alphalike");
    EXPECT_EQ(settings.GetText("CalculateFieldEntryCollections", "Value", ""), "2");
    EXPECT_EQ(set->GetFieldValue("Altitude").AsInt(), 200);
}

// The confirmation dialog offers testBackup1.mdb as the next backup name, and confirming it
// creates that file. This fixture sets no dates, so no record changes.
TEST_F(FieldEditCommandsTest, StandardiseDatesOffersTheNextBackupName) {
    port.dialogs.push_back([](CDialogModel& d) {
        auto& m = dynamic_cast<CConfirmDialogModel&>(d);
        EXPECT_EQ(m.backupLabel, "Backup in file: testBackup1.mdb");
        return true;
    });
    EXPECT_TRUE(StandardiseDateFormatCommand(Ctx(), *set));
    EXPECT_TRUE(std::filesystem::exists(PathOf("testBackup1.mdb")));
    EXPECT_EQ(port.LastText(), "Done,\n0 records have been changed.");
}

} // namespace nc::test
