#pragma once
// Numbers as text with "." as the decimal point whatever the user's locale:
// none of these functions consults the C or C++ locale.
#include "core/engine/TextNumbers.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace nc {

enum class NumberRead { Ok, NoNumber, OutOfRange };

// The whole text as a finite double ("-12.5", ".5", "1.", "2e3"; a leading "+" is allowed,
// blanks are not). Too large for a double is OutOfRange; too small to keep reads as zero.
NumberRead ReadDouble(std::string_view text, double& out);

// The whole text as a decimal integer that fits the type (a leading "+" is allowed).
NumberRead ReadInteger(std::string_view text, int64_t& out);
NumberRead ReadInteger(std::string_view text, int32_t& out);
NumberRead ReadInteger(std::string_view text, int16_t& out);

// The leading decimal integer of a text, after blanks and an optional sign, the rest ignored
// ("12abc" is 12); NoNumber when no digit leads.
NumberRead ReadLeadingInteger(std::string_view text, int64_t& out);

// LeadingDouble, the number a text starts with, is the engine's (core/engine/TextNumbers.h).

// A number as typed, with its decimal comma as a point where it cannot be mistaken: one comma
// and no point ("-22,5" gives "-22.5"). Any other text is answered as it is.
std::string DecimalPointText(std::string_view typed);

// The shortest text that reads back as the same double, never with an exponent.
std::string DoubleText(double value);
// As "%.<decimals>f" would write it in the C locale.
std::string FixedText(double value, int decimals);
// As "%.<digits>g" would write it in the C locale.
std::string GeneralText(double value, int digits);

} // namespace nc
