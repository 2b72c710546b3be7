#pragma once
// The interaction port of the command-line tool: messages go to stderr, and a
// question is answered from the command's flags (--yes answers OK or Yes,
// otherwise Cancel or No); the command then says on its own what it did.
#include "core/port/CUserInteractionNC.h"

namespace nc {

class CCliInteractionNC : public CUserInteractionNC {
public:
    explicit CCliInteractionNC(bool yes = false) : m_yes(yes) {}
    void ShowMessage(const std::string& text, const std::string& caption, MessageIcon icon) override;
    Answer Ask(const std::string& text, const std::string& caption, Buttons buttons,
               MessageIcon icon) override;
    std::optional<std::string> ChooseFile(const FileDialogRequest& request) override;
    bool RunDialog(CDialogModel&) override { return false; } // no dialogs on the command line

    // Messages shown so far: a command that had to tell something went wrong.
    int MessageCount() const { return m_messages; }

private:
    bool m_yes;
    int m_messages = 0;
};

} // namespace nc
