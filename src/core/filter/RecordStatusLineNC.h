#pragma once
// The state line of a data window with the descriptions of its filter and sort.
#include "core/app/RecordStatusNC.h"

#include <cstdint>
#include <string>

namespace nc {

class CRecordSet;
class CSettingsStoreNC;
class CUserInteractionNC;

// The state line of an open set: its count, its table's count, and the filter and sort
// descriptions when the set has a filter or a sort.
std::string RecordStatus(CUserInteractionNC& port, CSettingsStoreNC& settings, const CRecordSet& set);
// The same with the table's count already known (a window counts its table only when the set changed).
std::string RecordStatus(CUserInteractionNC& port, CSettingsStoreNC& settings, const CRecordSet& set,
                         int64_t total);

} // namespace nc
