/*
 * Builds a data window's state line from the open set's own count, its table's count, and filter
 * and sort descriptions. A closed set gives an empty line, and a set whose keyset is not complete
 * passes -1 as its count.
 */
#include "core/filter/RecordStatusLineNC.h"

#include "core/db/CRecordSet.h"
#include "core/filter/FilterCommandsNC.h"
#include "core/filter/SortSearchNC.h"

namespace nc {

std::string RecordStatus(CUserInteractionNC& port, CSettingsStoreNC& settings, const CRecordSet& set) {
    return RecordStatus(port, settings, set, TableRecordCount(set));
}

std::string RecordStatus(CUserInteractionNC& port, CSettingsStoreNC& settings, const CRecordSet& set,
                         int64_t total) {
    if (!set.IsOpen()) return {};
    const std::string filter = set.GetFilter().empty() ? "" : FilterDescription(port, settings, set);
    const std::string sort = set.GetSort().empty() ? "" : SortDescription(port, settings, set);
    return RecordStatusText(set.KeysetComplete() ? set.GetRecordCount() : -1, total, filter, sort);
}

} // namespace nc
