#pragma once
// Copy from a list window: the chosen rows and columns of the list as tab-separated text with a
// header row of the columns' labels, as every spreadsheet pastes it.
#include "core/views/ListViewFunctions.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace nc {

class CRecordSet;
class CUserInteractionNC;
class CVariant;

// The rows from first to last (keyset positions, either way round) and the columns (indexes
// into the list's columns, in the order the window shows them).
struct CListCopyRangeNC {
    int64_t first = 0;
    int64_t last = 0;
    std::vector<int> columns;
};

// The text for the clipboard: a line per record, "\n" at its end, the header first; records
// deleted through the set are left out, and so are the mark stripes (columns without a label).
// Nothing when the user stopped a long copy.
std::optional<std::string> ListCopyText(CUserInteractionNC& port, const CRecordSet& set,
                                        const std::vector<CListColumnNC>& columns,
                                        const CListCopyRangeNC& range);

// One value as the copy writes it: numbers as stored, with "." as the point in every locale.
std::string ClipboardValue(const CVariant& value);

} // namespace nc
