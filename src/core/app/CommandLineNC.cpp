/*
 * Turns the desktop program's arguments into a StartRequest in two passes. The first pass looks
 * only for help and version, and the second collects a single file name or reports an error. The
 * version text comes from the build's NC_PROJECT_VERSION, and compilation stops if that is
 * missing. DroppedDatabaseFile applies the one-file rule to drag and drop.
 */
#include "core/app/CommandLineNC.h"

#include <filesystem>

#ifndef NC_PROJECT_VERSION
#error "the build passes the project version as NC_PROJECT_VERSION"
#endif

namespace nc {

StartRequest ParseStartArguments(const std::vector<std::string>& args) {
    StartRequest r;
    // The first pass returns Help wherever it stands, so "--version --help" gives Help. A version
    // flag is only remembered.
    for (const std::string& a : args) {
        if (a == "--help" || a == "-h") return {StartAction::Help, std::nullopt, {}};
        if (a == "--version") r.action = StartAction::Version;
    }
    if (r.action == StartAction::Version) return r;
    bool optionsEnded = false;
    for (const std::string& a : args) {
        // After "--", every argument is a file name, even "-x" or a second "--".
        if (!optionsEnded && a == "--") {
            optionsEnded = true;
        } else if (!optionsEnded && a.size() > 1 && a[0] == '-') {
            return {StartAction::Error, std::nullopt, "unknown option '" + a + "'"};
        } else if (r.file) {
            return {StartAction::Error, std::nullopt, "only one database file can be opened"};
        } else {
            r.file = a;
        }
    }
    return r;
}

std::string ProgramVersion() {
    return NC_PROJECT_VERSION;
}

std::string VersionText(const std::string& program) {
    return program + " " + ProgramVersion() + "\n";
}

std::string HelpText(const std::string& program) {
    return "Usage: " + program +
           " [FILE]\n"
           "Keep botanical specimen collections.\n"
           "\n"
           "  FILE           open this database at start, as File/Open would\n"
           "  -h, --help     show this help and exit\n"
           "  --version      show the version and exit\n";
}

std::optional<std::string> DroppedDatabaseFile(const std::vector<std::string>& paths) {
    if (paths.size() != 1) return std::nullopt;
    std::error_code ec;
    // is_regular_file follows symlinks, and any error reported through ec counts as no file.
    if (!std::filesystem::is_regular_file(paths.front(), ec)) return std::nullopt;
    return paths.front();
}

} // namespace nc
