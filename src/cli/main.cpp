// nerivocollections-cli: the program's core from the command line.
#include "cli/CliCommandsNC.h"
#include "core/checklist/ChecklistStoreNC.h"
#include "core/engine/CEngineError.h"

#include <iostream>
#include <new>
#include <string>
#include <vector>

namespace {

// Builds the table once, on the first call, from every Add*Commands function; later calls return
// the same static object. The usage listing and the lookup in main therefore see the same
// commands. Because the table is a static local, it is built safely even if the first call were to
// come from several threads.
const nc::CCliCommandTableNC& Commands() {
    static const nc::CCliCommandTableNC commands = [] {
        nc::CCliCommandTableNC table;
        nc::AddDatabaseCommands(table);
        nc::AddSpeciesGridCommands(table);
        nc::AddFieldEditCommands(table);
        nc::AddListCommands(table);
        nc::AddServiceCommands(table);
        nc::AddImportCommands(table);
        nc::AddConvertCommands(table);
        nc::AddDarwinCoreCommands(table);
        nc::AddHistoryCommands(table);
        nc::AddCountryCommands(table);
        nc::AddCheckCommands(table);
        nc::AddNameCommands(table);
        nc::AddLabelCommands(table);
        return table;
    }();
    return commands;
}

void PrintUsage(std::ostream& out) {
    out << "Usage: nerivocollections-cli COMMAND ARGUMENTS\n"
           "       nerivocollections-cli COMMAND --help\n"
           "       nerivocollections-cli --help | --version\n\nCommands:\n";
    // Lists each command's usage line in the order the table iterates, which is not the order of
    // the Add calls above.
    for (const auto& [name, c] : Commands())
        out << "  " << c.usage << "\n";
    out << "\nLong commands show their progress on stderr when it is a terminal; Ctrl-C stops them\n"
           "and they change nothing.\n"
           "\nExit status, the same for every command: 0 done, 1 refused or nothing to work on,\n"
           "2 database engine error, 64 usage error, 130 stopped.\n";
}

} // namespace

int main(int argc, char** argv) {
    // Drops argv[0], so args[0] is the command word the user typed.
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty()) {
        PrintUsage(std::cerr);
        return nc::ExitUsage;
    }
    // Only the first argument is checked for the global help; in "list --help" the command's own
    // help is given further down.
    if (args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
        PrintUsage(std::cout);
        return nc::ExitDone;
    }
    if (args[0] == "--version") {
        std::cout << "nerivocollections-cli " << NC_VERSION << "\n";
        return nc::ExitDone;
    }
    // Both calls return the same static table, so comparing the iterator with the second call's
    // end() is valid.
    auto it = Commands().find(args[0]);
    if (it == Commands().end()) {
        std::cerr << "Unknown command: " << args[0] << "\n";
        PrintUsage(std::cerr);
        return nc::ExitUsage;
    }
    const nc::CCliCommandNC& c = it->second;
    std::vector<std::string> rest(args.begin() + 1, args.end());
    // A help flag anywhere among the command's arguments wins before the command runs: "import a b
    // -h" prints that command's help and exits 0 without touching any data.
    for (const auto& r : rest)
        if (r == "--help" || r == "-h") {
            std::cout << "Usage: nerivocollections-cli " << c.usage << "\n\n" << c.help << "\n";
            return nc::ExitDone;
        }
    // The checklist is loaded inside the try, so an engine error raised while loading it also ends
    // with ExitEngine rather than escaping main.
    try {
        // The families of the checklist the program keeps, where one has been loaded.
        nc::UseChecklistFamilies(nc::DefaultChecklistPath());
        const int status = c.run(rest);
        // Commands only return ExitUsage; the usage line for that command is printed once, here.
        if (status == nc::ExitUsage) std::cerr << "Usage: nerivocollections-cli " << c.usage << "\n";
        return status;
    } catch (const nc::CEngineError& e) {
        // Engine errors and lack of memory both map to exit status 2, as the usage text promises.
        std::cerr << e.Description() << "\n";
        return nc::ExitEngine;
    } catch (const std::bad_alloc&) {
        // Open transactions have rolled back on the way here.
        std::cerr << "Not enough memory for this command: it stopped before it was finished, and what "
                     "it was writing has not been kept.\n";
        return nc::ExitEngine;
    }
}
