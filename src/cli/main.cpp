// nerivocollections-cli: the program's core from the command line.
#include "CCliInteractionNC.h"
#include "app/FileCommandsNC.h"
#include "app/IdentifyDatabase.h"
#include "db/CDatabase.h"
#include "db/CEngineError.h"
#include "db/CForwardSet.h"
#include "filter/RechenFunktionen.h"

#include <cstring>
#include <iostream>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr int ExitUsage = 64;
constexpr int ExitEngine = 2;

struct Command {
    const char* usage;
    const char* help;
    int args;
    int (*run)(const std::vector<std::string>&);
};

int RunNew(const std::vector<std::string>& a) {
    nc::CCliInteractionNC port;
    const auto r = nc::NewDatabaseAt(port, a[0]);
    if (!r.backupName.empty()) std::cout << "The existing file was moved to " << r.backupName << "\n";
    if (r.outcome != nc::NewDatabaseOutcome::Created) return 1;
    std::cout << "Done\n";
    return 0;
}

int RunIdentify(const std::vector<std::string>& a) {
    nc::CCliInteractionNC port;
    const std::string result = nc::IdentifyDatabase(port, a[0], false);
    std::cout << result << "\n";
    return result == "current" ? 0 : 1;
}

int RunQuery(const std::vector<std::string>& a) {
    nc::CCliInteractionNC port;
    nc::CDatabase db;
    db.Open(a[0], {.exclusive = false, .readOnly = true});
    nc::CForwardSet set;
    set.Open(db, a[1]);
    std::string line;
    for (; !set.IsEOF(); set.MoveNext()) {
        line.clear();
        for (int i = 0; i < set.GetFieldCount(); ++i) line += nc::VariantToText(port, set.GetFieldValue(i)) + ";";
        std::cout << line << '\n';
    }
    return 0;
}

int RunExec(const std::vector<std::string>& a) {
    nc::CDatabase db;
    db.Open(a[0]);
    std::cout << db.Execute(a[1], true) << "\n";
    return 0;
}

const std::map<std::string, Command>& Commands() {
    static const std::map<std::string, Command> commands = {
        {"new",
         {"new FILE",
          "Creates a new, empty database in FILE. An existing FILE is first moved to its\n"
          "backup name (FILE's stem + \"Backup\" + the first free number + extension).",
          1, RunNew}},
        {"identify",
         {"identify FILE",
          "Tells what FILE is: prints \"current\" for a database of the latest structure,\n"
          "the structure version of an older or newer one, or \"unknown\". The findings go to\n"
          "stderr. Exit status 0 for \"current\", 1 otherwise.",
          1, RunIdentify}},
        {"query",
         {"query FILE SQL",
          "Runs one SELECT statement on FILE (opened read-only) and prints each row with\n"
          "every value followed by \";\". Field names in [brackets]; LIKE takes * and ?.",
          2, RunQuery}},
        {"exec",
         {"exec FILE SQL",
          "Runs one action statement (UPDATE, DELETE, INSERT, ...) on FILE and prints the\n"
          "number of records changed. A statement that cannot be completed changes nothing.",
          2, RunExec}},
    };
    return commands;
}

void PrintUsage(std::ostream& out) {
    out << "Usage: nerivocollections-cli COMMAND ARGUMENTS\n"
           "       nerivocollections-cli COMMAND --help\n\nCommands:\n";
    for (const auto& [name, c] : Commands()) out << "  " << c.usage << "\n";
    out << "\nExit status: 0 done, 1 refused, 2 database engine error, 64 usage error.\n";
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty()) {
        PrintUsage(std::cerr);
        return ExitUsage;
    }
    if (args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
        PrintUsage(std::cout);
        return 0;
    }
    auto it = Commands().find(args[0]);
    if (it == Commands().end()) {
        std::cerr << "Unknown command: " << args[0] << "\n";
        PrintUsage(std::cerr);
        return ExitUsage;
    }
    const Command& c = it->second;
    std::vector<std::string> rest(args.begin() + 1, args.end());
    for (const auto& r : rest)
        if (r == "--help" || r == "-h") {
            std::cout << "Usage: nerivocollections-cli " << c.usage << "\n\n" << c.help << "\n";
            return 0;
        }
    if (static_cast<int>(rest.size()) != c.args) {
        std::cerr << "Usage: nerivocollections-cli " << c.usage << "\n";
        return ExitUsage;
    }
    try {
        return c.run(rest);
    } catch (const nc::CEngineError& e) {
        std::cerr << e.Description() << "\n";
        return ExitEngine;
    }
}
