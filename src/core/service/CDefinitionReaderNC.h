#pragma once
// Reads the structure of a database file: its tables with their fields and indexes, and
// its relations. The structure check and update see a file only through this reader, so
// that a file of another engine can be checked once a reader for it exists.
#include "core/db/TableDefinitions.h"

#include <string>
#include <vector>

namespace nc {

class CDatabase;

class CDefinitionReaderNC {
public:
    virtual ~CDefinitionReaderNC() = default;
    // The names of the user tables, in creation order.
    virtual std::vector<std::string> TableNames() = 0;
    // One table's fields and indexes; raises CEngineError when the table cannot be read.
    virtual CTableDef Table(const std::string& name) = 0;
    virtual std::vector<CRelationInfo> Relations() = 0;
};

// The reader of the program's own database files.
class CSqliteDefinitionReaderNC : public CDefinitionReaderNC {
public:
    explicit CSqliteDefinitionReaderNC(CDatabase& db) : m_db(db) {}
    std::vector<std::string> TableNames() override;
    CTableDef Table(const std::string& name) override;
    std::vector<CRelationInfo> Relations() override;

private:
    CDatabase& m_db;
};

} // namespace nc
