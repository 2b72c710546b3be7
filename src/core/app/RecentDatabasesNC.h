#pragma once
// The databases opened last, newest first, kept in a settings section of their own
// for the File menu.
#include <string>
#include <vector>

namespace nc {

class CSettingsStoreNC;

inline constexpr const char* SectionRecentDatabases = "RecentDatabases";
inline constexpr int RecentDatabasesLimit = 8;

// The stored list, newest first, without gaps or repeats.
std::vector<std::string> RecentDatabases(CSettingsStoreNC& settings);
// Puts path at the front; an older entry of the same path goes, the ninth drops off.
void AddRecentDatabase(CSettingsStoreNC& settings, const std::string& path);
// Takes path out of the list (a file that is gone or refused).
void RemoveRecentDatabase(CSettingsStoreNC& settings, const std::string& path);

} // namespace nc
