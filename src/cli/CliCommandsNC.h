#pragma once
// The command table of nerivocollections-cli and what its commands share: exit codes,
// argument parsing, progress around long work.
#include "cli/CCliInteractionNC.h"
#include "core/engine/CVariant.h"
#include "core/port/COutcomeNC.h"

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace nc {

class CDatabase;

constexpr int ExitDone = 0;
constexpr int ExitRefused = 1;
constexpr int ExitEngine = 2;
constexpr int ExitUsage = 64;
constexpr int ExitStopped = 130; // as a shell reports a command ended by Ctrl-C

struct CCliCommandNC {
    const char* usage;
    const char* help;
    // The arguments after the command's name; a command answers ExitUsage for a wrong call
    // and the usage line is then printed.
    std::function<int(const std::vector<std::string>&)> run;
};

using CCliCommandTableNC = std::map<std::string, CCliCommandNC>;

// Each group of commands adds its own to the table.
void AddDatabaseCommands(CCliCommandTableNC& table);
void AddSpeciesGridCommands(CCliCommandTableNC& table);
void AddFieldEditCommands(CCliCommandTableNC& table);
void AddListCommands(CCliCommandTableNC& table);
void AddServiceCommands(CCliCommandTableNC& table);
void AddImportCommands(CCliCommandTableNC& table);
void AddConvertCommands(CCliCommandTableNC& table);
void AddDarwinCoreCommands(CCliCommandTableNC& table);
void AddHistoryCommands(CCliCommandTableNC& table);
void AddCountryCommands(CCliCommandTableNC& table);
void AddCheckCommands(CCliCommandTableNC& table);
void AddNameCommands(CCliCommandTableNC& table);
void AddLabelCommands(CCliCommandTableNC& table);

// Positional arguments and --options: options in `withValue` take the next argument as their
// value, those in `flags` stand alone. Anything else starting with "--" is a usage error.
struct CCliArgsNC {
    std::vector<std::string> positional;
    std::map<std::string, std::string> values;
    std::set<std::string> flags;
    bool Has(const std::string& flag) const { return flags.count(flag) > 0; }
    std::optional<std::string> Value(const std::string& option) const;
};
std::optional<CCliArgsNC> ParseCliArgs(const std::vector<std::string>& args,
                                       const std::set<std::string>& withValue,
                                       const std::set<std::string>& flags = {});

// Runs work with its progress shown for one long statement; false when the user stopped it
// (Ctrl-C), which has then been said ("Stopped: nothing was changed.").
bool WithStatementProgress(CDatabase& db, CCliInteractionNC& port, const std::string& caption,
                           const std::function<void()>& work);

// The one exit status of every command's outcome: 0 done, 1 empty or refused, 2 failed, 130 stopped.
int ExitStatus(const COutcomeNC& outcome);
// A command's end: doneText on standard output when it is done, emptyText on standard error when it
// found nothing to work on, and the exit status.
int FinishCommand(const COutcomeNC& outcome, const std::string& doneText, const std::string& emptyText = {});

// An import's end: the count printed when it is done, and the exit status of its outcome.
int ImportExitStatus(const COutcomeNC& result);

// Numbers in their shortest form that reads back as the same value (-1.2921, not -1.2921000000000000263).
std::string CliValueText(CUserInteractionNC& port, const CVariant& v);

} // namespace nc
