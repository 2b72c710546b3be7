// The checklist from the command line: load-checklist fills the checklist file, check-names holds
// the work names of a filter against it (one line per name on standard output) and, with --accept,
// writes the proposals of the chosen groups into the records, undoably.
#include "cli/CCliInteractionNC.h"
#include "cli/CliCommandsNC.h"
#include "core/checklist/ChecklistStoreNC.h"
#include "core/engine/CDatabase.h"
#include "core/lists/TableExportNC.h"
#include "core/namecheck/ChecklistLoadNC.h"
#include "core/namecheck/NameCheckNC.h"
#include "core/port/CountTextNC.h"

#include <algorithm>
#include <iostream>

namespace nc {
namespace {

// The database file is the only positional argument. Without --checklist the default path is used.
// The success message counts outcome.changed as the names loaded.
int RunLoadChecklist(const std::vector<std::string>& args) {
    const auto a = ParseCliArgs(args, {"--checklist"});
    if (!a || a->positional.size() != 1) return ExitUsage;
    const std::string checklist = a->Value("--checklist").value_or(DefaultChecklistPath());
    CCliInteractionNC port;
    const COutcomeNC outcome = LoadChecklist(port, a->positional[0], checklist);
    return FinishCommand(outcome,
                         CountText(outcome.changed, "name", "names") + " loaded into " + checklist + ".");
}

// The names are always checked first. Only when --accept names groups is the database opened for
// writing and the proposals of those groups accepted afterwards.
int RunCheckNames(const std::vector<std::string>& args) {
    const auto a = ParseCliArgs(args, {"--checklist", "--filter", "--accept"}, {"--replace", "--family"});
    if (!a || a->positional.size() != 1) return ExitUsage;
    std::vector<std::string> groups;
    // Each comma-separated piece must be "all" or a group that ProposalGroups knows. The first
    // unknown piece ends the command with a usage error, before anything is opened, and lists the
    // valid groups.
    if (const auto accept = a->Value("--accept")) {
        const std::vector<std::string> known = ProposalGroups();
        std::string_view rest = *accept;
        // A trailing comma ends the loop, because the rest is then empty: "a," gives {"a"}. An
        // empty piece, as in ",a" or "a,,b", is checked as a group name and refused.
        while (!rest.empty()) {
            const auto comma = rest.find(',');
            const std::string group(rest.substr(0, comma));
            if (group != "all" && std::find(known.begin(), known.end(), group) == known.end()) {
                std::cerr << "No group of proposals is called \"" << group << "\"; the groups are: all";
                for (const auto& g : known)
                    std::cerr << " " << g;
                std::cerr << "\n";
                return ExitUsage;
            }
            groups.push_back(group);
            rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
        }
        // An empty --accept value leaves no groups and is a usage error.
        if (groups.empty()) return ExitUsage;
    } else if (a->Has("--replace") || a->Has("--family")) {
        std::cerr << "--replace and --family go with --accept.\n";
        return ExitUsage;
    }
    CCliInteractionNC port;
    CDatabase db;
    // Opened read-only unless groups are to be accepted, so a plain check opens the database only
    // for reading.
    db.Open(a->positional[0], {.exclusive = false, .readOnly = groups.empty()});
    CNameCheckResultNC result;
    const COutcomeNC outcome = CheckNames(port, db, a->Value("--checklist").value_or(DefaultChecklistPath()),
                                          a->Value("--filter").value_or(""), result);
    // An empty filter is reported here, but the exit status still comes from ExitStatus on the
    // next line.
    if (outcome.kind == OutcomeKind::Empty) std::cerr << "No record in filter!\n";
    if (!outcome.IsDone()) return ExitStatus(outcome);
    // Tallied by the numeric value of the status. The summary reads indexes 0 to 3 as accepted,
    // synonym, unresolved and not found, so every status value must lie in 0..3.
    int64_t counts[4] = {};
    // result.records is read with the index of result.matches, so both must have the same length.
    for (std::size_t i = 0; i < result.matches.size(); ++i) {
        const CNameMatchNC& m = result.matches[i];
        ++counts[static_cast<int>(m.status)];
        std::cout << ExportLine({m.workName, std::to_string(result.records[i]), m.StatusText(),
                                 m.ProposalText(), m.family, MatchKindWord(m.kind),
                                 m.kind == MatchKind::None ? std::string() : std::to_string(m.score),
                                 m.note});
    }
    // Standard output is flushed before the summary goes to standard error. On a shared terminal
    // the name lines then come before the counts.
    std::cout.flush();
    std::cerr << CountText(static_cast<int64_t>(result.matches.size()), "name", "names")
              << " checked against the "
              << "checklist loaded on " << result.checklist.loaded << ": " << counts[0] << " accepted, "
              << counts[1] << (counts[1] == 1 ? " synonym, " : " synonyms, ") << counts[2] << " unresolved, "
              << counts[3] << " not found.\n";
    if (groups.empty()) return ExitDone;
    CNameAcceptanceNC acceptance;
    // ProposalsOf picks the proposals of the chosen groups from the same result that was printed.
    // The acceptance then runs on the database already open for writing.
    acceptance.accepted = ProposalsOf(result, groups);
    acceptance.replaceWorkNames = a->Has("--replace");
    acceptance.setFamily = a->Has("--family");
    return ExitStatus(AcceptNameProposals(port, db, result, acceptance));
}

} // namespace

void AddNameCommands(CCliCommandTableNC& table) {
    table["load-checklist"] = {
        "load-checklist FILE [--checklist PATH]",
        "Loads a checklist of names from a Darwin Core Archive with a Taxon core, or from a text file\n"
        "with a header of the same terms (taxonID;scientificName;scientificNameAuthorship;taxonRank;\n"
        "taxonomicStatus;acceptedNameUsageID;family;genus;specificEpithet;infraspecificEpithet),\n"
        "separated by semicolons, tabs or commas. It replaces the checklist whole, only once loaded:\n"
        "Ctrl-C leaves the one there was. --checklist names the file (by default the one beside the\n"
        "settings, which the program uses).",
        RunLoadChecklist};
    table["check-names"] = {
        "check-names DBFILE [--checklist PATH] [--filter WHERE] [--accept GROUP,...] [--replace] [--family]",
        "Holds the work names of the Collections records of the filter against the checklist and prints\n"
        "one line per name: name;records;status;proposal;family;match;score;note. The counts go to\n"
        "standard error. Changes nothing unless --accept names groups of proposals (all, or\n"
        "exact-synonym, exact-accepted, normalised-synonym, normalised-accepted, near-synonym,\n"
        "near-accepted): their proposals go into Proposal and Rationale of the records concerned,\n"
        "--replace makes the proposed names their work names (not for cf. and aff.), --family sets\n"
        "Family. The acceptance is one command of the history: undo takes it back.",
        RunCheckNames};
}

} // namespace nc
