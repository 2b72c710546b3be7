// The commands on species names and grid references: the conversions on their own, and
// the batch commands over the records of a filter in a database file.
#include "cli/CliCommandsNC.h"
#include "core/app/CMemorySettingsStoreNC.h"
#include "core/batch/GridReferenceCommandsNC.h"
#include "core/batch/SpeciesNameCommandsNC.h"
#include "core/batch/SpeciesNamesNC.h"
#include "core/db/BackupCopies.h"
#include "core/db/CRecordSet.h"
#include "core/db/NumberConversions.h"
#include "core/engine/CDatabase.h"

#include <iostream>

namespace nc {
namespace {

// The components are printed even when the name does not fit. The output therefore always has
// seven fields, each followed by ";", and only the exit status and standard error tell a refused
// name apart.
int RunSplitName(const std::vector<std::string>& a) {
    if (a.size() != 1) return ExitUsage;
    SpeciesNameComponents p;
    std::string message;
    const bool fits = SplitSpeciesName(a[0], p, message);
    if (!fits) std::cerr << message << "\n";
    std::cout << p.family << ";" << p.genus << ";" << p.epithet << ";" << p.subspecies << ";" << p.variety
              << ";" << (p.uncertainGenus ? "cf" : "") << ";" << (p.uncertainEpithet ? "cf" : "") << ";\n";
    return fits ? ExitDone : ExitRefused;
}

// One to four positionals fill genus, epithet, subspecies and variety in that order, and the ones
// left out stay empty. Example: "build-name Abies alba --cf-genus" sets genus Abies, epithet alba
// and marks the genus uncertain.
int RunBuildName(const std::vector<std::string>& args) {
    const auto a = ParseCliArgs(args, {}, {"--cf-genus", "--cf-epithet"});
    if (!a || a->positional.empty() || a->positional.size() > 4) return ExitUsage;
    SpeciesNameComponents p;
    p.uncertainGenus = a->Has("--cf-genus");
    p.uncertainEpithet = a->Has("--cf-epithet");
    // Pointers into p, so that positional i writes the i-th component directly.
    std::string* components[] = {&p.genus, &p.epithet, &p.subspecies, &p.variety};
    for (size_t i = 0; i < a->positional.size(); ++i)
        *components[i] = a->positional[i];
    bool cut = false;
    const std::string name = BuildSpeciesName(p, &cut);
    if (cut) std::cerr << "The name is longer than " << kMaxSpeciesNameLength << " characters and was cut.\n";
    std::cout << name << "\n";
    // A cut name is still printed, but it exits as Refused.
    return cut ? ExitRefused : ExitDone;
}

// The text "unknown" is printed as the family and also serves as the failure mark: a genus that
// yields it exits as Refused.
int RunFamily(const std::vector<std::string>& a) {
    if (a.size() != 1) return ExitUsage;
    const std::string family = FamilyOfGenus(a[0]);
    std::cout << family << "\n";
    return family == "unknown" ? ExitRefused : ExitDone;
}

// A coordinate that ReadDouble cannot read is a usage error. So is a --letters value that is
// unreadable or outside 0..kMaxGridLetters. Letters stay 2 when --letters is absent.
int RunGridRef(const std::vector<std::string>& args) {
    const auto a = ParseCliArgs(args, {"--letters"}, {"--tree-atlas"});
    if (!a || a->positional.size() != 2) return ExitUsage;
    double latitude = 0, longitude = 0;
    int32_t letters = 2;
    if (ReadDouble(a->positional[0], latitude) != NumberRead::Ok ||
        ReadDouble(a->positional[1], longitude) != NumberRead::Ok)
        return ExitUsage;
    if (const auto l = a->Value("--letters");
        l && (ReadInteger(*l, letters) != NumberRead::Ok || letters < 0 || letters > kMaxGridLetters))
        return ExitUsage;
    const auto r = GridReferenceOf(latitude, longitude, letters,
                                   a->Has("--tree-atlas") ? GridNotation::TreeAtlas : GridNotation::Qdgc);
    // Any fault other than the two tree-atlas faults gets the general range message.
    if (r.fault != GridRefFault::None) {
        std::cerr << (r.fault == GridRefFault::NorthOfEquator
                          ? "The tree-atlas notation takes no latitude > 0.\n"
                      : r.fault == GridRefFault::LongitudeOutOfRange
                          ? "The tree-atlas notation takes longitudes from 0 up to below 100 only.\n"
                          : "Latitudes from -90 to 90 and longitudes from -180 to 180 only.\n");
        return ExitRefused;
    }
    std::cout << r.text << "\n";
    return ExitDone;
}

// Gives the centre of the cell unless --corner is set. A text that yields no point exits as
// Refused.
int RunGridPoint(const std::vector<std::string>& args) {
    const auto a = ParseCliArgs(args, {}, {"--corner"});
    if (!a || a->positional.size() != 1) return ExitUsage;
    const auto p = PointOfGridReference(a->positional[0],
                                        a->Has("--corner") ? GridPointKind::Corner : GridPointKind::Centre);
    if (!p) {
        std::cerr << "'" << a->positional[0] << "' is not a grid reference.\n";
        return ExitRefused;
    }
    std::cout << DoubleText(p->latitude) << ";" << DoubleText(p->longitude) << ";\n";
    return ExitDone;
}

// FILE [--filter TEXT] [--backup] and the command's own options: opens the file, makes the
// backup, runs the command over the filter and prints its count.
int RunBatchCommand(const std::vector<std::string>& args, const std::set<std::string>& values,
                    const std::set<std::string>& flags,
                    const std::function<COutcomeNC(const CCommandContextNC&, CRecordSet&, const CCliArgsNC&,
                                                   CBatchCountsNC&)>& run,
                    const std::string& whyUnchanged) {
    // Adds --filter and --backup to every batch command's own options, so each command accepts
    // them without naming them.
    auto withValue = values;
    withValue.insert("--filter");
    auto allFlags = flags;
    allFlags.insert("--backup");
    const auto a = ParseCliArgs(args, withValue, allFlags);
    if (!a || a->positional.size() != 1) return ExitUsage;
    CCliInteractionNC port;
    CMemorySettingsStoreNC settings;
    CDatabase db;
    // Opened without the read-only options that the listing commands pass, because the batch
    // commands write records.
    db.Open(a->positional[0]);
    CRecordSet set;
    // The filter is set before the table is opened. An absent --filter gives an empty filter text.
    set.SetFilter(a->Value("--filter").value_or(""));
    set.Open(db, "Collections");
    // The backup is made after opening and before the run. A failed backup refuses the command
    // before any record is touched.
    if (a->Has("--backup")) {
        std::string backupName;
        if (!MakeBackupCopy(port, db.Path(), backupName)) return ExitRefused;
        std::cout << "Backup: " << backupName << "\n";
    }
    CBatchCountsNC counts;
    // The context gets the console port, a settings store kept in memory, and two null pointers.
    const COutcomeNC outcome = run({port, settings, nullptr, nullptr}, set, *a, counts);
    // The finished message is built from the counts and the command's reason text for records left
    // unchanged.
    return FinishCommand(outcome, BatchDoneMessage(counts, whyUnchanged), "No record in filter!");
}

} // namespace

void AddSpeciesGridCommands(CCliCommandTableNC& commands) {
    // One reason text shared by split-all and lift for the records they leave unchanged.
    const char* notSplit = "their species names could not be split.";
    commands.insert({
        {"split-name",
         {"split-name NAME",
          "Splits a species name and prints family;genus;epithet;subspecies;variety;cf;cf; (the\n"
          "last two \"cf\" where the genus or the epithet is marked uncertain). A name that does\n"
          "not fit prints what could be read, the reason on stderr, and exits 1.",
          RunSplitName}},
        {"build-name",
         {"build-name GENUS [EPITHET [SUBSPECIES [VARIETY]]] [--cf-genus] [--cf-epithet]",
          "Prints the species name built from its components (\"\" for one left out). A name\n"
          "longer than 110 characters is cut, said on stderr, and exits 1.",
          RunBuildName}},
        {"family",
         {"family GENUS",
          "Prints the family of a genus; \"unknown\" (exit status 1) for a genus not in the table.",
          RunFamily}},
        {"grid-ref",
         {"grid-ref LATITUDE LONGITUDE [--letters N] [--tree-atlas]",
          "Prints the grid reference of a point given in decimal degrees (\".\" as the decimal\n"
          "point): QDGC (E017S22CA) or with --tree-atlas the tree-atlas notation (2217CA, south\n"
          "latitude and east longitude below 100 only). N quadrant letters from 0 (whole\n"
          "degrees) to 5 (1/128 degree); 2 unless given.",
          RunGridRef}},
        {"grid-point",
         {"grid-point REFERENCE [--corner]",
          "Prints latitude;longitude; of a grid reference in either notation: the centre of its\n"
          "cell, or with --corner the corner nearest the equator and the prime meridian. A text\n"
          "that is not a grid reference exits 1.",
          RunGridPoint}},
        {"split-all",
         {"split-all FILE [--filter TEXT] [--backup]",
          "Writes family, genus, epithet, subspecies and variety of every Collections record of\n"
          "the filter from its species name, in one transaction, and prints how many records\n"
          "changed and how many names could not be split (those records stay as they were).\n"
          "A record that cannot be written (a component longer than its field) stops the run\n"
          "there: the records before it stay changed, the stop is said on stderr and the exit\n"
          "status is 2. --backup copies FILE to its next backup name first.",
          [notSplit](const std::vector<std::string>& args) {
              // RunBatchCommand is called with no extra options, and SplitAllSpeciesNames receives
              // the context, the filtered set and the counts.
              return RunBatchCommand(
                  args, {}, {},
                  [](const CCommandContextNC& ctx, CRecordSet& set, const CCliArgsNC&,
                     CBatchCountsNC& counts) { return SplitAllSpeciesNames(ctx, set, counts); },
                  notSplit);
          }}},
        {"lift",
         {"lift FILE [--filter TEXT] [--backup]",
          "Lifts the subspecies and varieties of the filter to species level: every record whose\n"
          "species name holds \"ssp.\", \"ssp\", \"subsp.\" or \"var.\" gets the name genus + epithet\n"
          "(added to the work names where missing) and empty subspecies and variety. Prints the\n"
          "counts. A record that cannot be written stops the run there: the records before it stay\n"
          "changed, the stop is said on stderr and the exit status is 2.",
          [notSplit](const std::vector<std::string>& args) {
              // Reports its unchanged records with the same not-split text as split-all.
              return RunBatchCommand(
                  args, {}, {},
                  [](const CCommandContextNC& ctx, CRecordSet& set, const CCliArgsNC&,
                     CBatchCountsNC& counts) { return LiftNamesToSpeciesLevel(ctx, set, counts); },
                  notSplit);
          }}},
        {"grid-refs",
         {"grid-refs FILE [--filter TEXT] [--letters N] [--tree-atlas] [--backup]",
          "Writes the grid reference of every Collections record of the filter from its\n"
          "latitude and longitude (notation and letters as grid-ref). Records without\n"
          "co-ordinates or outside the tree-atlas range keep theirs and are counted.",
          [](const std::vector<std::string>& args) {
              // --letters is read here, before RunBatchCommand parses the arguments, so the runner
              // lambda can capture its value. A bad value is a usage error before the database is
              // opened. The default of 2 matches grid-ref.
              int32_t letters = 2;
              // The bound i + 1 < size keeps args[i + 1] in range, so a --letters given last is
              // not read here.
              for (size_t i = 0; i + 1 < args.size(); ++i)
                  if (args[i] == "--letters" && (ReadInteger(args[i + 1], letters) != NumberRead::Ok ||
                                                 letters < 0 || letters > kMaxGridLetters))
                      return ExitUsage;
              return RunBatchCommand(
                  args, {"--letters"}, {"--tree-atlas"},
                  [letters](const CCommandContextNC& ctx, CRecordSet& set, const CCliArgsNC& a,
                            CBatchCountsNC& counts) {
                      // The notation comes from the parsed arguments inside the runner, while the
                      // letters come from the capture.
                      return CalculateGridReferences(
                          ctx, set,
                          {letters, a.Has("--tree-atlas") ? GridNotation::TreeAtlas : GridNotation::Qdgc},
                          counts);
                  },
                  kGridReferencesUnchanged);
          }}},
        {"coordinates",
         {"coordinates FILE [--filter TEXT] [--corner] [--backup]",
          "Writes latitude and longitude of every Collections record of the filter from its\n"
          "grid reference: the centre of the cell, or with --corner its corner nearest the\n"
          "equator and the prime meridian. Records whose grid reference is empty or cannot be\n"
          "read keep their co-ordinates and are counted.",
          [](const std::vector<std::string>& args) {
              // Records are filled from the cell's corner with --corner and from its centre
              // otherwise; kCoordinatesUnchanged supplies the reason text for records left as they
              // were.
              return RunBatchCommand(
                  args, {}, {"--corner"},
                  [](const CCommandContextNC& ctx, CRecordSet& set, const CCliArgsNC& a,
                     CBatchCountsNC& counts) {
                      return CalculateCoordinates(
                          ctx, set, a.Has("--corner") ? GridPointKind::Corner : GridPointKind::Centre,
                          counts);
                  },
                  kCoordinatesUnchanged);
          }}},
    });
}

} // namespace nc
