/*
 * Fills the blank country code and country fields of the filter's records from their co-ordinates
 * and the shipped country outlines, inside one RunBatch run. FillCountryCommand asks first,
 * remembers the current record and calls FillCountryFromCoordinates. It then returns the form to
 * that record, tells the views and shows FillCountryDoneText. The work reads every row first, then
 * puts each row through a fixed order of checks. A row is either counted under one reason and
 * left, or written with one reused UPDATE. The tally reaches the caller only when the run ends
 * Done or Empty.
 */
#include "core/batch/CountryFillNC.h"

#include "core/app/CNerivoCollectionsDoc.h"
#include "core/app/CViewNC.h"
#include "core/app/ConfirmationNC.h"
#include "core/app/RecordStatusNC.h"
#include "core/batch/BatchRunNC.h"
#include "core/db/CRecordSet.h"
#include "core/db/TextFunctions.h"
#include "core/engine/CDatabase.h"
#include "core/engine/CStatement.h"
#include "core/geo/CountryOutlinesNC.h"
#include "core/port/CUserInteractionNC.h"
#include "core/port/CountTextNC.h"

#include <optional>
#include <vector>

namespace nc {

namespace {

constexpr const char* kNoRecord = "No record in filter!";

// A field that holds blanks only says nothing either.
bool Blank(const std::string& text) {
    // An empty string has no character outside the set either, so it counts as blank too; only
    // spaces and tabs are skipped, not other whitespace.
    return text.find_first_not_of(" \t") == std::string::npos;
}

std::string Counted(int64_t n, const char* what) {
    return GroupedCount(n) + " " + what;
}

} // namespace

std::string FillCountryQuestion(int64_t records) {
    return CountedQuestion("Fill the empty country fields of", records, "record of the filter",
                           "records of the filter") +
           "\n\n"
           "The country code and the country are taken from latitude and longitude and the country "
           "outlines that come with the program (Natural Earth, 1:50m). A field that holds a value "
           "keeps it. Records without co-ordinates (0/0) or in the sea are counted and left as they "
           "are.\n\n"
           "The command can be undone with Edit > Undo.";
}

bool ConfirmFillCountry(CUserInteractionNC& port, int64_t records) {
    return port.Ask(FillCountryQuestion(records), kFillCountryCaption, Buttons::YesNo,
                    MessageIcon::Question) == Answer::Yes;
}

COutcomeNC FillCountryFromCoordinates(const CCommandContextNC& ctx, CRecordSet& set,
                                      CCountryFillCountsNC& counts) {
    struct CRow {
        int64_t rowid;
        std::optional<double> latitude, longitude;
        std::string code, country;
    };
    const CCountryOutlinesNC& outlines = CCountryOutlinesNC::Shipped();
    // Cleared first, so a run that ends Failed or is cancelled leaves the caller all zeros rather
    // than older counts.
    counts = {};
    CCountryFillCountsNC tally;
    CBatchCountsNC batch;
    const COutcomeNC end = RunBatch(
        ctx.port, *set.Database(), kFillCountryCaption,
        [&](CBatchRunNC& run) {
            tally = {};
            std::vector<CRow> rows;
            auto number = [](const CStatement& st, int col) -> std::optional<double> {
                if (st.ColumnIsNull(col)) return std::nullopt;
                return st.ColumnDouble(col);
            };
            run.ReadRows("[Latitude],[Longitude],[CountryCode],[Country]", set.GetFilter(), set.GetSort(),
                         [&](const CStatement& st) {
                             // Column 0 is the rowid that ReadRows puts before the requested
                             // columns, so the four columns named here are read as 1 to 4.
                             rows.push_back({st.ColumnInt(0), number(st, 1), number(st, 2), st.ColumnText(3),
                                             st.ColumnText(4)});
                         });
            CStatement update(run.db,
                              "UPDATE [Collections] SET [CountryCode]=?1,[Country]=?2 WHERE rowid=?3");
            for (size_t i = 0; i < rows.size(); ++i) {
                run.Step(static_cast<int64_t>(i), static_cast<int64_t>(rows.size()));
                const CRow& r = rows[i];
                const bool noCode = Blank(r.code), noCountry = Blank(r.country);
                if (!noCode && !noCountry) {
                    ++tally.hadCountry;
                    continue;
                }
                // 0/0 is how a record says that its co-ordinates are not set.
                if (!r.latitude || !r.longitude || (*r.latitude == 0 && *r.longitude == 0)) {
                    ++tally.noCoordinates;
                    continue;
                }
                const double lat = *r.latitude, lon = *r.longitude;
                // Written as a negation so that a NaN, which fails every comparison, is counted as
                // out of range as well.
                if (!(lat >= -90 && lat <= 90 && lon >= -180 && lon <= 180)) {
                    ++tally.outsideRange;
                    continue;
                }
                // A negative index means no outline holds the point; any other value indexes
                // Countries().
                const int found = outlines.CountryAt(lat, lon);
                if (found < 0) {
                    ++tally.sea;
                    continue;
                }
                const CCountryNC& c = outlines.Countries()[static_cast<size_t>(found)];
                // With a code present, only a blank country may be filled, and only where the code
                // names the outline found, ignoring case; any other code is counted as disagreeing
                // and the record is left.
                if (!noCode && !SameIgnoringCase(r.code, c.code)) {
                    ++tally.disagreeing;
                    continue;
                }
                // A country written in another language or spelling is the record's own word.
                if (!noCountry && !SameIgnoringCase(r.country, c.name)) {
                    ++tally.hadCountry;
                    continue;
                }
                update.Reset();
                // A field that is not blank is written back exactly as the record has it, so its
                // own case survives; only a blank field takes the outline's value.
                update.BindText(1, noCode ? c.code : r.code);
                update.BindText(2, noCountry ? c.name : r.country);
                update.BindInt(3, r.rowid);
                update.Step();
                // Adds the rows this UPDATE actually wrote rather than assuming one per record.
                tally.filled += run.db.RecordsAffected();
            }
            run.counts.changed = tally.filled;
            // Every row read but not filled, whatever its reason, is unchanged for RunBatch; for
            // example, 900 rows with 812 filled give 88.
            run.counts.unchanged = static_cast<int64_t>(rows.size()) - tally.filled;
        },
        batch, set.GetFilter());
    if (end.IsDone() || end.kind == OutcomeKind::Empty) counts = tally;
    return end;
}

std::string FillCountryDoneText(const CCountryFillCountsNC& c) {
    std::string text = "Filled " + Counted(c.filled, c.filled == 1 ? "record" : "records");
    std::vector<std::string> left;
    if (c.sea > 0) left.push_back(Counted(c.sea, "in the sea"));
    if (c.noCoordinates > 0) left.push_back(Counted(c.noCoordinates, "without co-ordinates"));
    if (c.outsideRange > 0) left.push_back(Counted(c.outsideRange, "with co-ordinates out of range"));
    if (c.disagreeing > 0)
        left.push_back(Counted(c.disagreeing, "whose country code is not that of their co-ordinates"));
    const int64_t leftCount = c.sea + c.noCoordinates + c.outsideRange + c.disagreeing;
    // The first left group follows a semicolon, the last follows "and", any between follow commas;
    // for example, sea 2, noCoordinates 1 and disagreeing 3 give "; 2 in the sea, 1 without
    // co-ordinates and 3 whose ...".
    for (size_t i = 0; i < left.size(); ++i)
        text += (i == 0 ? "; " : i + 1 == left.size() ? " and " : ", ") + left[i];
    // The verb agrees with the sum of the left records, not with the number of groups: one record
    // in the sea alone gives "was left", the 6 above give "were left".
    if (!left.empty()) text += leftCount == 1 ? " was left" : " were left";
    // Records that already had a country follow in their own clause, after the was/were left
    // clause.
    if (c.hadCountry > 0)
        text += "; " + Counted(c.hadCountry, c.hadCountry == 1 ? "record had" : "records had") +
                " a country already";
    return text + ".";
}

bool FillCountryCommand(const CCommandContextNC& ctx, CRecordSet& set) {
    if (!set.IsOpen()) return false;
    const int64_t records = set.GetRecordCount();
    // An empty filter ends the command before the question, with the message and no run.
    if (records == 0) {
        ctx.port.ShowMessage(kNoRecord);
        return false;
    }
    if (!ConfirmFillCountry(ctx.port, records)) return false;
    CWaitCursor wait(ctx.port);
    std::optional<int64_t> bookmark;
    // A bookmark is taken only while the set stands on a live record; at BOF, EOF or on a deleted
    // record there is none to return to.
    if (!set.IsBOF() && !set.IsEOF() && !set.IsDeleted()) bookmark = set.GetBookmark();
    CCountryFillCountsNC counts;
    const COutcomeNC end = FillCountryFromCoordinates(ctx, set, counts);
    // An Empty run shows the same message as an empty filter and, not being Done, ends the command
    // with false.
    if (end.kind == OutcomeKind::Empty) ctx.port.ShowMessage(kNoRecord);
    if (!end.IsDone()) return false;
    // Back at the record the form showed, read anew.
    if (bookmark && set.HasBookmark(*bookmark))
        set.SetBookmark(*bookmark);
    else
        set.Move(0);
    NotifyBatchEnded(ctx, set);
    ctx.port.ShowMessage(FillCountryDoneText(counts));
    return true;
}

} // namespace nc
