/*
 * Reads and writes numbers through std::from_chars and std::to_chars, which never consult a
 * locale. Each reader returns a NumberRead and writes to out only on Ok, so the caller's variable
 * keeps its old value on NoNumber or OutOfRange. The three writers share one fixed-buffer helper.
 */
#include "core/db/NumberConversions.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

namespace nc {

namespace {

// from_chars takes no leading "+", so the text goes through WithoutPlus first. The whole text must
// be consumed: "12x" stops early and is NoNumber, and "" or "-" is invalid_argument. Digits beyond
// the type's range still consume the whole text and report result_out_of_range, so "40000" read
// into an int16_t is OutOfRange rather than NoNumber.
template <class T> NumberRead ReadWholeInteger(std::string_view text, T& out) {
    text = WithoutPlus(text);
    T value{};
    const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec == std::errc::invalid_argument || ptr != text.data() + text.size()) return NumberRead::NoNumber;
    if (ec == std::errc::result_out_of_range) return NumberRead::OutOfRange;
    out = value;
    return NumberRead::Ok;
}

// A double of at most 310 integer digits and 330 decimals fits, so does any fixed form of one.
constexpr size_t kBuffer = 700;

// A negative precision asks for the shortest text that reads back as the same value. Any to_chars
// failure, such as a fixed text with a very large decimals count that overruns the buffer, gives
// an empty string rather than a partial one.
std::string ToChars(double value, std::chars_format format, int precision) {
    char buf[kBuffer];
    const auto res = precision < 0 ? std::to_chars(buf, buf + sizeof buf, value, format)
                                   : std::to_chars(buf, buf + sizeof buf, value, format, precision);
    return res.ec == std::errc() ? std::string(buf, res.ptr) : std::string();
}

} // namespace

NumberRead ReadDouble(std::string_view text, double& out) {
    text = WithoutPlus(text);
    double value = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value, std::chars_format::general);
    if (ec == std::errc::invalid_argument || ptr != end) return NumberRead::NoNumber;
    if (ec == std::errc::result_out_of_range) {
        // from_chars leaves the value alone: an overflow is refused, an underflow reads as zero.
        if (DecimalMagnitude(text) > 0) return NumberRead::OutOfRange;
        // Only the sign comes from the text: "-1e-400" becomes -0.0 and "1e-400" becomes 0.0.
        value = text[0] == '-' ? -0.0 : 0.0;
    }
    // from_chars also reads "inf", "infinity" and "nan"; they end up here as NoNumber.
    if (!std::isfinite(value)) return NumberRead::NoNumber;
    out = value;
    return NumberRead::Ok;
}

// All three conditions must hold: a comma, no second comma, and no point. "1,5" gives "1.5", while
// "1,234.5" and "1,2,3" come back unchanged.
std::string DecimalPointText(std::string_view typed) {
    std::string out(typed);
    const size_t comma = out.find(',');
    if (comma != std::string::npos && out.find(',', comma + 1) == std::string::npos &&
        out.find('.') == std::string::npos)
        out[comma] = '.';
    return out;
}

NumberRead ReadInteger(std::string_view text, int64_t& out) {
    return ReadWholeInteger(text, out);
}
NumberRead ReadInteger(std::string_view text, int32_t& out) {
    return ReadWholeInteger(text, out);
}
NumberRead ReadInteger(std::string_view text, int16_t& out) {
    return ReadWholeInteger(text, out);
}

// Only spaces and tabs are skipped. Unlike ReadInteger, the end pointer is not checked, so
// trailing text is ignored: "  -7 kg" gives -7, and "kg" gives NoNumber.
NumberRead ReadLeadingInteger(std::string_view text, int64_t& out) {
    while (!text.empty() && (text[0] == ' ' || text[0] == '\t'))
        text.remove_prefix(1);
    text = WithoutPlus(text);
    int64_t value = 0;
    const std::errc ec = std::from_chars(text.data(), text.data() + text.size(), value).ec;
    if (ec == std::errc::invalid_argument) return NumberRead::NoNumber;
    if (ec == std::errc::result_out_of_range) return NumberRead::OutOfRange;
    out = value;
    return NumberRead::Ok;
}

// Fixed format without a precision gives the shortest round-trip digits and no exponent, so 1e20
// is written as twenty-one digits.
std::string DoubleText(double value) {
    return ToChars(value, std::chars_format::fixed, -1);
}

std::string FixedText(double value, int decimals) {
    return ToChars(value, std::chars_format::fixed, decimals);
}

std::string GeneralText(double value, int digits) {
    return ToChars(value, std::chars_format::general, digits);
}

} // namespace nc
