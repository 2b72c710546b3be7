#pragma once
// A count with its noun for the user: "1 record", "2 records", "0 records". Every message that
// prints a count builds it here, so that no text reads "1 records".
#include <cstdint>
#include <string>
#include <string_view>

namespace nc {

// The word for the count: one when n is 1, many otherwise.
inline std::string_view CountWord(int64_t n, std::string_view one, std::string_view many) {
    return n == 1 ? one : many;
}

// n and its word: CountText(1, "record has", "records have") gives "1 record has".
inline std::string CountText(int64_t n, std::string_view one, std::string_view many) {
    return std::to_string(n) + " " + std::string(CountWord(n, one, many));
}

} // namespace nc
