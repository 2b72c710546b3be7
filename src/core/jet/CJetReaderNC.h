#pragma once
// Reads the tables of a Jet (.mdb) file through mdbtools: their definitions, their
// relations and their records, values taken from the raw bytes so that nothing is lost
// on the way (nulls apart from empty texts, characters outside the 16-bit range, doubles
// bit for bit). mdbtools stays behind this class: no other file includes it.
#include "core/db/TableDefinitions.h"
#include "core/engine/CVariant.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace nc {

// The file cannot be read as a Jet database; the text says why.
class CJetError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct CJetTableNC {
    CTableDef def;
    int64_t records = 0;        // as the table's definition counts them
    int64_t nextAutoNumber = 0; // the value the auto-increment field would give next; 0 if none
};

class CJetReaderNC {
public:
    explicit CJetReaderNC(const std::string& path);
    ~CJetReaderNC();
    CJetReaderNC(const CJetReaderNC&) = delete;
    CJetReaderNC& operator=(const CJetReaderNC&) = delete;

    // The user's tables (not the engine's system tables), in catalog order.
    std::vector<std::string> TableNames() const;
    CJetTableNC ReadTable(const std::string& name);
    // Every relation, enforced or not (attribute bit 2 marks one that is not).
    std::vector<CRelationInfo> Relations();
    // Calls row with the values of each record in field order, until it answers false;
    // answers the number of records read.
    int64_t ReadRecords(const std::string& table,
                        const std::function<bool(const std::vector<CVariant>&)>& row);

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

// Text as Jet stores it: UTF-16LE, or its compressed form (0xFF 0xFE, then runs of one
// byte per character switched by 0x00), turned into UTF-8 with surrogate pairs joined.
std::string JetTextToUtf8(const unsigned char* data, size_t size);

} // namespace nc
