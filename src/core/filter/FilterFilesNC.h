#pragma once
// Filter files: entry lists kept in text files, one or more entries a line.
#include "core/filter/CriterionGrammarNC.h"

#include <string>

namespace nc {

class CUserInteractionNC;

enum class FilterKind { Standard, Extended };

// Reads a filter file into entries. The first criterion's file is checked for its encoding
// and for lines of 1000 characters or more (with the messages of its filter kind); the
// second's lines are cut after 79 characters.
bool ReadFilterFile(CUserInteractionNC& port, const std::string& path, CriterionSlot slot, FilterKind kind,
                    CTableau& entries, int& rows);

} // namespace nc
