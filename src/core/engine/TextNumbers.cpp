/*
 * Reads the number at the start of a text, with "." as the point. LeadingDouble skips blanks and a
 * plus, refuses a text without a leading digit, and parses with std::from_chars. On overflow or
 * underflow it uses DecimalMagnitude of the digits read to choose infinity or a signed zero.
 */
#include "core/engine/TextNumbers.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

namespace nc {

namespace {

// Whether the text, after an optional sign, starts with a decimal digit or a point and a digit:
// std::from_chars alone also reads "inf", "infinity" and "nan" (and so "Information").
bool StartsWithDecimalNumber(std::string_view text) {
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) text.remove_prefix(1);
    if (!text.empty() && text[0] == '.') text.remove_prefix(1);
    return !text.empty() && text[0] >= '0' && text[0] <= '9';
}

} // namespace

std::string_view WithoutPlus(std::string_view text) {
    // std::from_chars accepts no leading "+"; a lone "+" is kept.
    if (text.size() > 1 && text[0] == '+' && text[1] != '-') text.remove_prefix(1);
    return text;
}

int64_t DecimalMagnitude(std::string_view text) {
    const size_t e = text.find_first_of("eE");
    int64_t exponent = 0;
    if (e != std::string_view::npos) {
        const std::string_view digits = WithoutPlus(text.substr(e + 1));
        // An exponent too large for int64 becomes the int32 limit of its sign, so the sum below
        // cannot overflow.
        if (std::from_chars(digits.data(), digits.data() + digits.size(), exponent).ec != std::errc())
            exponent = digits.empty() || digits[0] != '-' ? std::numeric_limits<int32_t>::max()
                                                          : std::numeric_limits<int32_t>::min();
        text = text.substr(0, e);
    }
    const size_t point = std::min(text.find('.'), text.size());
    const size_t first = text.find_first_of("123456789");
    // A number of zeros only gets the lowest magnitude.
    if (first == std::string_view::npos) return std::numeric_limits<int32_t>::min();
    const auto at = static_cast<int64_t>(point) - static_cast<int64_t>(first);
    // "12.5": point 2, first 0, at 2, so 2. "0.05": point 1, first 3, at -2, so -1.
    return exponent + (at > 0 ? at : at + 1);
}

double LeadingDouble(std::string_view text) {
    while (!text.empty() && (text[0] == ' ' || text[0] == '\t'))
        text.remove_prefix(1);
    text = WithoutPlus(text);
    if (!StartsWithDecimalNumber(text)) return 0.0;
    double value = 0;
    const auto [ptr, ec] =
        std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
    // "1e400" gives magnitude 401, so infinity; "1e-400" gives -399, so zero.
    if (ec == std::errc::result_out_of_range) {
        const std::string_view read = text.substr(0, static_cast<size_t>(ptr - text.data()));
        const bool negative = !read.empty() && read[0] == '-';
        if (DecimalMagnitude(read) > 0) return negative ? -HUGE_VAL : HUGE_VAL;
        return negative ? -0.0 : 0.0;
    }
    return ec == std::errc() ? value : 0.0;
}

} // namespace nc
