/*
 * Shows the progress of long work through the user-interaction port. Only the outermost
 * CProgressNC on a thread, tracked in t_active, opens the window. Nested ones pass their steps to
 * it, so one window and one count serve the whole job. CSqlProgressNC hooks a database's progress
 * handler, so a long statement steps the progress too. After a stop, End and StepOrStop throw.
 */
#include "core/db/CProgressNC.h"

#include "core/db/TableDefinitions.h"
#include "core/db/TextFunctions.h"
#include "core/engine/CDatabase.h"
#include "core/engine/CEngineError.h"
#include "core/engine/CStatement.h"
#include "core/port/ProgressTextNC.h"

#include <algorithm>
#include <cstdio>

namespace nc {

namespace {

// The progress that owns the window on this thread; nested ones report through it.
thread_local CProgressNC* t_active = nullptr;

} // namespace

std::string CRemainingTimeNC::Text(double seconds) {
    return RemainingTimeText(seconds);
}

// The port's ProgressRemaining is called only with a non-empty result. That needs a non-negative
// estimate that TakeNewEstimate accepts over the last shown one.
std::string CRemainingTimeNC::Update(int64_t elapsedSeconds, int64_t done, int64_t total) {
    const double r = RemainingSeconds(static_cast<double>(elapsedSeconds), done, total);
    if (r < 0 || !TakeNewEstimate(r, m_last)) return {};
    m_last = r;
    return Text(r);
}

// A total of 0 or less becomes 1. A nested progress must end before the outer one it points to.
CProgressNC::CProgressNC(CUserInteractionNC& port, const std::string& caption, const std::string& table,
                         int64_t total, ProgressUnit unit)
    : m_port(port), m_outer(t_active), m_total(std::max<int64_t>(total, 1)) {
    m_start = m_lastReport = std::chrono::steady_clock::now();
    m_active = m_port.WantsProgress();
    if (m_outer || !m_active) return;
    t_active = this;
    m_port.ProgressStart(caption, table, m_total, unit);
}

CProgressNC::~CProgressNC() {
    if (m_outer || !m_active) return;
    t_active = nullptr;
    m_port.ProgressEnd();
}

bool CProgressNC::Stopped() const {
    return m_outer ? m_outer->Stopped() : m_stopped;
}

// Reports are throttled to ProgressIntervalMs unless forced. Once the port asks to stop, every
// later report returns false.
bool CProgressNC::Report(int64_t done, bool force) {
    if (!m_active) return true;
    if (m_stopped) return false;
    const auto now = std::chrono::steady_clock::now();
    const int interval = m_port.ProgressIntervalMs();
    if (!force && interval > 0 && now - m_lastReport < std::chrono::milliseconds(interval)) return true;
    m_lastReport = now;
    const auto elapsed = std::chrono::duration_cast<std::chrono::seconds>(now - m_start).count();
    const std::string text = m_remaining.Update(elapsed, done, m_total);
    if (!text.empty()) m_port.ProgressRemaining(text);
    if (!m_port.ProgressStep(done)) m_stopped = true;
    return !m_stopped;
}

bool CProgressNC::Step(int64_t done) {
    // The outer progress keeps its own count; a nested one only keeps the window alive.
    if (m_outer) return m_outer->Step(m_outer->m_done);
    // The count never goes back or past the total: with 40 done of 100, Step(30) reports 40 and
    // Step(150) reports 100.
    m_done = std::clamp<int64_t>(done, m_done, m_total);
    return Report(m_done, false);
}

void CProgressNC::StepOrStop(int64_t done) {
    if (!Step(done)) throw CEngineError(EngineErrorNo::Stopped, kStoppedMessage);
}

void CProgressNC::Finish() {
    if (m_outer || m_stopped) return;
    m_done = m_total;
    Report(m_done, true);
}

// No handler is installed when the progress shows nothing or the database is closed, and then m_db
// stays null.
CSqlProgressNC::CSqlProgressNC(CDatabase& db, CProgressNC& progress, int64_t vmStepsPerRecord)
    : m_db(&db), m_progress(progress), m_stepsPerRecord(std::max<int64_t>(vmStepsPerRecord, 1)) {
    if (!m_progress.Active() || !db.IsOpen()) m_db = nullptr;
    if (m_db) m_db->SetProgressHandler(kOpsPerCall, [this] { return Tick(); });
}

CSqlProgressNC::~CSqlProgressNC() {
    Remove();
}

void CSqlProgressNC::Remove() {
    if (m_db) m_db->RemoveProgressHandler();
    m_db = nullptr;
}

void CSqlProgressNC::End() {
    Remove();
    if (m_progress.Stopped()) throw CEngineError(EngineErrorNo::Stopped, kStoppedMessage);
}

// The done count is estimated from the operations run so far. For example, with 50 steps per
// record, 5000 operations count as 100 records.
bool CSqlProgressNC::Tick() {
    ++m_calls;
    // The estimate never claims the end: only Finish does, once the work is really done.
    const int64_t done = std::min(m_calls * kOpsPerCall / m_stepsPerRecord, m_progress.Total() - 1);
    return m_progress.Step(done);
}

// The largest rowid also counts deleted rows, so this is only an estimate, and it is at least 1.
int64_t EstimatedRecords(CDatabase& db, const std::string& table) {
    CStatement st(db, "SELECT max(rowid) FROM " + Bracket(StripBrackets(table)));
    return st.Step() ? std::max<int64_t>(st.ColumnInt(0), 1) : 1;
}

} // namespace nc
