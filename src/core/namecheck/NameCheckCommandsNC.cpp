/*
 * Runs the two checklist menu commands on top of LoadChecklist and the check-and-accept functions.
 * LoadChecklistCommand asks for a source file, remembers it in the settings and loads it into the
 * path the settings give. CheckNamesCommand runs CheckNames on the set's filter, shows the report,
 * calls the review callback and writes what it accepted through AcceptNameProposals.
 */
#include "core/namecheck/NameCheckCommandsNC.h"
#include "core/app/CSettingsStoreNC.h"
#include "core/batch/BatchRunNC.h"
#include "core/checklist/ChecklistStoreNC.h"
#include "core/db/CRecordSet.h"
#include "core/engine/CDatabase.h"
#include "core/namecheck/ChecklistLoadNC.h"
#include "core/port/CUserInteractionNC.h"
#include "core/port/CountTextNC.h"
#include "core/views/ListsNC.h"

namespace nc {

bool LoadChecklistCommand(const CCommandContextNC& ctx) {
    auto& [port, settings, doc, sender] = ctx;
    const std::string checklist = ChecklistPath(settings);
    const auto source =
        port.ChooseFile({.save = false,
                         .title = kLoadChecklistCaption,
                         .defaultExtension = "zip",
                         .initialName = settings.GetText(kChecklistSection, "Source", ""),
                         .filter = "Checklists: Darwin Core archives with a Taxon core, text files "
                                   "(*.zip *.tgz *.tar.gz *.tar *.txt *.csv *.tsv)",
                         .mustExist = true});
    if (!source) return false;
    // The source is saved before the load, so the next dialog opens on it even when this load
    // fails.
    settings.WriteText(kChecklistSection, "Source", *source);
    const COutcomeNC outcome = LoadChecklist(port, *source, checklist);
    if (!outcome.IsDone()) return false;
    UseChecklistFamilies(checklist);
    port.ShowMessage(CountText(outcome.changed, "name", "names") + " loaded into the checklist " + checklist +
                         ".\nSplit species name and the data checks now take families from it.",
                     kLoadChecklistCaption);
    return true;
}

std::string NothingToReviewText(const CNameCheckResultNC& result) {
    return "None of the " +
           CountText(static_cast<int64_t>(result.matches.size()), "work name", "work names") +
           " of the filter has a proposal to review.";
}

bool CheckNamesCommand(const CCommandContextNC& ctx, CRecordSet& set, const CNameReviewNC& review) {
    CUserInteractionNC& port = ctx.port;
    if (!set.IsOpen()) return false;
    // A Work names set filters work names, so its filter becomes a Collections filter over the
    // records that use those names.
    const std::string filter =
        set.TableName() == "WorkNames" ? CollectionsFilterOfWorkNames(set.GetFilter()) : set.GetFilter();
    CNameCheckResultNC result;
    COutcomeNC outcome;
    {
        // The wait cursor lasts only for the check; the review below runs without it.
        CWaitCursor wait(port);
        outcome = CheckNames(port, *set.Database(), ChecklistPath(ctx.settings), filter, result);
    }
    // CheckNames shows its own message for Refused; Empty gets its message here.
    if (outcome.kind == OutcomeKind::Empty) port.ShowMessage("No record in filter!", kCheckNamesCaption);
    if (!outcome.IsDone()) return false;
    CTableau report;
    const int rows = NameCheckReport(result, report);
    ShowInPreview(ctx, report, kNameCheckColumns, rows);
    // The report stays in the preview even when nothing can be reviewed, and the command still
    // answers true.
    if (ProposalsOf(result, {"all"}).empty()) {
        port.ShowMessage(NothingToReviewText(result), kCheckNamesCaption);
        return true;
    }
    CNameAcceptanceNC acceptance;
    // When the review declines, the command ends as done with nothing written.
    if (!review(result, acceptance)) return true;
    if (!AcceptNameProposals(port, *set.Database(), result, acceptance).IsDone()) return false;
    // Requery shows the written values; MoveFirst is called only when the set has records.
    set.Requery();
    if (set.GetRecordCount() > 0) set.MoveFirst();
    NotifyBatchEnded(ctx, set);
    return true;
}

} // namespace nc
