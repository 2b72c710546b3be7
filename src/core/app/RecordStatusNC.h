#pragma once
// The state line of a data window: how many records the set holds of the table,
// and the filter and sort that chose and ordered them.
#include <cstdint>
#include <string>

namespace nc {

class CRecordSet;

// 20000 -> "20,000": the same in every locale.
std::string GroupedCount(int64_t n);

// "398 of 20,000 records · filter: <filter> · sorted by <sort>"; an empty description
// leaves its piece out.
std::string RecordStatusText(int64_t count, int64_t total, const std::string& filterDescription,
                             const std::string& sortDescription);

// The number of records in the set's table, whatever the filter.
int64_t TableRecordCount(const CRecordSet& set);

} // namespace nc
