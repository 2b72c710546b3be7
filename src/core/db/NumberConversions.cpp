#include "core/db/NumberConversions.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

namespace nc {

namespace {

std::string_view WithoutPlus(std::string_view text) {
    if (text.size() > 1 && text[0] == '+' && text[1] != '-') text.remove_prefix(1);
    return text;
}

template <class T> NumberRead ReadWholeInteger(std::string_view text, T& out) {
    text = WithoutPlus(text);
    T value{};
    const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec == std::errc::invalid_argument || ptr != text.data() + text.size()) return NumberRead::NoNumber;
    if (ec == std::errc::result_out_of_range) return NumberRead::OutOfRange;
    out = value;
    return NumberRead::Ok;
}

// The power of ten just above the number's first significant digit (12.5 gives 2, 0.05 gives -1);
// only asked for texts that from_chars has read as a number.
int64_t DecimalMagnitude(std::string_view text) {
    const size_t e = text.find_first_of("eE");
    int64_t exponent = 0;
    if (e != std::string_view::npos) {
        const std::string_view digits = WithoutPlus(text.substr(e + 1));
        if (std::from_chars(digits.data(), digits.data() + digits.size(), exponent).ec != std::errc())
            exponent = digits.empty() || digits[0] != '-' ? std::numeric_limits<int32_t>::max()
                                                          : std::numeric_limits<int32_t>::min();
        text = text.substr(0, e);
    }
    const size_t point = std::min(text.find('.'), text.size());
    const size_t first = text.find_first_of("123456789");
    if (first == std::string_view::npos) return std::numeric_limits<int32_t>::min();
    const auto at = static_cast<int64_t>(point) - static_cast<int64_t>(first);
    return exponent + (at > 0 ? at : at + 1);
}

// A double of at most 310 integer digits and 330 decimals fits, so does any fixed form of one.
constexpr size_t kBuffer = 700;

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
        value = text[0] == '-' ? -0.0 : 0.0;
    }
    if (!std::isfinite(value)) return NumberRead::NoNumber;
    out = value;
    return NumberRead::Ok;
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

double LeadingDouble(std::string_view text) {
    while (!text.empty() && (text[0] == ' ' || text[0] == '\t'))
        text.remove_prefix(1);
    text = WithoutPlus(text);
    double value = 0;
    const auto [ptr, ec] =
        std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
    if (ec == std::errc::result_out_of_range) {
        const std::string_view read = text.substr(0, static_cast<size_t>(ptr - text.data()));
        const bool negative = !read.empty() && read[0] == '-';
        if (DecimalMagnitude(read) > 0) return negative ? -HUGE_VAL : HUGE_VAL;
        return negative ? -0.0 : 0.0;
    }
    return ec == std::errc() ? value : 0.0;
}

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
