// Jet values read exactly (dates, amounts, decimals, replication IDs, binary data), moved and
// deleted records, indexes that cannot come along, and files of other programs. The files are
// copies of the fixtures with single bytes changed, as a long-used or foreign file has them.
#include "TestSupport.h"

#include "core/db/JetFilesNC.h"
#include "core/db/TableDefinitions.h"
#include "core/engine/CStatement.h"
#include "core/jet/CJetReaderNC.h"
#include "core/jet/JetConversionNC.h"

#include <cmath>
#include <csignal>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <regex>
#include <unistd.h>

namespace nc::test {
namespace {

namespace fs = std::filesystem;

constexpr size_t kPage = 4096; // Jet 4

std::string Fixture(const std::string& name) {
    return std::string(NC_JET_FIXTURES) + "/" + name;
}

std::string Bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

template <typename T> std::string Raw(T value) {
    std::string out(sizeof value, '\0');
    std::memcpy(out.data(), &value, sizeof value);
    return out;
}

// A Jet 4 file in memory, changed byte by byte and written back.
class CJetBytes {
public:
    explicit CJetBytes(std::string path) : m_path(std::move(path)), m_bytes(Bytes(m_path)) {}
    void Save() const { std::ofstream(m_path, std::ios::binary | std::ios::trunc) << m_bytes; }

    size_t Find(const std::string& needle) const { return m_bytes.find(needle); }
    void Put(size_t at, const std::string& bytes) { m_bytes.replace(at, bytes.size(), bytes); }
    unsigned U8(size_t at) const { return static_cast<unsigned char>(m_bytes[at]); }
    unsigned U16(size_t at) const { return U8(at) | U8(at + 1) << 8; }
    uint32_t U32(size_t at) const { return U16(at) | uint32_t(U16(at + 2)) << 16; }
    void PutU16(size_t at, unsigned v) { Put(at, std::string{char(v & 0xff), char(v >> 8 & 0xff)}); }

    // The definition page of the table whose fields have these names, in the file's order.
    size_t DefinitionPage(const std::vector<std::string>& fields) const {
        for (size_t pg = 0; pg < m_bytes.size() / kPage; ++pg) {
            const size_t at = pg * kPage;
            if (U8(at) != 2 || U16(at + 45) != fields.size()) continue;
            size_t name = ColumnEntry(pg, int(fields.size()));
            bool same = true;
            for (const auto& field : fields) {
                const size_t len = U16(name);
                std::string utf16;
                for (char c : field)
                    utf16 += std::string{c, '\0'};
                same = same && m_bytes.compare(name + 2, len, utf16) == 0 && len == utf16.size();
                name += 2 + len;
            }
            if (same) return pg;
        }
        ADD_FAILURE() << "no table definition with these fields";
        return 0;
    }
    // Where the definition of field number column (in the file's order) starts.
    size_t ColumnEntry(size_t definition, int column) const {
        return definition * kPage + 63 + 12 * U32(definition * kPage + 51) + 25 * size_t(column);
    }
    // The first data page of the table.
    size_t DataPage(size_t definition) const {
        for (size_t pg = 0; pg < m_bytes.size() / kPage; ++pg)
            if (U8(pg * kPage) == 1 && U32(pg * kPage + 4) == definition) return pg;
        ADD_FAILURE() << "no data page";
        return 0;
    }

private:
    std::string m_path;
    std::string m_bytes;
};

const std::vector<std::string> kMyNotes = {"ID", "Title", "Body", "Created", "Done"};
constexpr int kCreated = 3, kBody = 2;
constexpr unsigned char kJetMoney = 0x05, kJetOle = 0x0b;

class JetValuesTest : public TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        if (!fs::exists(Fixture("extra_mynotes_20090805.mdb"))) GTEST_SKIP() << "no Jet fixtures";
    }
    // A copy of the fixture with the user's table MyNotes (records 1 to 3).
    std::string MyNotes(const std::string& name) {
        fs::copy_file(Fixture("extra_mynotes_20090805.mdb"), PathOf(name));
        return PathOf(name);
    }
    COutcomeNC Convert(const std::string& jet, const std::string& target) {
        return ConvertJetFile(jet, PathOf(target), {});
    }
    // The values of a column of the converted MyNotes, by ID, with the way SQLite stores each.
    std::vector<std::string> Column(const std::string& converted, const std::string& expr) {
        CDatabase db;
        db.Open(PathOf(converted), {.readOnly = true});
        CStatement st(db, "SELECT typeof(" + expr + ")||' '||coalesce(" + expr +
                              ",'') FROM [MyNotes] ORDER BY [ID]");
        std::vector<std::string> out;
        while (st.Step())
            out.push_back(st.ColumnText(0));
        return out;
    }
};

TEST(JetValues, DatesKeepTheWholeRangeAndTheirDay) {
    const struct {
        double days;
        const char* text;
    } cases[] = {
        {0.0, "1899-12-30 00:00:00"},
        {2.0, "1900-01-01 00:00:00"},
        {61.0, "1900-03-01 00:00:00"},
        {-1.25, "1899-12-29 06:00:00"}, // the fraction counts forward from the day
        {-0.5, "1899-12-30 12:00:00"},
        {-18095.75, "1850-06-15 18:00:00"},
        {-657434.0, "0100-01-01 00:00:00"},
        {-657434.5, "0100-01-01 12:00:00"},
        {2958465.0, "9999-12-31 00:00:00"},
        {2958465.0 + 86399.6 / 86400, "9999-12-31 23:59:59"},
        {40030.0 + 86399.6 / 86400, "2009-08-05 23:59:59"}, // never 24:00:00
        {40030.0 + 52199.6 / 86400, "2009-08-05 14:30:00"}, // rounded to the second
        {292514.5, "2700-11-15 12:00:00"},
        {36585.0, "2000-02-29 00:00:00"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(JetDateText(c.days), c.text) << c.days;
    for (double outside : {-657435.0, 2958466.0, std::numeric_limits<double>::quiet_NaN(),
                           std::numeric_limits<double>::infinity()})
        EXPECT_THROW(JetDateText(outside), CJetError) << outside;
}

TEST(JetValues, AmountsAndDecimalsKeepEveryDigit) {
    const struct {
        int64_t value;
        const char* text;
    } amounts[] = {
        {0, "0.0000"},
        {12345, "1.2345"},
        {-1, "-0.0001"},
        {-50000, "-5.0000"},
        {std::numeric_limits<int64_t>::max(), "922337203685477.5807"},
        {std::numeric_limits<int64_t>::min(), "-922337203685477.5808"},
    };
    for (const auto& a : amounts)
        EXPECT_EQ(JetCurrencyText(a.value), a.text);

    // Sign byte, then the magnitude as four 32-bit little-endian words, the most significant first.
    const auto decimal = [](bool negative, uint64_t high, uint64_t low) {
        std::string bytes(1, negative ? char(0x80) : char(0));
        for (uint32_t word : {uint32_t(high >> 32), uint32_t(high), uint32_t(low >> 32), uint32_t(low)})
            bytes += Raw(word);
        return bytes;
    };
    const struct {
        std::string bytes;
        int scale;
        const char* text;
    } decimals[] = {
        {decimal(false, 0, 123456789012345678ULL), 0, "123456789012345678"},
        {decimal(false, 0, 1234567), 4, "123.4567"},
        {decimal(true, 0, 5), 3, "-0.005"},
        {decimal(false, 0, 0), 2, "0.00"},
        {decimal(true, 0, 0), 0, "0"},
        // 10^28 - 1, the most 28 digits hold
        {decimal(false, 0x204fce5eULL, 0x3e2502610fffffffULL), 0, "9999999999999999999999999999"},
        {decimal(false, 0x204fce5eULL, 0x3e2502610fffffffULL), 28, "0.9999999999999999999999999999"},
    };
    for (const auto& d : decimals) {
        const auto* p = reinterpret_cast<const unsigned char*>(d.bytes.data());
        EXPECT_EQ(JetDecimalText(p, d.bytes.size(), d.scale), d.text);
    }
    const std::string shortValue(10, '\0');
    EXPECT_THROW(JetDecimalText(reinterpret_cast<const unsigned char*>(shortValue.data()), 10, 0), CJetError);
}

TEST(JetValues, ReplicationIdsHaveAllFourHyphensInJetsByteOrder) {
    const unsigned char id[] = {0xd3, 0x7a, 0x41, 0x2f, 0x0c, 0x9b, 0x5e, 0x4d,
                                0x89, 0x1e, 0x49, 0x91, 0x1d, 0x84, 0x38, 0xdd};
    EXPECT_EQ(JetGuidText(id, sizeof id), "{2F417AD3-9B0C-4D5E-891E-49911D8438DD}");
    EXPECT_THROW(JetGuidText(id, 15), CJetError);
}

// A field whose default is GenGUID() gives each new record a value of its own.
TEST_F(JetValuesTest, AGeneratedGuidDefaultGivesEachRecordItsOwnValue) {
    CDatabase db;
    db.Create(PathOf("guid.mdb"));
    CTableDef def;
    def.name = "Sheets";
    CFieldInfo id;
    id.name = "ID";
    id.type = FieldType::Long;
    id.size = 4;
    CFieldInfo key;
    key.name = "Key";
    key.type = FieldType::Guid;
    key.size = 16;
    key.defaultValue = kGeneratedGuidDefault;
    def.fields = {id, key};
    CIndexInfo unique;
    unique.name = "KeyUnique";
    unique.field = "Key";
    unique.unique = true;
    def.indexes = {unique};
    CreateTable(db, def);
    db.Execute("INSERT INTO [Sheets]([ID]) VALUES(1)");
    db.Execute("INSERT INTO [Sheets]([ID]) VALUES(2)");
    CStatement st(db, "SELECT [Key] FROM [Sheets] ORDER BY [ID]");
    std::vector<std::string> keys;
    while (st.Step())
        keys.push_back(st.ColumnText(0));
    ASSERT_EQ(keys.size(), 2u);
    const std::regex form("\\{[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\}");
    EXPECT_TRUE(std::regex_match(keys[0], form)) << keys[0];
    EXPECT_NE(keys[0], keys[1]);
    EXPECT_EQ(ReadTableDef(db, "Sheets").Field("Key")->defaultValue, kGeneratedGuidDefault);
}

TEST_F(JetValuesTest, DatesOfAnyYearComeThroughAsTheirDay) {
    const struct {
        double days;
        const char* text;
    } cases[] = {
        {-18095.75, "1850-06-15 18:00:00"},
        {-657434.0, "0100-01-01 00:00:00"},
        {2958465.0, "9999-12-31 00:00:00"},
        {40030.0 + 86399.6 / 86400, "2009-08-05 23:59:59"},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const std::string name = "dates" + std::to_string(++n);
        const std::string jet = MyNotes(name + ".mdb");
        CJetBytes file(jet);
        const size_t at = file.Find(Raw(40030.0 + 52200.0 / 86400)); // record 1: 2009-08-05 14:30:00
        ASSERT_NE(at, std::string::npos);
        file.Put(at, Raw(c.days));
        file.Save();
        ASSERT_EQ(Convert(jet, name + ".db").kind, OutcomeKind::Done);
        EXPECT_EQ(Column(name + ".db", "[Created]")[0], std::string("text ") + c.text);
    }
}

TEST_F(JetValuesTest, AmountsAndBinaryDataKeepTheirBytes) {
    // Created as a currency field holding the largest amount.
    const std::string amounts = MyNotes("amounts.mdb");
    {
        CJetBytes file(amounts);
        const size_t def = file.DefinitionPage(kMyNotes);
        ASSERT_EQ(file.U8(file.ColumnEntry(def, kCreated)), 0x08u); // a date
        file.Put(file.ColumnEntry(def, kCreated), std::string(1, char(kJetMoney)));
        file.Put(file.Find(Raw(40030.0 + 52200.0 / 86400)), Raw(std::numeric_limits<int64_t>::max()));
        file.Save();
    }
    ASSERT_EQ(Convert(amounts, "amounts.db").kind, OutcomeKind::Done);
    EXPECT_EQ(Column("amounts.db", "[Created]")[0], "text 922337203685477.5807");

    // Body as binary data whose first byte is zero.
    const std::string binary = MyNotes("binary.mdb");
    std::string body;
    {
        CJetBytes file(binary);
        const size_t def = file.DefinitionPage(kMyNotes);
        ASSERT_EQ(file.U8(file.ColumnEntry(def, kBody)), 0x0cu); // a memo
        file.Put(file.ColumnEntry(def, kBody), std::string(1, char(kJetOle)));
        // Record 1's memo, on a page of long values as UTF-16: its first byte becomes zero.
        for (char16_t c : std::u16string(u"Check the Aloe sheets; ask Se\u00e1n about D'Arcy's Drift."))
            body += std::string{char(c & 0xff), char(c >> 8)};
        const size_t at = file.Find(body);
        ASSERT_NE(at, std::string::npos);
        body[0] = '\0';
        file.Put(at, body);
        file.Save();
    }
    ASSERT_EQ(Convert(binary, "binary.db").kind, OutcomeKind::Done);
    CDatabase db;
    db.Open(PathOf("binary.db"), {.readOnly = true});
    CStatement st(db, "SELECT typeof([Body]), length([Body]), hex([Body]) FROM [MyNotes] WHERE [ID]=1");
    ASSERT_TRUE(st.Step());
    EXPECT_EQ(st.ColumnText(0), "blob");
    EXPECT_EQ(st.ColumnInt(1), int64_t(body.size()));
    std::string hex;
    for (unsigned char c : body) {
        static const char* digits = "0123456789ABCDEF";
        hex += digits[c >> 4];
        hex += digits[c & 15];
    }
    EXPECT_EQ(st.ColumnText(2), hex);
}

// Records that moved when they grew are read at their new place; deleted ones not at all.
TEST_F(JetValuesTest, MovedRecordsAreFollowedAndDeletedOnesLeftOut) {
    constexpr unsigned kDeleted = 0x8000, kMoved = 0x4000;
    const struct {
        const char* name;
        bool move;   // record 2 moves to a new row of the page
        bool remove; // record 3 is deleted
        std::vector<std::string> ids;
    } cases[] = {
        {"moved", true, false, {"integer 1", "integer 2", "integer 3"}},
        {"deleted", false, true, {"integer 1", "integer 2"}},
        {"both", true, true, {"integer 1", "integer 2"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string jet = MyNotes(std::string(c.name) + ".mdb");
        {
            CJetBytes file(jet);
            const size_t def = file.DefinitionPage(kMyNotes);
            const size_t pg = file.DataPage(def), at = pg * kPage;
            ASSERT_EQ(file.U16(at + 12), 3u);
            const auto offset = [&](int row) { return at + 14 + 2 * size_t(row); };
            if (c.move) {
                // Record 2 (row 1) goes below the lowest row as row 3, marked as a scan passes it;
                // its old place keeps only where it went.
                const unsigned start = file.U16(offset(1)), end = file.U16(offset(0)) & 0x1fff;
                const unsigned lowest = file.U16(offset(2)) & 0x1fff;
                const unsigned size = end - start, moved = lowest - size;
                const std::string row = Bytes(jet).substr(at + start, size);
                file.Put(at + moved, row);
                file.PutU16(offset(3), moved | kDeleted);
                file.PutU16(at + 12, 4);
                file.Put(at + start,
                         std::string{char(3), char(pg & 0xff), char(pg >> 8 & 0xff), char(pg >> 16)});
                file.PutU16(offset(1), start | kMoved);
            }
            if (c.remove) {
                file.PutU16(offset(2), file.U16(offset(2)) | kDeleted);
                file.PutU16(def * kPage + 16, file.U16(def * kPage + 16) - 1); // the table's record count
            }
            file.Save();
        }
        const auto r = Convert(jet, std::string(c.name) + ".db");
        ASSERT_EQ(r.kind, OutcomeKind::Done) << r.message;
        EXPECT_EQ(Column(std::string(c.name) + ".db", "[ID]"), c.ids);
        EXPECT_EQ(Column(std::string(c.name) + ".db", "[Title]")[1], "text Literatur bestellen");
    }
}

// An index the new database does not get is named in the end message.
TEST_F(JetValuesTest, AnIndexThatDoesNotComeAlongIsNamed) {
    const std::string jet = MyNotes("index.mdb");
    {
        CJetBytes file(jet);
        const size_t def = file.DefinitionPage(kMyNotes);
        // The first (and only) index definition after the field names: make it one over ID and Title.
        size_t name = file.ColumnEntry(def, int(kMyNotes.size()));
        for (size_t i = 0; i < kMyNotes.size(); ++i)
            name += 2 + file.U16(name);
        ASSERT_EQ(file.U16(name + 4), 0u);      // ID
        ASSERT_EQ(file.U16(name + 7), 0xffffu); // no second field
        file.PutU16(name + 7, 1);
        file.Save();
    }
    const auto r = Convert(jet, "index.db");
    ASSERT_EQ(r.kind, OutcomeKind::Done) << r.message;
    EXPECT_NE(r.message.find("not carried over"), std::string::npos) << r.message;
    EXPECT_NE(r.message.find("MyNotes."), std::string::npos) << r.message;
    // Untouched files have nothing to say.
    EXPECT_EQ(ConvertJetFile(Fixture("extra_mynotes_20090805.mdb"), PathOf("plain.db"), {}).message, "");
}

// A Jet file of another program (no Settings rows of this one) keeps its place; ours are converted.
TEST_F(JetValuesTest, AForeignFileIsNeverConvertedInPlace) {
    const struct {
        const char* fixture;
        bool converted;
    } cases[] = {
        {"id_no_settings.mdb", false},         {"id_empty_settings.mdb", false},
        {"id_nerivobase.mdb", false},          {"id_empty_product.mdb", false},
        {"id_20080731_no_product.mdb", false}, {"id_invalid.mdb", true},
        {"id_no_dbstructure.mdb", true},       {"v20080220.mdb", true},
    };
    CJetLibraryConverterNC library;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fixture);
        const std::string path = PathOf(c.fixture);
        fs::copy_file(Fixture(c.fixture), path);
        CScriptedInteractionNC seen;
        seen.answers = {Answer::Ok};
        const JetReplaceResult r = ReplaceJetByDatabase(seen, library, path);
        EXPECT_EQ(r.outcome.kind, c.converted ? OutcomeKind::Done : OutcomeKind::Refused);
        EXPECT_EQ(IsJetFile(path), !c.converted);
        if (!c.converted) {
            EXPECT_EQ(Bytes(path), Bytes(Fixture(c.fixture)));
            EXPECT_NE(seen.LastText().find("new name"), std::string::npos) << seen.LastText();
            EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
        }
        std::vector<fs::path> left;
        for (const auto& entry : fs::directory_iterator(dir))
            left.push_back(entry.path());
        for (const auto& file : left)
            fs::remove(file);
    }
}

// The reading runs in a child process under limits: whatever happens in it, the caller gets an
// outcome with the reason, and no file is left at the target.
TEST_F(JetValuesTest, TheIsolatedReadingEndsWithAReasonWhateverHappensInIt) {
    const JetLimits limits{.stallSeconds = 2, .memoryMb = 512};
    const struct {
        const char* name;
        JetProgressFn progress;
        OutcomeKind kind;
        const char* reason; // part of the message
    } cases[] = {
        {"done", {}, OutcomeKind::Done, ""},
        {"stopped", [](int64_t, int64_t) { return false; }, OutcomeKind::Stopped, ""},
        {"hangs",
         [](int64_t, int64_t) {
             for (;;)
                 ::pause();
             return true;
         },
         OutcomeKind::Refused, "no progress for 2 seconds (its time limit)"},
        {"swells",
         [](int64_t, int64_t) {
             std::vector<std::unique_ptr<char[]>> hold; // address space, untouched
             for (;;)
                 hold.emplace_back(new char[size_t(64) << 20]);
             return true;
         },
         OutcomeKind::Refused, "more memory than its limit of 512 MB"},
        {"crashes",
         [](int64_t, int64_t) {
             std::raise(SIGSEGV);
             return true;
         },
         OutcomeKind::Refused, "ended abnormally (signal 11"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string target = PathOf(std::string(c.name) + ".db");
        const auto r = ConvertJetFileIsolated(Fixture("v20100114.mdb"), target, c.progress, limits);
        EXPECT_EQ(r.kind, c.kind) << r.message;
        EXPECT_NE(r.message.find(c.reason), std::string::npos) << r.message;
        EXPECT_EQ(fs::exists(target), c.kind == OutcomeKind::Done);
    }
}

} // namespace
} // namespace nc::test
