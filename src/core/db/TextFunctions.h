#pragma once
// Small text helpers of the commands; AppendUtf8 and QuoteSql come from the engine's own.
#include "core/engine/EngineText.h"

#include <cctype>
#include <string>
#include <string_view>

namespace nc {

// ASCII upper case: for comparing SQL names and keywords.
inline std::string Upper(std::string s) {
    for (auto& c : s)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// Equal but for ASCII letter case: for codes and terms of fixed lists.
// Only a-z and A-Z are folded, whatever the locale, so that UTF-8 bytes are never changed.
inline bool SameIgnoringCase(std::string_view a, std::string_view b) {
    auto upper = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; };
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (upper(a[i]) != upper(b[i])) return false;
    return true;
}

// Leading and trailing white space removed.
inline std::string Trim(const std::string& s) {
    const char* ws = " \t\r\n\v\f";
    const auto b = s.find_first_not_of(ws);
    if (b == std::string::npos) return {};
    return s.substr(b, s.find_last_not_of(ws) - b + 1);
}

// "[Name]" -> "Name"; other texts unchanged.
inline std::string StripBrackets(const std::string& name) {
    if (name.size() >= 2 && name.front() == '[' && name.back() == ']') return name.substr(1, name.size() - 2);
    return name;
}

} // namespace nc
