// The field-wide edits on a database file: set-field, copy-field, calculate, trim,
// change-case, standardise-dates. Each prints the number of records it changed.
#include "cli/CliCommandsNC.h"
#include "core/db/NumberConversions.h"
#include "core/edits/FieldEditsNC.h"
#include "core/engine/CDatabase.h"

#include <algorithm>
#include <iostream>

namespace nc {
namespace {

// The status of an edit, its count printed when it completed.
int Finish(const COutcomeNC& r) {
    // The text printed on completion is only the number of records changed, such as "12".
    return FinishCommand(r, std::to_string(r.changed));
}

// A separator given by its name in the command's list ("space", ",", "return", ...).
bool SeparatorOption(const CCliArgsNC& a, const std::string& option, const std::vector<std::string>& choices,
                     bool& on, std::string& text) {
    // An absent option is not an error and leaves on and text as they were.
    const auto v = a.Value(option);
    if (!v) return true;
    // A name outside the command's own list is refused, and the caller turns this into a usage
    // error. This rejects "(" for set-field, while copy-field's list, per its help, takes it.
    if (std::find(choices.begin(), choices.end(), *v) == choices.end()) return false;
    on = true;
    // SeparatorText turns the name into the text that joins the values, such as "space" into the
    // separator it stands for.
    text = SeparatorText(*v);
    return true;
}

// Without --table the edit works on Collections. A term DataSetOfTerm cannot read, or the Settings
// set, gives nullopt, which the callers treat as a usage error.
std::optional<DataSet> TableOption(const CCliArgsNC& a) {
    const auto t = a.Value("--table");
    if (!t) return DataSet::Collections;
    const auto set = DataSetOfTerm(*t);
    if (!set || *set == DataSet::Settings) return std::nullopt;
    return set;
}

// Opens the file and runs the edit on the filter's records of the table.
int OnFile(const std::string& file, DataSet set, const CCliArgsNC& a,
           const std::function<COutcomeNC(CUserInteractionNC&, const CEditTarget&)>& edit) {
    CCliInteractionNC port;
    CDatabase db;
    db.Open(file);
    return Finish(edit(port, {db, set, a.Value("--filter").value_or("")}));
}

int RunSetField(const std::vector<std::string>& args) {
    const auto a = ParseCliArgs(args, {"--filter", "--append", "--prepend"});
    if (!a || a->positional.size() != 3) return ExitUsage;
    CSetFieldOptions o{.field = a->positional[1], .value = a->positional[2]};
    // --append and --prepend are each checked against the list, and both may be given in the same
    // call.
    if (!SeparatorOption(*a, "--append", SetEntrySeparators(), o.append, o.appendSeparator) ||
        !SeparatorOption(*a, "--prepend", SetEntrySeparators(), o.prepend, o.prependSeparator))
        return ExitUsage;
    return OnFile(
        a->positional[0], DataSet::Collections, *a,
        [&](CUserInteractionNC& port, const CEditTarget& t) { return SetFieldEntries(port, t, o); });
}

int RunCopyField(const std::vector<std::string>& args) {
    const auto a = ParseCliArgs(args, {"--filter", "--append", "--prepend"}, {"--backup"});
    if (!a || a->positional.size() != 3) return ExitUsage;
    CCopyContentsOptions o{
        .fromField = a->positional[1], .toField = a->positional[2], .backup = a->Has("--backup")};
    if (!SeparatorOption(*a, "--append", CopySeparators(), o.append, o.appendSeparator) ||
        !SeparatorOption(*a, "--prepend", CopySeparators(), o.prepend, o.prependSeparator))
        return ExitUsage;
    return OnFile(a->positional[0], DataSet::Collections, *a,
                  [&](CUserInteractionNC& port, const CEditTarget& t) { return CopyContents(port, t, o); });
}

int RunCalculate(const std::vector<std::string>& args) {
    const auto a = ParseCliArgs(args, {"--filter"});
    if (!a || a->positional.size() != 4) return ExitUsage;
    // The position of the character in this string becomes the CalcOperation value: "+" is 0, "-"
    // is 1, "x" is 2 and "/" is 3. The cast below relies on the enumeration keeping this order.
    static const std::string operations = "+-x/";
    const std::string& op = a->positional[2];
    double constant = 0;
    // The operation must be a single character from the string. "*" or "++" is a usage error, and
    // so is a constant that ReadDouble does not read as Ok.
    if (op.size() != 1 || operations.find(op[0]) == std::string::npos ||
        ReadDouble(a->positional[3], constant) != NumberRead::Ok)
        return ExitUsage;
    const CCalculateOptions o{.field = a->positional[1],
                              .operation = static_cast<CalcOperation>(operations.find(op[0])),
                              .constant = constant};
    return OnFile(
        a->positional[0], DataSet::Collections, *a,
        [&](CUserInteractionNC& port, const CEditTarget& t) { return CalculateFieldEntries(port, t, o); });
}

int RunTrim(const std::vector<std::string>& args) {
    const auto a = ParseCliArgs(args, {"--filter", "--table"});
    // When parsing fails, set is nullopt. The next test then returns before a is dereferenced, so
    // the order of the checks in that condition matters.
    const auto set = a ? TableOption(*a) : std::nullopt;
    if (!set || a->positional.size() != 2) return ExitUsage;
    return OnFile(a->positional[0], *set, *a, [&](CUserInteractionNC& port, const CEditTarget& t) {
        return TrimFieldValues(port, t, a->positional[1]);
    });
}

int RunChangeCase(const std::vector<std::string>& args) {
    const auto a = ParseCliArgs(args, {"--filter", "--table"}, {"--upper", "--lower", "--first-upper"});
    const auto set = a ? TableOption(*a) : std::nullopt;
    // Exactly one of --upper and --lower must be given, since Has("--upper") == Has("--lower")
    // rejects both and neither. --first-upper is allowed only together with --lower.
    if (!set || a->positional.size() != 2 || a->Has("--upper") == a->Has("--lower") ||
        (a->Has("--upper") && a->Has("--first-upper")))
        return ExitUsage;
    const CChangeCaseOptions o{
        .field = a->positional[1], .upper = a->Has("--upper"), .firstUpper = a->Has("--first-upper")};
    return OnFile(a->positional[0], *set, *a, [&](CUserInteractionNC& port, const CEditTarget& t) {
        return ChangeFieldCase(port, t, o);
    });
}

int RunStandardiseDates(const std::vector<std::string>& args) {
    const auto a = ParseCliArgs(args, {"--filter"}, {"--backup"});
    if (!a || a->positional.size() != 1) return ExitUsage;
    return OnFile(a->positional[0], DataSet::Collections, *a,
                  [&](CUserInteractionNC& port, const CEditTarget& t) {
                      // The backup flag is read inside the edit and handed to StandardiseDates,
                      // which decides when the copy is made.
                      return StandardiseDates(port, t, a->Has("--backup"));
                  });
}

} // namespace

// insert keeps any entry already in the table under the same name.
void AddFieldEditCommands(CCliCommandTableNC& commands) {
    commands.insert({
        {"set-field",
         {"set-field FILE FIELD VALUE [--filter TEXT] [--append SEP] [--prepend SEP]",
          "Sets FIELD of every Collections record that the filter TEXT selects (all without\n"
          "--filter) to VALUE, checked by the field's kind: true or false, a whole number, a\n"
          "number with \".\", or a text no longer than the field. With --append or --prepend a\n"
          "text field keeps its text and VALUE is added after or before it, joined by SEP: one\n"
          "of none, space, \".\", \",\", \";\", \"_\", \"|\", return. Prints the number of\n"
          "records changed.",
          RunSetField}},
        {"copy-field",
         {"copy-field FILE FROM TO [--filter TEXT] [--append SEP] [--prepend SEP] [--backup]",
          "Copies field FROM into field TO in every Collections record of the filter, converting\n"
          "the value to TO's kind (a text into a number by its leading digits). --append and\n"
          "--prepend join the value to a text in TO with SEP (none, space, \".\", \",\", \";\",\n"
          "\"_\", \"|\", \"(\", \")\", \"'\", return); --backup first copies FILE to its backup name.\n"
          "A value TO cannot take refuses the whole copy. Prints the number of records changed.",
          RunCopyField}},
        {"calculate",
         {"calculate FILE FIELD OP CONSTANT [--filter TEXT]",
          "Replaces each number in the numeric FIELD of the filter's Collections records by the\n"
          "number OP CONSTANT, OP one of + - x /. Whole-number fields round halves away from\n"
          "zero; a division by (nearly) 0 leaves the values. A result outside the field's range\n"
          "refuses the whole calculation. Prints the number of records changed.",
          RunCalculate}},
        {"trim",
         {"trim FILE FIELD [--table TABLE] [--filter TEXT]",
          "Removes the blanks at the begin and end of the text FIELD in the filter's records of\n"
          "TABLE (Collections unless WorkNames is given). Prints the number of records changed.",
          RunTrim}},
        {"change-case",
         {"change-case FILE FIELD --upper|--lower [--first-upper] [--table TABLE] [--filter TEXT]",
          "Writes the text FIELD of the filter's records of TABLE (Collections unless WorkNames\n"
          "is given) in upper or lower case; with --first-upper the first character of a lower-\n"
          "case text is upper case. Prints the number of records changed.",
          RunChangeCase}},
        {"standardise-dates",
         {"standardise-dates FILE [--filter TEXT] [--backup]",
          "Rewrites the Date of the filter's Collections records as yyyymmdd (from day.month.year\n"
          "or month/day/year); dates that cannot be read stay and are listed on stderr. --backup\n"
          "first copies FILE to its backup name. Prints the number of records changed.",
          RunStandardiseDates}},
    });
}

} // namespace nc
