/*
 * Gives the structure readers the program's own files: each method forwards to the matching free
 * function for the database held by reference.
 */
#include "core/service/CDefinitionReaderNC.h"

#include "core/engine/CDatabase.h"

namespace nc {

std::vector<std::string> CSqliteDefinitionReaderNC::TableNames() {
    return TableDefNames(m_db);
}

CTableDef CSqliteDefinitionReaderNC::Table(const std::string& name) {
    return ReadTableDef(m_db, name);
}

std::vector<CRelationInfo> CSqliteDefinitionReaderNC::Relations() {
    return ReadRelations(m_db);
}

} // namespace nc
