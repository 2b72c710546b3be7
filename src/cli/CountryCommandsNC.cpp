// The country of a point from the shipped outlines, and Fill country from co-ordinates over the
// records of a filter in a database file.
#include "cli/CliCommandsNC.h"
#include "core/app/CMemorySettingsStoreNC.h"
#include "core/batch/CountryFillNC.h"
#include "core/db/BackupCopies.h"
#include "core/db/CRecordSet.h"
#include "core/db/NumberConversions.h"
#include "core/engine/CDatabase.h"
#include "core/geo/CountryOutlinesNC.h"

#include <iostream>

namespace nc {
namespace {

// Needs exactly two positional arguments and takes no options. Each must read as a number through
// ReadDouble, or the call is a usage error. The point is then looked up in the outlines that come
// with the program, and the country is printed as "code;name;".
int RunCountryAt(const std::vector<std::string>& args) {
    const auto a = ParseCliArgs(args, {});
    if (!a || a->positional.size() != 2) return ExitUsage;
    double latitude = 0, longitude = 0;
    if (ReadDouble(a->positional[0], latitude) != NumberRead::Ok ||
        ReadDouble(a->positional[1], longitude) != NumberRead::Ok)
        return ExitUsage;
    // Written as a negated conjunction, so a NaN is refused as well, because every comparison with
    // NaN is false. A latitude of 91 or a longitude of -180.5 also ends here, with ExitRefused
    // rather than a usage error.
    if (!(latitude >= -90 && latitude <= 90 && longitude >= -180 && longitude <= 180)) {
        std::cerr << "Latitudes from -90 to 90 and longitudes from -180 to 180 only.\n";
        return ExitRefused;
    }
    const CCountryOutlinesNC& outlines = CCountryOutlinesNC::Shipped();
    // CountryAt gives an index into Countries(), or a negative value when no outline holds the
    // point.
    const int found = outlines.CountryAt(latitude, longitude);
    if (found < 0) {
        std::cerr << "The point lies in no country's outline (in the sea).\n";
        return ExitRefused;
    }
    // The cast is safe only because a negative result has already returned above.
    const CCountryNC& c = outlines.Countries()[static_cast<size_t>(found)];
    // Each value is followed by ";", the last one too, so a match prints for example "XX;Name;"
    // followed by a line break.
    std::cout << c.code << ";" << c.name << ";\n";
    return ExitDone;
}

// Needs one positional FILE. --filter takes a value; --backup and --yes are plain flags.
int RunFillCountry(const std::vector<std::string>& args) {
    const auto a = ParseCliArgs(args, {"--filter"}, {"--backup", "--yes"});
    if (!a || a->positional.size() != 1) return ExitUsage;
    // The interaction is built knowing whether --yes was given. The confirmation below depends on
    // this, and Declined() returns its text when the question was not answered.
    CCliInteractionNC port(a->Has("--yes"));
    CMemorySettingsStoreNC settings;
    CDatabase db;
    db.Open(a->positional[0]);
    CRecordSet set;
    // Without --filter the record set gets an empty filter text.
    set.SetFilter(a->Value("--filter").value_or(""));
    set.Open(db, "Collections");
    const int64_t records = set.GetRecordCount();
    // The empty selection is checked before the question and before the backup. A run that would
    // change nothing therefore asks nothing and copies nothing.
    if (records == 0) {
        std::cerr << "No record in filter!\n";
        return ExitRefused;
    }
    if (!ConfirmFillCountry(port, records)) {
        // The question went unanswered at the terminal: the user reads it here, and how to answer it.
        std::cerr << port.Declined() << "\n"
                  << "Nothing was changed. To answer yes, run the command again with --yes.\n";
        return ExitRefused;
    }
    // The backup is made only after consent, so a declined run leaves no copy behind. If the copy
    // fails, the command is refused before any record is touched.
    if (a->Has("--backup")) {
        std::string backupName;
        if (!MakeBackupCopy(port, db.Path(), backupName)) return ExitRefused;
        std::cout << "Backup: " << backupName << "\n";
    }
    CCountryFillCountsNC counts;
    // The counts are filled during the fill. FillCountryDoneText then turns them into the closing
    // text that FinishCommand prints when the outcome is done.
    const COutcomeNC outcome = FillCountryFromCoordinates({port, settings, nullptr, nullptr}, set, counts);
    return FinishCommand(outcome, FillCountryDoneText(counts), "No record in filter!");
}

} // namespace

// Each entry holds the usage line, the help text and the handler. Assigning by key replaces any
// earlier entry of the same name.
void AddCountryCommands(CCliCommandTableNC& table) {
    table["country-at"] = {
        "country-at LATITUDE LONGITUDE",
        "Prints code;name; of the country whose outline holds the point (decimal degrees, \".\" as\n"
        "the decimal point), from the Natural Earth 1:50m outlines that come with the program. A\n"
        "point in the sea exits 1.",
        RunCountryAt};
    table["fill-country"] = {
        "fill-country FILE [--filter TEXT] [--backup] [--yes]",
        "Fills the empty country code and country of every Collections record of the filter from its\n"
        "latitude and longitude. A field that holds a value keeps it; records without co-ordinates\n"
        "(0/0), out of range or in the sea are counted and left. The command asks first: --yes\n"
        "answers yes (without it nothing is changed and the exit status is 1). It can be undone with\n"
        "undo. --backup copies FILE to its next backup name first.",
        RunFillCountry};
}

} // namespace nc
