#pragma once
// The one frame of every command that changes records: progress with Stop, the history entry that
// makes the command undoable, one transaction that takes the write lock at its start, and what the
// user is told when the work ends otherwise than done. A command writes only its work and its own
// closing words; the order of the frame's steps lives here alone.
#include "core/port/COutcomeNC.h"

#include <cstdint>
#include <functional>
#include <string>
#include <utility>

namespace nc {

class CDatabase;
class CEngineError;
class CProgressNC;
class CUserInteractionNC;

// Said when the write lock cannot be had before the work starts.
inline constexpr const char* kDatabaseBusyMessage =
    "Another program is reading the database; try again when it has finished.";

// Thrown by a recorded work that finds it must not go on: the text is shown (none where the user
// declined and knows it), the work rolls back and the outcome is Refused.
struct CRefusalNC {
    std::string message;
};

// What the frame needs to know of a command: its caption, the table its progress counts and the filter
// the history notes; the rest has defaults that fit most commands, changed by the chained setters.
struct CRecordedRunNC {
    CRecordedRunNC(std::string caption_, std::string table_, std::string filter_ = {})
        : caption(std::move(caption_)), table(std::move(table_)), filter(std::move(filter_)) {}

    // The count of the progress (else the table's estimated records).
    CRecordedRunNC& Total(int64_t n) {
        total = n;
        return *this;
    }
    // The command leaves no history entry.
    CRecordedRunNC& NotUndoable() {
        undoable = false;
        return *this;
    }
    // The work reports its progress itself: no statement progress over it.
    CRecordedRunNC& OwnProgress() {
        sqlProgress = false;
        return *this;
    }
    // The work only appends to table (marked for undo in one step at the end).
    CRecordedRunNC& AppendsOnlyTo(std::string t) {
        appendsOnlyTo = std::move(t);
        return *this;
    }
    // What the history lists after the command's name, such as the field and the value it set.
    CRecordedRunNC& Detail(std::string d) {
        detail = std::move(d);
        return *this;
    }
    // The text shown when the engine fails (else the engine's description).
    CRecordedRunNC& FailureText(std::function<std::string(const CEngineError&)> f) {
        failureText = std::move(f);
        return *this;
    }

    std::string caption; // the progress window's caption, and the command's name in the history
    std::string table;   // the table whose records the progress counts
    std::string filter;  // the filter the history notes beside the command
    std::string detail;
    int64_t total = -1;
    bool undoable = true;
    bool sqlProgress = true; // statements of the work move the progress, and Stop interrupts them
    std::string appendsOnlyTo;
    std::function<std::string(const CEngineError&)> failureText;
};

// What the work sees of the frame.
struct CRecordedWorkNC {
    CDatabase& db;
    CProgressNC& progress;
    bool empty = false; // set by a work that found nothing to work on: the outcome is Empty
};

// Runs work inside the frame. The work answers the number of records it changed; it raises
// CRefusalNC to refuse and CEngineError (the engine's "stopped" number for Stop) to fail.
COutcomeNC RunRecorded(CUserInteractionNC& port, CDatabase& db, const CRecordedRunNC& run,
                       const std::function<int64_t(CRecordedWorkNC&)>& work);

// The outcome of an engine failure caught outside the frame: Stopped or Failed, with the text
// shown for it (the stop message, or text).
COutcomeNC FailureOutcome(CUserInteractionNC& port, const CEngineError& e, const std::string& text);

} // namespace nc
