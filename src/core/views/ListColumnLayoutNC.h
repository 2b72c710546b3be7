#pragma once
// The column layout of a list window, kept per table in the settings store: the order the
// columns show in and their widths. A stored layout that does not fit the window's columns
// (another set of columns, a damaged value) gives way to the columns' own.
#include "core/views/ListViewFunctions.h"

#include <string>
#include <vector>

namespace nc {

class CSettingsStoreNC;

inline constexpr int kMinColumnWidth = 4;
inline constexpr int kMaxColumnWidth = 5000;

struct CColumnLayoutNC {
    std::vector<int> order;  // the column shown at each place, as an index into the columns
    std::vector<int> widths; // by column index, in pixels
    bool operator==(const CColumnLayoutNC&) const = default;
};

// The columns in their own order and widths.
CColumnLayoutNC DefaultColumnLayout(const std::vector<CListColumnNC>& columns);
// The layout stored for the table's list, or the default one when none is stored or it does not fit.
CColumnLayoutNC ReadColumnLayout(CSettingsStoreNC& settings, const std::string& table,
                                 const std::vector<CListColumnNC>& columns);
void WriteColumnLayout(CSettingsStoreNC& settings, const std::string& table,
                       const std::vector<CListColumnNC>& columns, const CColumnLayoutNC& layout);

} // namespace nc
