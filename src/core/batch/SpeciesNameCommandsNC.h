#pragma once
// The species-name commands over the records of a filter: split all names, and lift the
// subspecies and varieties to species level.
#include "core/app/CCommandContextNC.h"
#include "core/batch/BatchRunNC.h"

namespace nc {

class CRecordSet;
class CUserInteractionNC;

// Writes family, genus, epithet, subspecies and variety of every record of the set's filter from
// its species name, in one transaction; names that do not fit are reported and left unchanged, and a
// genus the table does not know keeps the family the record holds. A record that cannot be written
// stops the run there (see RunBatch).
COutcomeNC SplitAllSpeciesNames(const CCommandContextNC& ctx, CRecordSet& set, CBatchCountsNC& counts);
// The menu command: the information box, the run, the set back at its record, the views told the edit ended.
bool SplitAllSpeciesNamesCommand(const CCommandContextNC& ctx, CRecordSet& set);

// Gives every record of the filter whose name holds "ssp." (or "ssp", "subsp.") or "var." the name
// genus + " " + epithet (added to the work names when missing) and empty subspecies and variety.
// A record that cannot be written stops the run there (see RunBatch).
COutcomeNC LiftNamesToSpeciesLevel(const CCommandContextNC& ctx, CRecordSet& set, CBatchCountsNC& counts);
// The menu command: information box with the backup box, the confirmation word, the backup,
// the run, the set requeried at its first record, the views told the edit ended.
bool LiftNamesCommand(const CCommandContextNC& ctx, CRecordSet& set);

} // namespace nc
