#pragma once
// Comma-separated text as RFC 4180 writes it, for scripts and spreadsheet programs.
#include <string>
#include <string_view>
#include <vector>

namespace nc {

// The value as one field: enclosed in double quotes, inner quotes doubled, when it holds a
// comma, a double quote, a carriage return or a line feed; otherwise as it stands.
std::string CsvField(std::string_view value);

// The fields as one record: joined by commas and ended by CR LF.
std::string CsvRow(const std::vector<std::string>& fields);

} // namespace nc
