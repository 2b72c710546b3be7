#pragma once
// The species-name commands of the Collections form: split or build the name of the
// record the form shows (in the form's texts, saved with the record), split all names
// of the filter, and lift the subspecies and varieties of the filter to species level.
#include "core/app/CCommandContextNC.h"
#include "core/batch/BatchRunNC.h"

namespace nc {

class CRecordSet;
class CUserInteractionNC;
struct CCollectionsFormData;

// The form's family, genus, epithet, subspecies and variety from its species name, also when the
// name does not fit (after the message).
void SplitSpeciesNameInForm(CUserInteractionNC& port, CCollectionsFormData& form);
// The form's species name from its genus, epithet, subspecies and variety.
void ConstructSpeciesNameInForm(CUserInteractionNC& port, CCollectionsFormData& form);

// Writes family, genus, epithet, subspecies and variety of every record of the set's filter from
// its species name, in one transaction; names that do not fit are reported and left unchanged.
BatchEnd SplitAllSpeciesNames(const CCommandContextNC& ctx, CRecordSet& set, CBatchCountsNC& counts);
// The menu command: the information box, the run, the set back at its record, the views told the edit ended.
bool SplitAllSpeciesNamesCommand(const CCommandContextNC& ctx, CRecordSet& set);

// Gives every record of the filter whose name holds "ssp." or "var." the name genus + " " +
// epithet (added to the work names when missing) and empty subspecies and variety.
BatchEnd LiftNamesToSpeciesLevel(const CCommandContextNC& ctx, CRecordSet& set, CBatchCountsNC& counts);
// The menu command: information box with the backup box, the confirmation word, the backup,
// the run, the set requeried at its first record, the views told the edit ended.
bool LiftNamesCommand(const CCommandContextNC& ctx, CRecordSet& set);

} // namespace nc
