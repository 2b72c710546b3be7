#pragma once
// The checklist of names the user loads once and keeps: an SQLite file of its own beside the
// settings (or wherever the user chose to keep one shared between collections). This is the part
// every layer may read: where the file is, its table of names, what was loaded when, and the family
// a genus belongs to, which Split species name and the data checks take from it once it is there.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace nc {

class CDatabase;
class CSettingsStoreNC;

// The settings words of the checklist file the user chose.
inline constexpr const char* kChecklistSection = "Checklist";
inline constexpr const char* kChecklistFileKey = "File";

// The checklist beside the settings: $XDG_CONFIG_HOME (else
// ~/.config)/Kestrano/NerivoCollections-checklist.db.
std::string DefaultChecklistPath();
// The checklist the user chose in the settings, else the default one.
std::string ChecklistPath(CSettingsStoreNC& settings);

// The table of a checklist file and its columns, in this order.
inline constexpr const char* kChecklistNamesTable = "names";
// Creates the tables of a new checklist file, without the indexes (built after the rows).
void CreateChecklistTables(CDatabase& db);
// The indexes on the keys and the taxon IDs.
void CreateChecklistIndexes(CDatabase& db);

// What a checklist file says of itself.
struct CChecklistInfoNC {
    std::string loaded; // the date it was loaded, YYYY-MM-DD
    std::string source; // the file it was loaded from
    int64_t names = 0;
};
// The description of an open checklist; none where the file is no checklist of ours.
std::optional<CChecklistInfoNC> ReadChecklistInfo(CDatabase& db);
void WriteChecklistInfo(CDatabase& db, const CChecklistInfoNC& info);

// The genus key of a genus: its letters in lower case (ASCII), a hybrid sign and blanks dropped.
std::string GenusKey(std::string_view genus);

// The families of the checklist in use: once set to a checklist file that exists, FamilyFromChecklist
// answers the family of a genus from it (the accepted genus first), read once per genus. Setting an
// empty path, or a file that is no checklist, turns it off.
void UseChecklistFamilies(const std::string& path);
// The file whose families are in use; empty when none is.
std::string ChecklistFamiliesPath();
// The family the checklist in use gives the genus; none without a checklist or where it does not know
// the genus.
std::optional<std::string> FamilyFromChecklist(std::string_view genus);

} // namespace nc
