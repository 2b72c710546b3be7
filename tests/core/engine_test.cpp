// The engine layer: our LIKE, the one-statement rule, the dialect the Parts'
// statements use, error numbers, transactions.
#include "TestSupport.h"
#include "core/db/CForwardSet.h"
#include "core/engine/CEngineError.h"
#include "core/engine/CStatement.h"
#include "core/engine/EngineDialect.h"
#include "core/filter/RechenFunktionen.h"

#include <functional>

namespace nc::test {

using Strings = std::vector<std::string>;

struct LikeCase {
    const char* pattern;
    const char* text;
    bool match;
};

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

TEST(LikeMatch, EscapeMakesWildcardLiteral) {
    EXPECT_TRUE(LikeMatch("a!*", "a*", U'!'));
    EXPECT_FALSE(LikeMatch("a!*", "abc", U'!'));
}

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

TEST_F(EngineTest, DialectStatementsOfTheProgram) {
    EXPECT_EQ(Column("SELECT [Name] FROM [WorkNames] WHERE [Name] LIKE 'ab*' ORDER BY [Name]"),
              (Strings{"Abrus", "ABRUS x"}));
    EXPECT_EQ(Column("SELECT [Locality] FROM [Collections] WHERE [Locality] LIKE '*[*]*'"),
              Strings{"stars * here"});
    EXPECT_EQ(db.Execute("UPDATE [Collections] SET [SelectionTemp]=TRUE WHERE [SpeciesName]='acacia'"), 1);
    EXPECT_EQ(db.Execute("UPDATE [Collections] SET [SelectionTemp]=NOT [SelectionTemp] WHERE 1"), 3);
    EXPECT_EQ(Column("SELECT [SpeciesName] FROM [Collections] WHERE [SelectionTemp]=true ORDER BY [ID]"),
              (Strings{"Abrus", "ABRUS x"}));
    EXPECT_EQ(Column("SELECT count(*) FROM [Collections] WHERE [Selection]=FALSE AND [Notes] IS NULL"),
              Strings{"3"});
    EXPECT_EQ(Column("SELECT DISTINCT [C].[SpeciesName] AS S FROM [Collections] AS C, [WorkNames] AS W "
                     "WHERE C.[SpeciesName]=W.[Name] GROUP BY [C].[SpeciesName] ORDER BY S DESC"),
              (Strings{"Acacia", "ABRUS x", "Abrus"}));
}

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
    std::string deep = "[ID]=1";
    for (int i = 0; i < 1200; ++i)
        deep = "(" + deep + " OR [ID]=" + std::to_string(i) + ")";
    EXPECT_EQ(number("DELETE FROM [Collections] WHERE " + deep), 3035);
    EXPECT_EQ(number("INSERT INTO [Collections]([SpeciesName],[SpNameOriginal]) VALUES ('Nowhere','x')"),
              3201);
    EXPECT_EQ(number("UPDATE [Collections] SET [Altitude]=40000"), 3317);
    EXPECT_EQ(number("UPDATE [Collections] SET [SpeciesName]=NULL"), 3314);
    EXPECT_EQ(number("UPDATE [Collections] SET"), 3075);
    EXPECT_EQ(number("SELECT * FROM [Nothing]"), 3078);
}

TEST_F(EngineTest, ExecuteWithoutFailOnErrorSwallowsTheError) {
    EXPECT_EQ(db.Execute("UPDATE [Collections] SET [NoSuchField]=1", false), 0);
}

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
    EXPECT_FALSE(db.InTransaction());
    EXPECT_EQ(Column("SELECT count(*) FROM [Collections]"), Strings{"2"});
}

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
    EXPECT_THROW(st.BindInt(1, 7), CEngineError); // still stepping: the value would be lost
    EXPECT_EQ(st.ColumnInt(0), 5);
}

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

} // namespace nc::test
