#pragma once
// Routines the record views call: moving by a number of records, the jump by a
// stored distance, and replacing a work name in every Collections record.
#include "core/app/CCommandContextNC.h"
#include "core/port/CUserInteractionNC.h"

#include <climits>
#include <cstdint>
#include <string>
#include <vector>

namespace nc {

class CDatabase;
class CNerivoCollectionsDoc;
class CRecordSet;
class CSettingsStoreNC;
class CViewNC;

constexpr int MoveToFirst = INT_MIN;
constexpr int MoveToLast = INT_MAX;

// Refused (false, nothing moved) while the document holds unsaved form edits.
bool MoveBy(CUserInteractionNC& port, int n, CNerivoCollectionsDoc& doc, CRecordSet& set, int64_t& bookmark);

// The jump dialog: one edit field holding the distance.
struct CJumpDialogModel : CDialogModel {
    bool Accept(CDialogModelVisitorNC& visitor) override { return visitor.Visit(*this); }
    std::string title = "Jump to a distant record";
    std::string information =
        "Sometimes you want to go to a record quite a distance from those of the current "
        "record. In such a case you can estimate the distance and make a jump in that "
        "direction. You can repeat the jump by pressing the key-combination 'Ctrl F3'.";
    std::string prompt =
        "Type in a positive number to go that many records ahead or a negative number to go back, "
        "and click [OK]";
    std::string distance;
};

// With ask the dialog offers the stored distance and stores what was typed; without it
// (Repeat jump) the stored distance is used. The other views are told the record moved.
enum class JumpKind { Ask, Repeat };
bool JumpByDistance(const CCommandContextNC& ctx, JumpKind kind, CRecordSet& set, int64_t& bookmark);

// The replace dialog: two lists of every work name.
struct CErsetzenDialogModel : CDialogModel {
    bool Accept(CDialogModelVisitorNC& visitor) override { return visitor.Visit(*this); }
    std::string title = "Replace the code of a species name";
    std::string information =
        "In all records of all tables in the database the first text will be replaced by "
        "the second text.";
    std::vector<std::string> names;
    int oldIndex = -1; // selection in "Replace this text"
    int newIndex = -1; // selection in "by this text"
};

// A work name renamed from oldName to newName: the Collections records that carry it follow, also
// where only its letter case changed, which the relation's cascading update does not see. Answers the
// number of records that changed.
int64_t CarryWorkNameToCollections(CDatabase& db, const std::string& oldName, const std::string& newName);

// Renames old to new in the SpeciesName of every Collections record (set code 29 only).
bool ReplaceWorkNameInCollections(CUserInteractionNC& port, CDatabase& db, int setCode, std::string& oldName,
                                  std::string& newName, bool quiet);

} // namespace nc
