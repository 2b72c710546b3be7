#pragma once
// The rules some fields of Collections keep beyond their type and size: the country code is a
// code of ISO 3166-1 alpha-2 in capitals, the basis of record a term of the Darwin Core
// vocabulary. Every path that writes such a field from entered or imported text asks here.
#include <string>
#include <string_view>
#include <vector>

namespace nc {

// The assigned ISO 3166-1 alpha-2 codes, and "XK" (Kosovo), in alphabetical order.
const std::vector<std::string_view>& CountryCodes();
bool IsCountryCode(std::string_view code);

// PreservedSpecimen, HumanObservation, ... as Darwin Core spells them.
const std::vector<std::string_view>& BasisOfRecordTerms();

// What a text entered for a field becomes: the value to store, or why the field takes none.
// A field without a rule of its own takes the text as it is; an empty text is left to the caller.
struct CRuledValueNC {
    std::string value;
    std::string refusal; // "must be ...": completes "A value of <field> "
};
CRuledValueNC RuledFieldValue(const std::string& field, std::string_view text);

} // namespace nc
