#include "cli/CCliInteractionNC.h"

#include <iostream>

namespace nc {

void CCliInteractionNC::ShowMessage(const std::string& text, const std::string&, MessageIcon) {
    ++m_messages;
    std::cerr << text << '\n';
}

Answer CCliInteractionNC::Ask(const std::string&, const std::string&, Buttons buttons, MessageIcon) {
    // The dialog's text speaks of buttons the terminal does not have: the command states the outcome.
    if (buttons == Buttons::Ok) return Answer::Ok;
    if (buttons == Buttons::OkCancel) return m_yes ? Answer::Ok : Answer::Cancel;
    return m_yes ? Answer::Yes : Answer::No;
}

std::optional<std::string> CCliInteractionNC::ChooseFile(const FileDialogRequest&) {
    return std::nullopt;
}

} // namespace nc
