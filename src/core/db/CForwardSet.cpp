/*
 * A read-only record set that steps forward through the rows of any query. Open reads each
 * column's name and declared type once. Each value is then typed by that column's type, and a
 * field can be looked up by name or by index.
 */
#include "core/db/CForwardSet.h"

#include "core/db/CRecordSet.h"
#include "core/db/TableDefinitions.h"
#include "core/db/TextFunctions.h"
#include "core/engine/CEngineError.h"

#include <strings.h>

namespace nc {

// A column with no declared type, such as an expression, keeps FieldType::Unknown, and
// VariantFromColumn is given that type.
void CForwardSet::Open(CDatabase& db, const std::string& sql) {
    Close();
    CStatement st(db, sql);
    m_names.clear();
    m_types.clear();
    for (int i = 0; i < st.ColumnCount(); ++i) {
        m_names.push_back(st.ColumnName(i));
        FieldType type = FieldType::Unknown;
        int size = 0;
        const std::string decl = st.ColumnDeclType(i);
        if (!decl.empty()) TypeFromDeclared(decl, type, size);
        m_types.push_back(type);
    }
    // The statement is taken over only after the columns are read. The first Step then makes a
    // query with no rows EOF at once, so MoveNext and GetFieldValue throw.
    m_stmt = std::move(st);
    m_eof = !m_stmt.Step();
}

void CForwardSet::Close() {
    m_stmt = CStatement();
    m_eof = true;
}

void CForwardSet::MoveNext() {
    if (m_eof) throw CEngineError(EngineErrorNo::NoCurrentRecord, "No current record.");
    m_eof = !m_stmt.Step();
}

CVariant CForwardSet::GetFieldValue(int index) const {
    if (m_eof) throw CEngineError(EngineErrorNo::NoCurrentRecord, "No current record.");
    if (index < 0 || index >= GetFieldCount())
        throw CEngineError(EngineErrorNo::ItemNotFound, "Item not found in this collection.");
    return VariantFromColumn(m_stmt, index, m_types[static_cast<size_t>(index)]);
}

// Brackets are stripped and names compared without case, so "[Genus]" finds a column "genus". With
// duplicate names the first column wins.
CVariant CForwardSet::GetFieldValue(const std::string& name) const {
    const std::string n = StripBrackets(name);
    for (int i = 0; i < GetFieldCount(); ++i)
        if (strcasecmp(m_names[static_cast<size_t>(i)].c_str(), n.c_str()) == 0) return GetFieldValue(i);
    throw CEngineError(EngineErrorNo::ItemNotFound,
                       "Item not found in this collection: field '" + name + "'.");
}

} // namespace nc
