#pragma once
// Records from semicolon-separated text files into Collections or WorkNames: the header
// line of keywords, the field splitter, the conversions of the values, and the work name
// that every imported species name needs. A file goes in whole or not at all.
#include "core/app/CCommandContextNC.h"
#include "core/db/DataSet.h"
#include "core/port/COutcomeNC.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace nc {

class CDatabase;
class CRecordSet;
class CUserInteractionNC;

// The next field of the rest of a line; rest then holds what follows the field's ";".
// A field whose first character after blanks is a double quote is enclosed: it runs to the
// next quote that is not doubled (a doubled quote reads as one; ";", blanks and line breaks
// inside are kept), and what follows up to the ";" is added without its blanks; an enclosure
// never closed ends at the first ";" without its opening quote. Any other field runs to the
// next ";", is trimmed of blanks and tabs, and its quotes are text.
std::string NextCsvField(std::string_view& rest);

// The keywords of a table's header line, in the order the explanation lists them.
std::vector<std::string> ImportKeywords(DataSet table);

// Imports the file into the table in one transaction. Every refusal and a stop are told
// through the port and leave the database as it was; the closing count is the caller's.
COutcomeNC ImportCsvFile(CUserInteractionNC& port, CDatabase& db, DataSet table, const std::string& path);

// Records of a file in another layout, as rows of values under the keywords of the
// Collections import: the import takes them as it takes the lines of a semicolon-separated file.
class CImportRowsNC {
public:
    virtual ~CImportRowsNC() = default;
    virtual std::string Caption() const = 0; // of the progress
    // ImportKeywords(DataSet::Collections) names, one per column.
    virtual const std::vector<std::string>& Keywords() const = 0;
    // The next row's values by column, and the number of its line in the file; false after the
    // last row or when the file cannot be read further (then Error says why).
    virtual bool Next(std::vector<std::string>& values, int64_t& lineNumber) = 0;
    virtual std::string Error() const { return {}; }
    virtual int64_t Size() const = 0; // the whole, and what is done, in any unit
    virtual int64_t Done() const = 0;
    // How many rows there are, where known before they are read; -1 when not.
    virtual int64_t Rows() const { return -1; }
};

// Imports the rows into Collections as ImportCsvFile imports a file.
COutcomeNC ImportRows(CUserInteractionNC& port, CDatabase& db, CImportRowsNC& rows);

// "Done. 12 new records have been inserted.", then remarks (what became of values without a
// field) where the import has any.
std::string ImportDoneMessage(int64_t count, const std::string& remarks = {});

// The command of the forms: the explanation, the file choice (its path stored), the import,
// then the set requeried on the record that was current, the views told of the added records, and the count.
bool ImportCsvCommand(const CCommandContextNC& ctx, CRecordSet& set);

// The end of an import command around import: the set requeried on the record that was
// current, the views told of the added records, and the count with the remarks import left in
// *remarks (where given); false when the import did not complete.
bool FinishImportCommand(const CCommandContextNC& ctx, CRecordSet& set,
                         const std::function<COutcomeNC()>& import, const std::string* remarks = nullptr);

} // namespace nc
