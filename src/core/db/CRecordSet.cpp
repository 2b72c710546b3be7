/*
 * Works as a record set over one table: it reads the rowids that match the filter and sort into a
 * keyset, and reads a record's values by rowid only when that record becomes current or RowAt asks
 * for it. Moves work on keyset indexes and skip the indexes marked deleted. When a read is kept
 * open in pieces, the statement is registered with the database as a pending read, and
 * RequireWritable finishes every pending read before any write. Edits go into a buffer:
 * SetFieldValue converts each value with Coerce and marks the field dirty, and Update writes only
 * the dirty fields with INSERT or UPDATE by rowid.
 */
#include "core/db/CRecordSet.h"

#include "core/db/NumberConversions.h"
#include "core/db/TextFunctions.h"
#include "core/engine/CDatabase.h"
#include "core/engine/CEngineError.h"
#include "core/engine/EngineDialect.h"

#include <algorithm>
#include <bit>
#include <cctype>
#include <climits>
#include <cmath>
#include <cstdio>
#include <regex>

namespace nc {

namespace {

// The pieces of a keyset read in pieces: a window of rows and a few pages beyond; on opening, a
// window and a page, so that the first rows show sooner.
constexpr int64_t kFirstPiece = 1024;
// Open uses this piece and Requery uses kFirstPiece, so an opening read in pieces returns after 64
// keys.
constexpr int64_t kOpeningPiece = 64;

// Beyond its first piece a keyset read passes once over every page of its table or index: through
// a small page cache, so that memory does not grow with the set.
CPragmaGuard ScanCache(CDatabase& db) {
    // In SQLite a negative cache_size is counted in kibibytes, so this asks for about 1 MiB of
    // page cache.
    return CPragmaGuard(db, "cache_size", "-1024");
}

// Marked noreturn so that the cases in Coerce can end with this call and need no return after it.
[[noreturn]] void ConversionError(const std::string& field) {
    throw CEngineError(EngineErrorNo::Conversion, "Data type conversion error (field '" + field + "').");
}

// Only spaces are trimmed before the number is read, so " 12 " reads as 12. Empty or all-space
// text gives false, which the callers turn into a conversion error.
bool ParseNumber(const std::string& text, double& out) {
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) return false;
    const size_t last = text.find_last_not_of(' ');
    return ReadDouble(std::string_view(text).substr(first, last - first + 1), out) == NumberRead::Ok;
}

// Gives the text stored when a number or boolean goes into a Text or Memo field. Booleans become
// "True" or "False", floating kinds go through GeneralText, and every other kind goes through
// AsInt.
std::string NumberText(const CVariant& v) {
    if (v.Kind() == VariantKind::Single || v.Kind() == VariantKind::Double)
        return GeneralText(v.AsDouble(), 15);
    if (v.Kind() == VariantKind::Boolean) return v.AsBool() ? "True" : "False";
    return std::to_string(v.AsInt());
}

// Converts a value to what the field stores, as the engine does on assignment.
CVariant Coerce(const CFieldInfo& f, const CVariant& v) {
    // Null passes through unchanged for every field type, before any conversion is tried.
    if (v.IsNull()) return CVariant::Null();
    const bool isText = v.Kind() == VariantKind::Text;
    switch (f.type) {
    // Non-text values are true when nonzero. Text is compared in upper case against the words,
    // then read as a number: "yes" gives true, " 0 " gives false, and "maybe" raises the
    // conversion error.
    case FieldType::Boolean: {
        if (!isText) return CVariant::FromBool(v.AsDouble() != 0.0);
        const std::string up = Upper(v.AsText());
        if (up == "TRUE" || up == "YES" || up == "ON") return CVariant::FromBool(true);
        if (up == "FALSE" || up == "NO" || up == "OFF") return CVariant::FromBool(false);
        double d;
        if (ParseNumber(up, d)) return CVariant::FromBool(d != 0.0);
        ConversionError(f.name);
    }
    case FieldType::Byte:
    case FieldType::Integer:
    case FieldType::Long: {
        double d;
        if (isText) {
            if (!ParseNumber(v.AsText(), d)) ConversionError(f.name);
        } else {
            d = v.AsDouble();
        }
        // Rounds in the current rounding mode, which by default sends ties to even: 2.5 becomes 2
        // and 3.5 becomes 4. The range check runs on the rounded value, so 255.4 fits a Byte and
        // 255.6 (which rounds to 256) overflows.
        d = std::nearbyint(d);
        const double lo = f.type == FieldType::Byte ? 0 : f.type == FieldType::Integer ? -32768.0 : INT32_MIN;
        const double hi = f.type == FieldType::Byte      ? 255
                          : f.type == FieldType::Integer ? 32767.0
                                                         : INT32_MAX;
        if (d < lo || d > hi)
            throw CEngineError(EngineErrorNo::Conversion,
                               "Overflow: the value does not fit the field '" + f.name + "'.");
        if (f.type == FieldType::Integer) return CVariant::FromInteger(static_cast<int64_t>(d));
        // Byte and Long values both come back as a Long variant.
        return CVariant::FromLong(static_cast<int64_t>(d));
    }
    case FieldType::Single:
    case FieldType::Double:
    case FieldType::Currency: {
        double d;
        if (isText) {
            if (!ParseNumber(v.AsText(), d)) ConversionError(f.name);
        } else {
            d = v.AsDouble();
        }
        // Single narrows to float. Currency is held as a Double variant here.
        return f.type == FieldType::Single ? CVariant::FromSingle(static_cast<float>(d))
                                           : CVariant::FromDouble(d);
    }
    case FieldType::Text:
    case FieldType::Memo:
        // A Boolean true stored into a Text field becomes "True". Text values are kept as given.
        return isText ? v : CVariant::FromText(NumberText(v));
    default:
        // Date, binary and other types take the value unconverted.
        return v;
    }
}

} // namespace

// The declared type decides first, but numeric types only while the stored value is Integer or
// Real. Text, Memo, Date, Currency, Byte and binary fields always read the column's text, under
// their own variant kind. A Long field holding the text "abc" falls to the storage switch below
// and comes back as text.
CVariant VariantFromColumn(const CStatement& st, int col, FieldType fieldType) {
    const StorageKind storage = st.ColumnKind(col);
    if (storage == StorageKind::Null) return CVariant::Null();
    const bool numeric = storage == StorageKind::Integer || storage == StorageKind::Real;
    switch (fieldType) {
    case FieldType::Boolean:
        if (numeric) return CVariant::FromBool(st.ColumnDouble(col) != 0.0);
        break;
    case FieldType::Integer:
        if (numeric) return CVariant::FromInteger(st.ColumnInt(col));
        break;
    case FieldType::Long:
        if (numeric) return CVariant::FromLong(st.ColumnInt(col));
        break;
    case FieldType::Single:
        if (numeric) return CVariant::FromSingle(static_cast<float>(st.ColumnDouble(col)));
        break;
    case FieldType::Double:
        if (numeric) return CVariant::FromDouble(st.ColumnDouble(col));
        break;
    case FieldType::Text:
    case FieldType::Memo:
        return CVariant::FromText(st.ColumnText(col));
    case FieldType::Date:
        return CVariant::Other(VariantKind::Date, st.ColumnText(col));
    case FieldType::Currency:
        return CVariant::Other(VariantKind::Currency, st.ColumnText(col));
    case FieldType::Byte:
        return CVariant::Other(VariantKind::Byte, st.ColumnText(col));
    case FieldType::LongBinary:
    case FieldType::Guid:
        return CVariant::Other(VariantKind::Binary, st.ColumnText(col));
    default:
        break;
    }
    // No declared type, or a value that does not match it: go by what is stored.
    switch (storage) {
    case StorageKind::Integer:
        return CVariant::FromLong(st.ColumnInt(col));
    case StorageKind::Real:
        return CVariant::FromDouble(st.ColumnDouble(col));
    case StorageKind::Blob:
        return CVariant::Other(VariantKind::Binary, st.ColumnText(col));
    default:
        return CVariant::FromText(st.ColumnText(col));
    }
}

// Close runs first, so a failed Open leaves the set closed rather than half-open over the previous
// table.
void CRecordSet::Open(CDatabase& db, const std::string& source, bool readOnly) {
    Close();
    static const std::regex selectAll(R"(^\s*SELECT\s+\*\s+FROM\s+(\S+|\[[^\]]+\])\s*;?\s*$)",
                                      std::regex::icase);
    std::smatch m;
    std::string table = source;
    // "select * from [My Table];" yields "[My Table]", which StripBrackets then turns into "My
    // Table". Any other source is taken as the table name itself.
    if (std::regex_match(source, m, selectAll)) table = m[1].str();
    table = StripBrackets(table);
    const CTableDef def = ReadTableFields(db, table); // unknown table: engine error
    m_db = &db;
    // Takes the name as ReadTableFields returns it, not as the caller spelled it.
    m_table = def.name;
    m_readOnly = readOnly || db.IsReadOnly();
    m_fields = def.fields;
    m_fieldIndex.clear();
    std::string cols;
    for (size_t i = 0; i < m_fields.size(); ++i) {
        m_fieldIndex[Upper(m_fields[i].name)] = static_cast<int>(i);
        if (i) cols += ",";
        // The fetch statement lists the columns in field order, so column i of every fetched row
        // is m_fields[i].
        cols += Bracket(m_fields[i].name);
    }
    m_buffer.assign(m_fields.size(), CVariant());
    m_dirty.assign(m_fields.size(), false);
    m_dirtyList.clear();
    try {
        // Prepared once per Open and bound to each rowid in turn by FetchRow.
        m_fetch = CStatement(db, "SELECT " + cols + " FROM " + Bracket(m_table) + " WHERE rowid=?1");
        ReadKeyset(kOpeningPiece);
    } catch (...) {
        // Either the fetch statement or the first keyset read may throw; Close undoes the fields
        // set above before the error goes on.
        Close();
        throw;
    }
}

void CRecordSet::Close() {
    m_fetch = CStatement();
    m_update = CStatement();
    m_updateMask.clear();
    // Runs while m_db is still set, because StopKeysetRead needs it to unregister the pending
    // read.
    StopKeysetRead();
    m_db = nullptr;
    m_keys.Clear();
    m_deleted.clear();
    m_deleted.shrink_to_fit();
    m_liveCount = 0;
    m_pos = -1;
    m_rowValid = false;
    Drop();
}

void CRecordSet::Requery() {
    RequireOpen();
    Drop();
    // Drop comes first, so a pending AddNew or Edit is discarded rather than written.
    ReadKeyset(kFirstPiece); // replaces a read under way
}

// Splits the sort on commas outside parentheses; the loop runs one step past the end so that the
// last term is flushed too. Each term that starts with '[' gets a '+': with filter "X>1", "[Name]
// DESC, f(a,b)" becomes "+[Name] DESC, f(a,b)". Unbracketed terms are left as they are.
std::string KeysetSortText(const std::string& filter, const std::string& sort) {
    if (filter.empty() || sort.empty()) return sort;
    // With a filter, walking the index of a sort field costs far more than sorting the
    // records the filter leaves; "+[F]" keeps the field's order and collation but not its index.
    std::string out;
    size_t start = 0;
    int depth = 0;
    for (size_t i = 0; i <= sort.size(); ++i) {
        if (i < sort.size() && sort[i] == '(') ++depth;
        if (i < sort.size() && sort[i] == ')') --depth;
        if (i < sort.size() && (sort[i] != ',' || depth > 0)) continue;
        const std::string term = Trim(sort.substr(start, i - start));
        out += (out.empty() ? "" : ", ") + (term.rfind('[', 0) == 0 ? "+" + term : term);
        start = i + 1;
    }
    return out;
}

std::string CRecordSet::KeysetSql() const {
    std::string sql = "SELECT rowid FROM " + Bracket(m_table);
    // The filter is passed through WithLikePrefixRange and wrapped in parentheses before it goes
    // into WHERE.
    if (!m_filter.empty()) sql += " WHERE (" + WithLikePrefixRange(m_filter) + ")";
    if (!m_sort.empty()) sql += " ORDER BY " + KeysetSortText(m_filter, m_sort);
    return sql;
}

void CRecordSet::ReadKeyset(int64_t firstPiece) {
    // Without a sort the records come in the table's own order (the order they were
    // entered), whichever index SQLite would otherwise read the keys from.
    CStatement st(*m_db, m_sort.empty() ? KeysetSql() + " ORDER BY rowid" : KeysetSql());
    // Inside a transaction a rollback could cut an open read short: read it all there.
    const bool inPieces = m_inPieces && !m_db->InTransaction();
    // Read into a new keyset: a read that fails or is stopped leaves the set as it was.
    CKeysetNC keys;
    bool complete = false;
    // Appends up to rows keys, and sets complete once the statement has no more rows.
    const auto read = [&](int64_t rows) {
        for (int64_t n = 0; n < rows; ++n) {
            if (!st.Step()) {
                complete = true;
                break;
            }
            keys.Append(st.ColumnInt(0));
        }
    };
    read(firstPiece);
    // When not reading in pieces, everything after the first piece is read at once, under the
    // small page cache.
    if (!complete && !inPieces) {
        const CPragmaGuard cache = ScanCache(*m_db);
        read(INT64_MAX);
    }
    // The old read is dropped only after the new one has succeeded this far, so an error thrown
    // above leaves the old keyset and its read in place.
    StopKeysetRead(); // the read it replaces
    m_keys = std::move(keys);
    // Deletion marks belong to the old keyset indexes, so they are cleared along with them.
    m_deleted.clear();
    m_liveCount = m_keys.Size();
    m_keysetSkip = 0;
    if (!complete) {
        m_keysetRead = std::move(st);
        // The database calls back with finish=true to complete the keyset, as before a write, or
        // with finish=false to drop the read.
        m_db->AddPendingRead(this, [this](bool finish) {
            if (finish)
                CompleteKeyset();
            else
                StopKeysetRead();
        });
    }
    // Lands on index 0 even when that key is later marked deleted; an empty set is at BOF.
    m_pos = m_keys.Empty() ? -1 : 0;
    m_rowValid = false;
    OnCurrentChanged();
}

void CRecordSet::StopKeysetRead() const {
    // Does nothing when no read is open, so Close, the destructor and ReadKeyset can all call it.
    if (!m_keysetRead.IsPrepared()) return;
    m_keysetRead = CStatement();
    if (m_db) m_db->RemovePendingRead(this);
}

// Returns true at once when no read is open. Returns false after rows keys were appended even if
// the next step would end the read, so completion is noticed only on a later call.
bool CRecordSet::ReadMoreKeys(int64_t rows) const {
    if (!m_keysetRead.IsPrepared()) return true;
    try {
        const CPragmaGuard cache = ScanCache(*m_db);
        // After a failed or stopped piece the statement starts again: pass over the keys it gave.
        for (; m_keysetSkip > 0; --m_keysetSkip)
            if (!m_keysetRead.Step()) break;
        for (int64_t n = 0; n < rows; ++n) {
            if (!m_keysetRead.Step()) {
                StopKeysetRead();
                return true;
            }
            m_keys.Append(m_keysetRead.ColumnInt(0));
            ++m_liveCount;
        }
    } catch (...) {
        // Set to the full key count, because the restarted statement returns the keys again from
        // the start.
        m_keysetSkip = m_keys.Size(); // the keys read so far stay; the rest is read next time
        throw;
    }
    return false;
}

void CRecordSet::CompleteKeyset() const {
    ReadMoreKeys(INT64_MAX);
}

// Reads at least kFirstPiece keys at a time: with 1024 keys and index 5000 it asks for max(1024,
// 3977), that is 3977.
bool CRecordSet::EnsureKeys(int64_t index) const {
    while (index >= m_keys.Size() && !KeysetComplete())
        ReadMoreKeys(std::max<int64_t>(kFirstPiece, index - m_keys.Size() + 1));
    return index < m_keys.Size();
}

// The marks are sized lazily to the keys read so far. Keys appended later lie beyond the vector,
// where KeyDeleted reads them as not deleted.
void CRecordSet::MarkDeleted(int64_t index) {
    if (m_deleted.size() < static_cast<size_t>(m_keys.Size()))
        m_deleted.resize(static_cast<size_t>(m_keys.Size()));
    m_deleted[static_cast<size_t>(index)] = true;
    --m_liveCount;
}

void CRecordSet::RequireOpen() const {
    if (!m_db) throw CEngineError(EngineErrorNo::NotOpen, "The record set is not open.");
}

void CRecordSet::RequireCurrent() const {
    RequireOpen();
    if (IsBOF() || IsEOF()) throw CEngineError(EngineErrorNo::NoCurrentRecord, "No current record.");
    if (KeyDeleted(m_pos)) throw CEngineError(EngineErrorNo::RecordDeleted, "Record is deleted.");
}

void CRecordSet::RequireWritable() const {
    RequireOpen();
    // Added records go to the end of the keyset, and a write must not meet an open read.
    m_db->FinishPendingReads();
    if (m_readOnly) throw CEngineError(EngineErrorNo::ReadOnly, "The record set is read-only.");
}

// Clears only the flags in m_dirtyList, so the cost follows the fields that were set rather than
// all fields.
void CRecordSet::Drop() {
    // The buffers stay allocated: loops edit record after record.
    if (m_editMode == EditMode::None) return;
    m_editMode = EditMode::None;
    for (int i : m_dirtyList)
        m_dirty[static_cast<size_t>(i)] = false;
    m_dirtyList.clear();
}

bool CRecordSet::IsBOF() const {
    return m_keys.Empty() || m_pos < 0;
}
bool CRecordSet::IsEOF() const {
    // May read more keys, so that a position past the keys read so far counts as EOF only once the
    // read has ended.
    return m_keys.Empty() || !EnsureKeys(m_pos);
}
bool CRecordSet::IsDeleted() const {
    return !IsBOF() && !IsEOF() && KeyDeleted(m_pos);
}

// Forward, each existing index that is not deleted uses up one row. With keys [a, b deleted, c],
// Step(0, 1) passes b and lands on 2. Running off the end leaves the position at the key count
// (EOF); going backward, it stops at -1 (BOF).
void CRecordSet::Step(int64_t from, int64_t rows) {
    m_rowValid = false; // a record is read afresh whenever it becomes current
    int64_t i = from;
    if (rows > 0) {
        while (rows > 0 && EnsureKeys(i)) {
            ++i;
            if (EnsureKeys(i) && !KeyDeleted(i)) --rows;
        }
        m_pos = std::min(i, m_keys.Size());
    } else {
        while (rows < 0 && i >= 0) {
            --i;
            if (i >= 0 && !KeyDeleted(i)) ++rows;
        }
        m_pos = std::max<int64_t>(i, -1);
    }
    OnCurrentChanged();
}

void CRecordSet::MoveFirst() {
    RequireOpen();
    Drop();
    // Starting from BOF and moving one live record lands on the first record that is not deleted.
    Step(-1, 1);
}

void CRecordSet::MoveLast() {
    RequireOpen();
    Drop();
    // The whole keyset is needed to find the last index before stepping back from it.
    CompleteKeyset();
    Step(m_keys.Size(), -1);
}

void CRecordSet::MoveNext() {
    Move(1);
}
void CRecordSet::MovePrev() {
    Move(-1);
}

void CRecordSet::Move(int64_t rows) {
    RequireOpen();
    Drop();
    // Move(0) keeps the position and only forces the record to be read again.
    if (rows == 0) {
        m_rowValid = false; // reread the current record
        OnCurrentChanged();
        return;
    }
    Step(m_pos, rows);
}

int64_t CRecordSet::GetAbsolutePosition() const {
    if (IsBOF() || IsEOF()) return -1;
    // Counting is linear in the position, and is skipped entirely while no record is deleted.
    int64_t deletedBefore = 0;
    if (!m_deleted.empty())
        for (int64_t i = 0; i < m_pos; ++i)
            deletedBefore += KeyDeleted(i) ? 1 : 0;
    return m_pos - deletedBefore;
}

void CRecordSet::SetAbsolutePosition(int64_t position) {
    RequireOpen();
    // Reads until the known live count exceeds the position, so the range check below sees every
    // record it could need.
    while (position >= m_liveCount && !KeysetComplete())
        ReadMoreKeys(std::max<int64_t>(kFirstPiece, position - m_liveCount + 1));
    if (position < 0 || position >= m_liveCount)
        throw CEngineError(EngineErrorNo::NoCurrentRecord, "No current record.");
    Drop();
    // Position 0 steps one live record from BOF, which is the first record that is not deleted.
    Step(-1, position + 1);
}

void CRecordSet::SetKeysetIndex(int64_t index) {
    RequireOpen();
    Drop();
    EnsureKeys(index);
    // Raw index: it is clamped to [-1, KeysetSize] and may land on a deleted key.
    m_pos = std::clamp<int64_t>(index, -1, m_keys.Size());
    m_rowValid = false;
    OnCurrentChanged();
}

int64_t CRecordSet::GetBookmark() const {
    RequireCurrent();
    return m_keys.At(m_pos);
}

int64_t CRecordSet::IndexOfKey(int64_t key) const {
    // Searches the keys read so far, and completes the keyset only when the key is not found among
    // them.
    auto live = [this](int64_t i) { return !KeyDeleted(i); };
    int64_t i = m_keys.Find(key, m_pos, live);
    if (i < 0 && !KeysetComplete()) {
        CompleteKeyset();
        i = m_keys.Find(key, m_pos, live);
    }
    return i;
}

void CRecordSet::SetBookmark(int64_t bookmark) {
    RequireOpen();
    const int64_t i = IndexOfKey(bookmark);
    if (i < 0) throw CEngineError(EngineErrorNo::InvalidBookmark, "Not a valid bookmark.");
    Drop();
    m_pos = i;
    m_rowValid = false;
    OnCurrentChanged();
}

std::vector<int64_t> CRecordSet::MatchingKeys(const std::string& criterion) const {
    // The criterion is pasted into the SQL as it stands, and the set's filter is not applied here:
    // only keys that also stand in the keyset can match below.
    CStatement st(*m_db, "SELECT rowid FROM " + Bracket(m_table) + " WHERE (" + criterion + ")");
    std::vector<int64_t> keys;
    while (st.Step())
        keys.push_back(st.ColumnInt(0));
    // Sorted so that FindFrom can test each keyset key with binary_search.
    std::sort(keys.begin(), keys.end());
    return keys;
}

bool CRecordSet::FindFrom(const std::string& criterion, int64_t start, int direction) {
    RequireOpen();
    const std::vector<int64_t> match = MatchingKeys(criterion);
    if (match.empty()) return false;
    // The i >= 0 test ends a backward walk, and EnsureKeys ends a forward one, reading on as it
    // goes.
    for (int64_t i = start; i >= 0 && EnsureKeys(i); i += direction) {
        if (KeyDeleted(i)) continue;
        if (std::binary_search(match.begin(), match.end(), m_keys.At(i))) {
            Drop();
            m_pos = i;
            m_rowValid = false;
            OnCurrentChanged();
            return true;
        }
    }
    return false;
}

bool CRecordSet::FindFirst(const std::string& criterion) {
    return FindFrom(criterion, 0, 1);
}
bool CRecordSet::FindLast(const std::string& criterion) {
    CompleteKeyset();
    // The last index is known only once the keyset is complete.
    return FindFrom(criterion, m_keys.Size() - 1, -1);
}
bool CRecordSet::FindNext(const std::string& criterion) {
    return FindFrom(criterion, std::max<int64_t>(m_pos + 1, 0), 1);
}
bool CRecordSet::FindPrev(const std::string& criterion) {
    // At BOF m_pos is -1, which gives a start of -2, so the walk never begins and FindPrev returns
    // false.
    return FindFrom(criterion, std::min<int64_t>(m_pos, m_keys.Size()) - 1, -1);
}

uint64_t CRecordSet::DataStamp() const {
    // Changes made through this connection invalidate the record read; changes by
    // other connections are seen when the record is read again (a move, Move(0), Requery).
    return static_cast<uint64_t>(m_db->TotalRecordsChanged());
}

const std::vector<CVariant>& CRecordSet::CurrentRow() const {
    RequireCurrent();
    const int64_t key = m_keys.At(m_pos);
    const uint64_t stamp = DataStamp();
    // The cached row is reused only for the same key while no change has been counted on the
    // connection since it was read.
    if (m_rowValid && m_rowKey == key && m_rowStamp == stamp) return m_row;
    FetchRow(key, m_row);
    m_rowKey = key;
    m_rowStamp = stamp;
    m_rowValid = true;
    return m_row;
}

void CRecordSet::FetchRow(int64_t key, std::vector<CVariant>& out) const {
    // The statement is reset before and after use, so it holds no open step between fetches, even
    // when the row is missing.
    m_fetch.Reset();
    m_fetch.BindInt(1, key);
    if (!m_fetch.Step()) {
        m_fetch.Reset();
        // The rowid is no longer in the table, although this set never marked it deleted.
        throw CEngineError(EngineErrorNo::RecordDeleted, "Record is deleted.");
    }
    out.resize(m_fields.size());
    for (size_t i = 0; i < m_fields.size(); ++i)
        out[i] = VariantFromColumn(m_fetch, static_cast<int>(i), m_fields[i].type);
    m_fetch.Reset();
}

const std::vector<CVariant>& CRecordSet::RowAt(int64_t index) const {
    RequireOpen();
    if (index < 0 || !EnsureKeys(index) || KeyDeleted(index))
        throw CEngineError(EngineErrorNo::NoCurrentRecord, "No current record.");
    // Every RowAt call writes the same m_peek vector, so a returned reference holds only the
    // latest row.
    FetchRow(m_keys.At(index), m_peek);
    return m_peek;
}

const CFieldInfo& CRecordSet::GetFieldInfo(int index) const {
    if (index < 0 || index >= GetFieldCount())
        throw CEngineError(EngineErrorNo::ItemNotFound, "Item not found in this collection.");
    return m_fields[static_cast<size_t>(index)];
}

int CRecordSet::FieldIndex(const std::string& name) const {
    // Names are matched in upper case, so lookup ignores case and brackets.
    auto it = m_fieldIndex.find(Upper(StripBrackets(name)));
    if (it == m_fieldIndex.end())
        throw CEngineError(EngineErrorNo::ItemNotFound,
                           "Item not found in this collection: field '" + name + "'.");
    return it->second;
}

bool CRecordSet::HasField(const std::string& name) const {
    return m_fieldIndex.count(Upper(StripBrackets(name))) != 0;
}

CVariant CRecordSet::DefaultValue(const CFieldInfo& f) const {
    // The engine makes a generated value when the record goes in.
    if (f.attributes & FieldAttr::AutoIncrement || f.defaultValue.empty() ||
        IsGeneratedDefault(f.defaultValue))
        return CVariant::Null();
    try {
        return Coerce(f, CVariant::FromText(f.defaultValue));
    } catch (const CEngineError&) {
        // A default text that does not convert to the field's type gives Null instead of an error.
        return CVariant::Null();
    }
}

CVariant CRecordSet::GetFieldValue(int index) const {
    const CFieldInfo& f = GetFieldInfo(index);
    (void)f;
    const auto i = static_cast<size_t>(index);
    if (m_editMode != EditMode::None && m_dirty[i]) return m_buffer[i];
    // In AddNew the buffer holds the defaults for the fields not set, so no record is read.
    if (m_editMode == EditMode::AddNew) return m_buffer[i];
    return CurrentRow()[i];
}

void CRecordSet::SetFieldValue(int index, const CVariant& value) {
    const CFieldInfo& f = GetFieldInfo(index);
    if (m_editMode == EditMode::None)
        throw CEngineError(EngineErrorNo::NotInEdit, "Update or CancelUpdate without AddNew or Edit.");
    const auto i = static_cast<size_t>(index);
    // Conversion happens here, so a wrong or overflowing value fails at assignment and not at
    // Update.
    m_buffer[i] = Coerce(f, value);
    if (!m_dirty[i]) {
        m_dirty[i] = true;
        m_dirtyList.push_back(index);
    }
}

void CRecordSet::SetFieldValueText(const std::string& name, const std::string& text) {
    SetFieldValue(FieldIndex(name), CVariant::FromText(text));
}

void CRecordSet::AddNew() {
    RequireWritable();
    Drop();
    m_editMode = EditMode::AddNew;
    // The defaults are not marked dirty, so the INSERT leaves those columns to the engine's own
    // defaults.
    for (size_t i = 0; i < m_fields.size(); ++i)
        m_buffer[i] = DefaultValue(m_fields[i]);
    OnAddNew();
}

void CRecordSet::Edit() {
    RequireWritable();
    RequireCurrent();
    Drop();
    m_editMode = EditMode::Edit;
}

void CRecordSet::CancelUpdate() {
    RequireOpen();
    const bool wasEditing = m_editMode != EditMode::None;
    Drop();
    if (wasEditing) OnCurrentChanged(); // bound members show the record again
}

void CRecordSet::Update() {
    RequireWritable();
    if (m_editMode == EditMode::None)
        throw CEngineError(EngineErrorNo::NotInEdit, "Update or CancelUpdate without AddNew or Edit.");
    OnBeforeUpdate();
    if (m_editMode == EditMode::AddNew) {
        std::string cols, params;
        int n = 0;
        for (size_t i = 0; i < m_fields.size(); ++i)
            if (m_dirty[i]) {
                if (n) cols += ",";
                cols += Bracket(m_fields[i].name);
                params += (n ? ",?" : "?") + std::to_string(n + 1);
                ++n;
            }
        const std::string sql =
            n ? "INSERT INTO " + Bracket(m_table) + " (" + cols + ") VALUES (" + params + ")"
              : "INSERT INTO " + Bracket(m_table) + " DEFAULT VALUES";
        CStatement st(*m_db, sql);
        n = 0;
        for (size_t i = 0; i < m_fields.size(); ++i)
            if (m_dirty[i]) st.BindVariant(++n, m_buffer[i]);
        st.Step();
        const int64_t key = m_db->LastInsertRowid();
        // The new key goes at the end. A set that was at EOF stays at EOF past the new record;
        // otherwise the position does not change.
        const bool atEnd = m_pos >= m_keys.Size();
        m_keys.Append(key);
        ++m_liveCount;
        if (atEnd) m_pos = m_keys.Size();
        m_lastModified = key;
        Drop();
        OnCurrentChanged(); // the record that was current before AddNew is again
        return;
    }
    RequireCurrent();
    const int64_t key = m_keys.At(m_pos);
    // An Edit that set nothing writes nothing, but still records this key as last modified.
    if (m_dirtyList.empty()) {
        m_lastModified = key;
        Drop();
        return;
    }
    // Loops edit the same fields record after record: keep the statement for that set of fields.
    if (!m_update.IsPrepared() || m_updateMask != m_dirty) {
        std::string set;
        int n = 0;
        for (size_t i = 0; i < m_fields.size(); ++i)
            if (m_dirty[i]) {
                if (n) set += ",";
                set += Bracket(m_fields[i].name) + "=?" + std::to_string(n + 1);
                ++n;
            }
        // The rowid takes the parameter after the n SET parameters: with two dirty fields it is
        // ?3.
        m_update = CStatement(*m_db, "UPDATE " + Bracket(m_table) + " SET " + set + " WHERE rowid=?" +
                                         std::to_string(n + 1));
        m_updateMask = m_dirty;
    }
    m_update.Reset();
    int n = 0;
    for (size_t i = 0; i < m_fields.size(); ++i)
        if (m_dirty[i]) m_update.BindVariant(++n, m_buffer[i]);
    m_update.BindInt(n + 1, key);
    m_update.Step();
    m_update.Reset();
    // No row changed means the rowid is gone from the table.
    if (m_db->RecordsAffected() == 0) throw CEngineError(EngineErrorNo::RecordDeleted, "Record is deleted.");
    m_lastModified = key;
    m_rowValid = false;
    Drop();
    OnCurrentChanged();
}

// After the delete the position stays on the deleted index, where IsDeleted is true and
// RequireCurrent fails, until the next move.
void CRecordSet::Delete() {
    RequireWritable();
    RequireCurrent();
    Drop();
    const int64_t key = m_keys.At(m_pos);
    CStatement st(*m_db, "DELETE FROM " + Bracket(m_table) + " WHERE rowid=?1");
    st.BindInt(1, key);
    st.Step();
    MarkDeleted(m_pos);
    m_rowValid = false;
}

} // namespace nc
