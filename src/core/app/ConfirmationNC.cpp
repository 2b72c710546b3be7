/*
 * Builds the texts of confirmations and of the end of batch commands. Counts are grouped by
 * GroupedCount, and CountWord picks the singular or plural wording. The confirmation word is read
 * from the Confirmation section of the settings, under the key Word.
 */
#include "core/app/ConfirmationNC.h"

#include "core/app/CSettingsStoreNC.h"
#include "core/app/RecordStatusNC.h"
#include "core/port/CountTextNC.h"

namespace nc {

std::string ConfirmationWord(CSettingsStoreNC& settings) {
    return settings.GetText("Confirmation", "Word", "Efface");
}

std::string CountedQuestion(std::string_view action, int64_t count, std::string_view one,
                            std::string_view many) {
    return std::string(action) + " " + GroupedCount(count) + " " + std::string(CountWord(count, one, many)) +
           "?";
}

std::string FilterRecordsLine(int64_t count, std::string_view fate) {
    const std::string will = " in the current filter will be " + std::string(fate) + ".";
    // Only a count of exactly 1 takes the singular sentence; 0 and larger counts read "All N
    // records".
    if (count == 1) return "The one record" + will;
    return "All " + GroupedCount(count) + " records" + will;
}

std::string DoneText(int64_t count, std::string_view one, std::string_view many) {
    return "Done: " + GroupedCount(count) + " " + std::string(CountWord(count, one, many)) + ".";
}

} // namespace nc
