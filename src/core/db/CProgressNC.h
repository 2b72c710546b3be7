#pragma once
// Progress of one long command through the port: the window with caption, table
// and count, the remaining-time text, and Stop. CSqlProgressNC lets a single long
// SQL statement report through the engine's progress handler, and Stop interrupt it.
#include "core/port/CUserInteractionNC.h"

#include <chrono>
#include <cstdint>
#include <limits>
#include <string>

namespace nc {

class CDatabase;

// What a stopped command says: its transaction rolled back.
inline constexpr const char* kStoppedMessage = "Stopped: nothing was changed.";
// What a command says that ran out of memory inside its transaction, which rolled back.
inline constexpr const char* kOutOfMemoryMessage =
    "Not enough memory for this command: it stopped, and nothing was changed.";

// The remaining-time estimate of the long runs: twice the linear extrapolation of the
// whole seconds spent, shown anew only when it falls or rises by more than a threshold.
class CRemainingTimeNC {
public:
    // The text to show after done of total in elapsedSeconds; empty when the shown one stays.
    std::string Update(int64_t elapsedSeconds, int64_t done, int64_t total);
    static std::string Text(double seconds);

private:
    double m_last = std::numeric_limits<double>::max();
};

class CProgressNC {
public:
    // A progress started while another runs on the same thread reports through the outer one.
    CProgressNC(CUserInteractionNC& port, const std::string& caption, const std::string& table, int64_t total,
                ProgressUnit unit = ProgressUnit::Records);
    ~CProgressNC();
    CProgressNC(const CProgressNC&) = delete;
    CProgressNC& operator=(const CProgressNC&) = delete;

    // done of total are finished; false once the user asked to stop.
    bool Step(int64_t done);
    // Step that raises the engine's "stopped" error, so that the command's transaction rolls back.
    void StepOrStop(int64_t done);
    // The work is complete: the bar reaches its end.
    void Finish();
    bool Stopped() const;
    int64_t Total() const { return m_total; }
    // False when the port wants no progress: nothing is reported, the work cannot be stopped.
    bool Active() const { return m_active; }

private:
    bool Report(int64_t done, bool force);

    CUserInteractionNC& m_port;
    CProgressNC* m_outer = nullptr;
    bool m_active = true;
    int64_t m_total = 0;
    int64_t m_done = 0;
    bool m_stopped = false;
    std::chrono::steady_clock::time_point m_start;
    std::chrono::steady_clock::time_point m_lastReport;
    CRemainingTimeNC m_remaining;
};

// Installs the engine's progress handler on the connection for the guard's lifetime: every
// statement run meanwhile steps the progress, and Stop makes it fail with the engine's
// "stopped" error. The count is estimated from the engine's steps per record.
class CSqlProgressNC {
public:
    CSqlProgressNC(CDatabase& db, CProgressNC& progress, int64_t vmStepsPerRecord = kVmStepsPerRecord);
    ~CSqlProgressNC();
    CSqlProgressNC(const CSqlProgressNC&) = delete;
    CSqlProgressNC& operator=(const CSqlProgressNC&) = delete;

    // Removes the handler before the guard ends (for the work after a stop).
    void Remove();
    // Removes the handler where the work is done, before its commit: raises the engine's "stopped"
    // error when Stop came meanwhile, also where a caller swallowed the interrupted statement.
    void End();

    static constexpr int kOpsPerCall = 1000;
    static constexpr int64_t kVmStepsPerRecord = 40;

private:
    // One call of the handler; false stops the statement.
    bool Tick();

    CDatabase* m_db = nullptr;
    CProgressNC& m_progress;
    int64_t m_stepsPerRecord;
    int64_t m_calls = 0;
};

// A cheap estimate of the records of a table (its largest rowid), for the count of a progress.
int64_t EstimatedRecords(CDatabase& db, const std::string& table);

} // namespace nc
