#pragma once
// The Work names form's work: loading a work name, Save with the rename rules, New and
// Copy with a name no other work name has, deleting unlinked names, replacing a name in
// every record, the pick-list flag over the filter and the list of names and lengths.
#include "core/app/CCommandContextNC.h"
#include "core/lists/CTableau.h"

#include <string>

namespace nc {

class CDatabase;
class CNerivoCollectionsDoc;
class CSettingsStoreNC;
class CUserInteractionNC;
class CWorkNamesSetNC;
struct CZelle;

// What the form's controls hold.
struct CWorkNamesFormData {
    std::string name;
    bool selection = false;
    bool picklist = false;
    std::string shortInfo; // "count | position"
    std::string usage;     // "Used by 3 Collections records"; "" for no record shown
    bool operator==(const CWorkNamesFormData&) const = default;
};

CWorkNamesFormData LoadWorkNamesForm(CWorkNamesSetNC& set);
// How many Collections records carry the work name (one look-up in the index of species names).
int64_t WorkNameUsage(CDatabase& db, const std::string& name);
std::string WorkNameUsageText(int64_t records);

// Opening the form: the filter and sort of the work names from the settings store.
void WorkNamesFormInitialUpdate(CUserInteractionNC& port, CSettingsStoreNC& settings,
                                CNerivoCollectionsDoc& doc, const std::string& databasePath);

// Notices from other views (sender: the view that sent it, if any); true when the form must
// reload its record. Moves of the Collections views are theirs, not the work names'.
bool WorkNamesFormOnUpdate(CNerivoCollectionsDoc& doc, const CViewNC* sender, int code, const CZelle& hint);

// Save with the rename rules; false (nothing saved) on refusal.
bool SaveWorkNamesForm(const CCommandContextNC& ctx, CWorkNamesSetNC& set, const CWorkNamesFormData& data);

// The first name from start on that no work name has: start itself, or start with its trailing
// number counted up, keeping its digits ("new00", "new01", ...; "x9" goes on with "x10").
std::string FreeWorkName(CDatabase& db, const std::string& start);
// New ("new00" on) or Copy (the current name on) adds a work name and makes it current.
enum class NewWorkNameKind { New, Copy };
bool NewWorkNameCommand(const CCommandContextNC& ctx, CWorkNamesSetNC& set, NewWorkNameKind kind);

// Deletes every work name of the table that no Collections record uses.
bool DeleteUnlinkedWorkNamesCommand(const CCommandContextNC& ctx, CWorkNamesSetNC& set);

// Replaces the current work name in every Collections record by one the user chooses, then
// deletes the old name and makes the new one current.
bool ReplaceWorkNameCommand(const CCommandContextNC& ctx, CWorkNamesSetNC& set);

// Sets PicklistSpecies in every work name of the filter.
bool SetVisibilityCommand(const CCommandContextNC& ctx, CWorkNamesSetNC& set, bool visible);

// Every work name with the number of its characters, sorted by name.
CTableau NameAndLengthList(CDatabase& db);
// The list as plain text, one "name<TAB>length" line each, for a window without a preview.
std::string TableauText(const CTableau& table);

} // namespace nc
