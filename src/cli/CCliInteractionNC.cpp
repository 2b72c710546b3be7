#include "cli/CCliInteractionNC.h"

#include <iostream>

namespace nc {

void CCliInteractionNC::ShowMessage(const std::string& text, const std::string&, MessageIcon) {
    std::cerr << text << '\n';
}

Answer CCliInteractionNC::Ask(const std::string& text, const std::string&, Buttons buttons, MessageIcon) {
    const bool ok = buttons == Buttons::Ok || buttons == Buttons::OkCancel;
    std::cerr << text << '\n' << (ok ? "[OK]" : "[Yes]") << '\n';
    return ok ? Answer::Ok : Answer::Yes;
}

std::optional<std::string> CCliInteractionNC::ChooseFile(const FileDialogRequest&) {
    return std::nullopt;
}

} // namespace nc
