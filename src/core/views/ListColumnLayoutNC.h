#pragma once
// The column layout of a list window, kept per table in the settings store: the order the
// columns show in and their widths. A stored layout that does not fit the window's columns
// (another set of columns, a damaged value) gives way to the columns' own.
#include "core/views/ListViewFunctions.h"

#include <string>
#include <vector>

namespace nc {

class CSettingsStoreNC;
class CUserInteractionNC;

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

// The fields a list may show besides its own columns: every field of the table that is not among
// them and is not one of the program's own marks, with its label and width.
std::vector<CListColumnNC> OptionalListColumns(CUserInteractionNC& port, const std::string& table,
                                               const std::vector<CListColumnNC>& own);
// The list's own columns, then the optional ones chosen for the table, in the order chosen. A
// stored name the table does not have (an older file, a damaged value) is passed over.
std::vector<CListColumnNC> ChosenListColumns(CUserInteractionNC& port, CSettingsStoreNC& settings,
                                             const std::string& table, const std::vector<CListColumnNC>& own);
// Stores the optional columns chosen, by field ("[Country]").
void WriteChosenListColumns(CSettingsStoreNC& settings, const std::string& table,
                            const std::vector<std::string>& fields);
// The layout of new columns made from the layout of the old ones: a column both have keeps its
// place and width, a new one is shown at the right with its own width.
CColumnLayoutNC CarriedColumnLayout(const std::vector<CListColumnNC>& oldColumns,
                                    const CColumnLayoutNC& oldLayout,
                                    const std::vector<CListColumnNC>& newColumns);

} // namespace nc
