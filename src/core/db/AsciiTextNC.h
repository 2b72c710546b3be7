#pragma once
// Letter case and dates written the same whatever the locale.
#include <ctime>
#include <string>
#include <string_view>

namespace nc {

// ASCII lower case: only A-Z are folded, so UTF-8 bytes are never changed.
inline std::string LowerAscii(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// Today's date on this computer's clock as YYYY-MM-DD.
inline std::string TodayIsoDate() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[16];
    std::strftime(text, sizeof text, "%Y-%m-%d", &local);
    return text;
}

} // namespace nc
