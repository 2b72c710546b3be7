// nerivocollections-cli: the program's core from the command line.
#include "cli/CCliInteractionNC.h"
#include "core/app/FileCommandsNC.h"
#include "core/app/IdentifyDatabase.h"
#include "core/db/CDatabase.h"
#include "core/db/CEngineError.h"
#include "core/db/CForwardSet.h"
#include "core/db/CRecordSet.h"
#include "core/db/CStatement.h"
#include "core/db/DBStructureFunctionsNC.h"
#include "core/db/NumberConversions.h"
#include "core/filter/FilterCommandsNC.h"
#include "core/filter/RechenFunktionen.h"
#include "core/lists/CsvText.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <iostream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr int ExitUsage = 64;
constexpr int ExitEngine = 2;
constexpr int ExitStopped = 130; // as a shell reports a command ended by Ctrl-C

struct Command {
    const char* usage;
    const char* help;
    int args;
    int (*run)(const std::vector<std::string>&);
};

int RunNew(const std::vector<std::string>& a) {
    const bool yes = a.size() > 1;
    nc::CCliInteractionNC port(yes);
    const auto r = nc::NewDatabaseAt(port, a[0]);
    // Only what happened: a move is reported when it was made, even if creation failed after it.
    if (!r.backupName.empty()) std::cout << "The existing file was moved to " << r.backupName << "\n";
    if (r.outcome == nc::NewDatabaseOutcome::Cancelled) {
        std::cerr << "'" << a[0]
                  << "' exists and was left as it is. Give --yes to move it to its backup name and "
                     "create a new database in its place.\n";
        return 1;
    }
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

// One long statement reports through SQLite's progress handler while the guard lives.
class CStatementProgress {
public:
    CStatementProgress(nc::CDatabase& db, nc::CUserInteractionNC& port, const std::string& caption,
                       const std::string& table)
        : m_db(db), m_port(port) {
        m_port.ProgressStart(caption, table, 0);
        sqlite3_progress_handler(m_db.Handle(), 10000, &Tick, this);
    }
    ~CStatementProgress() {
        sqlite3_progress_handler(m_db.Handle(), 0, nullptr, nullptr);
        m_port.ProgressEnd();
    }
    CStatementProgress(const CStatementProgress&) = delete;
    CStatementProgress& operator=(const CStatementProgress&) = delete;

private:
    static int Tick(void* self) {
        auto* p = static_cast<CStatementProgress*>(self);
        return p->m_port.ProgressStep(++p->m_ticks) ? 0 : 1; // non-zero interrupts the statement
    }
    nc::CDatabase& m_db;
    nc::CUserInteractionNC& m_port;
    int64_t m_ticks = 0;
};

// Runs work with its progress shown; false when the user stopped it, which has then been said.
template <class Work>
bool WithProgress(nc::CDatabase& db, nc::CCliInteractionNC& port, const std::string& caption, Work work) {
    try {
        CStatementProgress progress(db, port, caption, db.Path());
        work();
        return true;
    } catch (const nc::CEngineError&) {
        if (!port.Stopped()) throw;
        std::cerr << "Stopped: nothing was changed.\n";
        return false;
    }
}

// Numbers in their shortest form that reads back as the same value (-1.2921, not -1.2921000000000000263).
std::string ValueText(nc::CUserInteractionNC& port, const nc::CVariant& v) {
    if (v.Kind() == nc::VariantKind::Single || v.Kind() == nc::VariantKind::Double)
        return nc::DoubleText(v.AsDouble());
    return nc::VariantToText(port, v);
}

int RunQuery(const std::vector<std::string>& args) {
    // FILE SQL, with --csv anywhere
    const bool csv = std::find(args.begin(), args.end(), "--csv") != args.end();
    std::vector<std::string> a;
    std::copy_if(args.begin(), args.end(), std::back_inserter(a),
                 [](const std::string& s) { return s != "--csv"; });
    nc::CCliInteractionNC port;
    nc::CDatabase db;
    db.Open(a[0], {.exclusive = false, .readOnly = true});
    std::vector<std::string> names;
    {
        const nc::CStatement statement(db, a[1]);
        // A read-only connection still lets some statements write elsewhere (VACUUM INTO, ATTACH).
        if (!statement.IsReadOnly()) {
            std::cerr << "query runs only statements that read (SELECT); use exec to change a database.\n";
            return 1;
        }
        for (int i = 0; i < statement.ColumnCount(); ++i)
            names.push_back(statement.ColumnName(i));
    }
    nc::CForwardSet set;
    // The wait is for the first row (sorting, grouping); the rest come as they are written.
    if (!WithProgress(db, port, "query", [&] { set.Open(db, a[1]); })) return ExitStopped;
    if (csv) std::cout << nc::CsvRow(names);
    std::vector<std::string> values;
    std::string line;
    for (; !set.IsEOF(); set.MoveNext()) {
        if (csv) {
            values.clear();
            for (int i = 0; i < set.GetFieldCount(); ++i)
                values.push_back(ValueText(port, set.GetFieldValue(i)));
            std::cout << nc::CsvRow(values);
            continue;
        }
        line.clear();
        for (int i = 0; i < set.GetFieldCount(); ++i)
            line += ValueText(port, set.GetFieldValue(i)) + ";";
        std::cout << line << '\n';
    }
    return 0;
}

int RunExec(const std::vector<std::string>& a) {
    nc::CCliInteractionNC port;
    nc::CDatabase db;
    db.Open(a[0]);
    int changed = 0;
    if (!WithProgress(db, port, "exec", [&] { changed = db.Execute(a[1], true); })) return ExitStopped;
    std::cout << changed << "\n";
    return 0;
}

int RunWhere(const std::vector<std::string>& a) {
    // TABLE FIELD CRITERION [--not]
    nc::CCliInteractionNC port;
    const std::string table = a[0] == "WorkNames" || a[0] == "Work names" ? "WorkNames" : a[0];
    std::vector<nc::CFieldDescriptor> rows;
    nc::FieldDescriptors(port, table, 0, rows);
    const std::string field = !a[1].empty() && a[1].front() == '[' ? a[1] : "[" + a[1] + "]";
    const auto it = std::find_if(rows.begin(), rows.end(),
                                 [&](const nc::CFieldDescriptor& d) { return d.name == field; });
    if (it == rows.end()) {
        if (!rows.empty()) std::cerr << "No field " << field << " in " << table << "\n";
        return 1;
    }
    nc::CriterionType type = nc::CriterionType::Unknown;
    if (it->type == nc::FieldType::Text || it->type == nc::FieldType::Memo)
        type = nc::CriterionType::Text;
    else if (it->type == nc::FieldType::Boolean)
        type = nc::CriterionType::Boolean;
    else
        type = nc::CriterionType::Numeric;
    nc::CTableau entries;
    int count = 0;
    nc::ParseEntryList(port, a[2], entries, count);
    const std::string text =
        nc::CriterionText(port, field, type, entries, count, {.negate = a.size() > 3 && a[3] == "--not"});
    // Every message the criterion checks show is a refusal, whatever text came back.
    if (text == nc::ErrorCaseError || port.MessageCount() > 0) return 1;
    std::cout << text << "\n";
    return 0;
}

int RunCount(const std::vector<std::string>& a) {
    // FILE TABLE [--filter TEXT]
    nc::CDatabase db;
    db.Open(a[0], {.exclusive = false, .readOnly = true});
    nc::CRecordSet set;
    if (a.size() > 3) set.SetFilter(a[3]);
    set.Open(db, a[1] == "Work names" ? "WorkNames" : a[1], true);
    std::cout << set.GetRecordCount() << "\n";
    return 0;
}

const std::map<std::string, Command>& Commands() {
    static const std::map<std::string, Command> commands = {
        {"new",
         {"new FILE [--yes]",
          "Creates a new, empty database in FILE. An existing FILE is left as it is unless\n"
          "--yes is given; then it is moved to its backup name (FILE's stem + \"Backup\" + the\n"
          "first free number + extension) before the new database takes its place. A FILE\n"
          "that another program has open is not moved, and nothing is changed.",
          -1, RunNew}},
        {"identify",
         {"identify FILE",
          "Tells what FILE is: prints \"current\" for a database of the latest structure,\n"
          "the structure version of an older or newer one, or \"unknown\". The findings go to\n"
          "stderr. Exit status 0 for \"current\", 1 otherwise.",
          1, RunIdentify}},
        {"query",
         {"query FILE SQL [--csv]",
          "Runs one SELECT statement on FILE (opened read-only) and prints each row with\n"
          "every value followed by \";\". With --csv the rows are comma-separated as RFC 4180\n"
          "has it: a header row of the column names, values holding a comma, a double quote\n"
          "or a line break in double quotes (inner quotes doubled), CR LF line ends.\n"
          "Numbers are written in their shortest form that reads back as the same value.\n"
          "Field names in [brackets]; LIKE takes * and ?. A statement that would write\n"
          "anything is refused (exit status 1).",
          -2, RunQuery}},
        {"where",
         {"where TABLE FIELD CRITERION [--not]",
          "Prints the WHERE text the standard filter builds for one criterion on a field of\n"
          "TABLE (Collections or WorkNames). CRITERION is an entry list: entries separated by\n"
          "\";\", an interval as FROM:TO, * and ? as wildcards in text fields, a pair of double\n"
          "quotes protecting \";\". A criterion that is refused prints its message on stderr\n"
          "and exits 1.",
          -3, RunWhere}},
        {"count",
         {"count FILE TABLE [--filter TEXT]",
          "Prints the number of records of TABLE that the filter TEXT (a WHERE condition\n"
          "without WHERE, in the program's dialect) selects; without --filter, all records.",
          -2, RunCount}},
        {"exec",
         {"exec FILE SQL",
          "Runs one action statement (UPDATE, DELETE, INSERT, ...) on FILE and prints the\n"
          "number of records changed. A statement that cannot be completed changes nothing;\n"
          "nor does one stopped with Ctrl-C (exit status 130).",
          2, RunExec}},
    };
    return commands;
}

void PrintUsage(std::ostream& out) {
    out << "Usage: nerivocollections-cli COMMAND ARGUMENTS\n"
           "       nerivocollections-cli COMMAND --help\n"
           "       nerivocollections-cli --help | --version\n\nCommands:\n";
    for (const auto& [name, c] : Commands())
        out << "  " << c.usage << "\n";
    out << "\nLong commands show their progress on stderr when it is a terminal; Ctrl-C stops them\n"
           "and they change nothing.\n"
           "\nExit status: 0 done, 1 refused, 2 database engine error, 64 usage error,\n"
           "130 stopped.\n";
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
    if (args[0] == "--version") {
        std::cout << "nerivocollections-cli " << NC_VERSION << "\n";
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
    // A negative count: that many arguments at least, and the command checks the rest.
    const bool usage =
        c.args >= 0
            ? static_cast<int>(rest.size()) != c.args
            : static_cast<int>(rest.size()) < -c.args || (args[0] == "where" && rest.size() > 4) ||
                  (args[0] == "where" && rest.size() == 4 && rest[3] != "--not") ||
                  (args[0] == "query" &&
                   (std::count(rest.begin(), rest.end(), "--csv") + 2 != static_cast<long>(rest.size()) ||
                    rest.size() > 3)) ||
                  (args[0] == "count" && rest.size() != 2 && !(rest.size() == 4 && rest[2] == "--filter")) ||
                  (args[0] == "new" && (rest.size() > 2 || (rest.size() == 2 && rest[1] != "--yes")));
    if (usage) {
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
