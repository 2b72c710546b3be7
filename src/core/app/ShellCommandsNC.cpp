/*
 * Carries out the main window's database commands on the settings store and the application state.
 * Opening, creating and save-as all end in MakeCurrent, which writes the path to the application
 * state, to the settings as the start-up database and to the front of the recent list. A path
 * becomes current only after IdentifyOrConvert answers "current", NewDatabaseAt ends done or
 * CopyDatabaseFile succeeds. Reset settings empties the store and leaves no database current.
 */
#include "core/app/ShellCommandsNC.h"

#include "core/app/CSettingsStoreNC.h"
#include "core/app/FileCommandsNC.h"
#include "core/app/IdentifyDatabase.h"
#include "core/app/JetOpeningNC.h"
#include "core/app/RecentDatabasesNC.h"
#include "core/db/BackupCopies.h"
#include "core/port/CUserInteractionNC.h"

#include <filesystem>
#include <fstream>

namespace nc {

std::string MainWindowTitle(const std::string& path) {
    const std::string name = std::filesystem::path(path).filename().string();
    // The last four characters are cut whatever they are, and names shorter than four keep
    // nothing: "Plants.mdb" gives "Plants", and "a.db" gives an empty prefix.
    const std::string prefix = name.size() < 4 ? std::string() : name.substr(0, name.size() - 4);
    return prefix + "......NerivoCollections, Nerivolab 2012";
}

bool IsReadableFile(const std::string& path) {
    std::error_code ec;
    // The error_code overload answers false for a missing or inaccessible path instead of
    // throwing.
    if (!std::filesystem::is_regular_file(path, ec)) return false;
    std::ifstream in(path, std::ios::binary);
    // Opening a stream adds a read check that is_regular_file alone does not make.
    return in.good();
}

std::string StartupDatabasePath(CUserInteractionNC& port, CSettingsStoreNC& settings) {
    const std::string stored = settings.GetText(SectionDatabase, KeyDatabaseFile, DefaultDatabasePath);
    if (!IsReadableFile(stored)) return DefaultDatabasePath;
    // A Jet file stored as the start-up database is converted here, with its prompts, while the
    // program starts.
    if (IdentifyOrConvert(port, stored) != "current") return DefaultDatabasePath;
    return stored;
}

namespace {

// All three writes are needed: the state drives this run, the settings key decides the next start
// and the recent list fills the File menu.
void MakeCurrent(CSettingsStoreNC& settings, CApplicationStateNC& app, const std::string& path) {
    app.currentDatabasePath = path;
    settings.WriteText(SectionDatabase, KeyDatabaseFile, path);
    AddRecentDatabase(settings, path);
}

} // namespace

bool FileNewCommand(CUserInteractionNC& port, CSettingsStoreNC& settings, CApplicationStateNC& app) {
    FileDialogRequest request;
    request.save = true;
    request.title = "New database";
    request.defaultExtension = "mdb";
    request.initialName = "*.mdb";
    request.filter = "NerivoCollections databases (*.mdb)";
    // Loops only when NewDatabaseAt reports Declined; cancelling the file dialog or any other
    // outcome that is not done leaves the command.
    for (;;) {
        const auto chosen = port.ChooseFile(request);
        if (!chosen) return false;
        const NewDatabaseResult r = NewDatabaseAt(port, *chosen);
        if (r.outcome.Declined()) continue; // the user keeps the file there: another name
        if (!r.outcome.IsDone()) return false;
        MakeCurrent(settings, app, *chosen);
        return true;
    }
}

bool FileOpenCommand(CUserInteractionNC& port, CSettingsStoreNC& settings, CApplicationStateNC& app) {
    FileDialogRequest request;
    request.title = "Open database";
    request.defaultExtension = "mdb";
    request.initialName = "*.mdb";
    request.filter = "NerivoCollections databases (*.mdb)";
    request.mustExist = true;
    const auto chosen = port.ChooseFile(request);
    if (!chosen) return false;
    return OpenDatabaseFile(port, settings, app, *chosen);
}

bool OpenDatabaseFile(CUserInteractionNC& port, CSettingsStoreNC& settings, CApplicationStateNC& app,
                      const std::string& path) {
    if (IdentifyOrConvert(port, path) != "current") return false;
    MakeCurrent(settings, app, path);
    return true;
}

bool FileSaveAsCommand(CUserInteractionNC& port, CSettingsStoreNC& settings, CApplicationStateNC& app) {
    FileDialogRequest request;
    request.save = true;
    request.title = "Save database as";
    request.defaultExtension = "mdb";
    // The dialog opens on the current path, and with confirmOverwrite it asks before an existing
    // file is taken.
    request.initialName = app.currentDatabasePath;
    request.filter = "NerivoCollections databases (*.mdb)";
    request.confirmOverwrite = true;
    const auto chosen = port.ChooseFile(request);
    if (!chosen) return false;
    // The copy is read from app.currentDatabasePath before the state changes, so a failed copy
    // leaves the current database as it was.
    if (!CopyDatabaseFile(port, app.currentDatabasePath, *chosen)) return false;
    MakeCurrent(settings, app, *chosen);
    return true;
}

void ResetSettingsCommand(CUserInteractionNC& port, CSettingsStoreNC& settings, CApplicationStateNC& app) {
    const Answer a =
        port.Ask("This function resets all user settings in the settings\n"
                 "(path of database file, filters, sort criteria, window sizes and positions etc.)\n\n"
                 "Are you sure you want to do this now?",
                 "Reset settings", Buttons::YesNo, MessageIcon::Question);
    if (a == Answer::Yes) {
        try {
            settings.DeleteAll();
            port.ShowMessage("Done", "Reset settings", MessageIcon::Information);
        } catch (const std::exception&) {
            port.ShowMessage("Operation failed!", "Reset settings", MessageIcon::Warning);
        }
    }
    // Only the in-memory state is set: the settings key is not written here, so after No the
    // stored start-up database is still in place.
    app.currentDatabasePath = NoDatabase;
}

} // namespace nc
