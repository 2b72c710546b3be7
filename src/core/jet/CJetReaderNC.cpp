/*
 * Reads the tables, records and relations of a Jet database file through mdbtools, and checks the
 * file's own bytes first wherever mdbtools would follow a page number without looking. The
 * constructor opens the file twice: once as a raw descriptor, for the length check and for page
 * reads of its own, and once as an mdbtools handle. ReadTable turns a table's columns and
 * single-field indexes into a definition. ReadRecords walks the table's data pages and hands each
 * record's values to a callback; Relations reads its system table through ReadRecords. The free
 * functions turn stored values into text, and every kind of damage is thrown as CJetError.
 * mdbtools keeps one page buffer that Open, load and RowBounds all overwrite, so the order of
 * their calls matters.
 */
#include "core/jet/CJetReaderNC.h"

#include "core/db/TextFunctions.h"

#include <mdbtools.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace nc {

namespace {

constexpr int kOffsetMask = 0x1fff; // row offsets on a page carry flags in their top bits
// A row that was deleted, or the new place of a record that moved (reached only from its old place).
constexpr int kDeletedRow = 0x8000;
// A record that moved when it grew: the row holds the row number and page of its new place.
constexpr int kMovedRow = 0x4000;
// A moved record moves again at most a few times; more hops are a loop in a damaged file.
constexpr int kMaxHops = 16;
// The first byte of a page tells its kind: load checks for data pages and CheckDefinitionChain for
// definition pages.
constexpr unsigned char kDataPage = 0x01;
constexpr unsigned char kTableDefinitionPage = 0x02;

// Little-endian reads, as every number in the file is stored; p must have 2 or 4 readable bytes.
uint16_t U16(const unsigned char* p) {
    return uint16_t(p[0] | p[1] << 8);
}

uint32_t U32(const unsigned char* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// Writes one code point as 1 to 4 UTF-8 bytes by its range, for example 0xE9 as two bytes and
// 0x20AC as three.
void AppendUtf8(std::string& out, uint32_t c) {
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xc0 | c >> 6);
        out += char(0x80 | (c & 0x3f));
    } else if (c < 0x10000) {
        out += char(0xe0 | c >> 12);
        out += char(0x80 | (c >> 6 & 0x3f));
        out += char(0x80 | (c & 0x3f));
    } else {
        out += char(0xf0 | c >> 18);
        out += char(0x80 | (c >> 12 & 0x3f));
        out += char(0x80 | (c >> 6 & 0x3f));
        out += char(0x80 | (c & 0x3f));
    }
}

// Decodes UTF-16 units into UTF-8, one unit or one surrogate pair at a time.
std::string Utf16ToUtf8(const std::vector<uint16_t>& units) {
    std::string out;
    out.reserve(units.size());
    for (size_t i = 0; i < units.size(); ++i) {
        uint32_t c = units[i];
        // A high half followed by a low half makes one code point: D83D DE00 gives 0x10000 + (0x3D
        // << 10) + 0x200 = 0x1F600.
        if (c >= 0xd800 && c < 0xdc00 && i + 1 < units.size() && units[i + 1] >= 0xdc00 &&
            units[i + 1] < 0xe000)
            c = 0x10000 + ((c - 0xd800) << 10) + (units[++i] - 0xdc00);
        else if (c >= 0xd800 && c < 0xe000)
            c = 0xfffd; // a lone half of a pair is no character
        AppendUtf8(out, c);
    }
    return out;
}

// Strips only blanks and tabs from both ends; a string of nothing else gives an empty string.
std::string Trimmed(std::string s) {
    const auto b = s.find_first_not_of(" \t");
    if (b == std::string::npos) return {};
    return s.substr(b, s.find_last_not_of(" \t") - b + 1);
}

// An absent property counts as no, and so does any spelling not listed here.
bool PropIsYes(const MdbColumn* col, const char* key) {
    const char* v = mdb_col_get_prop(col, key);
    if (!v) return false;
    const std::string s = v;
    return s == "yes" || s == "Yes" || s == "1" || s == "True" || s == "TRUE" || s == "-1";
}

// A default as the file keeps it; a text default may stand in double quotes.
std::string DefaultOf(const MdbColumn* col) {
    const char* v = mdb_col_get_prop(col, "DefaultValue");
    if (!v) return {};
    std::string s = Trimmed(v);
    // Removes only one enclosing pair, and only when both ends are quotes; a lone quote stays.
    if (s.size() >= 2 && s.front() == '"' && s.back() == '"') s = s.substr(1, s.size() - 2);
    return s;
}

// Maps a Jet column type to the field type of the definition; every type not listed, OLE among
// them, becomes LongBinary.
FieldType TypeOf(int jetType) {
    switch (jetType) {
    case MDB_BOOL:
        return FieldType::Boolean;
    case MDB_BYTE:
        return FieldType::Byte;
    case MDB_INT:
        return FieldType::Integer;
    case MDB_LONGINT:
        return FieldType::Long;
    case MDB_MONEY:
        return FieldType::Text; // exact text with four decimals: a double would round it
    case MDB_FLOAT:
        return FieldType::Single;
    case MDB_DOUBLE:
        return FieldType::Double;
    case MDB_DATETIME:
        return FieldType::Date;
    case MDB_TEXT:
        return FieldType::Text;
    case MDB_MEMO:
        return FieldType::Memo;
    case MDB_REPID:
        return FieldType::Guid;
    case MDB_NUMERIC:
        return FieldType::Text; // exact digits: a double keeps only about 16
    default:
        return FieldType::LongBinary;
    }
}

// Days since 1970-01-01 as a date of the proleptic Gregorian calendar.
void CivilFromDays(int64_t z, int64_t& year, unsigned& month, unsigned& day) {
    // Shifts the count so that years start on 1 March, which puts the leap day at the end of a
    // year; 146097 days make one 400-year cycle.
    z += 719468;
    // Floor division for negative counts, so that days before the shifted epoch fall into the era
    // before it.
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const auto doe = unsigned(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    day = doy - (153 * mp + 2) / 5 + 1;
    month = mp < 10 ? mp + 3 : mp - 9;
    year = int64_t(yoe) + era * 400 + (month <= 2);
}

// Frees the table definition on every way out of a scope, a thrown CJetError included.
struct TableGuard {
    MdbTableDef* t;
    ~TableGuard() {
        if (t) mdb_free_tabledef(t);
    }
};

} // namespace

// Turns a stored text value into UTF-8. Values that begin with FF FE are compressed text. A zero
// byte switches between one-byte units and two-byte units, and reading starts in one-byte mode. A
// two-byte unit cut off at the end stops the reading.
std::string JetTextToUtf8(const unsigned char* data, size_t size) {
    std::vector<uint16_t> units;
    units.reserve(size);
    if (size >= 2 && data[0] == 0xff && data[1] == 0xfe) {
        bool compressed = true;
        for (size_t i = 2; i < size;) {
            if (data[i] == 0) {
                compressed = !compressed;
                ++i;
            } else if (compressed) {
                units.push_back(data[i++]);
            } else if (i + 1 < size) {
                units.push_back(uint16_t(data[i] | data[i + 1] << 8));
                i += 2;
            } else {
                break;
            }
        }
    } else {
        // Without the marker the value is plain UTF-16LE, and an odd last byte is dropped.
        for (size_t i = 0; i + 1 < size; i += 2)
            units.push_back(uint16_t(data[i] | data[i + 1] << 8));
    }
    return Utf16ToUtf8(units);
}

std::string JetDateText(double days) {
    // 0100-01-01 and 9999-12-31 as day numbers; the time of day never leaves its day.
    constexpr double kFirstDay = -657434.0, kLastDay = 2958465.0;
    // Rejects values outside the range and values that are NaN or infinite. For example -657434.5
    // truncates to -657434 and passes, while -657435 itself fails.
    if (!std::isfinite(days) || days <= kFirstDay - 1 || days >= kLastDay + 1)
        throw CJetError("A date lies outside the years 100 to 9999.");
    // Truncation toward zero, with the fraction's magnitude as the time: -1.25 is day -1 at
    // 06:00:00, because the time never moves a date back a day.
    const double whole = std::trunc(days);
    // The fraction is rounded to whole seconds, so 25569.5 gives 43200 seconds, that is 12:00:00.
    int64_t seconds = std::llround(std::fabs(days - whole) * 86400.0);
    if (seconds >= 86400) seconds = 86399; // 23:59:59.6 stays on its day
    constexpr int64_t kDaysBefore1970 = 25569;
    int64_t year = 0;
    unsigned month = 0, day = 0;
    // Day 25569 is 1970-01-01, so 25569.5 becomes "1970-01-01 12:00:00".
    CivilFromDays(int64_t(whole) - kDaysBefore1970, year, month, day);
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02u-%02u %02d:%02d:%02d", int(year), month, day,
                  int(seconds / 3600), int(seconds / 60 % 60), int(seconds % 60));
    return text;
}

// Writes a count of ten-thousandths as exact text with four decimals: 123456 gives "12.3456", and
// -5 gives "-0.0005" after its fraction "5" is padded to "0005".
std::string JetCurrencyText(int64_t tenThousandths) {
    const bool negative = tenThousandths < 0;
    // Negating through unsigned also covers the most negative value, which gives
    // "-922337203685477.5808" (21 characters).
    const uint64_t magnitude = negative ? uint64_t(0) - uint64_t(tenThousandths) : uint64_t(tenThousandths);
    std::string fraction = std::to_string(magnitude % 10000);
    fraction.insert(0, 4 - fraction.size(), '0');
    return (negative ? "-" : "") + std::to_string(magnitude / 10000) + "." + fraction;
}

// Writes a decimal as exact text. Byte 0 carries the sign in its top bit. Four 32-bit words
// follow, and the first of them is the most significant. The digits are produced least significant
// first and then reversed.
std::string JetDecimalText(const unsigned char* data, size_t size, int scale) {
    if (size < 17) throw CJetError("A decimal value is cut short.");
    if (scale < 0 || scale > 28) throw CJetError("A decimal field has a scale outside 0 to 28.");
    uint32_t words[4];
    for (int k = 0; k < 4; ++k)
        words[k] = U32(data + 1 + 4 * k);
    std::string digits;
    // Long division by ten, most significant word first, until nothing is left.
    while (words[0] || words[1] || words[2] || words[3]) {
        uint64_t rest = 0;
        for (auto& w : words) {
            const uint64_t cur = rest << 32 | w;
            w = uint32_t(cur / 10);
            rest = cur % 10;
        }
        digits += char('0' + rest);
    }
    const bool zero = digits.empty();
    // Pads with zeros to at least scale + 1 digits, so that a digit stands before the point. Value
    // 5 at scale 3 gives "5000", reversed "0005", then "0.005"; value 12345 at scale 2 gives
    // "123.45".
    if (digits.size() < size_t(scale) + 1) digits.append(size_t(scale) + 1 - digits.size(), '0');
    std::reverse(digits.begin(), digits.end());
    if (scale > 0) digits.insert(digits.size() - size_t(scale), 1, '.');
    // A zero value never gets a minus sign, even when its sign bit is set.
    return (data[0] & 0x80) && !zero ? "-" + digits : digits;
}

// Formats 16 bytes in braces. The first three groups are read as little-endian numbers, and the
// last eight bytes are printed in stored order.
std::string JetGuidText(const unsigned char* data, size_t size) {
    if (size < 16) throw CJetError("A replication ID is cut short.");
    char text[40];
    std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                  unsigned(U32(data)), unsigned(U16(data + 4)), unsigned(U16(data + 6)), data[8], data[9],
                  data[10], data[11], data[12], data[13], data[14], data[15]);
    return text;
}

// Holds the mdbtools handle, the raw descriptor of the same file, and the page size and page
// count. Every page number is checked against that count before it is followed.
struct CJetReaderNC::Impl {
    MdbHandle* mdb = nullptr;
    bool jet3 = false;
    int fd = -1;        // the same file, for the checks made before mdbtools follows a page number
    uint32_t pages = 0; // whole pages in the file
    size_t pageSize = 0;

    ~Impl() {
        if (fd >= 0) ::close(fd);
    }

    // A page as the file holds it, read without mdbtools.
    std::vector<unsigned char> RawPage(uint32_t pg) const {
        // A short read, like a page number at or beyond the count, throws instead of returning a
        // partial page.
        std::vector<unsigned char> buf(pageSize);
        if (pg >= pages ||
            ::pread(fd, buf.data(), pageSize, off_t(pg) * off_t(pageSize)) != ssize_t(pageSize))
            throw CJetError("Page " + std::to_string(pg) + " lies beyond the end of the file.");
        return buf;
    }

    // A table's definition runs over a chain of definition pages; mdbtools follows it without
    // looking, so a damaged link (a page beyond the end, a page of another kind, a loop) is
    // refused first.
    void CheckDefinitionChain(uint32_t first, const std::string& table) const {
        // Pages already passed are kept, so that a link back to one of them ends the walk as
        // damage instead of looping.
        std::set<uint32_t> seen;
        for (uint32_t pg = first; pg != 0;) {
            if (pg >= pages || !seen.insert(pg).second)
                throw CJetError("The definition of table " + table + " is damaged.");
            const auto buf = RawPage(pg);
            if (buf[0] != kTableDefinitionPage)
                throw CJetError("The definition of table " + table + " is damaged.");
            // Bytes 4 to 7 of a definition page link to the next page of the chain; 0 ends it.
            pg = U32(buf.data() + 4);
        }
    }

    MdbTableDef* Open(const std::string& name) {
        // A name without a catalog entry skips the chain check and mdb_read_table and falls
        // through to the throw below.
        MdbCatalogEntry* entry = mdb_get_catalogentry_by_name(mdb, name.c_str());
        if (entry) CheckDefinitionChain(uint32_t(entry->table_pg), name);
        MdbTableDef* t = entry ? mdb_read_table(entry) : nullptr;
        if (!t) throw CJetError("The table " + name + " cannot be read.");
        return t;
    }

    // The row of the page in mdbtools' buffer, its bounds checked: start (without flags) and length.
    bool RowBounds(int row, int& start, size_t& len) const {
        // Reads the row count from the page in mdbtools' buffer, so that page must be loaded
        // before the call.
        const int rco = mdb->fmt->row_count_offset;
        const int rows = mdb_get_int16(mdb->pg_buf, rco);
        // The table of 2-byte row offsets after the count must fit in the page before mdbtools
        // looks anything up in it.
        if (row < 0 || row >= rows || rco + 2 + 2 * rows > int(pageSize)) return false;
        if (mdb_find_row(mdb, row, &start, &len) || len == 0) return false;
        start &= kOffsetMask;
        // The row may not run past the page end; an empty row, or one that mdbtools cannot find,
        // gives false.
        return size_t(start) + len <= pageSize;
    }

    std::string Text(const unsigned char* p, size_t n) {
        if (!jet3) return JetTextToUtf8(p, n);
        // Older files keep text in their code page; mdbtools knows which.
        std::string out(n * 3 + 1, '\0');
        const int len = mdb_unicode2ascii(mdb, reinterpret_cast<const char*>(p), n, out.data(), out.size());
        out.resize(len > 0 ? size_t(len) : 0);
        return out;
    }

    // A memo or binary value: its bytes stand in the row, on one other page, or on a chain of pages.
    std::string LongValue(const unsigned char* v, int siz) {
        // The first 4 bytes hold the length in their low 30 bits and the storage kind in the top
        // bits. Bytes 4 to 7 hold the page and row where the value goes on, and a value too short
        // for this header is empty.
        if (siz < MDB_MEMO_OVERHEAD) return {};
        const uint32_t head = U32(v);
        const size_t len = head & 0x3fffffff;
        std::string out;
        // Top bit set: the bytes follow the header in the row itself, clipped to what the row
        // really holds.
        if (head & 0x80000000) {
            out.assign(reinterpret_cast<const char*>(v + MDB_MEMO_OVERHEAD),
                       std::min(len, size_t(siz - MDB_MEMO_OVERHEAD)));
            return out;
        }
        // Either of these two bits set is a combination that no storage kind here uses.
        if (head & 0x30000000) throw CJetError("A long value is damaged.");
        uint32_t pgRow = U32(v + 4);
        // pgRow holds the page in its upper 24 bits and the row in its low 8. A single value fills
        // that one row; otherwise each piece starts with a 4-byte link to the next piece, and 0
        // ends the chain.
        const bool single = head & 0x40000000;
        std::set<uint32_t> seen; // a chain that comes back to a page it passed is a loop
        while (pgRow && out.size() < len) {
            void* buf = nullptr;
            int off = 0;
            size_t n = 0;
            // Each piece is checked first: its page must exist and not repeat, mdbtools must find
            // it, and it must lie inside its page.
            if ((pgRow >> 8) >= pages || !seen.insert(pgRow).second ||
                mdb_find_pg_row(mdb, int(pgRow), &buf, &off, &n) || size_t(off & kOffsetMask) + n > pageSize)
                throw CJetError("A long value cannot be read (page " + std::to_string(pgRow >> 8) + ").");
            const auto* p = static_cast<const unsigned char*>(buf) + (off & kOffsetMask);
            if (single) {
                out.assign(reinterpret_cast<const char*>(p), std::min(n, len));
                break;
            }
            // A chained piece too short to hold its link ends the value with what has been read so
            // far.
            if (n < 4) break;
            pgRow = U32(p);
            out.append(reinterpret_cast<const char*>(p + 4), n - 4);
        }
        // Pieces may carry more than the stated length, so the result is cut back to it.
        if (out.size() > len) out.resize(len);
        return out;
    }

    CVariant Value(const MdbColumn* col, const MdbField& f) {
        // A Boolean is stored in the null mask, so it is never Null: a set bit reads as true and a
        // clear bit as false.
        if (col->col_type == MDB_BOOL) return CVariant::FromBool(!f.is_null); // kept in the null mask
        if (f.is_null || !f.value) return CVariant::Null();
        const auto* p = static_cast<const unsigned char*>(f.value);
        // Throws when the stored value has fewer bytes than its type needs, so no read goes past
        // it.
        const auto need = [&](int n) {
            if (f.siz < n) throw CJetError("A value of " + std::string(col->name) + " is cut short.");
        };
        switch (col->col_type) {
        case MDB_BYTE:
            need(1);
            return CVariant::FromInteger(p[0]);
        case MDB_INT:
            need(2);
            return CVariant::FromInteger(int16_t(p[0] | p[1] << 8));
        case MDB_LONGINT:
            need(4);
            return CVariant::FromLong(int32_t(U32(p)));
        case MDB_MONEY: {
            need(8);
            int64_t tenThousandths = 0;
            std::memcpy(&tenThousandths, p, 8);
            return CVariant::FromText(JetCurrencyText(tenThousandths));
        }
        case MDB_FLOAT: {
            need(4);
            float x = 0;
            std::memcpy(&x, p, 4);
            return CVariant::FromSingle(x);
        }
        case MDB_DOUBLE: {
            need(8);
            double x = 0;
            std::memcpy(&x, p, 8);
            return CVariant::FromDouble(x);
        }
        case MDB_DATETIME: {
            need(8);
            double x = 0;
            std::memcpy(&x, p, 8);
            return CVariant::Other(VariantKind::Date, JetDateText(x));
        }
        case MDB_TEXT:
            return CVariant::FromText(Text(p, size_t(f.siz)));
        case MDB_MEMO: {
            const std::string raw = LongValue(p, f.siz);
            return CVariant::FromText(Text(reinterpret_cast<const unsigned char*>(raw.data()), raw.size()));
        }
        case MDB_REPID:
            return CVariant::FromText(JetGuidText(p, size_t(f.siz)));
        case MDB_NUMERIC:
            return CVariant::FromText(JetDecimalText(p, size_t(f.siz), col->col_scale));
        case MDB_OLE:
            return CVariant::Other(VariantKind::Binary, LongValue(p, f.siz));
        default:
            return CVariant::Other(VariantKind::Binary,
                                   std::string(reinterpret_cast<const char*>(p), size_t(f.siz)));
        }
    }
};

// Opens the raw descriptor before mdbtools, because the length from fstat decides whether mdbtools
// may be trusted with the file. If the constructor throws, Impl's destructor still closes the
// descriptor; the mdbtools handle is closed on each failing path here.
CJetReaderNC::CJetReaderNC(const std::string& path) : m_impl(std::make_unique<Impl>()) {
    m_impl->fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st {};
    if (m_impl->fd < 0 || ::fstat(m_impl->fd, &st) != 0)
        throw CJetError("The file cannot be opened as a Jet database.");
    m_impl->mdb = mdb_open(path.c_str(), MDB_NOFLAGS);
    if (!m_impl->mdb) throw CJetError("The file cannot be opened as a Jet database.");
    m_impl->jet3 = IS_JET3(m_impl->mdb);
    m_impl->pageSize = size_t(m_impl->mdb->fmt->pg_size);
    // Every Jet file is a whole number of pages; mdbtools reads past a cut end without a word.
    const auto size = uint64_t(st.st_size);
    // A file of fewer than 3 pages, or of more pages than a 32-bit page number can name, is
    // refused as well.
    if (m_impl->pageSize == 0 || size % m_impl->pageSize != 0 || size / m_impl->pageSize < 3 ||
        size / m_impl->pageSize > UINT32_MAX) {
        mdb_close(m_impl->mdb);
        throw CJetError("The file is cut short: its length is not a whole number of pages.");
    }
    m_impl->pages = uint32_t(size / m_impl->pageSize);
    try {
        // The catalog's definition chain starts at page 2, so it is checked before
        // mdb_read_catalog follows it.
        m_impl->CheckDefinitionChain(2, "MSysObjects"); // the catalog
    } catch (...) {
        mdb_close(m_impl->mdb);
        throw;
    }
    if (!mdb_read_catalog(m_impl->mdb, MDB_ANY)) {
        mdb_close(m_impl->mdb);
        throw CJetError("The catalog of the file cannot be read.");
    }
}

// Only the mdbtools handle is closed here; Impl closes the descriptor.
CJetReaderNC::~CJetReaderNC() {
    mdb_close(m_impl->mdb);
}

// Only user tables, in catalog order; system tables and other objects are left out.
std::vector<std::string> CJetReaderNC::TableNames() const {
    std::vector<std::string> names;
    for (unsigned i = 0; i < m_impl->mdb->num_catalog; ++i) {
        auto* entry = static_cast<MdbCatalogEntry*>(g_ptr_array_index(m_impl->mdb->catalog, i));
        if (entry->object_type == MDB_TABLE && mdb_is_user_table(entry)) names.push_back(entry->object_name);
    }
    return names;
}

CJetTableNC CJetReaderNC::ReadTable(const std::string& name) {
    CJetTableNC out;
    TableGuard g{m_impl->Open(name)};
    MdbTableDef* t = g.t;
    // The definition page is still in the buffer: it holds the next auto-increment value.
    const long next = mdb_get_int32(m_impl->mdb->pg_buf, m_impl->jet3 ? 16 : 20);
    out.records = t->num_rows;
    if (!mdb_read_columns(t)) throw CJetError("The fields of table " + name + " cannot be read.");
    mdb_read_indices(t);
    out.def.name = name;
    bool autoIncrement = false;
    for (unsigned i = 0; i < t->num_cols; ++i) {
        const auto* col = static_cast<MdbColumn*>(g_ptr_array_index(t->columns, i));
        CFieldInfo f;
        f.name = col->name;
        f.type = TypeOf(col->col_type);
        f.ordinal = int(i) + 1;
        // Newer files store text as two bytes per character, so their column size is halved; older
        // ones store one byte per character, and memos have no size.
        f.size = f.type == FieldType::Text   ? (m_impl->jet3 ? col->col_size : col->col_size / 2)
                 : f.type == FieldType::Memo ? 0
                                             : col->col_size;
        // Amounts and decimals come as their exact text: room for every digit, sign and point.
        if (col->col_type == MDB_MONEY) f.size = 21;
        // Precision plus sign, point and the leading zero that JetDecimalText writes. Precision 5
        // at scale 5 gives "-0.12345", which is 8 characters.
        if (col->col_type == MDB_NUMERIC) f.size = std::clamp(col->col_prec, 1, 28) + 3;
        const bool variable =
            f.type == FieldType::Text || f.type == FieldType::Memo || f.type == FieldType::LongBinary;
        f.attributes = variable ? FieldAttr::Variable : FieldAttr::Fixed;
        if (col->is_long_auto) {
            f.attributes |= FieldAttr::AutoIncrement;
            autoIncrement = true;
        }
        f.required = PropIsYes(col, "Required");
        f.allowZeroLength = variable ? PropIsYes(col, "AllowZeroLength") : false;
        f.defaultValue = DefaultOf(col);
        // A replication ID made per record; the database gives each new record its own.
        if (f.type == FieldType::Guid && Upper(f.defaultValue) == Upper(kGeneratedGuidDefault))
            f.defaultValue = kGeneratedGuidDefault;
        out.def.fields.push_back(f);
    }
    for (unsigned i = 0; i < t->num_idxs; ++i) {
        const auto* idx = static_cast<MdbIndex*>(g_ptr_array_index(t->indices, i));
        // Indexes of relations come back with the relation; ours are on one field each.
        if (idx->index_type == 2) continue;
        const int colNo = idx->num_keys == 1 ? idx->key_col_num[0] - 1 : -1;
        if (colNo < 0 || colNo >= int(t->num_cols)) {
            out.indexesLeft.push_back(idx->name);
            continue;
        }
        CIndexInfo x;
        x.name = idx->name;
        x.field = static_cast<MdbColumn*>(g_ptr_array_index(t->columns, colNo))->name;
        x.descending = idx->key_col_order[0] == MDB_DESC;
        x.primary = idx->index_type == 1;
        // A primary index is always unique and required, whatever its flags say.
        x.unique = x.primary || (idx->flags & MDB_IDX_UNIQUE);
        x.ignoreNulls = idx->flags & MDB_IDX_IGNORENULLS;
        x.required = x.primary || (idx->flags & MDB_IDX_REQUIRED);
        out.def.indexes.push_back(x);
    }
    // The stored counter is reported only when a column counts automatically; otherwise it is 0.
    out.nextAutoNumber = autoIncrement ? next : 0;
    return out;
}

int64_t CJetReaderNC::ReadRecords(const std::string& table,
                                  const std::function<bool(const std::vector<CVariant>&)>& row) {
    TableGuard g{m_impl->Open(table)};
    MdbTableDef* t = g.t;
    MdbHandle* mdb = m_impl->mdb;
    Impl& in = *m_impl;
    if (!mdb_read_columns(t)) throw CJetError("The fields of table " + table + " cannot be read.");
    // A data page belongs to this table when its bytes 4 to 7 name this definition page.
    const uint32_t owner = uint32_t(t->entry->table_pg);
    const std::string unreadable = "A record of table " + table + " cannot be read.";
    // Sized to at least MDB_MAX_COLS entries for mdb_crack_row, however few columns the table has.
    std::vector<MdbField> fields(std::max<size_t>(MDB_MAX_COLS, t->num_cols));
    std::vector<CVariant> values(t->num_cols);
    int64_t count = 0;
    // Loads a page of the table into mdbtools' buffer; false for a page of something else.
    const auto load = [&](uint32_t pg) {
        // A page that cannot be read whole is damage and throws; a page of another kind or another
        // table only gives false.
        if (pg >= in.pages || mdb_read_pg(mdb, pg) != ssize_t(in.pageSize))
            throw CJetError("The records of table " + table + " refer to page " + std::to_string(pg) +
                            " beyond the end of the file.");
        return mdb->pg_buf[0] == kDataPage && uint32_t(mdb_get_int32(mdb->pg_buf, 4)) == owner;
    };
    // Cracks the row of the buffer's page into values and hands them on.
    const auto emit = [&](int start, size_t len) {
        // A row that yields fewer fields than the table has columns is damaged.
        const int n = mdb_crack_row(t, start, len, fields.data());
        if (n < int(t->num_cols)) throw CJetError(unreadable);
        for (unsigned i = 0; i < t->num_cols; ++i) {
            const auto* col = static_cast<MdbColumn*>(g_ptr_array_index(t->columns, i));
            values[i] = in.Value(col, fields[i]);
        }
        // The count includes the record the callback stops at, so stopping on the third record
        // returns 3.
        ++count;
        return row(values);
    };
    // The table's pages in the order of its page map, each once; a map that cannot be read
    // leaves every page of the file to look at.
    bool everyPage = false;
    uint32_t pg = 0;
    for (;;) {
        if (!everyPage) {
            // 0 ends the map, and a negative result switches to reading every page. Once switched,
            // the scan carries on from the page after the last one the map gave and never returns
            // to the map.
            const gint32 next = mdb_map_find_next(mdb, t->usage_map, unsigned(t->map_sz), pg);
            if (next == 0) break;
            if (next < 0) {
                everyPage = true;
            } else if (uint32_t(next) <= pg || uint32_t(next) >= in.pages) {
                throw CJetError("The page map of table " + table + " is damaged.");
            } else {
                pg = uint32_t(next);
            }
        }
        // A page that fails load's check, for example one of another table, is skipped in either
        // mode.
        if (everyPage && ++pg >= in.pages) break;
        if (!load(pg)) continue;
        // Each row-offset entry carries the row's flags in its top bits.
        const int rows = mdb_get_int16(mdb->pg_buf, mdb->fmt->row_count_offset);
        if (mdb->fmt->row_count_offset + 2 + 2 * rows > int(in.pageSize)) throw CJetError(unreadable);
        for (int r = 0; r < rows; ++r) {
            const int flags = mdb_get_int16(mdb->pg_buf, mdb->fmt->row_count_offset + 2 + 2 * r);
            // The new places of moved records are marked deleted too, so each moved record is read
            // once, from its old place.
            if (flags & kDeletedRow) continue;
            int start = 0;
            size_t len = 0;
            if (!in.RowBounds(r, start, len)) throw CJetError(unreadable);
            bool more = true;
            if (flags & kMovedRow) {
                // Follow the record to its new place, then come back to this page.
                uint32_t at = pg;
                for (int hop = 0;; ++hop) {
                    if (len < 4 || hop == kMaxHops) throw CJetError(unreadable);
                    const unsigned char* p = mdb->pg_buf + start;
                    // Byte 0 of a moved row is the target row, and bytes 1 to 3 are its page.
                    const int targetRow = p[0];
                    at = uint32_t(p[1] | p[2] << 8 | p[3] << 16);
                    if (!load(at) || !in.RowBounds(targetRow, start, len)) throw CJetError(unreadable);
                    const int targetFlags =
                        mdb_get_int16(mdb->pg_buf, mdb->fmt->row_count_offset + 2 + 2 * targetRow);
                    // The new place is marked deleted, so that a scan passes it; only a further move counts.
                    if (!(targetFlags & kMovedRow)) break;
                }
                more = emit(start, len);
                // Reloads this page, because the following moves left another page in the buffer
                // and the loop over r reads this page's offsets.
                load(pg);
            } else {
                more = emit(start, len);
            }
            // A callback returning false ends the whole scan at once.
            if (!more) return count;
        }
    }
    return count;
}

std::vector<CRelationInfo> CJetReaderNC::Relations() {
    std::vector<CRelationInfo> out;
    // A file without the relationship table has no relations, and that is not an error.
    if (!mdb_get_catalogentry_by_name(m_impl->mdb, "MSysRelationships")) return out;
    const std::vector<std::string> want = {"szRelationship",     "szReferencedObject", "szObject",
                                           "szReferencedColumn", "szColumn",           "grbit"};
    // Positions of the wanted columns by name; if any column is missing, no relations are read.
    std::vector<int> at(want.size(), -1);
    {
        TableGuard g{m_impl->Open("MSysRelationships")};
        mdb_read_columns(g.t);
        for (unsigned i = 0; i < g.t->num_cols; ++i)
            for (size_t k = 0; k < want.size(); ++k)
                if (want[k] == static_cast<MdbColumn*>(g_ptr_array_index(g.t->columns, i))->name)
                    at[k] = int(i);
    }
    for (int a : at)
        if (a < 0) return out;
    ReadRecords("MSysRelationships", [&](const std::vector<CVariant>& v) {
        const std::string name = v[at[0]].AsText();
        // Rows of one relation share its name: the first row found creates the entry, and every
        // row adds one field pair in read order.
        auto it =
            std::find_if(out.begin(), out.end(), [&](const CRelationInfo& r) { return r.name == name; });
        if (it == out.end()) {
            CRelationInfo r;
            r.name = name;
            r.table = v[at[1]].AsText();
            r.foreignTable = v[at[2]].AsText();
            // Tables and attributes come from the relation's first row, and later rows only add
            // their pair.
            r.attributes = int(v[at[5]].AsInt());
            out.push_back(r);
            it = out.end() - 1;
        }
        it->fields.push_back({v[at[3]].AsText(), v[at[4]].AsText()});
        return true;
    });
    return out;
}

} // namespace nc
