#pragma once
// The interaction port of the command-line tool: messages go to stderr, and a
// question is answered with the command's own intent (OK or Yes), which is
// printed beside it so that the user sees what was decided.
#include "core/port/CUserInteractionNC.h"

namespace nc {

class CCliInteractionNC : public CUserInteractionNC {
public:
    void ShowMessage(const std::string& text, const std::string& caption, MessageIcon icon) override;
    Answer Ask(const std::string& text, const std::string& caption, Buttons buttons,
               MessageIcon icon) override;
    std::optional<std::string> ChooseFile(const FileDialogRequest& request) override;
    bool RunDialog(CDialogModel&) override { return false; } // no dialogs on the command line
};

} // namespace nc
