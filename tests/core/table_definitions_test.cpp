// Definitions read back from the file, and changes to them that keep the data.
#include "TestSupport.h"
#include "core/db/CForwardSet.h"
#include "core/db/TableDefinitions.h"
#include "core/engine/CEngineError.h"

namespace nc::test {

// Each test opens a new database file, so every case starts from the tables that creation writes
// and sees nothing left by an earlier test.
class DefinitionsTest : public TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        db.Open(NewDatabase());
    }
    // Reads field 0 of the row the query opens on and returns it as a whole number, which suits
    // single-value queries such as count(*).
    int64_t Count(const std::string& sql) {
        CForwardSet s;
        s.Open(db, sql);
        return s.GetFieldValue(0).AsInt();
    }
    CDatabase db;
};

// Fields are compared position by position, so their order must match. Indexes are looked up by
// name, so they may come back in any order as long as each expected one is present and equal and
// the counts agree.
TEST_F(DefinitionsTest, ReaderGivesBackWhatCreationWrote) {
    std::vector<std::string> names = TableDefNames(db);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Collections", "Settings", "WorkNames"}));
    for (const auto& table : TableNames()) {
        const CTableDef expected = ExpectedTableDef(port, table);
        const CTableDef actual = ReadTableDef(db, table);
        ASSERT_EQ(actual.fields.size(), expected.fields.size()) << table;
        for (size_t i = 0; i < expected.fields.size(); ++i)
            EXPECT_EQ(actual.fields[i], expected.fields[i]) << table << "." << expected.fields[i].name;
        ASSERT_EQ(actual.indexes.size(), expected.indexes.size()) << table;
        for (const auto& idx : expected.indexes) {
            auto it = std::find_if(actual.indexes.begin(), actual.indexes.end(),
                                   [&](const CIndexInfo& a) { return a.name == idx.name; });
            ASSERT_NE(it, actual.indexes.end()) << table << " index " << idx.name;
            EXPECT_EQ(*it, idx) << table << " index " << idx.name;
        }
    }
    // Besides matching ExpectedTableDef, a few values are pinned to literals. These are the ID
    // attributes, the Memo type of Notes, and the single relation from WorkNames to Collections
    // joining Name to SpeciesName.
    const CFieldInfo id = ReadFieldInfo(db, "Collections", "ID");
    EXPECT_EQ(id.attributes, 17);
    EXPECT_EQ(ReadFieldInfo(db, "Collections", "Notes").type, FieldType::Memo);
    const auto relations = ReadRelations(db);
    ASSERT_EQ(relations.size(), 1u);
    EXPECT_EQ(relations[0].name, "WorkNamesToCollections");
    EXPECT_EQ(relations[0].table, "WorkNames");
    EXPECT_EQ(relations[0].foreignTable, "Collections");
    EXPECT_EQ(relations[0].attributes, 4352);
    EXPECT_EQ(relations[0].fields, (std::vector<CRelationField>{{"Name", "SpeciesName"}}));
}

// The row-number sequence must survive the rebuild. Abrus gets ID 1, the deleted Acacia had 2 and
// the deleted Orphan gets 3, so the next insert shows whether freed numbers are handed out again.
TEST_F(DefinitionsTest, RelationCanBeDeletedAndCreatedWithTheDataKept) {
    AddSpecimen(db, "Abrus", "Here");
    AddSpecimen(db, "Acacia", "There");
    db.Execute(
        "DELETE FROM [Collections] WHERE [SpeciesName]='Acacia'"); // the sequence must survive rebuilds
    DeleteRelation(db, "WorkNamesToCollections");
    EXPECT_TRUE(ReadRelations(db).empty());
    // Without the relation a record may name an unknown species...
    db.Execute("INSERT INTO [Collections]([SpeciesName],[SpNameOriginal]) VALUES ('Orphan','Orphan')");
    // ...which then stops the relation from being created again, changing nothing.
    std::vector<CRelationInfo> rels;
    // RelationDescriptors fills rels with the relation definitions. Its first entry must be
    // accepted by CreateRelation and then read back unchanged.
    RelationDescriptors(port, rels);
    // The Orphan row names a species that WorkNames lacks. Creation throws, and ReadRelations
    // stays empty.
    EXPECT_THROW(CreateRelation(db, rels[0]), CEngineError);
    EXPECT_TRUE(ReadRelations(db).empty());
    db.Execute("DELETE FROM [Collections] WHERE [SpeciesName]='Orphan'");
    CreateRelation(db, rels[0]);
    EXPECT_EQ(ReadRelations(db), rels);
    EXPECT_EQ(Count("SELECT count(*) FROM [Collections] WHERE [Locality]='Here'"), 1);
    EXPECT_EQ(Count("SELECT count(*) FROM [Collections]"), 1);
    db.Execute("INSERT INTO [Collections]([SpeciesName],[SpNameOriginal]) VALUES ('Abrus','x')");
    // The IDs used so far are 1 for Abrus, 2 for Acacia and 3 for Orphan. The new row gets 4 even
    // though 2 and 3 are free.
    EXPECT_EQ(db.LastInsertRowid(), 4); // not 2 or 3: numbers are never given twice
    // The indexes came back with the table.
    EXPECT_EQ(ReadTableDef(db, "Collections").indexes.size(), 5u);
}

// A table is made from a definition, grown by AddField and shrunk by DeleteField. A field can only
// be deleted once no index or relation uses it, and the table can be dropped completely.
TEST_F(DefinitionsTest, TablesAndFields) {
    CTableDef def;
    def.name = "Extra";
    def.fields = {{"ID", FieldType::Long, 4, 17, 1, false, false, ""},
                  {"Word", FieldType::Text, 20, 2, 2, true, false, "none"}};
    def.indexes = {{"PrimaryKey", "ID", false, true, true, false, false, true, false}};
    CreateTable(db, def);
    db.Execute("INSERT INTO [Extra]([Word]) VALUES ('one')");
    AddField(db, "Extra", {"Count", FieldType::Integer, 2, 1, 0, true, false, "7"});
    AddField(db, "Extra", {"First", FieldType::Boolean, 1, 1, 2, false, false, "TRUE"});
    CTableDef read = ReadTableDef(db, "Extra");
    ASSERT_EQ(read.fields.size(), 4u);
    EXPECT_EQ(read.fields[1].name, "First"); // placed at its ordinal
    EXPECT_EQ(read.fields[3].name, "Count");
    EXPECT_EQ(read.fields[3].defaultValue, "7");
    // The row written before the fields were added takes their defaults. Count gives 7 and First
    // gives TRUE, which adds as 1, so the sum is 8.
    EXPECT_EQ(Count("SELECT [Count]+[First] FROM [Extra] WHERE [Word]='one'"), 8);
    CIndexInfo idx;
    idx.name = "Word";
    idx.field = "Word";
    CreateIndex(db, "Extra", idx);
    // Word is the field of the index just created, so deleting it throws until DeleteIndex removes
    // that index.
    EXPECT_THROW(DeleteField(db, "Extra", "Word"), CEngineError); // in an index
    DeleteIndex(db, "Extra", "Word");
    DeleteField(db, "Extra", "Word");
    EXPECT_EQ(ReadTableDef(db, "Extra").fields.size(), 3u);
    // SpeciesName is the foreign field of the WorkNamesToCollections relation.
    EXPECT_THROW(DeleteField(db, "Collections", "SpeciesName"), CEngineError); // in the relation
    DeleteTable(db, "Extra");
    EXPECT_FALSE(TableExists(db, "Extra"));
    EXPECT_THROW(ReadTableDef(db, "Extra"), CEngineError);
}

// TypeFromDeclared turns a declared column type into a field type and size. Both outputs start at
// values no case expects, so each case proves that both were written.
TEST(DeclaredTypes, ReadBackWithTheirSizes) {
    struct Case {
        const char* declared;
        FieldType type;
        int size;
    };
    const Case cases[] = {
        {"TEXT(50)", FieldType::Text, 50},
        {"text (110)", FieldType::Text, 110},
        {"TEXT", FieldType::Memo, 0},
        {"VARCHAR( 20 )", FieldType::Text, 20},
        {"SMALLINT", FieldType::Integer, 2},
        {"DOUBLE", FieldType::Double, 8},
        {"TEXT(5", FieldType::Unknown, 0},
        {"TEXT(-5)", FieldType::Unknown, 0},
        {"TEXT(99999999999)", FieldType::Unknown, 0}, // beyond a whole number: no size at all
        {"TEXT(5)x", FieldType::Unknown, 0},
    };
    for (const Case& c : cases) {
        FieldType type = FieldType::Boolean;
        int size = -1;
        TypeFromDeclared(c.declared, type, size);
        EXPECT_EQ(type, c.type) << c.declared;
        EXPECT_EQ(size, c.size) << c.declared;
    }
}

} // namespace nc::test
