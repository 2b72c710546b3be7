#pragma once
// An updatable record set (dynaset) over one table. Open and Requery read the
// keyset, the rowids of the records in filter and sort order; a record's values
// are read only when it becomes current. Bookmark = rowid, absolute position =
// index in the keyset. Records added through the set stay in it until the next
// requery; deleted ones are skipped by every move.
// A set may read its keyset in pieces (SetReadInPieces): the first rows at once, the
// rest when a move, find or count needs them or when the owner calls ReadMoreKeys.
// Everything that depends on the whole set (the count, the last record, a bookmark
// not yet read) reads the rest first; so does any write on the connection.
#include "core/db/DataSet.h"
#include "core/db/TableDefinitions.h"
#include "core/engine/CKeysetNC.h"
#include "core/engine/CStatement.h"
#include "core/engine/CVariant.h"

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace nc {

class CDatabase;

enum class EditMode { None, Edit, AddNew };

class CRecordSet {
public:
    CRecordSet() = default;
    virtual ~CRecordSet() { StopKeysetRead(); }
    CRecordSet(const CRecordSet&) = delete;
    CRecordSet& operator=(const CRecordSet&) = delete;

    // source: a table name, bracketed or not, or "SELECT * FROM T".
    void Open(CDatabase& db, const std::string& source, bool readOnly = false);
    void Close();
    bool IsOpen() const { return m_db != nullptr; }
    // Reads the keyset anew with the present filter and sort; the first record becomes current.
    // A keyset read still under way is dropped.
    void Requery();

    // Keysets read from now on come in pieces (see above); off by default.
    void SetReadInPieces(bool pieces) { m_inPieces = pieces; }
    bool KeysetComplete() const { return !m_keysetRead.IsPrepared(); }
    // Reads up to rows more keys; true when the keyset is complete.
    bool ReadMoreKeys(int64_t rows) const;
    void CompleteKeyset() const;
    // Reads keys until the keyset holds index (or is complete); true when it does.
    bool EnsureKeys(int64_t index) const;
    // The records known so far, without reading on.
    int64_t KnownRecordCount() const { return m_liveCount; }
    // Bytes the keyset takes (keys and deletion marks).
    size_t KeysetBytes() const { return m_keys.MemoryBytes() + m_deleted.capacity() / 8; }

    // Filter: WHERE text without WHERE; sort: ORDER BY list without ORDER BY. Used at Open and Requery.
    void SetFilter(const std::string& filter) { m_filter = filter; }
    const std::string& GetFilter() const { return m_filter; }
    void SetSort(const std::string& sort) { m_sort = sort; }
    const std::string& GetSort() const { return m_sort; }

    const std::string& TableName() const { return m_table; }
    // The data set the records belong to; none for a set over any other source.
    virtual std::optional<DataSet> Kind() const { return std::nullopt; }
    // The statement Open and Requery read the keyset with.
    std::string KeysetSql() const;
    CDatabase* Database() const { return m_db; }
    bool IsReadOnly() const { return m_readOnly; }

    // Navigation. Moving with a pending AddNew or Edit drops the edit.
    void MoveFirst();
    void MoveLast();
    void MoveNext();
    void MovePrev();
    void Move(int64_t rows); // relative to the current record; 0 rereads it
    bool IsBOF() const;
    bool IsEOF() const;
    bool IsDeleted() const; // the current record was deleted through this set
    int64_t GetRecordCount() const {
        CompleteKeyset();
        return m_liveCount;
    }
    // Position among the records that are not deleted, from 0; -1 at BOF/EOF.
    int64_t GetAbsolutePosition() const;
    void SetAbsolutePosition(int64_t position);
    // Raw keyset access, for views that lay out windows of rows; KeysetSize counts the keys
    // read so far.
    int64_t KeysetSize() const { return m_keys.Size(); }
    int64_t KeysetIndex() const { return m_pos; }
    void SetKeysetIndex(int64_t index);
    int64_t KeyAt(int64_t index) const { return m_keys.At(index); }
    bool KeyDeleted(int64_t index) const {
        return static_cast<size_t>(index) < m_deleted.size() && m_deleted[static_cast<size_t>(index)];
    }

    // Bookmarks are the records' rowids.
    int64_t GetBookmark() const;
    void SetBookmark(int64_t bookmark);
    bool HasBookmark(int64_t bookmark) const { return IndexOfKey(bookmark) >= 0; }
    int64_t GetLastModifiedBookmark() const { return m_lastModified; }

    // Finds a record of this set that meets the criterion; stays put when none does.
    bool FindFirst(const std::string& criterion);
    bool FindLast(const std::string& criterion);
    bool FindNext(const std::string& criterion);
    bool FindPrev(const std::string& criterion);

    void AddNew();
    void Edit();
    void Update();
    void Delete();
    void CancelUpdate();
    EditMode GetEditMode() const { return m_editMode; }

    int GetFieldCount() const { return static_cast<int>(m_fields.size()); }
    const CFieldInfo& GetFieldInfo(int index) const;
    const CFieldInfo& GetFieldInfo(const std::string& name) const { return GetFieldInfo(FieldIndex(name)); }
    int FieldIndex(const std::string& name) const; // brackets allowed; unknown: CEngineError 3265
    bool HasField(const std::string& name) const;

    CVariant GetFieldValue(int index) const;
    // The values of the record at a keyset position, without making it current: a list
    // reads its window this way and leaves the shared current record alone.
    const std::vector<CVariant>& RowAt(int64_t index) const;
    CVariant GetFieldValue(const std::string& name) const { return GetFieldValue(FieldIndex(name)); }
    // Values are converted to the field's type here; a value that does not fit raises 3421.
    void SetFieldValue(int index, const CVariant& value);
    void SetFieldValue(const std::string& name, const CVariant& value) {
        SetFieldValue(FieldIndex(name), value);
    }
    void SetFieldValueText(const std::string& name, const std::string& text);

protected:
    // Called whenever another record (or none) becomes current: after moves, finds,
    // bookmarks, Requery and Open. Sets with bound members load them here.
    virtual void OnCurrentChanged() {}
    // Called by Update before the record is written, to hand bound members to the buffer.
    virtual void OnBeforeUpdate() {}
    // Called by AddNew once the buffer holds the fields' defaults.
    virtual void OnAddNew() {}
    // True when the field was set since AddNew or Edit.
    bool FieldDirty(int index) const { return m_dirty[static_cast<size_t>(index)]; }

private:
    void ReadKeyset(int64_t firstPiece);
    void StopKeysetRead() const;
    void MarkDeleted(int64_t index);
    void RequireOpen() const;
    void RequireCurrent() const;
    void RequireWritable() const;
    void Drop();
    void Step(int64_t from, int64_t rows); // move by rows live records from index from
    int64_t IndexOfKey(int64_t key) const;
    const std::vector<CVariant>& CurrentRow() const;
    void FetchRow(int64_t key, std::vector<CVariant>& out) const;
    CVariant DefaultValue(const CFieldInfo& f) const;
    std::vector<int64_t> MatchingKeys(const std::string& criterion) const;
    bool FindFrom(const std::string& criterion, int64_t start, int direction);
    uint64_t DataStamp() const;

    CDatabase* m_db = nullptr;
    std::string m_table;
    std::string m_filter;
    std::string m_sort;
    bool m_readOnly = false;
    std::vector<CFieldInfo> m_fields;
    std::unordered_map<std::string, int> m_fieldIndex; // upper-case name -> index

    // The keyset grows while it is read in pieces, so its parts are mutable: reading on
    // changes what is known, not what the set holds.
    mutable CKeysetNC m_keys;
    std::vector<bool> m_deleted; // allocated at the first deletion
    mutable int64_t m_liveCount = 0;
    mutable CStatement m_keysetRead;  // open while the keyset is read in pieces
    mutable int64_t m_keysetSkip = 0; // rows to pass over after a piece failed
    bool m_inPieces = false;
    int64_t m_pos = -1; // -1 = BOF, size = EOF
    int64_t m_lastModified = 0;

    mutable CStatement m_fetch;
    mutable std::vector<CVariant> m_row;
    mutable int64_t m_rowKey = 0;
    mutable bool m_rowValid = false;
    mutable uint64_t m_rowStamp = 0;
    mutable std::vector<CVariant> m_peek; // RowAt's record

    EditMode m_editMode = EditMode::None;
    std::vector<CVariant> m_buffer;
    std::vector<bool> m_dirty;
    std::vector<int> m_dirtyList; // indexes of the fields set since AddNew or Edit
    CStatement m_update;
    std::vector<bool> m_updateMask;
};

// The ORDER BY list the keyset query uses for a filter and sort.
std::string KeysetSortText(const std::string& filter, const std::string& sort);

// Value of a statement's column as a variant of the given field type (0: by storage class).
CVariant VariantFromColumn(const CStatement& st, int col, FieldType fieldType);

} // namespace nc
