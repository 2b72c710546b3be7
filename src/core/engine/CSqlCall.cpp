/*
 * Moves one call's arguments and result between SQLite and a function body. Each method is a
 * single SQLite value or result call.
 */
#include "core/engine/CSqlCall.h"

#include "core/engine/SqliteEngine.h"

#include <algorithm>
#include <climits>

namespace nc {

StorageKind CSqlArgument::Kind() const {
    return KindOfStorageClass(sqlite3_value_type(m_value));
}

int64_t CSqlArgument::Int() const {
    return sqlite3_value_int64(m_value);
}

double CSqlArgument::Double() const {
    return sqlite3_value_double(m_value);
}

std::string_view CSqlArgument::Text() const {
    // The pointer first: asking for it may convert the value, which changes its length.
    const unsigned char* t = sqlite3_value_text(m_value);
    if (!t) return {};
    return {reinterpret_cast<const char*>(t), static_cast<size_t>(sqlite3_value_bytes(m_value))};
}

std::span<const unsigned char> CSqlArgument::Blob() const {
    // A zero-length blob comes back as a null pointer, which is read here as an empty span.
    const auto* b = static_cast<const unsigned char*>(sqlite3_value_blob(m_value));
    if (!b) return {};
    return {b, static_cast<size_t>(sqlite3_value_bytes(m_value))};
}

void CSqlCall::SetNull() {
    sqlite3_result_null(m_context);
}

void CSqlCall::SetInt(int64_t value) {
    sqlite3_result_int64(m_context, value);
}

void CSqlCall::SetDouble(double value) {
    sqlite3_result_double(m_context, value);
}

void CSqlCall::SetText(std::string_view value) {
    // A text of no characters is "", not null.
    sqlite3_result_text64(m_context, value.empty() ? "" : value.data(), value.size(), SQLITE_TRANSIENT,
                          SQLITE_UTF8);
}

void CSqlCall::SetError(std::string_view message) {
    // sqlite3_result_error takes an int length, so a longer message is cut to INT_MAX bytes.
    sqlite3_result_error(m_context, message.data(),
                         static_cast<int>(std::min<size_t>(message.size(), static_cast<size_t>(INT_MAX))));
}

void CSqlCall::SetArgument(int index) {
    // index must be in [0, ArgumentCount()); it is not checked.
    sqlite3_result_value(m_context, m_values[index]);
}

} // namespace nc
