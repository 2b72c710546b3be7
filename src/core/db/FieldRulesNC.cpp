/*
 * Checks and normalises the values of the two fields with a fixed vocabulary, CountryCode and
 * BasisOfRecord. RuledFieldValue picks the rule by field name ignoring case and looks the text up
 * in static lists built once on first use. It returns either the accepted value with an empty
 * message or an empty value with a message explaining the rule; any other field's text passes
 * through unchanged.
 */
#include "core/db/FieldRulesNC.h"

#include "core/db/TextFunctions.h"

#include <algorithm>

namespace nc {

const std::vector<std::string_view>& CountryCodes() {
    // The officially assigned codes as the ISO 3166 Maintenance Agency lists them. "XK" is a
    // user-assigned code, but the European Commission, GBIF and most data providers use it for
    // Kosovo, which has no assigned code: records from there must be able to say where they are.
    static const std::vector<std::string_view> codes = {
        "AD", "AE", "AF", "AG", "AI", "AL", "AM", "AO", "AQ", "AR", "AS", "AT", "AU", "AW", "AX", "AZ", "BA",
        "BB", "BD", "BE", "BF", "BG", "BH", "BI", "BJ", "BL", "BM", "BN", "BO", "BQ", "BR", "BS", "BT", "BV",
        "BW", "BY", "BZ", "CA", "CC", "CD", "CF", "CG", "CH", "CI", "CK", "CL", "CM", "CN", "CO", "CR", "CU",
        "CV", "CW", "CX", "CY", "CZ", "DE", "DJ", "DK", "DM", "DO", "DZ", "EC", "EE", "EG", "EH", "ER", "ES",
        "ET", "FI", "FJ", "FK", "FM", "FO", "FR", "GA", "GB", "GD", "GE", "GF", "GG", "GH", "GI", "GL", "GM",
        "GN", "GP", "GQ", "GR", "GS", "GT", "GU", "GW", "GY", "HK", "HM", "HN", "HR", "HT", "HU", "ID", "IE",
        "IL", "IM", "IN", "IO", "IQ", "IR", "IS", "IT", "JE", "JM", "JO", "JP", "KE", "KG", "KH", "KI", "KM",
        "KN", "KP", "KR", "KW", "KY", "KZ", "LA", "LB", "LC", "LI", "LK", "LR", "LS", "LT", "LU", "LV", "LY",
        "MA", "MC", "MD", "ME", "MF", "MG", "MH", "MK", "ML", "MM", "MN", "MO", "MP", "MQ", "MR", "MS", "MT",
        "MU", "MV", "MW", "MX", "MY", "MZ", "NA", "NC", "NE", "NF", "NG", "NI", "NL", "NO", "NP", "NR", "NU",
        "NZ", "OM", "PA", "PE", "PF", "PG", "PH", "PK", "PL", "PM", "PN", "PR", "PS", "PT", "PW", "PY", "QA",
        "RE", "RO", "RS", "RU", "RW", "SA", "SB", "SC", "SD", "SE", "SG", "SH", "SI", "SJ", "SK", "SL", "SM",
        "SN", "SO", "SR", "SS", "ST", "SV", "SX", "SY", "SZ", "TC", "TD", "TF", "TG", "TH", "TJ", "TK", "TL",
        "TM", "TN", "TO", "TR", "TT", "TV", "TW", "TZ", "UA", "UG", "UM", "US", "UY", "UZ", "VA", "VC", "VE",
        "VG", "VI", "VN", "VU", "WF", "WS", "XK", "YE", "YT", "ZA", "ZM", "ZW"};
    return codes;
}

// Binary search needs the list in ascending order; a code added out of place would not be found
// although it is listed.
bool IsCountryCode(std::string_view code) {
    const auto& codes = CountryCodes();
    return std::binary_search(codes.begin(), codes.end(), code);
}

// The order of this list is also the order of the terms in RuledFieldValue's error message.
const std::vector<std::string_view>& BasisOfRecordTerms() {
    static const std::vector<std::string_view> terms = {
        "PreservedSpecimen", "HumanObservation", "MachineObservation", "LivingSpecimen",
        "FossilSpecimen",    "MaterialSample",   "MaterialCitation",   "Occurrence"};
    return terms;
}

CRuledValueNC RuledFieldValue(const std::string& field, std::string_view text) {
    if (SameIgnoringCase(field, "CountryCode")) {
        // Both the lookup and the returned value use the text after Upper, not the text as typed.
        const std::string code = Upper(std::string(text));
        if (IsCountryCode(code)) return {code, {}};
        return {{}, "must be a country code of ISO 3166-1 (two letters, for example DE)"};
    }
    if (SameIgnoringCase(field, "BasisOfRecord")) {
        // Returns the list's spelling, not the typed one: "humanobservation" is stored as
        // "HumanObservation".
        for (std::string_view term : BasisOfRecordTerms())
            if (SameIgnoringCase(term, text)) return {std::string(term), {}};
        // The message names all eight terms, comma-separated in list order.
        std::string terms;
        for (std::string_view term : BasisOfRecordTerms())
            terms += (terms.empty() ? "" : ", ") + std::string(term);
        return {{}, "must be one of " + terms};
    }
    return {std::string(text), {}};
}

} // namespace nc
