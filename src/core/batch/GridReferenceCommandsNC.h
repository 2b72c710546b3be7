#pragma once
// The grid-reference commands of the Collections form: the grid reference of every
// record of the filter from its latitude and longitude, and the co-ordinates from
// the grid reference.
#include "core/app/CCommandContextNC.h"
#include "core/batch/BatchRunNC.h"
#include "core/batch/GridReferencesNC.h"
#include "core/port/CUserInteractionNC.h"

#include <string>
#include <vector>

namespace nc {

class CRecordSet;

// The dialog of both commands: a text, the resolution list (grid references only) and two check
// boxes, the second offering the backup.
struct CGridDialogModel : CDialogModel {
    bool Accept(CDialogModelVisitorNC& visitor) override { return visitor.Visit(*this); }
    std::string title;
    std::string text;
    std::string helpTopic;
    std::string resolutionLabel; // empty: no resolution list
    std::vector<std::string> resolutions;
    int resolution = 0;
    std::string checkOneLabel;
    bool checkOne = true;
    std::string backupLabel;
    bool backup = true;
};

// The texts of the resolutions, by number of letters.
const std::vector<std::string>& GridResolutionTexts();

// Why the records a command left as they were were left: the end of its closing message.
inline constexpr const char* kGridReferencesUnchanged =
    "no latitude or longitude (0/0 is taken as not set), or outside the globe or the range of the "
    "tree-atlas notation.";
inline constexpr const char* kCoordinatesUnchanged =
    "their grid references are empty, cannot be read or name the cell of co-ordinates not set (0/0).";

struct CGridReferenceOptions {
    int letters = 0; // 0 to kMaxGridLetters
    GridNotation notation = GridNotation::Qdgc;
};
// Writes GridRef of every record of the set's filter. A record without latitude or longitude, or
// with 0/0 (not set), keeps its grid reference; so does one outside the globe or the tree-atlas
// range, after its report.
COutcomeNC CalculateGridReferences(const CCommandContextNC& ctx, CRecordSet& set,
                                   CGridReferenceOptions options, CBatchCountsNC& counts);
bool CalculateGridReferencesCommand(const CCommandContextNC& ctx, CRecordSet& set);

// Writes Latitude and Longitude of every record of the filter from its grid reference. A record
// whose grid reference is empty, cannot be read or names the cell with its corner at 0/0 (that of
// co-ordinates not set) keeps its co-ordinates.
COutcomeNC CalculateCoordinates(const CCommandContextNC& ctx, CRecordSet& set, GridPointKind kind,
                                CBatchCountsNC& counts);
bool CalculateCoordinatesCommand(const CCommandContextNC& ctx, CRecordSet& set);

} // namespace nc
