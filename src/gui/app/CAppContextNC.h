#pragma once
// What every window of the program shares: the interaction port, the settings
// store, the application state (the current database) and the program directory.
#include "core/app/ShellCommandsNC.h"

#include <QString>

namespace nc {

class CSettingsStoreNC;
class CUserInteractionNC;

struct CAppContextNC {
    CUserInteractionNC& port;
    CSettingsStoreNC& settings;
    CApplicationStateNC state;
    QString programDir; // where the executable lives, with a trailing "/"
};

} // namespace nc
