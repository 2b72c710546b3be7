// Check data from the command line: the flags of the records of a filter, one line per record and
// flag on standard output, the count of each flag on standard error. Reads only.
#include "cli/CliCommandsNC.h"
#include "core/checks/DataChecksNC.h"
#include "core/db/NumberConversions.h"
#include "core/engine/CDatabase.h"
#include "core/lists/TableExportNC.h"

#include <iostream>

namespace nc {
namespace {

// Needs exactly one positional argument, the database file; options are --filter, --flags and
// --since-year.
int RunCheckData(const std::vector<std::string>& args) {
    const auto a = ParseCliArgs(args, {"--filter", "--flags", "--since-year"});
    if (!a || a->positional.size() != 1) return ExitUsage;
    CDataCheckOptionsNC options;
    if (const auto flags = a->Value("--flags")) {
        // Naming flags replaces the default set: all flags are cleared, then each named one is
        // set.
        options.flags.reset();
        std::string_view rest = *flags;
        while (!rest.empty()) {
            const auto comma = rest.find(',');
            // With no comma, substr takes the whole rest; for "a,b" the loop reads "a", then "b",
            // then the rest is empty and the loop ends.
            const std::string_view name = rest.substr(0, comma);
            const auto flag = CheckFlagNamed(name);
            if (!flag) {
                std::cerr << "No flag is called \"" << name << "\"; the flags are:";
                for (const auto& f : CheckFlagTable())
                    std::cerr << " " << f.name;
                std::cerr << "\n";
                return ExitUsage;
            }
            options.flags.set(static_cast<std::size_t>(*flag));
            rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
        }
        // An empty --flags value sets nothing and counts as a usage error.
        if (options.flags.none()) return ExitUsage;
    }
    if (const auto year = a->Value("--since-year")) {
        int32_t y = 0;
        if (ReadInteger(*year, y) != NumberRead::Ok || y < 1 || y > 9999) {
            std::cerr << "--since-year takes a year from 1 to 9999.\n";
            return ExitUsage;
        }
        options.earliestYear = y;
    }
    CCliInteractionNC port;
    CDatabase db;
    // The file is opened read-only and not exclusively, so checks change nothing.
    db.Open(a->positional[0], {.exclusive = false, .readOnly = true});
    CDataCheckResultNC result;
    const COutcomeNC outcome = RunDataChecks(port, db, a->Value("--filter").value_or(""), options, result);
    if (outcome.kind == OutcomeKind::Empty) std::cerr << "No record in filter!\n";
    // An empty, stopped or failed run returns its status before anything is written on standard
    // output.
    if (!outcome.IsDone()) return ExitStatus(outcome);
    for (const auto& f : result.findings)
        std::cout << ExportLine({std::to_string(f.id), FlagInfo(f.flag).name, f.fields});
    // Flushed before the counts go to stderr, so that findings precede the counts when both
    // streams reach one terminal.
    std::cout.flush();
    // Counts follow the table's order and cover only the selected flags.
    for (const auto& f : CheckFlagTable())
        if (options.flags.test(static_cast<std::size_t>(f.flag)))
            std::cerr << f.name << ": " << result.Count(f.flag) << "\n";
    std::cerr << result.records << (result.records == 1 ? " record" : " records") << " checked, "
              << result.flaggedRecords << " flagged.\n";
    return ExitDone;
}

} // namespace

void AddCheckCommands(CCliCommandTableNC& table) {
    table["check-data"] = {
        "check-data FILE [--flags NAME,NAME...] [--since-year N] [--filter TEXT]",
        "Checks the Collections records of the filter for suspect values and prints one line per\n"
        "record and flag: ID;flag;fields; (the fields concerned with their values). The count of\n"
        "each flag goes to standard error. --flags runs only the named flags (all by default),\n"
        "--since-year flags collection dates before that year (1750 by default). Changes nothing.",
        RunCheckData};
}

} // namespace nc
