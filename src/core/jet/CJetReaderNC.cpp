#include "core/jet/CJetReaderNC.h"

#include <mdbtools.h>

#include <algorithm>
#include <cstring>
#include <ctime>

namespace nc {

namespace {

constexpr int kOffsetMask = 0x1fff; // row offsets on a page carry flags in their top bits

uint32_t U32(const unsigned char* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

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

std::string Utf16ToUtf8(const std::vector<uint16_t>& units) {
    std::string out;
    out.reserve(units.size());
    for (size_t i = 0; i < units.size(); ++i) {
        uint32_t c = units[i];
        if (c >= 0xd800 && c < 0xdc00 && i + 1 < units.size() && units[i + 1] >= 0xdc00 &&
            units[i + 1] < 0xe000)
            c = 0x10000 + ((c - 0xd800) << 10) + (units[++i] - 0xdc00);
        else if (c >= 0xd800 && c < 0xe000)
            c = 0xfffd; // a lone half of a pair is no character
        AppendUtf8(out, c);
    }
    return out;
}

std::string Trimmed(std::string s) {
    const auto b = s.find_first_not_of(" \t");
    if (b == std::string::npos) return {};
    return s.substr(b, s.find_last_not_of(" \t") - b + 1);
}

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
    if (s.size() >= 2 && s.front() == '"' && s.back() == '"') s = s.substr(1, s.size() - 2);
    return s;
}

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
        return FieldType::Currency;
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
        return FieldType::Double;
    default:
        return FieldType::LongBinary;
    }
}

struct TableGuard {
    MdbTableDef* t;
    ~TableGuard() {
        if (t) mdb_free_tabledef(t);
    }
};

} // namespace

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
        for (size_t i = 0; i + 1 < size; i += 2)
            units.push_back(uint16_t(data[i] | data[i + 1] << 8));
    }
    return Utf16ToUtf8(units);
}

struct CJetReaderNC::Impl {
    MdbHandle* mdb = nullptr;
    bool jet3 = false;

    MdbTableDef* Open(const std::string& name) {
        MdbCatalogEntry* entry = mdb_get_catalogentry_by_name(mdb, name.c_str());
        MdbTableDef* t = entry ? mdb_read_table(entry) : nullptr;
        if (!t) throw CJetError("The table " + name + " cannot be read.");
        return t;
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
        if (siz < MDB_MEMO_OVERHEAD) return {};
        const uint32_t head = U32(v);
        const size_t len = head & 0x3fffffff;
        std::string out;
        if (head & 0x80000000) {
            out.assign(reinterpret_cast<const char*>(v + MDB_MEMO_OVERHEAD),
                       std::min(len, size_t(siz - MDB_MEMO_OVERHEAD)));
            return out;
        }
        int pgRow = int(U32(v + 4));
        const bool single = head & 0x40000000;
        for (int pages = 0; pgRow && out.size() < len; ++pages) {
            void* buf = nullptr;
            int off = 0;
            size_t n = 0;
            if (mdb_find_pg_row(mdb, pgRow, &buf, &off, &n) || pages > 1000000)
                throw CJetError("A long text value cannot be read (page " + std::to_string(pgRow >> 8) +
                                ").");
            const auto* p = static_cast<const unsigned char*>(buf) + (off & kOffsetMask);
            if (single) {
                out.assign(reinterpret_cast<const char*>(p), std::min(n, len));
                break;
            }
            if (n < 4) break;
            pgRow = int(U32(p));
            out.append(reinterpret_cast<const char*>(p + 4), n - 4);
        }
        if (out.size() > len) out.resize(len);
        return out;
    }

    CVariant Value(const MdbColumn* col, const MdbField& f) {
        if (col->col_type == MDB_BOOL) return CVariant::FromBool(!f.is_null); // kept in the null mask
        if (f.is_null || !f.value) return CVariant::Null();
        const auto* p = static_cast<const unsigned char*>(f.value);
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
            int64_t cents = 0;
            std::memcpy(&cents, p, 8);
            return CVariant::FromDouble(double(cents) / 10000.0);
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
            struct tm t {};
            mdb_date_to_tm(x, &t);
            char text[32];
            std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &t);
            return CVariant::Other(VariantKind::Date, text);
        }
        case MDB_TEXT:
            return CVariant::FromText(Text(p, size_t(f.siz)));
        case MDB_MEMO: {
            const std::string raw = LongValue(p, f.siz);
            return CVariant::FromText(Text(reinterpret_cast<const unsigned char*>(raw.data()), raw.size()));
        }
        case MDB_REPID: {
            need(16);
            char* s = mdb_uuid_to_string(p, 0);
            CVariant v = CVariant::FromText(s ? s : "");
            g_free(s);
            return v;
        }
        case MDB_NUMERIC: {
            char* s = mdb_numeric_to_string(mdb, f.start, col->col_scale, col->col_prec);
            CVariant v = CVariant::FromDouble(s ? std::strtod(s, nullptr) : 0.0);
            g_free(s);
            return v;
        }
        case MDB_OLE:
            return CVariant::Other(VariantKind::Binary, LongValue(p, f.siz));
        default:
            return CVariant::Other(VariantKind::Binary,
                                   std::string(reinterpret_cast<const char*>(p), size_t(f.siz)));
        }
    }
};

CJetReaderNC::CJetReaderNC(const std::string& path) : m_impl(std::make_unique<Impl>()) {
    m_impl->mdb = mdb_open(path.c_str(), MDB_NOFLAGS);
    if (!m_impl->mdb) throw CJetError("The file cannot be opened as a Jet database.");
    m_impl->jet3 = IS_JET3(m_impl->mdb);
    if (!mdb_read_catalog(m_impl->mdb, MDB_ANY)) {
        mdb_close(m_impl->mdb);
        throw CJetError("The catalog of the file cannot be read.");
    }
}

CJetReaderNC::~CJetReaderNC() {
    mdb_close(m_impl->mdb);
}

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
        f.size = f.type == FieldType::Text   ? (m_impl->jet3 ? col->col_size : col->col_size / 2)
                 : f.type == FieldType::Memo ? 0
                                             : col->col_size;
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
        out.def.fields.push_back(f);
    }
    for (unsigned i = 0; i < t->num_idxs; ++i) {
        const auto* idx = static_cast<MdbIndex*>(g_ptr_array_index(t->indices, i));
        // Indexes of relations come back with the relation; ours are on one field each.
        if (idx->index_type == 2 || idx->num_keys != 1) continue;
        const int colNo = idx->key_col_num[0] - 1;
        if (colNo < 0 || colNo >= int(t->num_cols)) continue;
        CIndexInfo x;
        x.name = idx->name;
        x.field = static_cast<MdbColumn*>(g_ptr_array_index(t->columns, colNo))->name;
        x.descending = idx->key_col_order[0] == MDB_DESC;
        x.primary = idx->index_type == 1;
        x.unique = x.primary || (idx->flags & MDB_IDX_UNIQUE);
        x.ignoreNulls = idx->flags & MDB_IDX_IGNORENULLS;
        x.required = x.primary || (idx->flags & MDB_IDX_REQUIRED);
        out.def.indexes.push_back(x);
    }
    out.nextAutoNumber = autoIncrement ? next : 0;
    return out;
}

int64_t CJetReaderNC::ReadRecords(const std::string& table,
                                  const std::function<bool(const std::vector<CVariant>&)>& row) {
    TableGuard g{m_impl->Open(table)};
    MdbTableDef* t = g.t;
    MdbHandle* mdb = m_impl->mdb;
    if (!mdb_read_columns(t)) throw CJetError("The fields of table " + table + " cannot be read.");
    mdb_rewind_table(t);
    std::vector<MdbField> fields(MDB_MAX_COLS);
    std::vector<CVariant> values(t->num_cols);
    int64_t count = 0;
    while (mdb_fetch_row(t)) {
        // The record just fetched is still on the page in the buffer: crack it again for its raw bytes.
        int start = 0;
        size_t len = 0;
        if (mdb_find_row(mdb, int(t->cur_row) - 1, &start, &len))
            throw CJetError("A record of table " + table + " cannot be read.");
        const int n = mdb_crack_row(t, start & kOffsetMask, len, fields.data());
        if (n < int(t->num_cols)) throw CJetError("A record of table " + table + " cannot be read.");
        for (unsigned i = 0; i < t->num_cols; ++i) {
            const auto* col = static_cast<MdbColumn*>(g_ptr_array_index(t->columns, i));
            values[i] = m_impl->Value(col, fields[i]);
        }
        ++count;
        if (!row(values)) break;
    }
    return count;
}

std::vector<CRelationInfo> CJetReaderNC::Relations() {
    std::vector<CRelationInfo> out;
    if (!mdb_get_catalogentry_by_name(m_impl->mdb, "MSysRelationships")) return out;
    const std::vector<std::string> want = {"szRelationship",     "szReferencedObject", "szObject",
                                           "szReferencedColumn", "szColumn",           "grbit"};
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
        auto it =
            std::find_if(out.begin(), out.end(), [&](const CRelationInfo& r) { return r.name == name; });
        if (it == out.end()) {
            CRelationInfo r;
            r.name = name;
            r.table = v[at[1]].AsText();
            r.foreignTable = v[at[2]].AsText();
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
