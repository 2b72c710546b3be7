#pragma once
// The fixed table of genera and their families that the species-name split fills
// the family from.
#include <array>
#include <cstddef>

namespace nc {

struct CGenusFamilyNC {
    const char* genus;
    const char* family;
};

inline constexpr std::size_t kGenusFamilyPairs = 784;

// The pairs in their fixed order; a genus may appear more than once, and the first pair wins.
const std::array<CGenusFamilyNC, kGenusFamilyPairs>& GenusFamilyTable();

} // namespace nc
