// Field descriptors by kind, and what a new database holds and enforces.
#include "TestSupport.h"
#include "core/db/CForwardSet.h"
#include "core/engine/CEngineError.h"
#include "core/filter/RechenFunktionen.h"

namespace nc::test {

namespace {
// Copies only the name of each descriptor, in the order FieldDescriptors produced them, so a test
// can compare the whole sequence in one assertion.
std::vector<std::string> Names(const std::vector<CFieldDescriptor>& rows) {
    std::vector<std::string> out;
    for (const auto& r : rows)
        out.push_back(r.name);
    return out;
}
} // namespace

TEST(FieldDescriptors, KindsSelectTheirRows) {
    CScriptedInteractionNC port;
    struct Case {
        const char* table;
        int kind;
        size_t count;
    };
    // Each row pairs a table and a kind with the number of descriptors expected; a set-class name
    // such as "CWorkNamesSetNC" is accepted alongside the plain table names.
    const Case cases[] = {{"Collections", 0, 36},  {"Collections", 1, 34},    {"Collections", 2, 33},
                          {"Collections", 3, 6},   {"Collections", 4, 5},     {"Collections", 5, 26},
                          {"Collections", 10, 32}, {"Collections", 11, 1},    {"Collections", 12, 33},
                          {"Collections", 15, 36}, {"Collections", 17, 26},   {"WorkNames", 5, 1},
                          {"WorkNames", 11, 2},    {"CWorkNamesSetNC", 0, 6}, {"Settings", 0, 3}};
    for (const auto& c : cases) {
        std::vector<CFieldDescriptor> rows;
        // The streamed table and kind name the failing row when a count differs.
        EXPECT_EQ(FieldDescriptors(port, c.table, c.kind, rows), static_cast<int>(c.count))
            << c.table << " kind " << c.kind;
    }
    std::vector<CFieldDescriptor> rows;
    FieldDescriptors(port, "CCollectionsSet", 3, rows);
    EXPECT_EQ(Names(rows), (std::vector<std::string>{"[ID]", "[Latitude]", "[Longitude]", "[Altitude]",
                                                     "[CoordinateUncertainty]", "[Duplicates]"}));
    rows.clear();
    FieldDescriptors(port, "WorkNames", 5, rows);
    EXPECT_EQ(Names(rows), std::vector<std::string>{"[Name]"});
    // None of the accepted table and kind pairs above may show a message on the port.
    EXPECT_TRUE(port.shown.empty());

    // The list is appended to, and the count is of the whole list.
    EXPECT_EQ(FieldDescriptors(port, "WorkNames", 0, rows), 7);
    std::vector<CFieldDescriptor> all;
    FieldDescriptors(port, "Collections", 0, all);
    // Index 7 is the eighth descriptor and carries ordinal 8, so ordinals count from one.
    const CFieldDescriptor& sp = all[7];
    EXPECT_EQ(sp.label, "Species name");
    EXPECT_EQ(sp.width, 330);
    EXPECT_EQ(sp.format, "C110");
    EXPECT_EQ(sp.valueKind, ValueKind::Text);
    EXPECT_EQ(sp.ordinal, 8);
}

TEST(FieldDescriptors, Refusals) {
    struct Case {
        const char* table;
        int kind;
        const char* message;
    };
    // Each refusal returns 0 and shows exactly one message: an unknown table, a set-class name
    // that is not accepted, and a kind outside the accepted ones.
    const Case cases[] = {{"Specimens", 0, "Error 413782: Invalid table name."},
                          {"CSettingsSetNC", 0, "Error 816889: Runtime class couldn't be determined!"},
                          {"Collections", 6, "Error 063103: Not valid kind of label"}};
    for (const auto& c : cases) {
        // A fresh port for each case, so Texts() holds only that case's message.
        CScriptedInteractionNC port;
        std::vector<CFieldDescriptor> rows;
        EXPECT_EQ(FieldDescriptors(port, c.table, c.kind, rows), 0);
        EXPECT_EQ(port.Texts(), std::vector<std::string>{c.message});
    }
    CScriptedInteractionNC port;
    std::vector<CIndexInfo> idx;
    // IndexDescriptors refuses an unknown table in the same way, but with its own error number.
    EXPECT_EQ(IndexDescriptors(port, "Nope", idx), 0);
    EXPECT_EQ(port.LastText(), "Error 413783: Invalid table name.");
}

class NewDatabaseTest : public TempDirTest {
protected:
    // Each test gets a new database file in its own temporary folder, opened before the test body
    // runs.
    void SetUp() override {
        TempDirTest::SetUp();
        db.Open(NewDatabase());
    }
    // Turns each row into its fields' text, each followed by ";"; for example the columns 'a' and
    // an empty text give "a;;".
    std::vector<std::string> Rows(const std::string& sql) {
        std::vector<std::string> out;
        CForwardSet s;
        s.Open(db, sql);
        for (; !s.IsEOF(); s.MoveNext()) {
            std::string line;
            for (int i = 0; i < s.GetFieldCount(); ++i)
                line += VariantToText(port, s.GetFieldValue(i)) + ";";
            out.push_back(line);
        }
        return out;
    }
    CDatabase db;
};

TEST_F(NewDatabaseTest, HoldsExactlyTheTwoSettingsRowsAndNoData) {
    EXPECT_EQ(Rows("SELECT [Kind],[Content] FROM [Settings] ORDER BY [ID]"),
              (std::vector<std::string>{"DBSTRUCTURE;20270101;", "PRODUCT;NerivoCollections;"}));
    EXPECT_EQ(Rows("SELECT count(*) FROM [Collections]"), std::vector<std::string>{"0;"});
    EXPECT_EQ(Rows("SELECT count(*) FROM [WorkNames]"), std::vector<std::string>{"0;"});
    EXPECT_EQ(Rows("PRAGMA integrity_check"), std::vector<std::string>{"ok;"});
}

TEST_F(NewDatabaseTest, RelationKeepsSpeciesNamesAndWorkNamesTogether) {
    // Two of the three records share one species name.
    AddSpecimen(db, "Abrus precatorius");
    AddSpecimen(db, "Abrus precatorius");
    AddSpecimen(db, "Acacia erioloba");
    // A species name with no matching work name is refused by the relation.
    EXPECT_THROW(
        db.Execute("INSERT INTO [Collections]([SpeciesName],[SpNameOriginal]) VALUES ('Nomen nudum','x')"),
        CEngineError);
    // Renaming the work name cascades to both collection records that carry it.
    db.Execute("UPDATE [WorkNames] SET [Name]='Abrus precatorius L.' WHERE [Name]='Abrus precatorius'");
    EXPECT_EQ(
        Rows("SELECT [SpeciesName] FROM [Collections] ORDER BY [ID]"),
        (std::vector<std::string>{"Abrus precatorius L.;", "Abrus precatorius L.;", "Acacia erioloba;"}));
    // Deleting the work name cascades too, so both records that carry it are removed.
    db.Execute("DELETE FROM [WorkNames] WHERE [Name]='Abrus precatorius L.'");
    EXPECT_EQ(Rows("SELECT [SpeciesName] FROM [Collections]"), std::vector<std::string>{"Acacia erioloba;"});
    // Work names are unique without regard to case.
    EXPECT_THROW(db.Execute("INSERT INTO [WorkNames]([Name]) VALUES ('ACACIA ERIOLOBA')"), CEngineError);
    // No rows from foreign_key_check means no collection record points at a missing work name.
    EXPECT_EQ(Rows("PRAGMA foreign_key_check"), std::vector<std::string>{});
}

TEST_F(NewDatabaseTest, RecordsGetTheDefaultsOfTheSchema) {
    // The default species name must already exist as a work name, or the insert of defaults would
    // break the relation.
    db.Execute("INSERT INTO [WorkNames]([Name]) VALUES ('unknown')");
    db.Execute("INSERT INTO [Collections] DEFAULT VALUES");
    EXPECT_EQ(Rows("SELECT [SpeciesName],[Latitude],[Altitude],[Selection],[Notes] FROM [Collections]"),
              std::vector<std::string>{"unknown;0;-999;false;;"});
    // OccurrenceID gets a non-null value by default; only its presence is checked, which reads as
    // "1".
    EXPECT_EQ(Rows("SELECT [CoordinateUncertainty],[BasisOfRecord],[Duplicates],[OccurrenceID] IS NOT NULL "
                   "FROM [Collections]"),
              std::vector<std::string>{"0;PreservedSpecimen;1;1;"});
    EXPECT_EQ(Rows("SELECT [PicklistSpecies] FROM [WorkNames]"), std::vector<std::string>{"true;"});
    // Memo fields keep digits as text.
    db.Execute("UPDATE [Collections] SET [Notes]='0123'");
    EXPECT_EQ(Rows("SELECT [Notes] FROM [Collections]"), std::vector<std::string>{"0123;"});
}

TEST_F(TempDirTest, CreateDatabaseReportsAnEngineFailure) {
    // The folder does not exist, so the engine cannot create the file; the single message begins
    // with the error number and a line break, and the engine's detail follows.
    EXPECT_FALSE(CreateDatabase(port, PathOf("no/such/folder/x.mdb"), true));
    ASSERT_EQ(port.shown.size(), 1u);
    EXPECT_EQ(port.LastText().rfind("Error 478521:\n", 0), 0u) << port.LastText();
}

} // namespace nc::test
