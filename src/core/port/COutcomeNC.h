#pragma once
// How a command ended, in the one vocabulary every face understands: the windows repaint or not,
// the command-line tool turns it into its exit status. Whatever the kind, the user has been told
// already; message keeps what was said, for callers that pass it on.
#include <cstdint>
#include <string>

namespace nc {

enum class OutcomeKind {
    Done,    // the work is complete (and committed, where it wrote)
    Empty,   // nothing to work on: no record, no command to undo; nothing changed
    Refused, // the user declined, or the input or a rule refused it; nothing changed
    Stopped, // the user stopped it; rolled back
    Failed,  // the engine or the file system failed; rolled back
};

struct COutcomeNC {
    OutcomeKind kind = OutcomeKind::Refused;
    int64_t changed = 0; // records the command changed (or read, for a list), when Done
    std::string message; // what the user was told when it ended otherwise than Done

    bool IsDone() const { return kind == OutcomeKind::Done; }
    // Refused by the user's own answer to a question: nothing more was said.
    bool Declined() const { return kind == OutcomeKind::Refused && message.empty(); }
    static COutcomeNC Done(int64_t changed = 0) { return {OutcomeKind::Done, changed, {}}; }
    static COutcomeNC Of(OutcomeKind kind, std::string message = {}) { return {kind, 0, std::move(message)}; }
};

} // namespace nc
