#pragma once
// The database side of the main window's commands: which database is current
// at start, the window title, File/New, File/Open, File/Save as and Reset settings.
// The windows call these and then repaint and send the notices.
#include <string>

namespace nc {

class CSettingsStoreNC;
class CUserInteractionNC;

inline constexpr const char* DefaultDatabasePath = "./no database.mdb";
inline constexpr const char* NoDatabase = "no database";
inline constexpr const char* SectionDatabase = "Database";
inline constexpr const char* KeyDatabaseFile = "DBFilename";

// The one piece of application state that changes during a run.
struct CApplicationStateNC {
    std::string currentDatabasePath = DefaultDatabasePath;
};

// File name of path without its last four characters (".mdb") + "......NerivoCollections, Nerivolab 2012".
std::string MainWindowTitle(const std::string& path);

// The stored database when it can be read and identifies as current (its findings shown),
// otherwise the default path. The stored value is left as it is.
std::string StartupDatabasePath(CUserInteractionNC& port, CSettingsStoreNC& settings);

// True when the file exists and can be opened for reading.
bool IsReadableFile(const std::string& path);

// Every database that becomes current goes to the front of the recent list.
// File/New: asks for a name (again after Cancel on an existing file), keeps an existing
// file as its backup, creates the database. True when a new database became current.
bool FileNewCommand(CUserInteractionNC& port, CSettingsStoreNC& settings, CApplicationStateNC& app);
// File/Open steps after the windows are closed: choose, identify, accept only "current".
bool FileOpenCommand(CUserInteractionNC& port, CSettingsStoreNC& settings, CApplicationStateNC& app);
// File/Open of a file already chosen (the command line, a dropped file, the recent list):
// identify it with its messages and make it current only when it is "current".
bool OpenDatabaseFile(CUserInteractionNC& port, CSettingsStoreNC& settings, CApplicationStateNC& app,
                      const std::string& path);
// File/Save as: copy the current database and continue on the copy.
bool FileSaveAsCommand(CUserInteractionNC& port, CSettingsStoreNC& settings, CApplicationStateNC& app);
// Reset settings: asks; Yes empties the store. Either way the current path becomes "no database".
void ResetSettingsCommand(CUserInteractionNC& port, CSettingsStoreNC& settings, CApplicationStateNC& app);

} // namespace nc
