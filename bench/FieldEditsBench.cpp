// The field-wide edits over 1,000,000 records against the one UPDATE that does the same work.
#include "BenchSupport.h"
#include "core/edits/FieldEditsNC.h"
#include "core/engine/CDatabase.h"
#include "core/filter/RechenFunktionen.h"
#include "core/port/CScriptedInteractionNC.h"

#include <algorithm>
#include <string>

namespace nc::bench {
namespace {

// Progress as the windows take it: a step at most every 50 ms.
class CWindowLikePort : public CScriptedInteractionNC {
public:
    int ProgressIntervalMs() const override { return 50; }
};

// Both sides use this filter. Generated altitudes run from 0 to 2399 and Calculate only adds to
// them, so it selects every record.
const char* const kFilter = "[Altitude]>=0";

std::string Where() {
    // Gives " WHERE ([Altitude]>=0)".
    return std::string(" WHERE (") + kFilter + ")";
}

// Best of two runs of each side, each run after its own preparation (not timed).
std::pair<double, double> Prepared(const std::function<void()>& prepare, const std::function<void()>& ours,
                                   const std::function<void()>& plain) {
    // Both minima start huge, so the first timing always replaces them.
    double a = 1e300, b = 1e300;
    for (int i = 0; i < 2; ++i) {
        // Each side runs after its own preparation, so both start from the same field contents.
        // Trim, for example, needs padded values again.
        prepare();
        b = std::min(b, Seconds(plain));
        prepare();
        a = std::min(a, Seconds(ours));
    }
    return {a, b};
}

void SetEntries(Context& c) {
    CWindowLikePort port;
    CDatabase db;
    db.Open(c.data.path);
    // Each run writes a new value, "v1", "v2" and so on, so no run writes the value already
    // stored.
    int n = 0;
    auto [ours, plain] = BestOf(
        2,
        [&] {
            SetFieldEntries(port, {db, DataSet::Collections, kFilter},
                            {.field = "Locality", .value = "v" + std::to_string(++n)});
        },
        [&] { db.Execute("UPDATE [Collections] SET [Locality]='v" + std::to_string(++n) + "'" + Where()); });
    Report("field_edits_set", ours, plain, "Set field entries over all records, against the one UPDATE");
}

void Calculate(Context& c) {
    CWindowLikePort port;
    CDatabase db;
    db.Open(c.data.path);
    auto [ours, plain] = BestOf(
        2,
        [&] {
            CalculateFieldEntries(port, {db, DataSet::Collections, kFilter},
                                  {.field = "Altitude", .operation = CalcOperation::Add, .constant = 1});
        },
        [&] { db.Execute("UPDATE [Collections] SET [Altitude]=[Altitude]+1" + Where()); });
    Report("field_edits_calculate", ours, plain,
           "Calculate field entries (+1) over all records, against [F]+1");
}

void Trim(Context& c) {
    CWindowLikePort port;
    CDatabase db;
    db.Open(c.data.path);
    auto [ours, plain] =
        Prepared([&] { db.Execute("UPDATE [Collections] SET [Locality]=' '||trim([Locality])||' '"); },
                 [&] {
                     TrimFieldValues(port, {db, DataSet::Collections, kFilter}, "Locality");
                 },
                 [&] { db.Execute("UPDATE [Collections] SET [Locality]=trim([Locality],' ')" + Where()); });
    Report("field_edits_trim", ours, plain, "Trim field values over all records, against trim()");
}

void ChangeCase(Context& c) {
    CWindowLikePort port;
    CDatabase db;
    db.Open(c.data.path);
    auto [ours, plain] = Prepared(
        [&] { db.Execute("UPDATE [Collections] SET [Locality]=lower([Locality])"); },
        [&] {
            ChangeFieldCase(port, {db, DataSet::Collections, kFilter}, {.field = "Locality", .upper = true});
        },
        [&] { db.Execute("UPDATE [Collections] SET [Locality]=upper([Locality])" + Where()); });
    Report("field_edits_change_case", ours, plain,
           "Change characters case over all records, against upper()");
}

void StandardiseDate(CSqlCall& call) {
    // A single quiet port serves every call of the SQL function.
    static CScriptedInteractionNC quiet;
    call.SetText(StandardiseDate(quiet, std::string(call.Argument(0).Text())));
}

void StandardiseDates(Context& c) {
    CWindowLikePort port;
    CDatabase db;
    db.Open(c.data.path);
    // Registered under the name plain_date with one argument.
    db.CreateFunction("plain_date", 1, [](CSqlCall& call) { StandardiseDate(call); });
    auto [ours, plain] = Prepared(
        // dd.mm.yy: eight characters, as the field allows.
        [&] {
            // Turns a value such as 20190315 into 15.03.19. Values with a dot or of another length
            // are left as they are.
            db.Execute("UPDATE [Collections] SET [Date]=substr([Date],7,2)||'.'||substr([Date],5,2)||'.'||"
                       "substr([Date],3,2) WHERE length([Date])=8 AND instr([Date],'.')=0");
        },
        [&] {
            nc::StandardiseDates(port, {db, DataSet::Collections, kFilter}, false);
        },
        [&] { db.Execute("UPDATE [Collections] SET [Date]=plain_date([Date])" + Where()); });
    Report("field_edits_standardise_dates", ours, plain,
           "Standardise date format over all records, against the function in one UPDATE");
}

} // namespace

void AddFieldEditBenchmarks(BenchmarkTable& table) {
    // Each name maps to its benchmark function.
    table.insert({{"field_edits_set", SetEntries},
                  {"field_edits_calculate", Calculate},
                  {"field_edits_trim", Trim},
                  {"field_edits_change_case", ChangeCase},
                  {"field_edits_standardise_dates", StandardiseDates}});
}

} // namespace nc::bench
