#pragma once
// The desktop program's own arguments: --help, --version, or one database file
// to open at start as File/Open would.
#include <optional>
#include <string>
#include <vector>

namespace nc {

enum class StartAction { Run, Help, Version, Error };

struct StartRequest {
    StartAction action = StartAction::Run;
    std::optional<std::string> file; // the database to open, with Run
    std::string error;               // what was wrong, with Error
};

// args without the program name. --help and --version win over anything else, so that
// they answer even next to the toolkit's own options.
StartRequest ParseStartArguments(const std::vector<std::string>& args);

// The project's version, as the build gives it.
std::string ProgramVersion();
// The texts printed for --version and --help.
std::string VersionText(const std::string& program);
std::string HelpText(const std::string& program);

// Of the files dropped on the main window, the one to open: a single existing file;
// none for several files or for a folder.
std::optional<std::string> DroppedDatabaseFile(const std::vector<std::string>& paths);

} // namespace nc
