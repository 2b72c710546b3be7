/*
 * Matches the work names used by a filter's Collections records against a loaded checklist, turns
 * the matches into a preview table, and writes the proposals the user accepts. CheckNames reads
 * each distinct name with its record count into result, whose matches and records stay parallel by
 * index. NameCheckReport, ProposalsOf and AcceptNameProposals all index into that same result.
 * AcceptNameProposals repeats the result's recordFilter in each of its updates, so the writes
 * touch the same records the check read.
 */
#include "core/namecheck/NameCheckNC.h"
#include "core/db/CProgressNC.h"
#include "core/db/TextFunctions.h"
#include "core/engine/CDatabase.h"
#include "core/engine/CEngineError.h"
#include "core/engine/CStatement.h"
#include "core/history/RecordedRunNC.h"
#include "core/lists/TableExportNC.h"
#include "core/port/CUserInteractionNC.h"
#include "core/port/CountTextNC.h"

#include <filesystem>

namespace nc {
namespace {

// The longest work name the Collections records take (the field's size), in characters.
constexpr std::size_t kMaxWorkNameCharacters = 110;
// The longest family the Family field takes.
constexpr std::size_t kMaxFamilyCharacters = 50;

std::size_t Characters(const std::string& s) {
    std::size_t n = 0;
    for (const char c : s)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
    return n;
}

std::string Where(const std::string& filter) {
    // The filter goes in parentheses, so an OR inside it cannot loosen the condition it is added
    // to.
    return filter.empty() ? std::string() : " AND (" + filter + ")";
}

} // namespace

std::string CollectionsFilterOfWorkNames(const std::string& workNamesFilter) {
    if (workNamesFilter.empty()) return {};
    // Example: the filter [Name] LIKE 'Abies%' gives [SpeciesName] IN (SELECT [Name] FROM
    // [WorkNames] WHERE ([Name] LIKE 'Abies%')). An empty filter gives an empty one, which Where
    // adds no condition for.
    return "[SpeciesName] IN (SELECT [Name] FROM [WorkNames] WHERE (" + workNamesFilter + "))";
}

COutcomeNC CheckNames(CUserInteractionNC& port, CDatabase& db, const std::string& checklistPath,
                      const std::string& collectionsFilter, CNameCheckResultNC& result) {
    // The result is reset first, so a refusal or failure never leaves matches from an earlier
    // check.
    result = {};
    result.checklistPath = checklistPath;
    result.recordFilter = collectionsFilter;
    std::error_code ec;
    CDatabase checklist;
    std::optional<CChecklistInfoNC> info;
    if (std::filesystem::is_regular_file(checklistPath, ec)) {
        try {
            checklist.Open(checklistPath, {.exclusive = false, .readOnly = true});
            info = ReadChecklistInfo(checklist);
        } catch (const CEngineError&) {
        }
    }
    if (!info) {
        const std::string text =
            "No checklist is loaded (" + checklistPath + "): load one first with \"Load checklist...\".";
        port.ShowMessage(text, kCheckNamesCaption);
        return COutcomeNC::Of(OutcomeKind::Refused, text);
    }
    result.checklist = *info;
    try {
        std::vector<std::pair<std::string, int64_t>> names;
        {
            CReadTransaction read(db);
            CStatement st(db,
                          "SELECT [SpeciesName],count(*) FROM [Collections] WHERE [SpeciesName] IS NOT NULL" +
                              Where(collectionsFilter) + " GROUP BY [SpeciesName] ORDER BY [SpeciesName]");
            while (st.Step())
                names.emplace_back(st.ColumnText(0), st.ColumnInt(1));
        }
        // Empty is returned without a message; the caller decides what to say.
        if (names.empty()) return COutcomeNC::Of(OutcomeKind::Empty);
        CProgressNC progress(port, kCheckNamesCaption, "WorkNames", static_cast<int64_t>(names.size()));
        CReadTransaction read(checklist);
        CNameMatcherNC matcher(checklist);
        for (std::size_t i = 0; i < names.size(); ++i) {
            result.matches.push_back(matcher.Match(names[i].first));
            result.records.push_back(names[i].second);
            // Progress is reported after the 64th name, the 128th, and so on.
            if (i % 64 == 63) progress.StepOrStop(static_cast<int64_t>(i + 1));
        }
        progress.Finish();
        return COutcomeNC::Done(static_cast<int64_t>(names.size()));
    } catch (const CEngineError& e) {
        // Both vectors are cleared together so they stay parallel; the checklist info read above
        // stays in result.
        result.matches.clear();
        result.records.clear();
        return FailureOutcome(port, e, e.Description());
    }
}

std::string ProposalGroup(const CNameMatchNC& match) {
    return std::string(MatchKindWord(match.kind)) + "-" + NameStatusWord(match.status);
}

std::vector<std::string> ProposalGroups() {
    std::vector<std::string> groups;
    // Gives six groups, the match kind outermost and synonym before accepted within each kind.
    for (const MatchKind k : {MatchKind::Exact, MatchKind::Normalised, MatchKind::Near})
        for (const NameStatus s : {NameStatus::Synonym, NameStatus::Accepted})
            groups.push_back(std::string(MatchKindWord(k)) + "-" + NameStatusWord(s));
    return groups;
}

std::string ProposalRationale(const CNameMatchNC& match, const CChecklistInfoNC& checklist) {
    std::string text = match.StatusText() + " in the checklist loaded on " + checklist.loaded + "; " +
                       MatchKindWord(match.kind) + " match";
    if (match.kind == MatchKind::Near)
        text += " of " + match.matched + " (score " + std::to_string(match.score) + ")";
    return text;
}

int NameCheckReport(const CNameCheckResultNC& result, CTableau& table) {
    static constexpr const char* kHeaders[kNameCheckColumns] = {
        "Work name", "Records", "Status", "Proposal", "Family", "Match", "Score", "Matched name", "Note"};
    // The widths of the preview's columns, in its units.
    static constexpr int kWidths[kNameCheckColumns] = {330, 90, 150, 400, 170, 110, 70, 400, 500};
    // Columns are placed side by side from left 0: the fourth column, Proposal, starts at 330 + 90
    // + 150 = 570.
    auto line = [&](int row, const std::vector<std::string>& cells) {
        int left = 0;
        for (int c = 0; c < kNameCheckColumns; ++c) {
            LayOutListCell(table, row, c, left, kWidths[c], cells[static_cast<std::size_t>(c)]);
            left += kWidths[c];
        }
    };
    table.Clear();
    line(0, std::vector<std::string>(std::begin(kHeaders), std::end(kHeaders)));
    // Data rows start at 1, after the header, and row ends one past the last, so two matches
    // answer 3.
    int row = 1;
    for (std::size_t i = 0; i < result.matches.size(); ++i, ++row) {
        const CNameMatchNC& m = result.matches[i];
        line(row, {m.workName, std::to_string(result.records[i]),
                   m.status == NameStatus::Synonym ? std::string("synonym") : m.StatusText(),
                   m.ProposalText(), m.family, MatchKindWord(m.kind),
                   m.kind == MatchKind::None ? std::string() : std::to_string(m.score), m.matched, m.note});
    }
    return row;
}

std::vector<std::size_t> ProposalsOf(const CNameCheckResultNC& result,
                                     const std::vector<std::string>& groups) {
    std::vector<std::size_t> chosen;
    for (std::size_t i = 0; i < result.matches.size(); ++i) {
        const CNameMatchNC& m = result.matches[i];
        // A match without a proposal is never chosen, whatever the groups.
        if (!m.HasProposal()) continue;
        const std::string group = ProposalGroup(m);
        for (const std::string& g : groups)
            if (g == "all" || g == group) {
                chosen.push_back(i);
                // break stops at the first group that takes the match, so an index appears once
                // even when both "all" and its own group are given.
                break;
            }
    }
    return chosen;
}

COutcomeNC AcceptNameProposals(CUserInteractionNC& port, CDatabase& db, const CNameCheckResultNC& result,
                               const CNameAcceptanceNC& acceptance) {
    std::vector<std::size_t> chosen;
    for (const std::size_t i : acceptance.accepted)
        if (i < result.matches.size() && result.matches[i].HasProposal()) chosen.push_back(i);
    if (chosen.empty()) {
        port.ShowMessage("No proposal is accepted: nothing was changed.", kAcceptNamesCaption);
        // Nothing is run or recorded when no proposal remains.
        return COutcomeNC::Of(OutcomeKind::Empty);
    }
    std::string detail = CountText(static_cast<int64_t>(chosen.size()), "name", "names");
    if (acceptance.replaceWorkNames) detail += ", work names replaced";
    if (acceptance.setFamily) detail += ", families set";
    // Every update below carries the check's own condition, so only the records of the filter that
    // carry the name change.
    const std::string where = Where(result.recordFilter);
    const COutcomeNC outcome = RunRecorded(
        port, db,
        CRecordedRunNC(kAcceptNamesCaption, "Collections", result.recordFilter)
            .Total(static_cast<int64_t>(chosen.size()))
            .OwnProgress()
            .Detail(detail),
        [&](CRecordedWorkNC& w) {
            // The statements are prepared once per run and reused for every chosen name, each Step
            // followed by Reset before the next bind.
            CStatement note(
                db, "UPDATE [Collections] SET [Proposal]=?1,[Rationale]=?2 WHERE [SpeciesName]=?3" + where);
            CStatement family(db, "UPDATE [Collections] SET [Family]=?1 WHERE [SpeciesName]=?2" + where);
            CStatement addName(db, "INSERT INTO [WorkNames]([Name]) SELECT ?1 WHERE NOT EXISTS "
                                   "(SELECT 1 FROM [WorkNames] WHERE [Name]=?1)");
            CStatement knownAs(db, "SELECT [Name] FROM [WorkNames] WHERE [Name]=?1");
            CStatement rename(db, "UPDATE [Collections] SET [SpeciesName]=?1 WHERE [SpeciesName]=?2" + where);
            int64_t changed = 0, done = 0;
            for (const std::size_t i : chosen) {
                const CNameMatchNC& m = result.matches[i];
                note.BindText(1, m.ProposalText());
                note.BindText(2, ProposalRationale(m, result.checklist));
                note.BindText(3, m.workName);
                note.Step();
                note.Reset();
                // changed counts only the records whose Proposal and Rationale were written; the
                // family and rename updates add nothing to it.
                changed += db.RecordsAffected();
                if (acceptance.setFamily && !m.family.empty()) {
                    // Lengths are measured in characters, not bytes; a family that is too long
                    // throws CRefusalNC out of the work before anything for it is written.
                    if (Characters(m.family) > kMaxFamilyCharacters)
                        throw CRefusalNC{"The family \"" + m.family +
                                         "\" is longer than the Family field allows."};
                    family.BindText(1, m.family);
                    family.BindText(2, m.workName);
                    family.Step();
                    family.Reset();
                }
                if (acceptance.replaceWorkNames && m.replaceable && m.proposal != m.workName) {
                    if (Characters(m.proposal) > kMaxWorkNameCharacters)
                        throw CRefusalNC{"The name \"" + m.proposal +
                                         "\" is longer than a work name may be."};
                    // The work name the records take: one the table has already (whatever its letter
                    // case), else a new one. The old name stays; Delete unlinked names removes it.
                    addName.BindText(1, m.proposal);
                    addName.Step();
                    addName.Reset();
                    knownAs.BindText(1, m.proposal);
                    // The name the table holds is the one the records take; when knownAs returns
                    // no row, the proposal itself is used.
                    const std::string target = knownAs.Step() ? knownAs.ColumnText(0) : m.proposal;
                    knownAs.Reset();
                    // Where the stored name is the work name itself, the records already carry it
                    // and no update runs.
                    if (target != m.workName) {
                        rename.BindText(1, target);
                        rename.BindText(2, m.workName);
                        rename.Step();
                        rename.Reset();
                    }
                }
                // Progress counts chosen names, in line with the Total given to the run.
                w.progress.StepOrStop(++done);
            }
            // A run that wrote no record is flagged empty.
            if (changed == 0) w.empty = true;
            return changed;
        });
    // The closing message counts the proposals and the records the run reported changed, which are
    // the Proposal updates.
    if (outcome.IsDone())
        port.ShowMessage(kAcceptNamesCaption + std::string(": ") +
                             CountText(static_cast<int64_t>(chosen.size()), "proposal", "proposals") +
                             " written into " + CountText(outcome.changed, "record", "records") + ".",
                         kAcceptNamesCaption);
    return outcome;
}

} // namespace nc
