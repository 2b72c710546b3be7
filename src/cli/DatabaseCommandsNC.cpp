// The commands on database files and their SQL: new, identify, query, exec, where, count.
#include "cli/CliCommandsNC.h"
#include "core/app/FileCommandsNC.h"
#include "core/app/IdentifyDatabase.h"
#include "core/db/CForwardSet.h"
#include "core/db/CRecordSet.h"
#include "core/db/DBStructureFunctionsNC.h"
#include "core/db/JetFilesNC.h"
#include "core/engine/CDatabase.h"
#include "core/engine/CStatement.h"
#include "core/filter/FilterCommandsNC.h"
#include "core/lists/CsvText.h"

#include <algorithm>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

namespace nc {
namespace {

// Checks its arguments by hand: FILE alone, or FILE followed by exactly "--yes". Any other second
// argument, or more than two, is a usage error.
int RunNew(const std::vector<std::string>& a) {
    if (a.empty() || a.size() > 2 || (a.size() == 2 && a[1] != "--yes")) return ExitUsage;
    const bool yes = a.size() > 1;
    CCliInteractionNC port(yes);
    const auto r = NewDatabaseAt(port, a[0]);
    // Only what happened: a move is reported when it was made, even if creation failed after it.
    if (!r.backupName.empty()) std::cout << "The existing file was moved to " << r.backupName << "\n";
    if (r.outcome.Declined()) {
        std::cerr << "'" << a[0]
                  << "' exists and was left as it is. Give --yes to move it to its backup name and "
                     "create a new database in its place.\n";
        // A declined replacement exits with 1, after the message telling how to answer yes.
        return 1;
    }
    return FinishCommand(r.outcome, "Done");
}

int RunIdentify(const std::vector<std::string>& a) {
    if (a.size() != 1) return ExitUsage;
    CCliInteractionNC port;
    // The Jet check runs before IdentifyDatabase. It still prints "unknown" on stdout, so a script
    // reading stdout sees the same word it would for any file that is not recognised.
    if (IsJetFile(a[0])) {
        std::cerr << "'" << a[0]
                  << "' is a database in the older Jet format; convert makes a database of it.\n";
        std::cout << "unknown\n";
        return 1;
    }
    const std::string result = IdentifyDatabase(port, a[0], false);
    std::cout << result << "\n";
    // Exit status 0 only for "current". An older or newer structure version, or "unknown", gives
    // 1.
    return result == "current" ? 0 : 1;
}

int RunQuery(const std::vector<std::string>& args) {
    // FILE SQL, with --csv anywhere
    const bool csv = std::find(args.begin(), args.end(), "--csv") != args.end();
    std::vector<std::string> a;
    // Removes every "--csv", wherever it stands, so FILE and SQL are the two remaining arguments.
    std::copy_if(args.begin(), args.end(), std::back_inserter(a),
                 [](const std::string& s) { return s != "--csv"; });
    // The second test rejects a repeated flag. With two "--csv" arguments, a still has size 2 but
    // args has size 4, so the call is a usage error.
    if (a.size() != 2 || args.size() > 3) return ExitUsage;
    CCliInteractionNC port;
    CDatabase db;
    db.Open(a[0], {.exclusive = false, .readOnly = true});
    std::vector<std::string> names;
    {
        // The statement is prepared only inside this block, to test it and read its column names.
        // That way the CSV header is written even when no row comes back, and the statement is
        // released before the set opens the same SQL.
        const CStatement statement(db, a[1]);
        // A read-only connection still lets some statements write elsewhere (VACUUM INTO, ATTACH).
        if (!statement.IsReadOnly()) {
            std::cerr << "query runs only statements that read (SELECT); use exec to change a database.\n";
            return 1;
        }
        for (int i = 0; i < statement.ColumnCount(); ++i)
            names.push_back(statement.ColumnName(i));
    }
    CForwardSet set;
    // The wait is for the first row (sorting, grouping); the rest come as they are written.
    if (!WithStatementProgress(db, port, "query", [&] { set.Open(db, a[1]); })) return ExitStopped;
    if (csv) std::cout << CsvRow(names);
    std::vector<std::string> values;
    std::string line;
    for (; !set.IsEOF(); set.MoveNext()) {
        if (csv) {
            values.clear();
            for (int i = 0; i < set.GetFieldCount(); ++i)
                values.push_back(CliValueText(port, set.GetFieldValue(i)));
            std::cout << CsvRow(values);
            continue;
        }
        line.clear();
        for (int i = 0; i < set.GetFieldCount(); ++i)
            line += CliValueText(port, set.GetFieldValue(i)) + ";";
        std::cout << line << '\n';
    }
    return 0;
}

int RunExec(const std::vector<std::string>& a) {
    if (a.size() != 2) return ExitUsage;
    CCliInteractionNC port;
    CDatabase db;
    db.Open(a[0]);
    int changed = 0;
    // Execute returns the number of records changed, which is printed once the statement has
    // finished. A stop leaves the count unprinted.
    if (!WithStatementProgress(db, port, "exec", [&] { changed = db.Execute(a[1], true); }))
        return ExitStopped;
    std::cout << changed << "\n";
    return 0;
}

int RunWhere(const std::vector<std::string>& a) {
    if (a.size() < 3 || a.size() > 4 || (a.size() == 4 && a[3] != "--not")) return ExitUsage;
    // TABLE FIELD CRITERION [--not]
    CCliInteractionNC port;
    // "Work names" is accepted as another name for WorkNames. Any other table name is passed on as
    // it was given.
    const std::string table = a[0] == "WorkNames" || a[0] == "Work names" ? "WorkNames" : a[0];
    std::vector<CFieldDescriptor> rows;
    // The descriptors are looked up by table name alone, without opening a database file.
    FieldDescriptors(port, table, 0, rows);
    // A field name is put in brackets unless it already starts with "[", so "Date" and "[Date]"
    // both become "[Date]".
    const std::string field = !a[1].empty() && a[1].front() == '[' ? a[1] : "[" + a[1] + "]";
    const auto it =
        std::find_if(rows.begin(), rows.end(), [&](const CFieldDescriptor& d) { return d.name == field; });
    if (it == rows.end()) {
        // The "No field" message is printed only when the table has descriptors. An empty list
        // still exits 1, with nothing more said here.
        if (!rows.empty()) std::cerr << "No field " << field << " in " << table << "\n";
        return 1;
    }
    CriterionType type = CriterionType::Unknown;
    // Text and Memo fields take text criteria and Boolean fields take boolean ones. Every other
    // field kind is treated as numeric.
    if (it->type == FieldType::Text || it->type == FieldType::Memo)
        type = CriterionType::Text;
    else if (it->type == FieldType::Boolean)
        type = CriterionType::Boolean;
    else
        type = CriterionType::Numeric;
    CTableau entries;
    int count = 0;
    ParseEntryList(port, a[2], entries, count);
    const std::string text =
        CriterionText(port, field, type, entries, count, {.negate = a.size() > 3 && a[3] == "--not"});
    // Every message the criterion checks show is a refusal, whatever text came back.
    if (text == ErrorCaseError || port.MessageCount() > 0) return 1;
    std::cout << text << "\n";
    return 0;
}

int RunCount(const std::vector<std::string>& a) {
    // The only forms accepted are FILE TABLE, or FILE TABLE --filter TEXT with the option in third
    // place.
    if (a.size() != 2 && !(a.size() == 4 && a[2] == "--filter")) return ExitUsage;
    // FILE TABLE [--filter TEXT]
    CDatabase db;
    db.Open(a[0], {.exclusive = false, .readOnly = true});
    CRecordSet set;
    if (a.size() > 3) set.SetFilter(a[3]);
    // As in where, "Work names" is read as WorkNames.
    set.Open(db, a[1] == "Work names" ? "WorkNames" : a[1], true);
    std::cout << set.GetRecordCount() << "\n";
    return 0;
}

} // namespace

// insert leaves an existing entry of the same name as it is.
void AddDatabaseCommands(CCliCommandTableNC& commands) {
    commands.insert({
        {"new",
         {"new FILE [--yes]",
          "Creates a new, empty database in FILE. An existing FILE is left as it is unless\n"
          "--yes is given; then it is moved to its backup name (FILE's stem + \"Backup\" + the\n"
          "first free number + extension) before the new database takes its place. A FILE\n"
          "that another program has open is not moved, and nothing is changed.",
          RunNew}},
        {"identify",
         {"identify FILE",
          "Tells what FILE is: prints \"current\" for a database of the latest structure,\n"
          "the structure version of an older or newer one, or \"unknown\". The findings go to\n"
          "stderr. Exit status 0 for \"current\", 1 otherwise.",
          RunIdentify}},
        {"query",
         {"query FILE SQL [--csv]",
          "Runs one SELECT statement on FILE (opened read-only) and prints each row with\n"
          "every value followed by \";\". With --csv the rows are comma-separated as RFC 4180\n"
          "has it: a header row of the column names, values holding a comma, a double quote\n"
          "or a line break in double quotes (inner quotes doubled), CR LF line ends.\n"
          "Numbers are written in their shortest form that reads back as the same value.\n"
          "Field names in [brackets]; LIKE takes * and ?. A statement that would write\n"
          "anything is refused (exit status 1).",
          RunQuery}},
        {"where",
         {"where TABLE FIELD CRITERION [--not]",
          "Prints the WHERE text the standard filter builds for one criterion on a field of\n"
          "TABLE (Collections or WorkNames). CRITERION is an entry list: entries separated by\n"
          "\";\", an interval as FROM:TO, * and ? as wildcards in text fields, a pair of double\n"
          "quotes protecting \";\". A criterion that is refused prints its message on stderr\n"
          "and exits 1.",
          RunWhere}},
        {"count",
         {"count FILE TABLE [--filter TEXT]",
          "Prints the number of records of TABLE that the filter TEXT (a WHERE condition\n"
          "without WHERE, in the program's dialect) selects; without --filter, all records.",
          RunCount}},
        {"exec",
         {"exec FILE SQL",
          "Runs one action statement (UPDATE, DELETE, INSERT, ...) on FILE and prints the\n"
          "number of records changed. A statement that cannot be completed changes nothing;\n"
          "nor does one stopped with Ctrl-C (exit status 130).",
          RunExec}},
    });
}

} // namespace nc
