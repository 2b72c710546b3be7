#pragma once
// Loading a checklist: from a Darwin Core Archive with a Taxon core (zip, tar, a folder with
// meta.xml) or from a delimited text file with a header of the same terms (a semicolon-separated
// file as people write them). The names go into a new file, in one transaction with one prepared
// insert, the indexes built after the rows; only a complete load replaces the checklist, so a stop
// or a failure leaves the one there was.
#include "core/port/COutcomeNC.h"

#include <string>

namespace nc {

class CUserInteractionNC;

// The terms of the checklist's columns, as a Taxon core or a header names them.
inline constexpr const char* kChecklistTerms[] = {"taxonID",
                                                  "scientificName",
                                                  "scientificNameAuthorship",
                                                  "taxonRank",
                                                  "taxonomicStatus",
                                                  "acceptedNameUsageID",
                                                  "family",
                                                  "genus",
                                                  "specificEpithet",
                                                  "infraspecificEpithet"};

// The caption of the load's progress and messages.
inline constexpr const char* kLoadChecklistCaption = "Load checklist";

// Loads source into the checklist file at checklistPath, replacing it whole when the load is
// complete. loadedOn: the date it notes (today's, YYYY-MM-DD, when empty). Done with the number of
// names; Refused for a file that holds no taxon names; Stopped or Failed leave the old file.
COutcomeNC LoadChecklist(CUserInteractionNC& port, const std::string& source,
                         const std::string& checklistPath, const std::string& loadedOn = {});

} // namespace nc
