#pragma once
// Selection marks and deletions: select / deselect the records of the filter,
// random select, delete the current record, all shown records, all duplicates.
#include "core/app/CCommandContextNC.h"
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

// The jump dialog with the texts of Random select: it keeps the jump's Accept, and with it
// the jump's dialog.
struct CRandomSelectDialogModel : CJumpDialogModel {
    CRandomSelectDialogModel();
};

enum class SelectionChange { Select, Deselect };

// Sets or clears Selection in all records of the filter; the views told the filter changed.
bool SelectRecordsCommand(const CCommandContextNC& ctx, CRecordSet& set, SelectionChange change);

struct CRandomSelectOptions {
    // The list's command: "Done" at the end, and the views told the record changed rather than
    // that the contents were copied.
    bool fromList = false;
    int seed = 0; // 0: from the time of day
};
// Marks min(n, records) records of the filter at random.
bool RandomSelectCommand(const CCommandContextNC& ctx, CRecordSet& set, CRandomSelectOptions options = {});
// Toggles the Selection mark of the current record; the views told it changed.
bool ToggleSelectionCommand(const CCommandContextNC& ctx, CRecordSet& set);
bool DeleteRecordCommand(const CCommandContextNC& ctx, CRecordSet& set);
bool DeleteAllShownCommand(const CCommandContextNC& ctx, CRecordSet& set);
bool DeleteDuplicatesCommand(const CCommandContextNC& ctx, CRecordSet& set);

} // namespace nc
