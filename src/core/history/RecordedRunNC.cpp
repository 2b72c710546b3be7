#include "core/history/RecordedRunNC.h"

#include "core/db/CProgressNC.h"
#include "core/engine/CDatabase.h"
#include "core/engine/CEngineError.h"
#include "core/engine/CStatement.h"
#include "core/history/HistoryNC.h"

#include <new>
#include <optional>

namespace nc {

COutcomeNC FailureOutcome(CUserInteractionNC& port, const CEngineError& e, const std::string& text) {
    const bool stopped = e.Number() == EngineErrorNo::Stopped;
    COutcomeNC outcome = COutcomeNC::Of(stopped ? OutcomeKind::Stopped : OutcomeKind::Failed,
                                        stopped ? std::string(kStoppedMessage) : text);
    port.ShowMessage(outcome.message);
    return outcome;
}

COutcomeNC RunRecorded(CUserInteractionNC& port, CDatabase& db, const CRecordedRunNC& run,
                       const std::function<int64_t(CRecordedWorkNC&)>& work) {
    try {
        CProgressNC progress(port, run.caption, run.table,
                             run.total >= 0 ? run.total : EstimatedRecords(db, run.table));
        // The history's companion is attached before the transaction: it cannot be attached inside one.
        std::optional<CHistoryScopeNC> history;
        if (run.undoable) history.emplace(port, db, run.caption, run.filter, run.detail);
        // The write lock is had before the work, never after it: a commit that waits for readers in
        // vain would throw the finished work away.
        std::optional<CTransaction> tx;
        try {
            tx.emplace(db, TransactionKind::Exclusive);
        } catch (const CEngineError& e) {
            if (e.Number() != EngineErrorNo::Locked) throw;
            const std::string text(kDatabaseBusyMessage);
            port.ShowMessage(text);
            return COutcomeNC::Of(OutcomeKind::Failed, text);
        }
        if (history) {
            if (!run.appendsOnlyTo.empty()) history->AppendsOnlyTo(run.appendsOnlyTo);
            history->Begin();
        }
        std::optional<CSqlProgressNC> sql;
        if (run.sqlProgress) sql.emplace(db, progress);
        CRecordedWorkNC w{db, progress};
        const int64_t changed = work(w);
        if (sql) sql->End();
        if (history) history->Finish();
        tx->Commit();
        progress.Finish();
        if (w.empty) return COutcomeNC::Of(OutcomeKind::Empty);
        return COutcomeNC::Done(changed);
    } catch (const CRefusalNC& r) {
        if (!r.message.empty()) port.ShowMessage(r.message);
        return COutcomeNC::Of(OutcomeKind::Refused, r.message);
    } catch (const CEngineError& e) {
        return FailureOutcome(port, e, run.failureText ? run.failureText(e) : e.Description());
    } catch (const std::bad_alloc&) {
        // The transaction has rolled back while the exception left the work.
        port.ShowMessage(kOutOfMemoryMessage);
        return COutcomeNC::Of(OutcomeKind::Failed, kOutOfMemoryMessage);
    }
}

} // namespace nc
