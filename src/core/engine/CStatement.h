#pragma once
// A prepared statement (RAII). Prepared once, then reset, bound and stepped as
// often as needed. Exactly one statement per text: trailing statements are refused.
#include "core/engine/CVariant.h"
#include "core/engine/StorageKind.h"

#include <cstdint>
#include <string>
#include <string_view>

struct sqlite3_stmt;

namespace nc {

class CDatabase;

class CStatement {
public:
    CStatement() = default;
    CStatement(const CDatabase& db, const std::string& sql);
    ~CStatement();
    CStatement(CStatement&& other) noexcept;
    CStatement& operator=(CStatement&& other) noexcept;
    CStatement(const CStatement&) = delete;
    CStatement& operator=(const CStatement&) = delete;

    bool IsPrepared() const { return m_stmt != nullptr; }
    // One step: true while a row is available, false when done.
    bool Step();
    void Reset();

    void BindNull(int index);
    void BindInt(int index, int64_t value);
    void BindDouble(int index, double value);
    void BindText(int index, const std::string& value);
    // Binds the text without a copy: it must stay as it is until the next Reset or bind of the
    // parameter. For loops whose values outlive the step (the fields of a line being imported).
    void BindTextNoCopy(int index, std::string_view value);
    // Bytes as they are: a blob, whatever they hold (zeros included).
    void BindBlob(int index, std::string_view bytes);
    void BindVariant(int index, const CVariant& value);

    int ColumnCount() const;
    std::string ColumnName(int col) const;
    std::string ColumnDeclType(int col) const;
    bool ColumnIsNull(int col) const;
    int64_t ColumnInt(int col) const;
    double ColumnDouble(int col) const;
    std::string ColumnText(int col) const;
    // What the value is stored as, whatever the column's declared type.
    StorageKind ColumnKind(int col) const;
    bool IsReadOnly() const;

private:
    // Raises the engine error of a failed bind.
    void CheckBind(int rc, int index) const;

    const CDatabase* m_db = nullptr;
    sqlite3_stmt* m_stmt = nullptr;
};

// Deferred takes the write lock at the first write; Immediate at the start, so a
// transaction that will write waits for other writers before it has read anything.
// Exclusive also waits until no other program reads, so that the commit cannot be refused for them.
enum class TransactionKind { Deferred, Immediate, Exclusive };

// A transaction that rolls back unless committed. Nested use becomes a savepoint.
class CTransaction {
public:
    explicit CTransaction(CDatabase& db, TransactionKind kind = TransactionKind::Deferred);
    // Never throws: a rollback that fails (closed connection, lost file) is left to SQLite,
    // which rolls back an unfinished transaction when the connection closes.
    ~CTransaction();
    CTransaction(const CTransaction&) = delete;
    CTransaction& operator=(const CTransaction&) = delete;
    void Commit();

private:
    CDatabase& m_db;
    bool m_nested = false;
    bool m_done = false;
    std::string m_savepoint;
};

// A read transaction: every read inside it sees one state of the file and the
// shared lock is taken once (reading a page of rows this way is much faster).
class CReadTransaction {
public:
    explicit CReadTransaction(CDatabase& db);
    ~CReadTransaction();
    CReadTransaction(const CReadTransaction&) = delete;
    CReadTransaction& operator=(const CReadTransaction&) = delete;

private:
    CDatabase& m_db;
    bool m_active = false;
};

// A setting of the connection for the guard's lifetime; its own value afterwards. Some settings
// (foreign_keys) change only outside a transaction: make the guard before it.
class CPragmaGuard {
public:
    CPragmaGuard(CDatabase& db, const std::string& name, const std::string& value);
    ~CPragmaGuard();
    CPragmaGuard(const CPragmaGuard&) = delete;
    CPragmaGuard& operator=(const CPragmaGuard&) = delete;

private:
    CDatabase& m_db;
    std::string m_name;
    std::string m_before;
};

} // namespace nc
