// The import of semicolon-separated files into a database.
#include "cli/CliCommandsNC.h"
#include "core/engine/CDatabase.h"
#include "core/import/CsvImportNC.h"

#include <iostream>

namespace nc {
namespace {

// Only the exact names Collections and WorkNames are accepted. "Work names", which count and where
// take, is a usage error here.
int RunImport(const std::vector<std::string>& args) {
    // FILE CSV --table Collections|WorkNames
    const auto a = ParseCliArgs(args, {"--table"});
    if (!a || a->positional.size() != 2) return ExitUsage;
    const std::string table = a->Value("--table").value_or("Collections");
    if (table != "Collections" && table != "WorkNames") return ExitUsage;
    CCliInteractionNC port;
    CDatabase db;
    db.Open(a->positional[0]);
    return ImportExitStatus(ImportCsvFile(
        port, db, table == "WorkNames" ? DataSet::WorkNames : DataSet::Collections, a->positional[1]));
}

} // namespace

// Defined outside the anonymous namespace, so the function is visible to other files. It ends an
// import with its count of changed records as the closing message.
int ImportExitStatus(const COutcomeNC& result) {
    return FinishCommand(result, ImportDoneMessage(result.changed));
}

// insert leaves an existing "import" entry as it was.
void AddImportCommands(CCliCommandTableNC& commands) {
    commands.insert({
        {"import",
         {"import FILE CSV [--table Collections|WorkNames]",
          "Imports the records of the semicolon-separated file CSV into a table of the database\n"
          "FILE (Collections unless --table says WorkNames). The first line names the fields by\n"
          "their keywords; each further line is one record. Every species name gets its work\n"
          "name. Lines may end in LF, CR LF or CR alike. Prints the number of records inserted.\n"
          "A file that is refused (the message on stderr names the line) changes nothing and\n"
          "exits 1; Ctrl-C stops the import, which then changes nothing either (exit status 130).",
          RunImport}},
    });
}

} // namespace nc
