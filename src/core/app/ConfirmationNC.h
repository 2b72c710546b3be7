#pragma once
// The confirmation of destructive and long commands: the word the user types to confirm,
// and the dialog that asks for it, with a "Backup" check box where one is offered.
#include "core/port/CUserInteractionNC.h"

#include <string>

namespace nc {

class CSettingsStoreNC;

// The confirmation word of the destructive commands (a setting, "Efface" unless changed).
std::string ConfirmationWord(CSettingsStoreNC& settings);

// A dialog asking for the confirmation word, with a "Backup" check box where it is offered.
struct CConfirmDialogModel : CDialogModel {
    bool Accept(CDialogModelVisitorNC& visitor) override { return visitor.Visit(*this); }
    std::string title;
    std::string text;
    std::string prompt;
    std::string helpTopic;
    bool askPassword = true;
    bool offerBackup = true;
    bool backup = true;
    std::string backupLabel; // the check box's own text, where it has one
    std::string password;
};

} // namespace nc
