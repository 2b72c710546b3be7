#pragma once
// Merging and adding databases: bringing the records of a source database into a goal
// database of the same structure. The goal is backed up first and changed one table at a
// time, each table in one transaction; the source is only read.
#include "core/engine/CVariant.h"
#include "core/port/CUserInteractionNC.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace nc {

class CDatabase;

inline constexpr const char* kMergePanelTitle = "NerivoCollections: Merge two databases.";
inline constexpr const char* kQuestionDatabaseName = "DBQuestion.mdb";
// Fewer records than this are merged or added without the progress window.
inline constexpr int64_t kProgressFromRecords = 100;

// The Open databases dialog: the two files of a merge or addition.
struct CDialogOpenTwoDatabasesModel : CDialogModel {
    bool Accept(CDialogModelVisitorNC& visitor) override { return visitor.Visit(*this); }
    std::string text = "Please choose carefully the two databases you want to merge. Notice that the target "
                       "database will be changed by the merging process. Therefore a backup will be stored "
                       "automatically. The source database will be unchanged.";
    std::string source;
    std::string goal;
};

// Decision codes of the control-merging dialog.
namespace MergeDecision {
constexpr int TakeSource = 997;
constexpr int KeepGoal = 999;
constexpr int NoDecision = 998;
constexpr int SourceForAll = 996;
constexpr int GoalForAll = 995;
constexpr int NoDecisionForAll = 994;
} // namespace MergeDecision

// One field of a parked record beside the goal's value.
struct CMergeFieldRowNC {
    std::string field;
    std::string source;
    std::string goal;
};

// The control-merging dialog: one parked record against its goal record; on OK the decision code.
struct CDialogMergeControlModel : CDialogModel {
    bool Accept(CDialogModelVisitorNC& visitor) override { return visitor.Visit(*this); }
    std::string keyText;
    int recordNumber = 0;
    int recordCount = 0;
    std::vector<CMergeFieldRowNC> rows;
    int code = MergeDecision::NoDecision;
};

struct CMergeOptionsNC {
    std::string source;
    std::string goal;
    // Ask for OK first (the panel); the command line's call is its own confirmation.
    bool confirm = true;
    // After each table ask "... ok" with OK and Cancel (Cancel stops asking).
    bool askAfterTable = true;
};

// What a merge did to the goal's collections.
struct CMergeCountsNC {
    int64_t appended = 0;
    int64_t filled = 0;    // goal records that took values from the source
    int64_t conflicts = 0; // source records parked in the question database
};

// Names a key criterion: [K1]=v1 AND [K2]=v2; text in apostrophes (inner ones doubled), NULL for
// null. No value for a key value of another kind, after the message for that key's position.
std::optional<std::string> KeyCriterion(CUserInteractionNC& port, const std::vector<std::string>& keys,
                                        const std::vector<CVariant>& values);

// The question database beside the goal.
std::string QuestionDatabasePath(const std::string& goalPath);
// Creates it when missing, replaces one of another structure version (kept under its backup name).
bool PrepareQuestionDatabase(CUserInteractionNC& port, const std::string& goalPath);

// Merge main run: work names by name, then every source collection appended.
// Merges databases table [Collections] (byId): collections matched by OccurrenceID, goal marks kept.
// An appended record keeps its OccurrenceID unless the goal holds that one already.
// Answers whether the run completed.
bool MergeMainRun(CUserInteractionNC& port, const CMergeOptionsNC& options, bool byId,
                  CMergeCountsNC* counts = nullptr);
// Control merging: the parked collections, decided one by one or for all that follow.
bool ControlMerging(CUserInteractionNC& port, const std::string& goal, bool confirm = true);
// Add databases: every source collection appended to the goal, its work names first; each keeps its
// OccurrenceID unless the goal holds that one already (then it gets a new one).
bool AddDatabases(CUserInteractionNC& port, const CMergeOptionsNC& options, int64_t* added = nullptr);

// Source collections that equal a goal collection in every field but ID: (source ID, goal ID).
// goalWithSource: the goal with the source attached as "src".
std::vector<std::pair<int64_t, int64_t>> DuplicatesForAddition(CUserInteractionNC& port,
                                                               CDatabase& goalWithSource);
// Check preconditions for addition: tells how many (and which) records Add would duplicate.
bool CheckPreconditionsForAddition(CUserInteractionNC& port, const std::string& source,
                                   const std::string& goal);

} // namespace nc
