#include "core/engine/CStatement.h"

#include "core/engine/CDatabase.h"
#include "core/engine/CEngineError.h"
#include "core/engine/SqliteEngine.h"

#include <cstring>

namespace nc {

namespace {

// True when the text after a statement holds nothing but blanks, comments or ";".
bool OnlyTrailingNoise(const char* tail) {
    const char* p = tail;
    while (*p) {
        if (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == ';') {
            ++p;
        } else if (p[0] == '-' && p[1] == '-') {
            while (*p && *p != '\n')
                ++p;
        } else if (p[0] == '/' && p[1] == '*') {
            const char* end = std::strstr(p + 2, "*/");
            if (!end) return true; // an unterminated comment is still only a comment
            p = end + 2;
        } else {
            return false;
        }
    }
    return true;
}

} // namespace

CStatement::CStatement(const CDatabase& db, const std::string& sql) : m_db(&db) {
    if (!db.IsOpen()) throw CEngineError(EngineErrorNo::NotOpen, "The database is not open.");
    const char* tail = nullptr;
    // Counting the closing NUL in the length lets SQLite skip copying the text. tail points past
    // the first statement.
    int rc = sqlite3_prepare_v2(db.Handle(), sql.c_str(), static_cast<int>(sql.size()) + 1, &m_stmt, &tail);
    if (rc != SQLITE_OK) db.Raise(rc);
    // SQLITE_OK with no statement means the text held only blanks or comments.
    if (!m_stmt)
        throw CEngineError(EngineErrorNo::SyntaxError, "Invalid SQL statement: the text holds no statement.");
    if (tail && !OnlyTrailingNoise(tail)) {
        // A throwing constructor runs no destructor, so the statement must be finalized here.
        sqlite3_finalize(m_stmt);
        m_stmt = nullptr;
        throw CEngineError(EngineErrorNo::TrailingText, "Characters found after end of SQL statement.");
    }
}

CStatement::~CStatement() {
    if (m_stmt) sqlite3_finalize(m_stmt);
}

CStatement::CStatement(CStatement&& other) noexcept : m_db(other.m_db), m_stmt(other.m_stmt) {
    other.m_stmt = nullptr;
}

CStatement& CStatement::operator=(CStatement&& other) noexcept {
    if (this != &other) {
        // The old statement is finalized before the new one is taken.
        if (m_stmt) sqlite3_finalize(m_stmt);
        m_db = other.m_db;
        m_stmt = other.m_stmt;
        other.m_stmt = nullptr;
    }
    return *this;
}

bool CStatement::Step() {
    // A write never runs while a read over the same tables is left open on the connection.
    if (m_db && m_db->HasPendingReads() && !sqlite3_stmt_busy(m_stmt) && !sqlite3_stmt_readonly(m_stmt))
        m_db->FinishPendingReads();
    int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    // The error code of a failed step is only reliable after a reset.
    std::string msg = sqlite3_errmsg(m_db->Handle());
    int ext = sqlite3_extended_errcode(m_db->Handle());
    sqlite3_reset(m_stmt);
    throw CEngineError(EngineErrorNumber(ext, msg), msg);
}

void CStatement::Reset() {
    sqlite3_reset(m_stmt);
    // Clearing sets every parameter to null, so a value from the last run never carries into the
    // next.
    sqlite3_clear_bindings(m_stmt);
}

void CStatement::CheckBind(int rc, int index) const {
    if (rc == SQLITE_OK) return;
    // A wrong index or a statement still stepping would otherwise run with the old value or null.
    std::string msg = sqlite3_errstr(rc);
    // For example, a bad index 9 gives SQLite's text for rc followed by " (parameter 9)".
    msg += " (parameter " + std::to_string(index) + ")";
    throw CEngineError(EngineErrorNumber(rc, msg), msg);
}

void CStatement::BindNull(int index) {
    CheckBind(sqlite3_bind_null(m_stmt, index), index);
}
void CStatement::BindInt(int index, int64_t value) {
    CheckBind(sqlite3_bind_int64(m_stmt, index, value), index);
}
void CStatement::BindDouble(int index, double value) {
    CheckBind(sqlite3_bind_double(m_stmt, index, value), index);
}
void CStatement::BindText(int index, const std::string& value) {
    // SQLITE_TRANSIENT copies the text, so value may change right after the call.
    CheckBind(sqlite3_bind_text64(m_stmt, index, value.data(), value.size(), SQLITE_TRANSIENT, SQLITE_UTF8),
              index);
}

void CStatement::BindTextNoCopy(int index, std::string_view value) {
    static const char kEmpty[] = ""; // an empty view may have no address, which would bind null
    CheckBind(sqlite3_bind_text64(m_stmt, index, value.empty() ? kEmpty : value.data(), value.size(),
                                  SQLITE_STATIC, SQLITE_UTF8),
              index);
}

void CStatement::BindBlob(int index, std::string_view bytes) {
    static const char kEmpty[] = ""; // an empty blob still needs an address, or it binds null
    CheckBind(sqlite3_bind_blob64(m_stmt, index, bytes.empty() ? kEmpty : bytes.data(), bytes.size(),
                                  SQLITE_TRANSIENT),
              index);
}

// Empty and Null bind null and Boolean binds 1 or 0. Single, Double and Currency bind a double,
// Binary binds its bytes as a blob, and any kind not listed binds its text.
void CStatement::BindVariant(int index, const CVariant& v) {
    switch (v.Kind()) {
    case VariantKind::Empty:
    case VariantKind::Null:
        BindNull(index);
        break;
    case VariantKind::Boolean:
        BindInt(index, v.AsBool() ? 1 : 0);
        break;
    case VariantKind::Integer:
    case VariantKind::Long:
    case VariantKind::Byte:
        BindInt(index, v.AsInt());
        break;
    case VariantKind::Single:
    case VariantKind::Double:
    case VariantKind::Currency:
        BindDouble(index, v.AsDouble());
        break;
    case VariantKind::Binary:
        BindBlob(index, v.AsText());
        break;
    default:
        BindText(index, v.AsText());
        break;
    }
}

int CStatement::ColumnCount() const {
    return sqlite3_column_count(m_stmt);
}
std::string CStatement::ColumnName(int col) const {
    const char* n = sqlite3_column_name(m_stmt, col);
    // SQLite gives no declared type for an expression column, and either pointer may be null; null
    // reads as "".
    return n ? n : "";
}
std::string CStatement::ColumnDeclType(int col) const {
    const char* n = sqlite3_column_decltype(m_stmt, col);
    return n ? n : "";
}
bool CStatement::ColumnIsNull(int col) const {
    return sqlite3_column_type(m_stmt, col) == SQLITE_NULL;
}
int64_t CStatement::ColumnInt(int col) const {
    return sqlite3_column_int64(m_stmt, col);
}
double CStatement::ColumnDouble(int col) const {
    return sqlite3_column_double(m_stmt, col);
}
std::string CStatement::ColumnText(int col) const {
    const unsigned char* t = sqlite3_column_text(m_stmt, col);
    if (!t) return {};
    // The length comes from sqlite3_column_bytes after the pointer, so text with zero bytes in it
    // is kept whole.
    return std::string(reinterpret_cast<const char*>(t),
                       static_cast<size_t>(sqlite3_column_bytes(m_stmt, col)));
}
StorageKind CStatement::ColumnKind(int col) const {
    return KindOfStorageClass(sqlite3_column_type(m_stmt, col));
}
bool CStatement::IsReadOnly() const {
    return sqlite3_stmt_readonly(m_stmt) != 0;
}

CTransaction::CTransaction(CDatabase& db, TransactionKind kind) : m_db(db) {
    // Inside an open transaction this becomes a savepoint with a name unique in the process
    // (nc_sp1, nc_sp2, ...). An inner object then rolls back only its own part.
    m_nested = db.InTransaction();
    if (m_nested) {
        static int counter = 0;
        m_savepoint = "nc_sp" + std::to_string(++counter);
        db.Execute("SAVEPOINT " + m_savepoint);
    } else {
        db.Execute(kind == TransactionKind::Immediate   ? "BEGIN IMMEDIATE"
                   : kind == TransactionKind::Exclusive ? "BEGIN EXCLUSIVE"
                                                        : "BEGIN");
    }
}

CTransaction::~CTransaction() {
    if (m_done || !m_db.IsOpen()) return;
    try {
        if (m_nested) {
            // ROLLBACK TO undoes the changes but leaves the savepoint open, so RELEASE then
            // removes it.
            m_db.Execute("ROLLBACK TO " + m_savepoint, false);
            m_db.Execute("RELEASE " + m_savepoint, false);
        } else if (m_db.InTransaction()) {
            m_db.Execute("ROLLBACK", false);
        }
    } catch (...) {
        // A destructor that throws during unwinding ends the program; the rollback is lost anyway.
    }
}

void CTransaction::Commit() {
    if (m_done) return;
    // RELEASE folds a savepoint's changes into the outer transaction. m_done is set only after
    // success, so after a failed commit the destructor still rolls back.
    m_db.Execute(m_nested ? "RELEASE " + m_savepoint : std::string("COMMIT"));
    m_done = true;
}

CReadTransaction::CReadTransaction(CDatabase& db) : m_db(db) {
    // Inside a running transaction nothing starts here and nothing is committed later.
    if (!db.InTransaction()) {
        db.Execute("BEGIN");
        m_active = true;
    }
}

CReadTransaction::~CReadTransaction() {
    try {
        if (m_active && m_db.InTransaction()) m_db.Execute("COMMIT", false);
    } catch (...) {
        // As for CTransaction: never throw out of a destructor.
    }
}

CPragmaGuard::CPragmaGuard(CDatabase& db, const std::string& name, const std::string& value)
    : m_db(db), m_name(name) {
    {
        // The reading statement has its own scope, so it is finalized before the setting changes.
        CStatement now(db, "PRAGMA " + name);
        m_before = now.Step() ? now.ColumnText(0) : std::string();
    }
    db.Execute("PRAGMA " + name + "=" + value);
}

CPragmaGuard::~CPragmaGuard() {
    if (!m_before.empty()) m_db.Execute("PRAGMA " + m_name + "=" + m_before, false);
}

} // namespace nc
