#pragma once
// One open database file. Wraps an SQLite connection: opening, creating, running one action
// statement at a time, preparing statements (CStatement), our own SQL functions and a progress
// handler for long statements.
#include "core/engine/CSqlCall.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct sqlite3;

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
    // Records changed by the last INSERT, UPDATE or DELETE of this connection, without those
    // its triggers and its relations' cascades changed.
    int RecordsAffected() const;
    // Records changed through this connection since it opened, by triggers and cascades too: a
    // stamp that moves with every change.
    int64_t TotalRecordsChanged() const;
    int64_t LastInsertRowid() const;
    bool InTransaction() const;

    // How long a statement waits for another connection's lock before it fails as locked
    // (5 seconds from Open and Create; a negative wait is none).
    void SetLockWait(std::chrono::milliseconds wait);

    // Makes name(...) with that many arguments callable in this connection's statements, until
    // DropFunction or Close; body runs once per call. A function of the same name, count and kind
    // made before only gets the new body, which a statement still running calls from then on.
    void CreateFunction(const std::string& name, int arguments, SqlFunctionBody body,
                        SqlFunctionKind kind = SqlFunctionKind::Varying);
    // After this a call fails as an unknown function, also in a statement still running.
    void DropFunction(const std::string& name, int arguments) noexcept;

    // While set, keepGoing runs after about every `steps` steps of the engine's work on a
    // statement (steps of at least 1); its false stops the statement, which fails with the
    // "stopped" error. One handler per connection: a new one replaces the last. Nothing happens
    // on a closed connection.
    void SetProgressHandler(int steps, std::function<bool()> keepGoing);
    void RemoveProgressHandler() noexcept;

    // Reads left open on this connection (a keyset read in pieces). Before anything writes,
    // each is finished (finish(true)); closing the connection drops them (finish(false)).
    void AddPendingRead(const void* owner, std::function<void(bool)> finish) const;
    void RemovePendingRead(const void* owner) const;
    bool HasPendingReads() const { return !m_pendingReads.empty(); }
    void FinishPendingReads() const;

private:
    friend class CStatement;
    struct CFunctionSlot;

    sqlite3* Handle() const { return m_db; }
    // Raises the CEngineError that belongs to SQLite result code rc on this connection.
    [[noreturn]] void Raise(int rc) const;
    void Connect(const std::string& path, int flags, bool readOnly);
    void Configure(bool exclusive);
    // Deletes super-journals beside the database that no journal needs any more.
    void RemoveStaleSuperJournals();
    void RollBackHotJournal(const std::string& path);
    CFunctionSlot* FindFunction(const std::string& name, int arguments) const;
    static void CallFunction(sqlite3_context* context, int count, sqlite3_value** values);

    sqlite3* m_db = nullptr;
    std::string m_path;
    bool m_readOnly = false;
    mutable std::vector<std::pair<const void*, std::function<void(bool)>>> m_pendingReads;
    // Our functions on this connection; the connection owns them and deletes each when it is
    // replaced, dropped or the connection closes.
    std::vector<CFunctionSlot*> m_functions;
    std::function<bool()> m_keepGoing;
};

} // namespace nc
