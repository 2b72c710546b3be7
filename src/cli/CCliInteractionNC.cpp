/*
 * Carries out the command-line interaction port. ProgressStart resets the bar's state and, unless
 * Ctrl-C is ignored, installs a one-shot SIGINT handler that only sets a flag. ProgressStep polls
 * that flag to tell the caller to stop, and draws at a throttled rate. ProgressEnd erases the bar
 * and puts the earlier handler back. ShowMessage first erases any bar, so a message never shares a
 * line with it.
 */
#include "cli/CCliInteractionNC.h"

#include "core/port/ProgressTextNC.h"

#include <cfloat>
#include <iostream>

#include <sys/ioctl.h>
#include <unistd.h>

namespace nc {

namespace {

// Written only by the signal handler and read by ProgressStep; volatile sig_atomic_t is the type a
// handler may safely write.
volatile std::sig_atomic_t g_interrupted = 0;

void OnInterrupt(int) {
    g_interrupted = 1;
}

// Short work shows no bar, as the windows show no progress window for it.
constexpr auto ShowAfter = std::chrono::milliseconds(500);
// With the 500 ms delay: a step at 300 ms draws nothing, one at 600 ms draws, and the next draw
// comes no sooner than 700 ms.
constexpr auto RedrawEvery = std::chrono::milliseconds(100);

int TerminalWidth() {
    winsize size{};
    // Falls back to 80 columns when stderr is no terminal or reports a width of zero.
    if (ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
    return 80;
}

} // namespace

// Checked once here; when false, ProgressStep never draws.
CCliInteractionNC::CCliInteractionNC(bool yes) : m_yes(yes), m_terminal(isatty(STDERR_FILENO) == 1) {}

CCliInteractionNC::~CCliInteractionNC() {
    if (m_active) ProgressEnd();
}

void CCliInteractionNC::ShowMessage(const std::string& text, const std::string&, MessageIcon) {
    ++m_messages;
    ClearLine();
    std::cerr << text << '\n';
}

Answer CCliInteractionNC::Ask(const std::string& text, const std::string&, Buttons buttons, MessageIcon) {
    // The dialog's text speaks of buttons the terminal does not have: the command states the outcome.
    if (buttons == Buttons::Ok) return Answer::Ok;
    // Every question other than a plain Ok one that is answered negatively is kept, so the last
    // declined text can be reported.
    if (!m_yes) m_declined = text;
    if (buttons == Buttons::OkCancel) return m_yes ? Answer::Ok : Answer::Cancel;
    if (buttons == Buttons::SaveDiscardCancel) return m_yes ? Answer::Save : Answer::Cancel;
    return m_yes ? Answer::Yes : Answer::No;
}

std::optional<std::string> CCliInteractionNC::ChooseFile(const FileDialogRequest&) {
    return std::nullopt;
}

void CCliInteractionNC::ProgressStart(const std::string& caption, const std::string& table, int64_t total,
                                      ProgressUnit unit) {
    // Ending the earlier progress first restores its saved handler, so m_oldAction is not
    // overwritten with our own handler.
    if (m_active) ProgressEnd();
    m_active = true;
    m_stopped = false;
    m_drawn = false;
    m_caption = caption;
    m_table = unit == ProgressUnit::Bytes ? table + " (bytes)" : table;
    m_total = total;
    m_start = Clock::now();
    m_shownEstimate = DBL_MAX;
    m_remaining.clear();
    g_interrupted = 0;
    // A shell that started us with Ctrl-C ignored (a background job) keeps it ignored.
    struct sigaction action {};
    action.sa_handler = OnInterrupt;
    sigemptyset(&action.sa_mask);
    // SA_RESETHAND runs the handler once and then restores the default action, so a second Ctrl-C
    // ends the program.
    action.sa_flags = SA_RESETHAND;
    struct sigaction old {};
    if (sigaction(SIGINT, nullptr, &old) == 0 && old.sa_handler != SIG_IGN) {
        m_handlerSet = sigaction(SIGINT, &action, &m_oldAction) == 0;
    }
}

bool CCliInteractionNC::ProgressStep(int64_t done) {
    if (!m_active) return true;
    if (g_interrupted) {
        m_stopped = true;
        return false;
    }
    if (!m_terminal) return true;
    const auto now = Clock::now();
    if (now - m_start < ShowAfter || (m_drawn && now - m_lastDraw < RedrawEvery)) return true;
    m_lastDraw = now;
    Draw(done);
    return true;
}

void CCliInteractionNC::Draw(int64_t done) {
    const double elapsed = std::chrono::duration<double>(Clock::now() - m_start).count();
    const double estimate = RemainingSeconds(elapsed, done, m_total);
    if (estimate >= 0 && TakeNewEstimate(estimate, m_shownEstimate)) {
        m_shownEstimate = estimate;
        m_remaining = RemainingTimeText(estimate);
    }
    // One column short of the width: a full line would wrap on some terminals.
    const std::string text = ProgressBarText({.caption = m_caption,
                                              .table = m_table,
                                              .done = done,
                                              .total = m_total,
                                              .elapsedSeconds = elapsed,
                                              .remaining = m_remaining},
                                             TerminalWidth() - 1);
    // Writes nothing when the text is unchanged since the last draw.
    if (m_drawn && text == m_lastText) return;
    // Returns to the line start and erases to its end before drawing.
    std::cerr << "\r\033[K" << text << std::flush;
    m_lastText = text;
    m_drawn = true;
}

void CCliInteractionNC::ClearLine() {
    if (!m_drawn) return;
    std::cerr << "\r\033[K" << std::flush;
    m_drawn = false;
}

void CCliInteractionNC::ProgressEnd() {
    if (!m_active) return;
    m_active = false;
    ClearLine();
    // Restores the handler only when ProgressStart actually replaced it.
    if (m_handlerSet) sigaction(SIGINT, &m_oldAction, nullptr);
    m_handlerSet = false;
}

} // namespace nc
