#pragma once
// The menu commands of the checklist: "Load checklist..." and "Check names against the
// checklist..." of the Collections views and the Work names form. The review of the proposals is
// the window's: it gets the result and answers what the user accepted.
#include "core/app/CCommandContextNC.h"
#include "core/namecheck/NameCheckNC.h"

#include <functional>

namespace nc {

class CRecordSet;

// Shows the proposals; true with the acceptance filled in when the user accepted some.
using CNameReviewNC = std::function<bool(const CNameCheckResultNC&, CNameAcceptanceNC&)>;

// Asks for a checklist file (an archive with a Taxon core, or a text file) and loads it into the
// checklist the settings name, which Split species name and the data checks then take families from.
bool LoadChecklistCommand(const CCommandContextNC& ctx);

// Checks the work names the set's filter uses (of its Collections records, or its work names), shows
// the table in the preview, lets review choose and writes what it accepted, undoably.
bool CheckNamesCommand(const CCommandContextNC& ctx, CRecordSet& set, const CNameReviewNC& review);

// "No work name of the filter has a proposal ..." and the like: what the command says when there is
// nothing to review.
std::string NothingToReviewText(const CNameCheckResultNC& result);

} // namespace nc
