#include "core/engine/CDatabase.h"

#include "core/engine/CEngineError.h"
#include "core/engine/CStatement.h"
#include "core/engine/SqliteEngine.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <filesystem>
#include <fstream>
#include <sqlite3.h>
#include <vector>

namespace nc {

namespace {

bool Contains(const std::string& hay, const char* needle) {
    return hay.find(needle) != std::string::npos;
}

// Function names compare as the engine compares them: ASCII letters in any case.
bool SameName(const std::string& a, const std::string& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
        return lower(x) == lower(y);
    });
}

// The super-journals the engine names <database>-mjXXXXXXXXX (nine hex digits) beside the database
// whose connection commits to several files at once.
std::vector<std::filesystem::path> SuperJournals(const std::string& path) {
    namespace fs = std::filesystem;
    std::vector<fs::path> found;
    const fs::path file = fs::absolute(path);
    const std::string prefix = file.filename().string() + "-mj";
    std::error_code ec;
    for (fs::directory_iterator it(file.parent_path(), ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.size() != prefix.size() + 9 || !name.starts_with(prefix)) continue;
        if (std::all_of(name.begin() + static_cast<std::ptrdiff_t>(prefix.size()), name.end(),
                        [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }))
            found.push_back(it->path());
    }
    return found;
}

// A super-journal lists the journals of the files its commit wrote, each name ended by a NUL; a
// hot journal that names it needs it to be rolled back. Once none of them is left, nothing reads it.
bool NamesAJournalThatExists(const std::filesystem::path& superJournal) {
    std::ifstream in(superJournal, std::ios::binary);
    std::string names;
    std::vector<char> block(4096);
    // A super-journal holds a few file names; more than this is none of ours, and is kept.
    while (in.read(block.data(), static_cast<std::streamsize>(block.size())) || in.gcount() > 0) {
        names.append(block.data(), static_cast<size_t>(in.gcount()));
        if (names.size() > (size_t{1} << 20)) return true;
    }
    std::error_code ec;
    for (size_t from = 0; from < names.size();) {
        size_t end = names.find('\0', from);
        if (end == std::string::npos) end = names.size();
        if (end > from && std::filesystem::exists(names.substr(from, end - from), ec)) return true;
        from = end + 1;
    }
    return false;
}

int KeepGoing(void* handler) {
    try {
        return (*static_cast<std::function<bool()>*>(handler))() ? 0 : 1; // non-zero interrupts
    } catch (...) {
        return 1; // nothing may unwind through the engine
    }
}

} // namespace

int EngineErrorNumber(int sqliteCode, const std::string& message) {
    const int primary = sqliteCode & 0xFF;
    switch (sqliteCode) {
    case SQLITE_CONSTRAINT_FOREIGNKEY:
        return EngineErrorNo::RelatedRecord;
    case SQLITE_CONSTRAINT_UNIQUE:
    case SQLITE_CONSTRAINT_PRIMARYKEY:
        return EngineErrorNo::DuplicateKey;
    case SQLITE_CONSTRAINT_NOTNULL:
        return EngineErrorNo::RequiredField;
    case SQLITE_CONSTRAINT_CHECK:
        return EngineErrorNo::ValidationRule;
    default:
        break;
    }
    switch (primary) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return EngineErrorNo::Locked;
    case SQLITE_CANTOPEN:
        return EngineErrorNo::CannotOpen;
    case SQLITE_NOTADB:
        return EngineErrorNo::NotADatabase;
    case SQLITE_READONLY:
        return EngineErrorNo::ReadOnly;
    case SQLITE_INTERRUPT:
        return EngineErrorNo::Stopped;
    case SQLITE_TOOBIG:
        return EngineErrorNo::TooComplex;
    case SQLITE_CONSTRAINT:
        return EngineErrorNo::ValidationRule;
    default:
        break;
    }
    if (Contains(message, "no such column") || Contains(message, "no such function"))
        return EngineErrorNo::UnknownName;
    if (Contains(message, "no such table")) return EngineErrorNo::UnknownTable;
    if (Contains(message, "too large") || Contains(message, "too many") ||
        Contains(message, "stack overflow") || Contains(message, "too complex"))
        return EngineErrorNo::TooComplex;
    if (Contains(message, "syntax error") || Contains(message, "incomplete input") ||
        Contains(message, "unrecognized token"))
        return EngineErrorNo::SyntaxError;
    return EngineErrorNo::Generic;
}

CDatabase::~CDatabase() {
    Close();
}

void CDatabase::Raise(int rc) const {
    std::string msg = m_db ? sqlite3_errmsg(m_db) : sqlite3_errstr(rc);
    int ext = m_db ? sqlite3_extended_errcode(m_db) : rc;
    throw CEngineError(EngineErrorNumber(ext, msg), msg);
}

void CDatabase::Open(const std::string& path, OpenOptions options) {
    Close();
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec))
        throw CEngineError(EngineErrorNo::CannotOpen, "Could not find file '" + path + "'.");
    Connect(path, (options.readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE) | SQLITE_OPEN_NOMUTEX,
            options.readOnly);
    try {
        Configure(options.exclusive);
    } catch (const CEngineError&) {
        // A program that died while writing left a hot journal, which a read-only connection
        // cannot roll back: roll it back through a writable connection once, then look again.
        const bool hotJournal =
            options.readOnly && sqlite3_extended_errcode(m_db) == SQLITE_READONLY_ROLLBACK;
        Close();
        if (!hotJournal) throw;
        RollBackHotJournal(path);
        Connect(path, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, true);
        try {
            Configure(options.exclusive);
        } catch (...) {
            Close();
            throw;
        }
    }
    if (!options.readOnly) RemoveStaleSuperJournals();
}

void CDatabase::RemoveStaleSuperJournals() {
    const auto found = SuperJournals(m_path);
    if (found.empty()) return;
    // A connection that commits to several files holds the write lock of this database from
    // before it writes the super-journal until after it deletes it: with that lock ours, a
    // super-journal is left over from a process that died. Another writer now: look next time.
    sqlite3_busy_timeout(m_db, 0);
    const bool locked = sqlite3_exec(m_db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_busy_timeout(m_db, 5000);
    if (!locked) return;
    for (const auto& superJournal : found) {
        std::error_code ec;
        if (!NamesAJournalThatExists(superJournal)) std::filesystem::remove(superJournal, ec);
    }
    sqlite3_exec(m_db, "COMMIT", nullptr, nullptr, nullptr);
}

void CDatabase::RollBackHotJournal(const std::string& path) {
    Connect(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, false);
    try {
        sqlite3_extended_result_codes(m_db, 1);
        sqlite3_busy_timeout(m_db, 5000);
        // The first read of a writable connection rolls the journal back.
        CStatement probe(*this, "SELECT count(*) FROM sqlite_master");
        probe.Step();
    } catch (...) {
        Close();
        throw;
    }
    Close();
}

void CDatabase::Connect(const std::string& path, int flags, bool readOnly) {
    int rc = sqlite3_open_v2(path.c_str(), &m_db, flags, nullptr);
    if (rc != SQLITE_OK) {
        std::string msg = m_db ? sqlite3_errmsg(m_db) : sqlite3_errstr(rc);
        sqlite3_close_v2(m_db);
        m_db = nullptr;
        throw CEngineError(EngineErrorNumber(rc, msg), msg + " ('" + path + "')");
    }
    m_path = path;
    m_readOnly = readOnly;
}

void CDatabase::Create(const std::string& path, const std::string& /*locale*/, int /*formatVersion*/) {
    Close();
    std::error_code ec;
    if (std::filesystem::exists(path, ec))
        throw CEngineError(EngineErrorNo::AlreadyExists, "Database '" + path + "' already exists.");
    Connect(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, false);
    try {
        Execute("PRAGMA encoding='UTF-8'");
        Configure(false);
    } catch (...) {
        Close();
        throw;
    }
}

void CDatabase::Configure(bool exclusive) {
    sqlite3_extended_result_codes(m_db, 1);
    sqlite3_busy_timeout(m_db, 5000);
    RegisterDialect(m_db);
    // Reading the schema here makes a file that is no database fail at Open.
    CStatement probe(*this, "SELECT count(*) FROM sqlite_master");
    probe.Step();
    probe.Reset();
    if (!m_readOnly) Execute("PRAGMA journal_mode=DELETE");
    Execute("PRAGMA foreign_keys=ON");
    Execute("PRAGMA cache_size=-8192");
    if (exclusive) Execute("PRAGMA locking_mode=EXCLUSIVE");
}

void CDatabase::Close() {
    RemoveProgressHandler();
    while (!m_pendingReads.empty()) {
        auto finish = std::move(m_pendingReads.back().second);
        m_pendingReads.pop_back();
        finish(false);
    }
    if (m_db) {
        // The connection deletes our functions when it really closes, which a statement not yet
        // finalized may put off.
        sqlite3_close_v2(m_db);
        m_db = nullptr;
    }
    m_functions.clear();
    m_path.clear();
}

void CDatabase::AddPendingRead(const void* owner, std::function<void(bool)> finish) const {
    RemovePendingRead(owner);
    m_pendingReads.emplace_back(owner, std::move(finish));
}

void CDatabase::RemovePendingRead(const void* owner) const {
    std::erase_if(m_pendingReads, [owner](const auto& p) { return p.first == owner; });
}

void CDatabase::FinishPendingReads() const {
    // Each finish removes its own entry.
    while (!m_pendingReads.empty()) {
        const size_t before = m_pendingReads.size();
        auto finish = m_pendingReads.back().second;
        finish(true);
        if (m_pendingReads.size() == before) m_pendingReads.pop_back();
    }
}

int CDatabase::Execute(const std::string& sql, bool failOnError) {
    if (!m_db) throw CEngineError(EngineErrorNo::NotOpen, "The database is not open.");
    try {
        CStatement st(*this, sql);
        while (st.Step()) {
        }
        return st.IsReadOnly() ? 0 : sqlite3_changes(m_db);
    } catch (const CEngineError&) {
        if (failOnError) throw;
        return 0;
    }
}

int CDatabase::RecordsAffected() const {
    return m_db ? sqlite3_changes(m_db) : 0;
}

int64_t CDatabase::TotalRecordsChanged() const {
    return m_db ? sqlite3_total_changes64(m_db) : 0;
}

void CDatabase::SetLockWait(std::chrono::milliseconds wait) {
    if (!m_db) throw CEngineError(EngineErrorNo::NotOpen, "The database is not open.");
    sqlite3_busy_timeout(
        m_db, static_cast<int>(std::clamp<std::chrono::milliseconds::rep>(wait.count(), 0, INT_MAX)));
}

struct CDatabase::CFunctionSlot {
    std::string name;
    int arguments;
    SqlFunctionKind kind;
    SqlFunctionBody body;
};

CDatabase::CFunctionSlot* CDatabase::FindFunction(const std::string& name, int arguments) const {
    for (CFunctionSlot* slot : m_functions)
        if (slot->arguments == arguments && SameName(slot->name, name)) return slot;
    return nullptr;
}

void CDatabase::CallFunction(sqlite3_context* context, int count, sqlite3_value** values) {
    auto* slot = static_cast<CFunctionSlot*>(sqlite3_user_data(context));
    CSqlCall call(context, count, values);
    if (!slot->body) {
        call.SetError("no such function: " + slot->name);
        return;
    }
    try {
        slot->body(call);
    } catch (const std::exception& e) {
        call.SetError(e.what());
    } catch (...) {
        call.SetError("the function " + slot->name + " failed");
    }
}

void CDatabase::CreateFunction(const std::string& name, int arguments, SqlFunctionBody body,
                               SqlFunctionKind kind) {
    if (!m_db) throw CEngineError(EngineErrorNo::NotOpen, "The database is not open.");
    CFunctionSlot* known = FindFunction(name, arguments);
    if (known && known->kind == kind) {
        // Made anew, a function would expire every prepared statement, and the engine refuses that
        // while one runs.
        known->body = std::move(body);
        return;
    }
    auto* slot = new CFunctionSlot{name, arguments, kind, std::move(body)};
    const int flags = SQLITE_UTF8 | (kind == SqlFunctionKind::Deterministic ? SQLITE_DETERMINISTIC : 0);
    // From here the connection owns the slot, also when it refuses it.
    const int rc =
        sqlite3_create_function_v2(m_db, name.c_str(), arguments, flags, slot, &CallFunction, nullptr,
                                   nullptr, [](void* p) { delete static_cast<CFunctionSlot*>(p); });
    if (rc != SQLITE_OK) Raise(rc);
    if (known) std::erase(m_functions, known); // replaced, so deleted
    m_functions.push_back(slot);
}

void CDatabase::DropFunction(const std::string& name, int arguments) noexcept {
    CFunctionSlot* known = FindFunction(name, arguments);
    if (!known || !m_db) return;
    known->body = nullptr;
    // Refused while a statement runs: the slot then stays, without a body.
    if (sqlite3_create_function_v2(m_db, name.c_str(), arguments, SQLITE_UTF8, nullptr, nullptr, nullptr,
                                   nullptr, nullptr) == SQLITE_OK)
        std::erase(m_functions, known); // deleted by the connection
}

void CDatabase::SetProgressHandler(int steps, std::function<bool()> keepGoing) {
    if (!m_db) return;
    m_keepGoing = std::move(keepGoing);
    if (m_keepGoing)
        sqlite3_progress_handler(m_db, steps, &KeepGoing, &m_keepGoing);
    else
        sqlite3_progress_handler(m_db, 0, nullptr, nullptr);
}

void CDatabase::RemoveProgressHandler() noexcept {
    if (m_db) sqlite3_progress_handler(m_db, 0, nullptr, nullptr);
    m_keepGoing = nullptr;
}

int64_t CDatabase::LastInsertRowid() const {
    return m_db ? sqlite3_last_insert_rowid(m_db) : 0;
}

bool CDatabase::InTransaction() const {
    return m_db && sqlite3_get_autocommit(m_db) == 0;
}

} // namespace nc
