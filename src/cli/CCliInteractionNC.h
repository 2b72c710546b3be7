#pragma once
// The interaction port of the command-line tool: messages go to stderr, and a
// question is answered from the command's flags (--yes answers OK or Yes,
// otherwise Cancel or No); the command then says on its own what it did.
// Progress is a bar on stderr when stderr is a terminal, and nothing otherwise,
// so a script's captured output stays clean.
#include "core/port/CUserInteractionNC.h"

#include <chrono>
#include <csignal>

namespace nc {

class CCliInteractionNC : public CUserInteractionNC {
public:
    explicit CCliInteractionNC(bool yes = false);
    ~CCliInteractionNC() override;
    void ShowMessage(const std::string& text, const std::string& caption, MessageIcon icon) override;
    Answer Ask(const std::string& text, const std::string& caption, Buttons buttons,
               MessageIcon icon) override;
    std::optional<std::string> ChooseFile(const FileDialogRequest& request) override;
    bool RunDialog(CDialogModel&) override { return false; } // no dialogs on the command line

    // Ctrl-C while a command reports progress asks it to stop (it rolls back); a second
    // Ctrl-C ends the program as usual.
    void ProgressStart(const std::string& caption, const std::string& table, int64_t total,
                       ProgressUnit unit) override;
    bool ProgressStep(int64_t done) override;
    void ProgressEnd() override;

    // Messages shown so far: a command that had to tell something went wrong.
    int MessageCount() const { return m_messages; }
    // Whether the user stopped the last command that reported progress.
    bool Stopped() const { return m_stopped; }
    // The text of the last question answered No or Cancel for want of --yes; empty when none was.
    const std::string& Declined() const { return m_declined; }

private:
    using Clock = std::chrono::steady_clock;
    void Draw(int64_t done);
    void ClearLine();

    bool m_yes;
    int m_messages = 0;
    std::string m_declined;
    bool m_terminal;
    bool m_active = false;
    bool m_stopped = false;
    bool m_drawn = false;
    std::string m_caption;
    std::string m_table;
    int64_t m_total = 0;
    Clock::time_point m_start;
    Clock::time_point m_lastDraw;
    double m_shownEstimate = 0;
    std::string m_remaining;
    std::string m_lastText;
    bool m_handlerSet = false;
    struct sigaction m_oldAction {};
};

} // namespace nc
