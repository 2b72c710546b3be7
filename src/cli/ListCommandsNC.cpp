// The list commands: the chosen fields of a table's records, and the entries of a file that
// no record holds.
#include "cli/CliCommandsNC.h"
#include "core/db/DBStructureFunctionsNC.h"
#include "core/engine/CDatabase.h"
#include "core/lists/CsvText.h"
#include "core/lists/ListFileNC.h"
#include "core/lists/TableExportNC.h"
#include "core/views/ListsNC.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace nc {
namespace {

// A field of the table by its display name, its name or its bracketed name.
std::optional<CFieldDescriptor> FindField(const std::vector<CFieldDescriptor>& fields,
                                          const std::string& name) {
    // Returns a copy of the first field, in table order, whose display name, name or plain name
    // equals the text exactly. When two fields share a name, the earlier one is returned. Letter
    // case and surrounding blanks must match.
    for (const auto& f : fields)
        if (f.label == name || f.name == name || f.PlainName() == name) return f;
    return std::nullopt;
}

// Fetches the descriptors of the data set's table anew on every call. A list run fetches the
// chosen set's fields twice: once in SetOfFields and once for request.tableFields.
std::vector<CFieldDescriptor> TableFields(CUserInteractionNC& port, DataSet set) {
    std::vector<CFieldDescriptor> fields;
    FieldDescriptors(port, Names(set).table, 0, fields);
    return fields;
}

// The data set whose fields the names are: Collections, else Work names; none when neither has them all.
std::optional<DataSet> SetOfFields(CUserInteractionNC& port, const std::vector<std::string>& names,
                                   std::vector<CFieldDescriptor>& out) {
    // Collections is tried first, so names that both tables know choose Collections. WorkNames is
    // tried only when some name is missing from Collections. Example: with names {"Genus","Foo"},
    // if Collections has Genus but no Foo, out ends with one field against two names, and the loop
    // moves on to WorkNames.
    for (DataSet set : {DataSet::Collections, DataSet::WorkNames}) {
        const auto fields = TableFields(port, set);
        // Cleared on each pass so that a partial match from Collections does not mix into the
        // WorkNames attempt. When neither set matches, out keeps the partial WorkNames result.
        out.clear();
        for (const auto& n : names)
            if (auto f = FindField(fields, n)) out.push_back(*f);
        // Succeeds only when every name was found. A name given twice is found twice and gives the
        // same field twice in out.
        if (out.size() == names.size()) return set;
    }
    return std::nullopt;
}

// Splits at every comma without trimming and keeps empty pieces. "a,,b" gives {"a","","b"}, and
// "a," gives {"a",""}. A blank after a comma stays part of the next name, so "Genus, Family" looks
// up " Family".
std::vector<std::string> SplitComma(const std::string& text) {
    std::vector<std::string> out;
    size_t from = 0;
    for (;;) {
        const size_t comma = text.find(',', from);
        out.push_back(text.substr(from, comma == std::string::npos ? std::string::npos : comma - from));
        if (comma == std::string::npos) break;
        from = comma + 1;
    }
    return out;
}

// The format --format names, or else the one the name of --out asks for; none for an unknown name.
std::optional<ListFileFormat> ListFormat(const CCliArgsNC& a) {
    // An explicit --format wins over the suffix of --out. A value other than text, csv or xlsx
    // gives none, and RunList turns that into a usage error.
    if (const auto named = a.Value("--format")) {
        if (*named == "text") return ListFileFormat::Text;
        if (*named == "csv") return ListFileFormat::Csv;
        if (*named == "xlsx") return ListFileFormat::Xlsx;
        return std::nullopt;
    }
    // Without --format, ListFileFormatOf decides from the --out path. An empty path is passed when
    // --out is absent.
    return ListFileFormatOf(a.Value("--out").value_or(""));
}

// Rows as comma-separated text straight to a stream.
class CCsvStreamSinkNC : public CListSinkNC {
public:
    // Keeps only a reference to the stream, so the stream must outlive the sink; RunList passes
    // std::cout.
    explicit CCsvStreamSinkNC(std::ostream& out) : m_out(out) {}
    // The header row is written like any other CSV row; the integers given with the header are
    // ignored.
    void Header(const std::vector<std::string>& names, const std::vector<int>&) override { Row(names); }
    void Row(const std::vector<std::string>& cells) override { m_out << CsvRow(cells); }

private:
    std::ostream& m_out;
};

// Checks arguments, format, the workbook-needs-a-file rule, the field count and the field lookup,
// in that order. Each failure returns before the database is opened, and before any output file is
// created.
int RunList(const std::vector<std::string>& args) {
    const auto a =
        ParseCliArgs(args, {"--fields", "--filter", "--out", "--format"}, {"--distinct", "--frequency"});
    if (!a || a->positional.size() != 1 || !a->Value("--fields")) return ExitUsage;
    const auto format = ListFormat(*a);
    if (!format) {
        std::cerr << "--format takes text, csv or xlsx.\n";
        return ExitUsage;
    }
    // A workbook cannot go to standard output, so xlsx requires --out.
    if (*format == ListFileFormat::Xlsx && !a->Value("--out")) {
        std::cerr << "A workbook is written into a file: give --out PATH.\n";
        return ExitUsage;
    }
    const std::vector<std::string> names = SplitComma(*a->Value("--fields"));
    // Counts the raw pieces of the split, before any lookup, so empty pieces count toward the
    // limit.
    if (names.size() > static_cast<size_t>(kMaxListFields)) {
        std::cerr << "At most " << kMaxListFields << " fields can be listed.\n";
        return ExitRefused;
    }
    CCliInteractionNC port;
    CFieldListRequestNC request;
    // Fills request.fields with the descriptors in the order the names were given.
    const auto set = SetOfFields(port, names, request.fields);
    if (!set) {
        std::cerr << "The fields " << *a->Value("--fields")
                  << " are not all fields of Collections, nor all of WorkNames.\n";
        return ExitRefused;
    }
    request.set = *set;
    request.tableFields = TableFields(port, *set);
    request.distinct = a->Has("--distinct");
    request.frequency = a->Has("--frequency");
    request.filter = a->Value("--filter").value_or("");
    CDatabase db;
    // Opens the database shared and read-only, since listing only reads records.
    db.Open(a->positional[0], {.exclusive = false, .readOnly = true});
    COutcomeNC outcome;
    if (const auto out = a->Value("--out")) {
        std::string error;
        std::unique_ptr<CListFileWriterNC> writer;
        std::ofstream file;
        // Text goes through a plain output stream and the export sink. Csv and xlsx go through the
        // writer that OpenListFile returns, which is built from the request's list options.
        if (*format == ListFileFormat::Text)
            file.open(*out, std::ios::binary | std::ios::trunc);
        else
            writer = OpenListFile(*format, *out, ListFileOptions(request), error);
        // Which handle is tested depends on the format: the stream for text, the writer for csv
        // and xlsx.
        if (*format == ListFileFormat::Text ? !file : !writer) {
            std::cerr << "Cannot create " << *out << "\n";
            return ExitRefused;
        }
        bool written = true;
        if (writer) {
            CFileListSinkNC sink(*writer);
            outcome = RunFieldList(port, db, request, sink);
            // Finish runs even after a stopped or failed list, and its error text is kept for the
            // message below.
            written = writer->Finish();
            error = writer->Error();
        } else {
            CExportListSinkNC sink(file);
            outcome = RunFieldList(port, db, request, sink);
            file.close();
            // The stream state after close shows whether every write and the final flush
            // succeeded.
            written = static_cast<bool>(file);
        }
        // A failed write turns only a finished list into Failed; a stopped or failed list keeps
        // its own outcome and exit status.
        if (outcome.IsDone() && !written) {
            std::cerr << "Cannot write " << *out << (error.empty() ? "" : ": " + error) << "\n";
            outcome = COutcomeNC::Of(OutcomeKind::Failed, "Cannot write " + *out);
        }
        // A list that did not come about leaves no file behind.
        std::error_code ec;
        // Any error from the removal goes into ec and is ignored, so a leftover file does not
        // change the exit status.
        if (!outcome.IsDone()) std::filesystem::remove(*out, ec);
    } else if (*format == ListFileFormat::Csv) {
        // Without --out, csv rows go straight to standard output; the text format uses the export
        // sink below.
        CCsvStreamSinkNC sink(std::cout);
        outcome = RunFieldList(port, db, request, sink);
    } else {
        CExportListSinkNC sink(std::cout);
        outcome = RunFieldList(port, db, request, sink);
    }
    return ExitStatus(outcome);
}

// The field must belong to Collections or WorkNames, and Collections is tried first. The entry
// file is read before the database is opened, so a bad entry file is refused without opening the
// database.
int RunMissing(const std::vector<std::string>& args) {
    const auto a = ParseCliArgs(args, {"--field", "--entries", "--filter"});
    if (!a || a->positional.size() != 1 || !a->Value("--field") || !a->Value("--entries")) return ExitUsage;
    CCliInteractionNC port;
    std::vector<CFieldDescriptor> fields;
    // Only one name is looked up, so on success fields holds exactly one descriptor; fields[0]
    // below relies on this.
    const auto set = SetOfFields(port, {*a->Value("--field")}, fields);
    if (!set) {
        std::cerr << "No field " << *a->Value("--field") << " in Collections or WorkNames\n";
        return ExitRefused;
    }
    std::vector<std::string> values, missing;
    if (!ReadMissingEntryFile(port, *a->Value("--entries"), values)) return ExitRefused;
    CDatabase db;
    db.Open(a->positional[0], {.exclusive = false, .readOnly = true});
    // A false result exits as Stopped when the user stopped the run, and as Refused otherwise.
    if (!FindMissingEntries(port, db, Names(*set).table, a->Value("--filter").value_or(""), fields[0], values,
                            missing))
        return port.Stopped() ? ExitStopped : ExitRefused;
    CTableau report;
    // MissingEntriesReport fills report, and both its result and report are handed to WriteExport
    // for standard output.
    WriteExport(std::cout, report, 1, MissingEntriesReport(missing, report));
    return ExitDone;
}

} // namespace

void AddListCommands(CCliCommandTableNC& commands) {
    commands.insert({
        {"list",
         {"list FILE --fields F1,F2,... [--distinct] [--frequency] [--filter TEXT] [--out PATH]\n"
          "     [--format text|csv|xlsx]",
          "Lists the fields F1, F2, ... (display names such as \"Species name\", or field names)\n"
          "of the records of Collections (or of WorkNames, when all the fields are its own) that\n"
          "the filter TEXT selects (a WHERE condition without WHERE; all records without it),\n"
          "sorted by the fields. --distinct lists each combination once; --frequency adds the\n"
          "number of records of each combination. The list is written to PATH, or to standard\n"
          "output, as the program exports lists: an empty first line, the header, one line per\n"
          "row, every value followed by \";\", a value holding \";\" in double quotes (inner\n"
          "quotes doubled), line breaks in values as blanks, UTF-8 with \"\\n\" line ends.\n"
          "--format csv writes comma-separated values (RFC 4180: a header row, values holding\n"
          "a comma, a quote or a line break in double quotes, CR LF line ends, UTF-8); --format\n"
          "xlsx writes a workbook into PATH (header row bold and frozen, the values of number\n"
          "fields as numbers). Without --format, a PATH ending in .csv or .xlsx chooses it.",
          RunList}},
        {"missing",
         {"missing FILE --field F --entries PATH [--filter TEXT]",
          "Prints the entries of the entry file PATH (one value a line, or values separated by\n"
          "\";\"; ranges FROM:TO are refused) that no record selected by the filter TEXT holds in\n"
          "the field F, as the program's report: a title line, one line per missing value, and\n"
          "the count.",
          RunMissing}},
    });
}

} // namespace nc
