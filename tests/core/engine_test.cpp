// The engine layer: our LIKE, the one-statement rule, the dialect the program's statements
// use, error numbers, transactions, our SQL functions, binds and column kinds, change counts,
// lock wait, progress handler and backup copies.
#include "TestSupport.h"
#include "core/db/CForwardSet.h"
#include "core/engine/CEngineError.h"
#include "core/engine/CStatement.h"
#include "core/engine/DatabaseBackup.h"
#include "core/engine/EngineDialect.h"
#include "core/filter/RechenFunktionen.h"

#include <chrono>
#include <cstdio>
#include <functional>
#include <stdexcept>
#include <utility>
#include <vector>

namespace nc::test {

using Strings = std::vector<std::string>;

// One LikeMatch input: the pattern, the text it is matched against, and the expected result.
struct LikeCase {
    const char* pattern;
    const char* text;
    bool match;
};

// As the cases show, * matches any run and ? exactly one character, [x] takes x literally, and
// [a-c] and [!a-c] are ranges with a negation. % and _ are plain characters here. Matching is
// case-insensitive, also for ä/Ä and ö/Ö. A lone "[" matches itself.
TEST(LikeMatch, WildcardsClassesAndCase) {
    const LikeCase cases[] = {
        {"ab*", "Abrus", true},
        {"ab*", "ABRUS", true},
        {"ab*", "xabrus", false},
        {"*rus", "Abrus", true},
        {"A?rus", "Abrus", true},
        {"A?rus", "Arus", false},
        {"[*]", "*", true},
        {"[*]", "x", false},
        {"a[?]b", "a?b", true},
        {"a[?]b", "axb", false},
        {"*[*]*", "no star", false},
        {"*[*]*", "a*b", true},
        {"[a-c]x", "Bx", true},
        {"[!a-c]x", "bx", false},
        {"100%", "100%", true},
        {"a_b", "axb", false},
        {"", "", true},
        {"*", "", true},
        {"Namib*", "Namibia", true},
        {"Namib", "Namibia", false},
        {"*a*b*a*", "abracadabra", true},
        {"äpfel*", "ÄPFELBAUM", true},
        {"Ökologie", "öKOLOGIE", true},
        {"[", "[", true},
        {"O'B*", "o'brien", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LikeMatch(c.pattern, c.text), c.match) << c.pattern << " ~ " << c.text;
}

// The third argument names an escape character. "!*" then matches only a literal "*", so "abc"
// fails.
TEST(LikeMatch, EscapeMakesWildcardLiteral) {
    EXPECT_TRUE(LikeMatch("a!*", "a*", U'!'));
    EXPECT_FALSE(LikeMatch("a!*", "abc", U'!'));
}

// Each test starts from a new database with three specimens. Two names differ only in case
// ("Abrus", "ABRUS x"), and one locality contains a literal "*".
class EngineTest : public TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        path = NewDatabase();
        db.Open(path);
        AddSpecimen(db, "Abrus", "Namibia");
        AddSpecimen(db, "ABRUS x", "Namib");
        AddSpecimen(db, "Acacia", "stars * here");
    }
    // Runs sql through a CForwardSet and returns the first column of every row as text, in the
    // order the set yields them.
    std::vector<std::string> Column(const std::string& sql) {
        std::vector<std::string> out;
        CForwardSet set;
        set.Open(db, sql);
        for (; !set.IsEOF(); set.MoveNext())
            out.push_back(VariantToText(port, set.GetFieldValue(0)));
        return out;
    }
    std::string path;
    CDatabase db;
};

// The program's own forms: bracketed names, LIKE with "*", TRUE/FALSE and NOT on flags. 'ab*'
// finds both Abrus names but not Acacia. The descending order Acacia, ABRUS x, Abrus compares
// names without case.
TEST_F(EngineTest, DialectStatementsOfTheProgram) {
    EXPECT_EQ(Column("SELECT [Name] FROM [WorkNames] WHERE [Name] LIKE 'ab*' ORDER BY [Name]"),
              (Strings{"Abrus", "ABRUS x"}));
    EXPECT_EQ(Column("SELECT [Locality] FROM [Collections] WHERE [Locality] LIKE '*[*]*'"),
              Strings{"stars * here"});
    // 'acacia' matches the stored "Acacia", so = compares without case and exactly one row
    // changes.
    EXPECT_EQ(db.Execute("UPDATE [Collections] SET [SelectionTemp]=TRUE WHERE [SpeciesName]='acacia'"), 1);
    // NOT flips the flag on all three rows, so the two Abrus rows end up TRUE and Acacia FALSE.
    EXPECT_EQ(db.Execute("UPDATE [Collections] SET [SelectionTemp]=NOT [SelectionTemp] WHERE 1"), 3);
    EXPECT_EQ(Column("SELECT [SpeciesName] FROM [Collections] WHERE [SelectionTemp]=true ORDER BY [ID]"),
              (Strings{"Abrus", "ABRUS x"}));
    EXPECT_EQ(Column("SELECT count(*) FROM [Collections] WHERE [Selection]=FALSE AND [Notes] IS NULL"),
              Strings{"3"});
    EXPECT_EQ(Column("SELECT DISTINCT [C].[SpeciesName] AS S FROM [Collections] AS C, [WorkNames] AS W "
                     "WHERE C.[SpeciesName]=W.[Name] GROUP BY [C].[SpeciesName] ORDER BY S DESC"),
              (Strings{"Acacia", "ABRUS x", "Abrus"}));
}

// Execute, the CStatement constructor and CForwardSet::Open each refuse a second statement. The
// count of 3 afterwards shows no DELETE ran.
TEST_F(EngineTest, OnlyOneStatementPerCall) {
    EXPECT_THROW(db.Execute("SELECT 1; DELETE FROM [Collections]"), CEngineError);
    EXPECT_THROW(CStatement(db, "UPDATE [Collections] SET [Selection]=1; DELETE FROM [Collections]"),
                 CEngineError);
    CForwardSet set;
    EXPECT_THROW(set.Open(db, "SELECT 1; DELETE FROM [Collections]"), CEngineError);
    EXPECT_EQ(Column("SELECT count(*) FROM [Collections]"), Strings{"3"});
    // A trailing ";" or comment is no second statement.
    EXPECT_NO_THROW(db.Execute("UPDATE [Collections] SET [Selection]=1; -- all"));
}

// Each statement fails in its own way and must map to its own number. The lambda returns 0 when no
// error is thrown.
TEST_F(EngineTest, ErrorNumbers) {
    auto number = [&](const std::string& sql) {
        try {
            db.Execute(sql);
        } catch (const CEngineError& e) {
            return e.Number();
        }
        return 0;
    };
    EXPECT_EQ(number("UPDATE [Collections] SET [NoSuchField]=1"), 3061);
    EXPECT_EQ(number("DELETE FROM [Collections] WHERE [Genus]=[Nope]"), 3061);
    // Nests 1200 levels of parentheses, e.g. after two rounds "(([ID]=1 OR [ID]=0) OR [ID]=1)".
    std::string deep = "[ID]=1";
    for (int i = 0; i < 1200; ++i)
        deep = "(" + deep + " OR [ID]=" + std::to_string(i) + ")";
    EXPECT_EQ(number("DELETE FROM [Collections] WHERE " + deep), 3035);
    // The species "Nowhere" is not among the work names.
    EXPECT_EQ(number("INSERT INTO [Collections]([SpeciesName],[SpNameOriginal]) VALUES ('Nowhere','x')"),
              3201);
    EXPECT_EQ(number("UPDATE [Collections] SET [Altitude]=40000"), 3317);
    EXPECT_EQ(number("UPDATE [Collections] SET [SpeciesName]=NULL"), 3314);
    EXPECT_EQ(number("UPDATE [Collections] SET"), 3075);
    EXPECT_EQ(number("SELECT * FROM [Nothing]"), 3078);
}

// With the second argument false, the failing statement yields 0 instead of throwing.
TEST_F(EngineTest, ExecuteWithoutFailOnErrorSwallowsTheError) {
    EXPECT_EQ(db.Execute("UPDATE [Collections] SET [NoSuchField]=1", false), 0);
}

// The outer guard leaves scope without Commit. Its rollback also undoes the WorkNames deletion
// made under the inner savepoint, and all 3 records are still there.
TEST_F(EngineTest, TransactionRollsBackUnlessCommitted) {
    {
        CTransaction tx(db);
        db.Execute("DELETE FROM [Collections]");
        {
            CTransaction inner(db); // a savepoint
            db.Execute("DELETE FROM [WorkNames]");
        }
    }
    EXPECT_EQ(Column("SELECT count(*) FROM [Collections]"), Strings{"3"});
    {
        CTransaction tx(db);
        db.Execute("DELETE FROM [Collections] WHERE [SpeciesName]='Acacia'");
        tx.Commit();
    }
    // Commit ends the transaction, so the guard's destructor has nothing left to roll back.
    EXPECT_FALSE(db.InTransaction());
    EXPECT_EQ(Column("SELECT count(*) FROM [Collections]"), Strings{"2"});
}

// The statement has two parameters numbered from 1. Indexes 0, −1, 3 and 9 must throw instead of
// being ignored.
TEST_F(EngineTest, BindsThatFailAreErrorsNotSilentNulls) {
    CStatement st(db, "SELECT ?1 + ?2");
    const std::function<void()> binds[] = {
        [&] { st.BindNull(3); },
        [&] { st.BindInt(0, 1); },
        [&] { st.BindDouble(-1, 1.5); },
        [&] { st.BindText(3, "x"); },
        [&] { st.BindVariant(9, CVariant::FromLong(1)); },
    };
    for (size_t i = 0; i < std::size(binds); ++i)
        EXPECT_THROW(binds[i](), CEngineError) << "bind case " << i;
    st.BindInt(1, 2);
    st.BindInt(2, 3);
    ASSERT_TRUE(st.Step());
    // A bind while a row is still pending throws. The pending row still holds 2+3 = 5.
    EXPECT_THROW(st.BindInt(1, 7), CEngineError); // still stepping: the value would be lost
    EXPECT_EQ(st.ColumnInt(0), 5);
}

// Closing the connection inside a guard must not make the guard's destructor fail, with one guard
// and with two. The final count of 3 on the fixture's connection shows the uncommitted DELETE
// never reached the file.
TEST_F(EngineTest, ATransactionOnAClosedConnectionEndsQuietly) {
    for (const bool nested : {false, true}) {
        CDatabase other;
        other.Open(path);
        {
            CTransaction outer(other);
            other.Execute("DELETE FROM [Collections]");
            if (nested) {
                CTransaction inner(other);
                other.Execute("DELETE FROM [WorkNames]");
                other.Close(); // the inner guard's rollback has no connection left
            } else {
                other.Close();
            }
        }
        EXPECT_FALSE(other.IsOpen());
    }
    EXPECT_EQ(Column("SELECT count(*) FROM [Collections]"), Strings{"3"});
}

// A text file and a missing path both fail to open, and db stays closed afterwards. Create refuses
// an existing file. A read-only open rejects writes.
TEST_F(TempDirTest, OpenRefusesWhatIsNoDatabase) {
    const std::string text = PathOf("notes.mdb");
    FILE* f = fopen(text.c_str(), "w");
    fputs("just some text that is long enough to be no database header at all\n", f);
    fclose(f);
    CDatabase db;
    EXPECT_THROW(db.Open(text), CEngineError);
    EXPECT_THROW(db.Open(PathOf("missing.mdb")), CEngineError);
    EXPECT_FALSE(db.IsOpen());
    const std::string made = NewDatabase();
    EXPECT_THROW(db.Create(made), CEngineError); // never over an existing file
    db.Open(made, {.readOnly = true});
    EXPECT_THROW(db.Execute("DELETE FROM [Settings]"), CEngineError);
}

// What a function of ours reads of its argument: the kind as stored, and each form converted as
// the engine converts it; a text by its length, so a NUL inside stays.
TEST_F(EngineTest, FunctionsReadTheirArgumentsAsStored) {
    // The expected kind and the Int, Double and Text readings of one argument. '12abc' reads as 12
    // from its leading digits. The blob x'3132' holds the bytes "12" and reads as 12.
    struct Case {
        const char* argument;
        StorageKind kind;
        int64_t whole;
        double real;
        std::string text;
    };
    const Case cases[] = {
        {"42", StorageKind::Integer, 42, 42.0, "42"},
        {"-2.5", StorageKind::Real, -2, -2.5, "-2.5"},
        {"'12abc'", StorageKind::Text, 12, 12.0, "12abc"},
        {"'a'||char(0)||'b'", StorageKind::Text, 0, 0.0, std::string("a\0b", 3)},
        {"NULL", StorageKind::Null, 0, 0.0, ""},
        {"x'3132'", StorageKind::Blob, 12, 12.0, "12"},
    };
    Case seen{};
    db.CreateFunction("probe", 1, [&](CSqlCall& call) {
        const CSqlArgument a = call.Argument(0);
        seen.kind = a.Kind(); // first: reading another form may convert the value
        seen.whole = a.Int();
        seen.real = a.Double();
        seen.text = a.Text();
    });
    for (const Case& c : cases) {
        // Cleared before each case, so a value left from the previous case cannot make this one
        // pass.
        seen = {};
        db.Execute(std::string("SELECT probe(") + c.argument + ")");
        EXPECT_EQ(seen.kind, c.kind) << c.argument;
        EXPECT_EQ(seen.whole, c.whole) << c.argument;
        EXPECT_EQ(seen.real, c.real) << c.argument;
        EXPECT_EQ(seen.text, c.text) << c.argument;
    }
    // Blob returns the bytes as stored, NUL and 0xff included. An empty blob gives an empty
    // sequence.
    std::vector<unsigned char> bytes;
    db.CreateFunction("bytes", 1, [&](CSqlCall& call) {
        const auto b = call.Argument(0).Blob();
        bytes.assign(b.begin(), b.end());
    });
    db.Execute("SELECT bytes(x'00ff10')");
    EXPECT_EQ(bytes, (std::vector<unsigned char>{0x00, 0xff, 0x10}));
    db.Execute("SELECT bytes(x'')");
    EXPECT_TRUE(bytes.empty());
}

// The first argument picks the result kind. typeof and quote then show what the engine received.
TEST_F(EngineTest, FunctionsGiveBackEveryKindOfResult) {
    db.CreateFunction("answer", 2, [](CSqlCall& call) {
        switch (call.Argument(0).Int()) {
        case 0:
            return call.SetNull();
        case 1:
            return call.SetInt(-7);
        case 2:
            return call.SetDouble(0.25);
        case 3:
            return call.SetText(""); // an empty text, not null
        case 4:
            // Only the view's three bytes are set. "ä" takes two bytes in UTF-8, so the text is
            // "äb".
            return call.SetText(std::string_view("äb-cut", 3));
        case 5:
            // Case 5 hands back the second argument unchanged, the blob x'0102'.
            return call.SetArgument(1);
        default:
            return; // nothing set: null
        }
    });
    const std::pair<const char*, const char*> expected[] = {
        {"null", "NULL"}, {"integer", "-7"},   {"real", "0.25"}, {"text", "''"},
        {"text", "'äb'"}, {"blob", "X'0102'"}, {"null", "NULL"},
    };
    // A new statement per case. Both calls in it get the same ?1 and so give the same result.
    for (int k = 0; k < static_cast<int>(std::size(expected)); ++k) {
        CStatement st(db, "SELECT typeof(answer(?1,x'0102')), quote(answer(?1,x'0102'))");
        st.BindInt(1, k);
        ASSERT_TRUE(st.Step());
        EXPECT_EQ(st.ColumnText(0), expected[k].first) << "case " << k;
        EXPECT_EQ(st.ColumnText(1), expected[k].second) << "case " << k;
    }
}

// The SetError message and the thrown exception both reach the caller as a CEngineError whose
// description contains the text. The later count of 0 shows neither UPDATE changed a record.
TEST_F(EngineTest, AFunctionsErrorOrExceptionFailsTheStatementOnly) {
    db.CreateFunction("refuse", 1, [](CSqlCall& call) {
        call.SetError("refused: " + std::string(call.Argument(0).Text()));
    });
    db.CreateFunction("thrower", 1, [](CSqlCall&) -> void { throw std::runtime_error("thrown out"); });
    const std::pair<const char*, const char*> cases[] = {
        {"UPDATE [Collections] SET [Notes]=refuse([SpeciesName])", "refused: Abrus"},
        {"UPDATE [Collections] SET [Notes]=thrower([SpeciesName])", "thrown out"},
    };
    for (const auto& [sql, message] : cases) {
        try {
            db.Execute(sql);
            ADD_FAILURE() << sql << " ran";
        } catch (const CEngineError& e) {
            EXPECT_NE(e.Description().find(message), std::string::npos) << e.Description();
        }
    }
    EXPECT_EQ(Column("SELECT count(*) FROM [Collections] WHERE [Notes] IS NOT NULL"), Strings{"0"});
}

// A running statement picks up a replaced body on its next step, and fails with UnknownName once
// the function is dropped.
TEST_F(EngineTest, AFunctionIsReplacedAndDroppedAlsoWhileAStatementRuns) {
    const auto setsTo = [](int64_t value) { return [value](CSqlCall& call) { call.SetInt(value); }; };
    db.CreateFunction("tag", 1, setsTo(1));
    CStatement rows(db, "SELECT tag([ID]) FROM [Collections] ORDER BY [ID]");
    ASSERT_TRUE(rows.Step());
    EXPECT_EQ(rows.ColumnInt(0), 1);
    db.CreateFunction("tag", 1, setsTo(2));
    ASSERT_TRUE(rows.Step());
    EXPECT_EQ(rows.ColumnInt(0), 2);
    db.DropFunction("tag", 1); // never a call into a body that is gone
    try {
        rows.Step();
        ADD_FAILURE() << "a dropped function ran";
    } catch (const CEngineError& e) {
        EXPECT_EQ(e.Number(), EngineErrorNo::UnknownName);
    }
    // Assigning an empty statement releases the old one before the function is called again from a
    // new statement.
    rows = CStatement();
    try {
        db.Execute("SELECT tag(1)");
        ADD_FAILURE() << "a dropped function ran";
    } catch (const CEngineError& e) {
        EXPECT_EQ(e.Number(), EngineErrorNo::UnknownName);
    }
    // Function names match without case: "TAG" serves tag(1), and dropping "tag" removes it.
    db.CreateFunction("TAG", 1, setsTo(3)); // names in any case
    EXPECT_EQ(Column("SELECT tag(1)"), Strings{"3"});
    db.DropFunction("tag", 1);
    try {
        db.Execute("SELECT tag(1)");
        ADD_FAILURE() << "a dropped function ran";
    } catch (const CEngineError& e) {
        EXPECT_EQ(e.Number(), EngineErrorNo::UnknownName);
    }
}

// An index on an expression takes only a function registered as deterministic. The same body first
// registered without that kind is rejected.
TEST_F(EngineTest, OnlyADeterministicFunctionServesAnIndex) {
    const std::string index = "CREATE INDEX [ByTwice] ON [Collections](twice([Altitude]))";
    const auto twice = [](CSqlCall& call) { call.SetInt(2 * call.Argument(0).Int()); };
    db.CreateFunction("twice", 1, twice);
    EXPECT_THROW(db.Execute(index), CEngineError);
    db.CreateFunction("twice", 1, twice, SqlFunctionKind::Deterministic);
    EXPECT_NO_THROW(db.Execute(index));
    db.Execute("DROP INDEX [ByTwice]");
}

// Kinds follow each stored value, so the text '12' stays Text even though it looks like a number.
TEST_F(EngineTest, ColumnKindsAreWhatIsStoredNotWhatIsDeclared) {
    db.Execute("UPDATE [Collections] SET [Notes]='12' WHERE [SpeciesName]='Acacia'");
    CStatement st(db, "SELECT 1, 1.5, 'x', x'00', NULL, [Notes], [ID] FROM [Collections] WHERE "
                      "[SpeciesName]='Acacia'");
    ASSERT_TRUE(st.Step());
    // [Notes] is declared as long text, [ID] as the counter.
    const StorageKind expected[] = {StorageKind::Integer, StorageKind::Real, StorageKind::Text,
                                    StorageKind::Blob,    StorageKind::Null, StorageKind::Text,
                                    StorageKind::Integer};
    ASSERT_EQ(st.ColumnCount(), static_cast<int>(std::size(expected)));
    for (int col = 0; col < st.ColumnCount(); ++col)
        EXPECT_EQ(st.ColumnKind(col), expected[col]) << "column " << col;
}

// The bound text is not copied: the view must stay valid until the step, and the step reads the
// buffer as it is then. An empty view binds an empty text of length 0.
TEST_F(EngineTest, TextBoundWithoutACopyIsReadWhereItLies) {
    std::string line = "Abrus;Namib";
    CStatement st(db, "SELECT ?1, typeof(?2), length(?2)");
    st.BindTextNoCopy(1, std::string_view(line).substr(0, 5)); // no NUL ends the field
    st.BindTextNoCopy(2, std::string_view());
    line[0] = 'O'; // no copy was taken: the step reads the text as it is now
    ASSERT_TRUE(st.Step());
    EXPECT_EQ(st.ColumnText(0), "Obrus");
    EXPECT_EQ(st.ColumnText(1), "text"); // an empty field is "", never null
    EXPECT_EQ(st.ColumnInt(2), 0);
    EXPECT_THROW(st.BindTextNoCopy(1, "x"), CEngineError); // still stepping
    st.Reset();
    // After Reset binding is allowed again, but index 3 is still outside the two parameters.
    EXPECT_THROW(st.BindTextNoCopy(3, "x"), CEngineError);
}

// RecordsAffected counts the last statement that changed records and survives a read.
// TotalRecordsChanged also counts the cascade's records. Deleting one work name adds 2 to the
// total: the name and the record that names it.
TEST_F(EngineTest, ChangeCountsOfTheLastStatementAndOfTheConnection) {
    const int64_t before = db.TotalRecordsChanged();
    db.Execute("UPDATE [Collections] SET [Notes]='n' WHERE [SpeciesName] LIKE 'abrus*'");
    EXPECT_EQ(db.RecordsAffected(), 2);
    EXPECT_EQ(db.TotalRecordsChanged(), before + 2);
    EXPECT_EQ(Column("SELECT count(*) FROM [Collections]"), Strings{"3"});
    EXPECT_EQ(db.RecordsAffected(), 2); // a read changes neither
    EXPECT_EQ(db.TotalRecordsChanged(), before + 2);
    // The relation's cascade takes the work name's record along: only the total counts it.
    db.Execute("DELETE FROM [WorkNames] WHERE [Name]='Acacia'");
    EXPECT_EQ(db.RecordsAffected(), 1);
    EXPECT_EQ(db.TotalRecordsChanged(), before + 4);
    EXPECT_EQ(Column("SELECT count(*) FROM [Collections]"), Strings{"2"});
}

// The other connection holds an exclusive lock. lockedFor measures how long db waits before the
// Locked error. The 250 ms bound leaves slack below the 300 ms asked for.
TEST_F(EngineTest, LockWaitIsHowLongALockedFileIsWaitedFor) {
    using namespace std::chrono;
    CDatabase other;
    other.Open(path);
    other.Execute("BEGIN EXCLUSIVE");
    const auto lockedFor = [&](milliseconds wait) {
        db.SetLockWait(wait);
        const auto start = steady_clock::now();
        try {
            db.Execute("SELECT count(*) FROM [Collections]");
            ADD_FAILURE() << "read a locked file";
        } catch (const CEngineError& e) {
            EXPECT_EQ(e.Number(), EngineErrorNo::Locked);
        }
        return steady_clock::now() - start;
    };
    EXPECT_LT(lockedFor(milliseconds(0)), milliseconds(1000));
    EXPECT_GE(lockedFor(milliseconds(300)), milliseconds(250));
    other.Execute("COMMIT");
    EXPECT_EQ(Column("SELECT count(*) FROM [Collections]"), Strings{"3"});
}

// The recursive query runs long enough for many handler calls at 100 units each. A handler
// returning true lets it go on, and false stops it with Stopped.
TEST_F(EngineTest, AProgressHandlerSeesALongStatementAndCanStopIt) {
    const std::string longRun =
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<200000) SELECT count(*) FROM n";
    int first = 0, second = 0;
    // Calls 1 to 4 return true and the fifth returns false, so first ends at exactly 5.
    db.SetProgressHandler(100, [&] { return ++first < 5; });
    try {
        db.Execute(longRun);
        ADD_FAILURE() << "not stopped";
    } catch (const CEngineError& e) {
        EXPECT_EQ(e.Number(), EngineErrorNo::Stopped);
    }
    EXPECT_EQ(first, 5);
    // The second handler always returns true, so the query finishes. first stays 5, which shows
    // the first handler was replaced.
    db.SetProgressHandler(100, [&] { return ++second > 0; }); // replaces the first
    EXPECT_NO_THROW(db.Execute(longRun));
    EXPECT_EQ(first, 5);
    EXPECT_GT(second, 100);
    // After removal neither handler runs, so second keeps its value.
    db.RemoveProgressHandler();
    const int seen = second;
    db.Execute(longRun);
    EXPECT_EQ(second, seen);
}

TEST_F(TempDirTest, BackupCopiesADatabaseStepByStep) {
    const std::string source = NewDatabase();
    {
        CDatabase db;
        db.Open(source);
        // Some 2,500 pages: a copy takes three steps of 1,024.
        db.Execute("CREATE TABLE [Filler]([Data] BLOB)");
        db.Execute("INSERT INTO [Filler] WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE "
                   "i<2500) SELECT randomblob(4000) FROM n");
    }
    // Each progress call records the pages copied so far and the total.
    std::vector<std::pair<int64_t, int64_t>> steps;
    BackupDatabase(source, PathOf("copy.mdb"), [&](int64_t copied, int64_t total) {
        steps.emplace_back(copied, total);
        return true;
    });
    ASSERT_GE(steps.size(), 3u);
    // copied grows strictly while the total stays the same, and the last call reports the whole
    // file copied.
    for (size_t i = 1; i < steps.size(); ++i) {
        EXPECT_GT(steps[i].first, steps[i - 1].first);
        EXPECT_EQ(steps[i].second, steps[0].second);
    }
    EXPECT_EQ(steps.back().first, steps.back().second);
    {
        CDatabase copy;
        copy.Open(PathOf("copy.mdb"));
        CStatement count(copy, "SELECT count(*) FROM [Filler]");
        ASSERT_TRUE(count.Step());
        EXPECT_EQ(count.ColumnInt(0), 2500);
    }
    int calls = 0;
    try {
        // The first call returns true and the second false, so the copy stops with Stopped after
        // exactly two calls.
        BackupDatabase(source, PathOf("part.mdb"), [&](int64_t, int64_t) { return ++calls < 2; });
        ADD_FAILURE() << "not stopped";
    } catch (const CEngineError& e) {
        EXPECT_EQ(e.Number(), EngineErrorNo::Stopped);
    }
    EXPECT_EQ(calls, 2);
    EXPECT_THROW(BackupDatabase(PathOf("missing.mdb"), PathOf("nothing.mdb")), CEngineError);
    EXPECT_TRUE(IsDatabaseFile(source));
    EXPECT_TRUE(IsDatabaseFile(PathOf("copy.mdb")));
    // A text file that merely starts like a database header, but with another version digit, is
    // not taken for a database.
    FILE* f = fopen(PathOf("notes.txt").c_str(), "w");
    fputs("SQLite format 2 and some more text\n", f);
    fclose(f);
    EXPECT_FALSE(IsDatabaseFile(PathOf("notes.txt")));
    EXPECT_FALSE(IsDatabaseFile(PathOf("missing.mdb")));
}

} // namespace nc::test
