#pragma once
// One open database file. Wraps an SQLite connection: opening, creating,
// running one action statement at a time, and preparing statements.
#include <functional>
#include <memory>
#include <string>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace nc {

class CStatement;

struct OpenOptions {
    bool exclusive = false;
    bool readOnly = false;
};

class CDatabase {
public:
    CDatabase() = default;
    ~CDatabase();
    CDatabase(const CDatabase&) = delete;
    CDatabase& operator=(const CDatabase&) = delete;

    // Opens an existing file; raises CEngineError when it cannot be opened or is no database.
    void Open(const std::string& path, OpenOptions options = {});
    // Creates a new, empty database file; an existing file is an error. The locale and
    // format version are accepted for the callers' sake; the file is always UTF-8.
    void Create(const std::string& path, const std::string& locale = {}, int formatVersion = 0);
    void Close();
    bool IsOpen() const { return m_db != nullptr; }
    const std::string& Path() const { return m_path; }
    bool IsReadOnly() const { return m_readOnly; }

    // Runs exactly one statement. With failOnError an engine failure raises CEngineError;
    // without it a failure is swallowed and 0 is returned. Returns the number of rows changed.
    int Execute(const std::string& sql, bool failOnError = true);
    // Records changed by the last statement of this connection.
    int RecordsAffected() const;
    int64_t LastInsertRowid() const;
    bool InTransaction() const;

    sqlite3* Handle() const { return m_db; }
    // Raises the CEngineError that belongs to SQLite result code rc on this connection.
    [[noreturn]] void Raise(int rc) const;

    // Reads left open on this connection (a keyset read in pieces). Before anything writes,
    // each is finished (finish(true)); closing the connection drops them (finish(false)).
    void AddPendingRead(const void* owner, std::function<void(bool)> finish) const;
    void RemovePendingRead(const void* owner) const;
    bool HasPendingReads() const { return !m_pendingReads.empty(); }
    void FinishPendingReads() const;

private:
    void Connect(const std::string& path, int flags, bool readOnly);
    void Configure(bool exclusive);
    void RollBackHotJournal(const std::string& path);

    sqlite3* m_db = nullptr;
    std::string m_path;
    bool m_readOnly = false;
    mutable std::vector<std::pair<const void*, std::function<void(bool)>>> m_pendingReads;
};

// Turns an SQLite result code and message into our engine error numbers.
int EngineErrorNumber(int sqliteCode, const std::string& message);

} // namespace nc
