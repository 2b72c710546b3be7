#include "core/app/RecordStatusNC.h"

#include "core/db/CRecordSet.h"
#include "core/engine/CDatabase.h"
#include "core/engine/CStatement.h"
#include "core/port/CountTextNC.h"

namespace nc {

std::string GroupedCount(int64_t n) {
    const bool negative = n < 0;
    // Digits of the magnitude, built without negating (the smallest value has no positive twin).
    std::string digits;
    do {
        const int64_t d = n % 10;
        digits.insert(digits.begin(), static_cast<char>('0' + (d < 0 ? -d : d)));
        n /= 10;
    } while (n != 0);
    std::string out;
    for (size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return negative ? "-" + out : out;
}

std::string RecordStatusText(int64_t count, int64_t total, const std::string& filterDescription,
                             const std::string& sortDescription) {
    // A count below zero is not known yet: the set's keyset is still being read.
    std::string text = (count < 0 ? std::string("counting\xE2\x80\xA6") : GroupedCount(count)) + " of " +
                       GroupedCount(total) + " " + std::string(CountWord(total, "record", "records"));
    if (!filterDescription.empty()) text += " \xC2\xB7 filter: " + filterDescription;
    if (!sortDescription.empty()) text += " \xC2\xB7 sorted by " + sortDescription;
    return text;
}

int64_t TableRecordCount(const CRecordSet& set) {
    if (!set.IsOpen() || set.TableName().empty()) return 0;
    CStatement count(*set.Database(), "SELECT COUNT(*) FROM [" + set.TableName() + "]");
    return count.Step() ? count.ColumnInt(0) : 0;
}

} // namespace nc
