/*
 * Keeps where the checklist file lies, its tables and its one-row description, and answers the
 * family of a genus from it. UseChecklistFamilies opens the chosen file read-only, checks it with
 * ReadChecklistInfo and prepares one family query. FamilyFromChecklist runs that query by GenusKey
 * and caches each answer, found or not. UseChecklistFamilies, ChecklistFamiliesPath and
 * FamilyFromChecklist each take the family source's mutex, so switching checklists and looking up
 * a genus never overlap. A new file gets CreateChecklistTables, then its rows, then
 * CreateChecklistIndexes.
 */
#include "core/checklist/ChecklistStoreNC.h"
#include "core/app/CSettingsStoreNC.h"
#include "core/engine/CDatabase.h"
#include "core/engine/CEngineError.h"
#include "core/engine/CStatement.h"

#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <unordered_map>

namespace nc {

std::string DefaultChecklistPath() {
    std::filesystem::path base;
    // XDG_CONFIG_HOME counts only as an absolute path; a relative or empty one falls back to
    // HOME/.config, and without HOME to the temporary directory.
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg == '/')
        base = xdg;
    else if (const char* home = std::getenv("HOME"); home && *home)
        base = std::filesystem::path(home) / ".config";
    else
        base = std::filesystem::temp_directory_path();
    return (base / "Kestrano" / "NerivoCollections-checklist.db").string();
}

std::string ChecklistPath(CSettingsStoreNC& settings) {
    // An empty or missing setting gives the default path.
    const std::string chosen = settings.GetText(kChecklistSection, kChecklistFileKey, "");
    return chosen.empty() ? DefaultChecklistPath() : chosen;
}

void CreateChecklistTables(CDatabase& db) {
    db.Execute("CREATE TABLE [names]([taxonID] TEXT, [scientificName] TEXT, [authorship] TEXT, [rank] TEXT, "
               "[status] TEXT, [acceptedID] TEXT, [family] TEXT, [genus] TEXT, [epithet] TEXT, "
               "[infraspecificEpithet] TEXT, [nameKey] TEXT, [genusKey] TEXT)");
    // Holds one row: WriteChecklistInfo deletes before inserting and ReadChecklistInfo reads with
    // LIMIT 1.
    db.Execute("CREATE TABLE [checklist]([loaded] TEXT, [source] TEXT, [names] INTEGER)");
}

void CreateChecklistIndexes(CDatabase& db) {
    db.Execute("CREATE INDEX [names_nameKey] ON [names]([nameKey])");
    db.Execute("CREATE INDEX [names_genusKey] ON [names]([genusKey])");
    db.Execute("CREATE INDEX [names_taxonID] ON [names]([taxonID])");
}

std::optional<CChecklistInfoNC> ReadChecklistInfo(CDatabase& db) {
    try {
        CStatement st(db, "SELECT [loaded],[source],[names] FROM [checklist] LIMIT 1");
        // An empty [checklist] table gives no info, like a missing one.
        if (!st.Step()) return std::nullopt;
        return CChecklistInfoNC{st.ColumnText(0), st.ColumnText(1), st.ColumnInt(2)};
    } catch (const CEngineError&) {
        return std::nullopt; // no table of ours: another kind of database
    }
}

void WriteChecklistInfo(CDatabase& db, const CChecklistInfoNC& info) {
    db.Execute("DELETE FROM [checklist]");
    CStatement st(db, "INSERT INTO [checklist]([loaded],[source],[names]) VALUES (?1,?2,?3)");
    st.BindText(1, info.loaded);
    st.BindText(2, info.source);
    st.BindInt(3, info.names);
    st.Step();
}

// 'Ab rus' gives 'abrus'; only ASCII A to Z are lowered, and every other byte passes unchanged.
std::string GenusKey(std::string_view genus) {
    std::string key;
    key.reserve(genus.size());
    for (std::size_t i = 0; i < genus.size(); ++i) {
        const char c = genus[i];
        if (c == ' ' || c == '\t') continue;
        if (genus.substr(i).starts_with("\xC3\x97")) { // the multiplication sign of a hybrid genus
            // This ++i passes the sign's first byte and the loop's ++i passes its second.
            ++i;
            continue;
        }
        key += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    }
    return key;
}

namespace {

// The checklist whose families are in use, opened read-only, with the families already read.
struct CFamilySourceNC {
    // Guards every field below; each function of the family source takes it first.
    std::mutex lock;
    std::string path;
    std::unique_ptr<CDatabase> db;
    std::unique_ptr<CStatement> query;
    // Genus key to family, nullopt included for a genus the checklist does not know, so a miss
    // also costs one query only.
    std::unordered_map<std::string, std::optional<std::string>> known;
};

CFamilySourceNC& FamilySource() {
    static CFamilySourceNC source;
    return source;
}

} // namespace

void UseChecklistFamilies(const std::string& path) {
    CFamilySourceNC& s = FamilySource();
    std::lock_guard guard(s.lock);
    // The statement is dropped before the database it was prepared on, so it never outlives it.
    s.query.reset();
    s.db.reset();
    s.known.clear();
    s.path.clear();
    std::error_code ec;
    // A missing path or a non-file leaves the source off, with everything already cleared.
    if (path.empty() || !std::filesystem::is_regular_file(path, ec)) return;
    try {
        auto db = std::make_unique<CDatabase>();
        db->Open(path, {.exclusive = false, .readOnly = true});
        // A file without a description row is not taken: the local database closes on return and
        // the source stays off.
        if (!ReadChecklistInfo(*db)) return;
        // The accepted name of the genus itself first, then any accepted name in it, then the rest.
        s.query = std::make_unique<CStatement>(
            *db, "SELECT [family] FROM [names] WHERE [genusKey]=?1 AND [family]<>'' ORDER BY "
                 "CASE WHEN [status]='accepted' THEN 0 ELSE 1 END, CASE WHEN [rank]='genus' THEN 0 ELSE 1 "
                 "END LIMIT 1");
        // Set only once the query is prepared, so the source is either fully on or has no query.
        s.db = std::move(db);
        s.path = path;
    } catch (const CEngineError&) {
        // Any engine error while opening or preparing leaves the source off.
        s.query.reset();
    }
}

std::string ChecklistFamiliesPath() {
    CFamilySourceNC& s = FamilySource();
    std::lock_guard guard(s.lock);
    return s.path;
}

std::optional<std::string> FamilyFromChecklist(std::string_view genus) {
    CFamilySourceNC& s = FamilySource();
    std::lock_guard guard(s.lock);
    if (!s.query) return std::nullopt;
    std::string key = GenusKey(genus);
    // A genus of blanks only gives an empty key and no lookup.
    if (key.empty()) return std::nullopt;
    if (const auto it = s.known.find(key); it != s.known.end()) return it->second;
    std::optional<std::string> family;
    try {
        // Reset after reading too, so the statement holds no read open between lookups.
        s.query->Reset();
        s.query->BindText(1, key);
        if (s.query->Step()) family = s.query->ColumnText(0);
        s.query->Reset();
    } catch (const CEngineError&) {
        // A checklist that cannot be read now gives no family: the built-in table answers.
    }
    // Cached even after an engine error, so that genus is not asked again until
    // UseChecklistFamilies clears the cache.
    s.known.emplace(std::move(key), family);
    return family;
}

} // namespace nc
