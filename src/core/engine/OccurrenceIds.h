#pragma once
// Stable identifiers of records across files: "urn:uuid:" and a random version-4 UUID in lower
// case, made by libuuid. Every connection registers nc_occurrence_id() for statements, so a
// column default and an update fill records with identifiers of their own.
#include <string>

namespace nc {

inline constexpr const char* kOccurrenceIdFunction = "nc_occurrence_id";

std::string NewOccurrenceId();

} // namespace nc
