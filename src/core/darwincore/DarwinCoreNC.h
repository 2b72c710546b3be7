#pragma once
// Darwin Core: the records of a filter published as an archive that the aggregators harvest
// (occurrence.txt, meta.xml and eml.xml in a zip), and occurrence files or archives from
// aggregators read back into Collections through the import's frame.
#include "core/app/CCommandContextNC.h"
#include "core/checks/DataChecksNC.h"
#include "core/import/CsvImportNC.h"
#include "core/port/CUserInteractionNC.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace nc {

class CDatabase;
class CRecordSet;
class CSettingsStoreNC;

// The dataset's metadata and the codes of the occurrence IDs; kept in section "DarwinCore".
struct CDialogDarwinCoreNC : CDialogModel {
    bool Accept(CDialogModelVisitorNC& visitor) override { return visitor.Visit(*this); }
    enum Licence { Cc0 = 0, CcBy = 1, CcByNc = 2 };
    std::string institutionCode;
    std::string collectionCode;
    std::string title;
    std::string publisher;
    std::string contactName;
    std::string contactEmail;
    int licence = Cc0;
};
// The message naming the metadata an archive cannot go without, or nothing when all are given.
std::string MissingDarwinCoreMetadata(const CDialogDarwinCoreNC& metadata);
// Why the metadata cannot make an archive: the message of MissingDarwinCoreMetadata, or the one
// naming a character that XML cannot hold (texts that are not UTF-8 are read as code page 1252
// first); nothing when it can.
std::string DarwinCoreMetadataRefusal(const CDialogDarwinCoreNC& metadata);
void LoadDarwinCoreSettings(CSettingsStoreNC& settings, CDialogDarwinCoreNC& model);
void StoreDarwinCoreSettings(CSettingsStoreNC& settings, const CDialogDarwinCoreNC& model);
// The captions of the licences, in the order of CDialogDarwinCoreNC::Licence.
std::vector<std::string> DarwinCoreLicenceNames();

// What a Date field gives eventDate: yyyymmdd as 1999-03-07, yyyymm00 or yyyymm as 1999-03,
// yyyy0000 or yyyy as 1999.
enum class EventDateRead { Empty, Ok, NotStandardised, Impossible };
EventDateRead EventDateOfDate(std::string_view date, std::string& eventDate);

struct CDarwinCoreExportResult {
    COutcomeNC outcome; // Done carries the count of records
    int64_t records = 0;
    int64_t recordsWithProblems = 0; // records with a value left out of its term
    int64_t recordsFlagged = 0;      // exported records with a flag of the checks
    std::string summary;             // the closing message
    std::string problemList;         // the file beside the archive; empty when every value went in
};

struct CDarwinCoreExportOptions {
    std::string filter;  // the WHERE text of the records; empty for all
    std::string pubDate; // yyyy-mm-dd of eml.xml; empty for today
};

// Writes the archive; every refusal and a stop are told through the port, the summary is the caller's.
// Where checked holds the findings of the data checks over the same filter, each finding of an
// exported record is a line of the problem list too (term: the flag's short name, value: the
// fields concerned, reason: the flag's sentence).
CDarwinCoreExportResult ExportDarwinCoreArchive(CUserInteractionNC& port, CDatabase& db,
                                                const CDialogDarwinCoreNC& metadata,
                                                const CDarwinCoreExportOptions& options,
                                                const std::string& zipPath,
                                                const CDataCheckResultNC* checked = nullptr);

// The offer of the checks before an export: "Check the data of the N records before export?" Yes
// runs the chosen checks over the filter (progress and Stop), shows the count of each flag and
// asks whether to go on (OK) or write nothing (Cancel); No goes on without checks; Cancel, a stop
// or a failure of the checks writes nothing.
enum class ExportCheckAnswer { Unchecked, Checked, Cancelled };
ExportCheckAnswer OfferChecksBeforeExport(CUserInteractionNC& port, CDatabase& db, const std::string& filter,
                                          int64_t records, const CDataCheckOptionsNC& options,
                                          CDataCheckResultNC& result);
// The question of the offer, and the counts it shows after the checks (one line per chosen flag).
std::string ExportCheckQuestion(int64_t records);
std::string ExportCheckCounts(const CDataCheckResultNC& result, const CDataCheckOptionsNC& options);
// The command of the views: the metadata dialog (its answers stored), the file choice, the export.
bool ExportDarwinCoreCommand(const CCommandContextNC& ctx, CRecordSet& set);

// Imports an occurrence file (tab-separated, a header of term names) or an archive (its meta.xml
// names the core file and its columns) into Collections, in one transaction, after the user has
// seen the mapping, the values only Notes can keep (with their counts) and the first rows, and
// agreed: Yes keeps those values in Notes, No leaves them out. When the import is done,
// keptSummary (where given) tells what was kept or left out, for the end message.
COutcomeNC ImportDarwinCoreFile(CUserInteractionNC& port, CDatabase& db, const std::string& path,
                                std::string* keptSummary = nullptr);
bool ImportDarwinCoreCommand(const CCommandContextNC& ctx, CRecordSet& set);

} // namespace nc
