#pragma once
// The confirmation of destructive and long commands: the word the user types to confirm,
// and the dialog that asks for it, with a "Backup" check box where one is offered.
#include "core/port/CUserInteractionNC.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace nc {

class CSettingsStoreNC;

// The confirmation word of the destructive commands (a setting, "Efface" unless changed).
std::string ConfirmationWord(CSettingsStoreNC& settings);

// The first line of a confirmation of a command that changes many records, naming how many
// (grouped as the status line groups them, whatever the locale):
// CountedQuestion("Delete all", 4041, "shown record", "shown records") gives
// "Delete all 4,041 shown records?".
std::string CountedQuestion(std::string_view action, int64_t count, std::string_view one,
                            std::string_view many);

// The sentence of a batch command's confirmation that says how many records it will treat:
// FilterRecordsLine(4041, "treated") gives "All 4,041 records in the current filter will be treated."
std::string FilterRecordsLine(int64_t count, std::string_view fate);

// The end of a command that changed many records, counted: DoneText(4041, "record was deleted",
// "records were deleted") gives "Done: 4,041 records were deleted."
std::string DoneText(int64_t count, std::string_view one, std::string_view many);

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
