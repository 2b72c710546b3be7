/*
 * Provides what all commands share: ParseCliArgs splits arguments into positionals, valued options
 * and flags; ExitStatus maps an outcome to one exit code; and WithStatementProgress wraps a
 * database call in a guard that links the engine's progress handler to the port's bar. That
 * handler lets a Ctrl-C seen by the port stop the statement, and the wrapper turns the resulting
 * engine error into a "Stopped" message.
 */
#include "cli/CliCommandsNC.h"

#include "core/db/NumberConversions.h"
#include "core/engine/CDatabase.h"
#include "core/engine/CEngineError.h"
#include "core/filter/RechenFunktionen.h"

#include <iostream>

namespace nc {

std::optional<std::string> CCliArgsNC::Value(const std::string& option) const {
    const auto it = values.find(option);
    if (it == values.end()) return std::nullopt;
    return it->second;
}

std::optional<CCliArgsNC> ParseCliArgs(const std::vector<std::string>& args,
                                       const std::set<std::string>& withValue,
                                       const std::set<std::string>& flags) {
    CCliArgsNC out;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (withValue.count(a)) {
            // A valued option at the end with no value, or one given twice, makes the whole call a
            // usage error.
            if (i + 1 >= args.size() || out.values.count(a)) return std::nullopt;
            out.values[a] = args[++i];
        } else if (flags.count(a)) {
            out.flags.insert(a);
        } else if (a.size() > 2 && a.compare(0, 2, "--") == 0) {
            return std::nullopt;
        } else {
            out.positional.push_back(a);
        }
    }
    return out;
}

namespace {

// One long statement reports through the engine's progress handler while the guard lives.
class CStatementProgress {
public:
    CStatementProgress(CDatabase& db, CUserInteractionNC& port, const std::string& caption,
                       const std::string& table)
        : m_db(db), m_port(port) {
        // Starts with a total of 0, since a single statement's amount of work is unknown; done is
        // a running count of handler calls.
        m_port.ProgressStart(caption, table, 0, ProgressUnit::Records);
        // A false answer stops the statement.
        m_db.SetProgressHandler(10000, [this] { return m_port.ProgressStep(++m_ticks); });
    }
    // The handler is removed before the progress ends, so the lambda, which captures this, is
    // never called on a finished port or a destroyed guard.
    ~CStatementProgress() {
        m_db.RemoveProgressHandler();
        m_port.ProgressEnd();
    }
    CStatementProgress(const CStatementProgress&) = delete;
    CStatementProgress& operator=(const CStatementProgress&) = delete;

private:
    CDatabase& m_db;
    CUserInteractionNC& m_port;
    int64_t m_ticks = 0;
};

} // namespace

bool WithStatementProgress(CDatabase& db, CCliInteractionNC& port, const std::string& caption,
                           const std::function<void()>& work) {
    try {
        CStatementProgress progress(db, port, caption, db.Path());
        work();
        return true;
    } catch (const CEngineError&) {
        // Only an engine error that follows a Ctrl-C is swallowed; any other is rethrown to the
        // caller.
        if (!port.Stopped()) throw;
        std::cerr << "Stopped: nothing was changed.\n";
        return false;
    }
}

int ExitStatus(const COutcomeNC& outcome) {
    switch (outcome.kind) {
    case OutcomeKind::Done:
        return ExitDone;
    case OutcomeKind::Empty:
    case OutcomeKind::Refused:
        return ExitRefused;
    case OutcomeKind::Stopped:
        return ExitStopped;
    case OutcomeKind::Failed:
        break;
    }
    // Failed, and any kind not listed above, ends with the engine error status.
    return ExitEngine;
}

int FinishCommand(const COutcomeNC& outcome, const std::string& doneText, const std::string& emptyText) {
    if (outcome.IsDone() && !doneText.empty()) std::cout << doneText << "\n";
    if (outcome.kind == OutcomeKind::Empty && !emptyText.empty()) std::cerr << emptyText << "\n";
    return ExitStatus(outcome);
}

std::string CliValueText(CUserInteractionNC& port, const CVariant& v) {
    // Single and Double values are written with DoubleText; every other kind goes through
    // VariantToText.
    if (v.Kind() == VariantKind::Single || v.Kind() == VariantKind::Double) return DoubleText(v.AsDouble());
    return VariantToText(port, v);
}

} // namespace nc
