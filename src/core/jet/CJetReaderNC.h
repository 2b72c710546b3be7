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
    // Indexes of the file that def does not hold (over several fields, or on no field that can
    // be placed), by name: the conversion names them rather than drop them in silence.
    std::vector<std::string> indexesLeft;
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

// Values as Jet stores them, written the way this program writes them. Each refuses (CJetError)
// what no valid file holds.

// A date: days since 1899-12-30 with the time of day as fraction, which counts forward from the
// day also for days before 1899-12-30 (-1.25 is 1899-12-29 06:00). "YYYY-MM-DD HH:MM:SS",
// rounded to the second within its day, from 0100-01-01 to 9999-12-31.
std::string JetDateText(double days);
// A currency amount, kept as ten-thousandths: its exact text with four decimals.
std::string JetCurrencyText(int64_t tenThousandths);
// A decimal value (a sign byte, then a 128-bit magnitude as four 32-bit words, the most
// significant first), with scale digits after the point: its exact text.
std::string JetDecimalText(const unsigned char* data, size_t size, int scale);
// A replication ID of 16 bytes: "{8-4-4-4-12}" in upper-case hexadecimal, the first three
// groups little-endian as Jet keeps them.
std::string JetGuidText(const unsigned char* data, size_t size);

} // namespace nc
