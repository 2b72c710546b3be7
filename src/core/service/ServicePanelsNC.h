#pragma once
// What the three service panels share: choosing the database a panel works on, which then
// becomes the current database and is stored as the last one.
#include <optional>
#include <string>

namespace nc {

class CSettingsStoreNC;
class CUserInteractionNC;
struct CApplicationStateNC;

// The state a panel shows after a step: its information text and whether its action button
// (Check database, Update database) may be pressed.
struct CServicePanelStateNC {
    std::string info;
    bool actionEnabled = false;
};

// The file-open dialog of a panel; the chosen path becomes the current database and is stored.
std::optional<std::string> ChooseServiceDatabase(CUserInteractionNC& port, CSettingsStoreNC& settings,
                                                 CApplicationStateNC& app);

// The window title of a panel once a file is chosen.
std::string ServicePanelTitle(const std::string& caption, const std::string& path);

} // namespace nc
