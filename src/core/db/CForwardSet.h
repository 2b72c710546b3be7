#pragma once
// A read-only, forward-only record set over any SELECT: lists, GROUP BY
// queries, several tables. Values come as variants typed by the columns'
// declared types where SQLite knows them.
#include "core/db/TableDefinitions.h"
#include "core/engine/CStatement.h"
#include "core/engine/CVariant.h"

#include <string>
#include <vector>

namespace nc {

class CDatabase;

class CForwardSet {
public:
    CForwardSet() = default;
    // Runs the query; the first row (if any) becomes current.
    void Open(CDatabase& db, const std::string& sql);
    void Close();
    bool IsOpen() const { return m_stmt.IsPrepared(); }
    bool IsEOF() const { return m_eof; }
    void MoveNext();

    int GetFieldCount() const { return static_cast<int>(m_names.size()); }
    CVariant GetFieldValue(int index) const;
    CVariant GetFieldValue(const std::string& name) const;

private:
    CStatement m_stmt;
    std::vector<std::string> m_names;
    std::vector<FieldType> m_types;
    bool m_eof = true;
};

} // namespace nc
