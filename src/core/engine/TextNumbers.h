#pragma once
// The number a text starts with, read as the engine's values convert text to numbers: "." is the
// decimal point whatever the user's locale. core/db/NumberConversions.h builds on these.
#include <cstdint>
#include <string_view>

namespace nc {

// The text without a leading "+", unless a "-" follows it ("+-1" keeps its "+").
std::string_view WithoutPlus(std::string_view text);

// The power of ten just above the number's first significant digit (12.5 gives 2, 0.05 gives -1);
// only for texts std::from_chars has read as a number.
int64_t DecimalMagnitude(std::string_view text);

// The leading decimal number of a text, after blanks and an optional sign, the rest ignored
// ("2.5 m" is 2.5); 0 when no number leads.
double LeadingDouble(std::string_view text);

} // namespace nc
