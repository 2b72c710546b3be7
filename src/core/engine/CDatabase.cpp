#include "core/engine/CDatabase.h"

#include "core/engine/CEngineError.h"
#include "core/engine/CStatement.h"
#include "core/engine/EngineDialect.h"

#include <filesystem>
#include <sqlite3.h>

namespace nc {

namespace {

bool Contains(const std::string& hay, const char* needle) {
    return hay.find(needle) != std::string::npos;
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
    while (!m_pendingReads.empty()) {
        auto finish = std::move(m_pendingReads.back().second);
        m_pendingReads.pop_back();
        finish(false);
    }
    if (m_db) {
        sqlite3_close_v2(m_db);
        m_db = nullptr;
    }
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

int64_t CDatabase::LastInsertRowid() const {
    return m_db ? sqlite3_last_insert_rowid(m_db) : 0;
}

bool CDatabase::InTransaction() const {
    return m_db && sqlite3_get_autocommit(m_db) == 0;
}

} // namespace nc
