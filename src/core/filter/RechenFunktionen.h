#pragma once
// Typed field values: checking text the user typed against a value class and a
// range, rendering a field value as text, and rewriting dates as yyyymmdd.
#include "core/engine/CVariant.h"

#include <string>

namespace nc {

class CUserInteractionNC;

// The class a typed value is checked against.
enum class ValueClass : int {
    INTEGER = 1,
    RATIONAL = 2,
    BOOL___ = 3,
};

inline constexpr double LargestDouble = 1.7976931348623157e308;

struct CheckTypedValueRequest {
    std::string text;
    ValueClass iArt = ValueClass::INTEGER;
    double lowerBound = -LargestDouble;
    double upperBound = LargestDouble;
    bool lowerInclusive = true;
    bool upperInclusive = true;
    bool showMessages = true;
    // The label of the field the value is for: a refusal then names it and shows the form a
    // number is written in. Without it the refusal names only the rule broken.
    std::string field = {};
    // Receives the value as it is stored (a decimal comma as a point) when it is accepted.
    std::string* accepted = nullptr;
};

// A typed number may carry a decimal comma in place of the point ("-22,5"); a text with both
// commas and points ("1.234,5") is refused, as a thousands separator would be misread.
bool CheckTypedValue(CUserInteractionNC& port, CheckTypedValueRequest request);
std::string VariantToText(CUserInteractionNC& port, const CVariant& value);
std::string StandardiseDate(CUserInteractionNC& port, const std::string& text);

} // namespace nc
