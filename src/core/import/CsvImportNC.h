#pragma once
// Records from semicolon-separated text files into Collections or WorkNames: the header
// line of keywords, the field splitter, the conversions of the values, and the work name
// that every imported species name needs. A file goes in whole or not at all.
#include "core/app/CCommandContextNC.h"
#include "core/db/DataSet.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace nc {

class CDatabase;
class CRecordSet;
class CUserInteractionNC;

// The next field of the rest of a line; rest then holds what follows the field's ";".
// A ";" inside double quotes belongs to the field; the field is trimmed and loses one
// enclosing quote at each end, and inside enclosing quotes a doubled quote reads as one.
std::string NextCsvField(std::string_view& rest);

// The keywords of a table's header line, in the order the explanation lists them.
std::vector<std::string> ImportKeywords(DataSet table);

struct CImportResult {
    enum class Outcome { Done, Refused, Stopped };
    Outcome outcome = Outcome::Refused;
    int64_t count = 0; // records inserted (0 unless Done)
};

// Imports the file into the table in one transaction. Every refusal and a stop are told
// through the port and leave the database as it was; the closing count is the caller's.
CImportResult ImportCsvFile(CUserInteractionNC& port, CDatabase& db, DataSet table, const std::string& path);

// "Done. 12 new records have been inserted."
std::string ImportDoneMessage(int64_t count);

// The command of the forms: the explanation, the file choice (its path stored), the import,
// then the set requeried on the record that was current, notice -7 and the count.
bool ImportCsvCommand(const CCommandContextNC& ctx, CRecordSet& set);

} // namespace nc
