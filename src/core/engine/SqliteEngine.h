#pragma once
// Shared by the engine's own files only: the pieces that speak SQLite's C interface.
#include "core/engine/StorageKind.h"

#include <sqlite3.h>
#include <string>

namespace nc {

static_assert(static_cast<int>(StorageKind::Integer) == SQLITE_INTEGER &&
                  static_cast<int>(StorageKind::Real) == SQLITE_FLOAT &&
                  static_cast<int>(StorageKind::Text) == SQLITE_TEXT &&
                  static_cast<int>(StorageKind::Blob) == SQLITE_BLOB &&
                  static_cast<int>(StorageKind::Null) == SQLITE_NULL,
              "a value's kind is SQLite's storage class, unconverted");

// The kind of a value from SQLite's storage class (sqlite3_value_type, sqlite3_column_type).
inline StorageKind KindOfStorageClass(int storageClass) {
    return static_cast<StorageKind>(storageClass);
}

// Turns an SQLite result code and message into our engine error numbers.
int EngineErrorNumber(int sqliteCode, const std::string& message);

// Registers like(pattern, text), like(pattern, text, escape) and nc_fold(text) on the connection.
void RegisterDialect(sqlite3* db);

} // namespace nc
