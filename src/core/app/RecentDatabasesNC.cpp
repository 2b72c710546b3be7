/*
 * Keeps the recent-database list in one settings section as keys File1 to File8. Every change
 * reads the whole list through RecentDatabases, edits it in memory and rewrites every slot through
 * Store, so gaps and repeated entries in the stored keys are gone after the next change.
 */
#include "core/app/RecentDatabasesNC.h"

#include "core/app/CSettingsStoreNC.h"

#include <algorithm>

namespace nc {

namespace {

// Slot index 0 maps to the key File1.
std::string Key(int i) {
    return "File" + std::to_string(i + 1);
}

void Store(CSettingsStoreNC& settings, const std::vector<std::string>& list) {
    // The store cannot delete one key: unused slots are written empty.
    for (int i = 0; i < RecentDatabasesLimit; ++i)
        settings.WriteText(SectionRecentDatabases, Key(i),
                           i < static_cast<int>(list.size()) ? list[static_cast<size_t>(i)] : "");
}

} // namespace

std::vector<std::string> RecentDatabases(CSettingsStoreNC& settings) {
    std::vector<std::string> list;
    for (int i = 0; i < RecentDatabasesLimit; ++i) {
        std::string path = settings.GetText(SectionRecentDatabases, Key(i), "");
        // Empty slots and later repeats are skipped, so the first occurrence of a path keeps its
        // place.
        if (!path.empty() && std::find(list.begin(), list.end(), path) == list.end())
            list.push_back(std::move(path));
    }
    return list;
}

void AddRecentDatabase(CSettingsStoreNC& settings, const std::string& path) {
    if (path.empty()) return;
    std::vector<std::string> list = RecentDatabases(settings);
    // Erasing before inserting moves an existing path to the front instead of doubling it; a list
    // that was already full grows to 9 and is then cut back.
    std::erase(list, path);
    list.insert(list.begin(), path);
    if (list.size() > static_cast<size_t>(RecentDatabasesLimit)) list.resize(RecentDatabasesLimit);
    Store(settings, list);
}

void RemoveRecentDatabase(CSettingsStoreNC& settings, const std::string& path) {
    std::vector<std::string> list = RecentDatabases(settings);
    // The store is written only when the path was actually in the list.
    if (std::erase(list, path) > 0) Store(settings, list);
}

} // namespace nc
