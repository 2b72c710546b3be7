#pragma once
// Reading lines of the text files users give the program (filter and entry files,
// later CSV files): valid UTF-8 is taken as it is, anything else as code page 1252.
#include <string>
#include <string_view>

namespace nc {

bool IsValidUtf8(std::string_view bytes);
std::string Cp1252ToUtf8(std::string_view bytes);
// A line's bytes as UTF-8 text.
std::string LineToUtf8(std::string_view bytes);
// Characters (code points) of a UTF-8 text.
size_t Utf8Length(std::string_view text);

} // namespace nc
