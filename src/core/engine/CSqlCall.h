#pragma once
// One call of an SQL function of ours (CDatabase::CreateFunction): the arguments as the engine
// hands them in and the result the function gives back. A view over the engine's own values,
// valid during the call only; nothing is copied or allocated unless a result text needs it.
#include "core/engine/StorageKind.h"

#include <cstdint>
#include <functional>
#include <span>
#include <string_view>

struct sqlite3_context;
struct sqlite3_value;

namespace nc {

class CSqlArgument {
public:
    StorageKind Kind() const;
    bool IsNull() const { return Kind() == StorageKind::Null; }
    // The value converted as the engine converts it: a text reads as the number it starts with,
    // a number as its text; null as 0 or "".
    int64_t Int() const;
    double Double() const;
    // Valid until the call ends or the same argument is read in another form.
    std::string_view Text() const;
    std::span<const unsigned char> Blob() const;

private:
    friend class CSqlCall;
    explicit CSqlArgument(sqlite3_value* value) : m_value(value) {}
    sqlite3_value* m_value;
};

class CSqlCall {
public:
    CSqlCall(const CSqlCall&) = delete;
    CSqlCall& operator=(const CSqlCall&) = delete;

    int ArgumentCount() const { return m_count; }
    CSqlArgument Argument(int index) const { return CSqlArgument(m_values[index]); }

    // The result; a function that sets none returns null.
    void SetNull();
    void SetInt(int64_t value);
    void SetDouble(double value);
    // The text is copied.
    void SetText(std::string_view value);
    // The statement fails with the message.
    void SetError(std::string_view message);
    // The argument as it came in, of the same kind.
    void SetArgument(int index);

private:
    friend class CDatabase;
    CSqlCall(sqlite3_context* context, int count, sqlite3_value** values)
        : m_context(context), m_count(count), m_values(values) {}

    sqlite3_context* m_context;
    int m_count;
    sqlite3_value** m_values;
};

// The body of a function: reads the call's arguments and sets its result. An exception it lets
// out fails the statement with the exception's text.
using SqlFunctionBody = std::function<void(CSqlCall&)>;

// Deterministic: the same arguments always give the same result, so the engine may use the
// function in indexes and compute it once for constant arguments.
enum class SqlFunctionKind { Deterministic, Varying };

} // namespace nc
