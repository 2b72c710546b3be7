#pragma once
// The parts of the program's SQL dialect SQLite lacks: our LIKE, with "*" for any
// sequence, "?" for one character, "[...]" for a character class (so "[*]" and
// "[?]" stand for the characters themselves), case-insensitive over Unicode letters.
#include <string>
#include <string_view>

namespace nc {

// True when text matches the pattern. escape, when non-zero, makes the next pattern
// character literal (the ESCAPE clause).
bool LikeMatch(std::string_view pattern, std::string_view text, char32_t escape = 0);

// Our LIKE keeps SQLite from using an index. A filter that is one "[F] LIKE 'pattern'"
// whose pattern starts with plain ASCII text gets the range that prefix allows
// ("[F]>='abc' COLLATE NOCASE AND [F]<'abd' COLLATE NOCASE"), so an index on [F] can
// serve; any other filter comes back as it is.
std::string WithLikePrefixRange(const std::string& filter);

// Case folding used by LIKE: lower case of one code point, and of a whole UTF-8 text
// (also registered as nc_fold(text) for statements). Every connection registers our LIKE and
// nc_fold when it opens, and nc_fixed(number, decimals): the number as the lists show it, with
// that many decimals and "." as the point.
char32_t FoldCase(char32_t c);
std::string FoldText(std::string_view text);

// Upper case of one code point by the same Unicode rules, and a whole text in upper case,
// or in lower case with (firstUpper) its first character upper case.
char32_t UpperCase(char32_t c);
std::string ChangeCaseText(std::string_view text, bool upper, bool firstUpper);

} // namespace nc
