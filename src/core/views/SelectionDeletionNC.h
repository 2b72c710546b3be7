#pragma once
// Selection marks and deletions: select / deselect the records of the filter,
// random select, delete the current record, all shown records, all duplicates.
#include "core/app/RecordRoutinesNC.h"

#include <array>
#include <cstdint>
#include <string>

namespace nc {

class CRecordSet;
class CSettingsStoreNC;
class CViewNC;

// Knuth's subtractive generator in its widely published form (modulus 10^9, seed
// constant 161803398, 55 entries): a negative seed re-initialises the table.
class CSubtractiveRandomNC {
public:
    double Next(int& seed);

private:
    std::array<long, 56> m_table{};
    int m_next = 0;
    int m_nextp = 0;
    bool m_ready = false;
};

// The confirmation word of the destructive commands (a setting, "Efface" unless changed).
std::string ConfirmationWord(CSettingsStoreNC& settings);

struct CRandomSelectDialogModel : CJumpDialogModel {
    CRandomSelectDialogModel();
};

// A dialog asking for the confirmation word, with a "Backup" check box where it is offered.
struct CConfirmDialogModel : CDialogModel {
    std::string title;
    std::string text;
    std::string prompt;
    std::string helpTopic;
    bool askPassword = true;
    bool offerBackup = true;
    bool backup = true;
    std::string password;
};

// Sets Selection to value in all records of the filter; notice -1.
bool SelectRecordsCommand(CUserInteractionNC& port, CRecordSet& set, bool value, CViewNC* sender);
// Marks min(n, records) records of the filter at random. seed 0: from the time of day.
bool RandomSelectCommand(CUserInteractionNC& port, CSettingsStoreNC& settings, CRecordSet& set,
                         CViewNC* sender, bool fromList, int seed = 0);
bool DeleteRecordCommand(CUserInteractionNC& port, CRecordSet& set, CViewNC* sender);
bool DeleteAllShownCommand(CUserInteractionNC& port, CSettingsStoreNC& settings, CRecordSet& set,
                           CViewNC* sender);
bool DeleteDuplicatesCommand(CUserInteractionNC& port, CSettingsStoreNC& settings, CRecordSet& set,
                             CViewNC* sender);

} // namespace nc
