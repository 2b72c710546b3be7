/*
 * Copies a whole SQLite database through the engine's online backup, and checks a file's header.
 * BackupDatabase opens the source writable, or read-only if that fails, and creates or opens the
 * target. It then copies batches of pages, reports progress and retries a busy or locked source
 * until 30 seconds have passed. The connections and the backup are held by owners that close or
 * finish them on every exit, including each throw.
 */
#include "core/engine/DatabaseBackup.h"

#include "core/engine/CEngineError.h"
#include "core/engine/SqliteEngine.h"

#include <chrono>
#include <cstring>
#include <fstream>
#include <memory>
#include <thread>

namespace nc {

namespace {

struct ConnectionCloser {
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
using Connection = std::unique_ptr<sqlite3, ConnectionCloser>;

// Every failure here goes out as CEngineError, with the SQLite code turned into an engine number.
[[noreturn]] void RaiseCode(int rc, const std::string& message) {
    throw CEngineError(EngineErrorNumber(rc, message), message);
}

// The connection's message where it has one, else the text of the code.
[[noreturn]] void RaiseOpen(int rc, sqlite3* db) {
    RaiseCode(rc, db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
}

struct BackupFinisher {
    void operator()(sqlite3_backup* b) const { sqlite3_backup_finish(b); }
};

} // namespace

void BackupDatabase(const std::string& source, const std::string& target, const BackupStep& step) {
    sqlite3* raw = nullptr;
    // Writable where allowed, so that a hot journal left by a crash is rolled back, not copied around.
    int rc = sqlite3_open_v2(source.c_str(), &raw, SQLITE_OPEN_READWRITE, nullptr);
    if (rc != SQLITE_OK) {
        // A failed open may still hand back a handle, which must be closed before the second try.
        sqlite3_close_v2(raw);
        raw = nullptr;
        rc = sqlite3_open_v2(source.c_str(), &raw, SQLITE_OPEN_READONLY, nullptr);
    }
    // Owned before the check, so the connection is closed when RaiseOpen throws, while its message
    // is still readable.
    const Connection src(raw);
    if (rc != SQLITE_OK) RaiseOpen(rc, raw);
    raw = nullptr;
    rc = sqlite3_open_v2(target.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    const Connection dst(raw);
    if (rc != SQLITE_OK) RaiseOpen(rc, raw);
    sqlite3_busy_timeout(src.get(), 5000);
    std::unique_ptr<sqlite3_backup, BackupFinisher> b(
        sqlite3_backup_init(dst.get(), "main", src.get(), "main"));
    // sqlite3_backup_init records its failure on the destination connection, not on the source.
    if (!b) RaiseCode(sqlite3_extended_errcode(dst.get()), sqlite3_errmsg(dst.get()));
    // A writer that is committing holds the file briefly: wait for it, a while.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    const auto waiting = [&deadline](int code) {
        return (code == SQLITE_BUSY || code == SQLITE_LOCKED) && std::chrono::steady_clock::now() < deadline;
    };
    do {
        // 1024 pages per step; between steps the source is free to other connections.
        rc = sqlite3_backup_step(b.get(), 1024);
        if (step && (rc == SQLITE_OK || rc == SQLITE_DONE)) {
            const int64_t total = sqlite3_backup_pagecount(b.get());
            // A false answer stops only while pages remain: at SQLITE_DONE the copy is already
            // whole.
            if (!step(total - sqlite3_backup_remaining(b.get()), total) && rc == SQLITE_OK)
                throw CEngineError(EngineErrorNo::Stopped, "The copy was stopped.");
        }
        if (waiting(rc)) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    } while (rc == SQLITE_OK || waiting(rc));
    // The backup is finished while both connections are still open; the reason raised is the last
    // step's code.
    b.reset();
    if (rc != SQLITE_DONE) RaiseCode(rc, sqlite3_errstr(rc));
}

bool IsDatabaseFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    char header[16] = {};
    if (!in.read(header, sizeof header)) return false;
    // Sixteen bytes compared: the fifteen letters and the literal's terminating zero. A file
    // shorter than that fails the read above.
    return std::memcmp(header, "SQLite format 3", 16) == 0;
}

} // namespace nc
