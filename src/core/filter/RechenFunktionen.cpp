#include "core/filter/RechenFunktionen.h"

#include "core/db/NumberConversions.h"
#include "core/db/TextFunctions.h"
#include "core/port/CUserInteractionNC.h"

#include <cctype>
#include <cmath>

namespace nc {

namespace {

bool AllDigits(const std::string& s) {
    if (s.empty()) return false;
    for (char c : s)
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    return true;
}

// The leading integer of a text; a text that does not start with one counts as 0.
int64_t LeadingValue(const std::string& part) {
    int64_t v = 0;
    if (ReadLeadingInteger(part, v) == NumberRead::OutOfRange) v = 0;
    return v;
}

std::string TwoDigits(const std::string& part) {
    const int64_t v = LeadingValue(part);
    return (v > 9 ? "" : "0") + std::to_string(v);
}

} // namespace

bool CheckTypedValue(CUserInteractionNC& port, CheckTypedValueRequest r) {
    const std::string typed = r.text; // a refusal quotes what was typed, not its reading
    std::string allowed, emptyMessage, badMessage;
    switch (r.iArt) {
    case ValueClass::INTEGER:
        allowed = "-0123456789";
        emptyMessage = "An empty string is not a valid integer value.";
        badMessage = "No integer value: '" + r.text + "' !";
        break;
    case ValueClass::RATIONAL:
        r.text = DecimalPointText(r.text);
        allowed = "-0123456789.";
        emptyMessage = "An empty string is not a valid double value.";
        badMessage = "No numeric value: '" + r.text + "' !";
        break;
    case ValueClass::BOOL___: {
        allowed = "01";
        emptyMessage = "An empty string is not a valid boolean value.";
        badMessage = "No boolean value: '" + r.text + "' ! (0 false FALSE, 1 true TRUE)";
        const std::string up = Upper(r.text);
        if (up == "TRUE" || up == "YES")
            r.text = "1";
        else if (up == "FALSE" || up == "NO")
            r.text = "0";
        break;
    }
    default:
        port.ShowMessage("Error 718273: iArt has to be INTEGER, RATIONA, or BOOL___");
        return false;
    }
    auto fail = [&](const std::string& message) {
        if (r.showMessages) port.ShowMessage(message);
        return false;
    };
    // With the field known, every refusal of the form of a number says the same: which field,
    // what was typed, and how a number is written there.
    auto notANumber = [&](const std::string& plain) {
        if (r.field.empty()) return fail(plain);
        if (r.iArt == ValueClass::INTEGER)
            // The example is one the field takes: no minus where none is allowed.
            return fail(r.field + ": '" + typed + "' is not a whole number; write it like " +
                        (r.lowerBound < 0 ? "-12" : "12"));
        if (r.iArt == ValueClass::RATIONAL)
            return fail(r.field + ": '" + typed + "' is not a number; write it like " +
                        (r.lowerBound < 0 ? "-22.5" : "22.5"));
        return fail(r.field + ": " + plain);
    };
    if (r.text.empty()) return r.field.empty() ? fail(emptyMessage) : notANumber(emptyMessage);
    bool point = false, digit = false;
    for (size_t i = 0; i < r.text.size(); ++i) {
        const char c = r.text[i];
        if (allowed.find(c) == std::string::npos) return notANumber(badMessage);
        if (c == '-' && i > 0) return notANumber("Minus has to be the first character in the string.");
        if (c == '.') {
            if (point) return notANumber("More than one point (.) is not allowed.");
            point = true;
        }
        if (c >= '0' && c <= '9') digit = true;
    }
    // "-", "." and "-." would reach a statement as no number at all.
    if (!digit) return notANumber(badMessage);
    double value = 0;
    const std::string named = r.field.empty() ? std::string() : r.field + ": ";
    if (ReadDouble(r.text, value) == NumberRead::OutOfRange) value = r.text[0] == '-' ? -HUGE_VAL : HUGE_VAL;
    if (r.lowerInclusive ? value < r.lowerBound : value <= r.lowerBound)
        return fail(named + FixedText(value, 6) + " value lesser than " + FixedText(r.lowerBound, 6));
    if (r.upperInclusive ? value > r.upperBound : value >= r.upperBound)
        return fail(named + FixedText(value, 6) + " value greater than " + FixedText(r.upperBound, 6));
    if (r.accepted) *r.accepted = r.text;
    return true;
}

std::string VariantToText(CUserInteractionNC& port, const CVariant& v) {
    switch (v.Kind()) {
    case VariantKind::Empty:
    case VariantKind::Null:
        return {};
    case VariantKind::Integer:
    case VariantKind::Long:
        return std::to_string(v.AsInt());
    case VariantKind::Single:
    case VariantKind::Double:
        return GeneralText(v.AsDouble(), 20);
    case VariantKind::Text:
        return v.AsText();
    case VariantKind::Boolean:
        return v.AsBool() ? "true" : "false";
    default:
        port.ShowMessage("Error 392894: invalid type");
        return {};
    }
}

std::string StandardiseDate(CUserInteractionNC& port, const std::string& text) {
    if (text.empty()) return text;
    const bool pointForm = text.find('.') != std::string::npos;
    const bool slashForm = text.find('/') != std::string::npos;
    if (pointForm && slashForm) {
        port.ShowMessage("Date could not be determined.");
        return text;
    }
    std::string t = text;
    for (auto& c : t)
        if (c == '/') c = '.';
    const size_t first = t.find('.');
    if (first == std::string::npos) return text;
    const std::string head = t.substr(0, first);
    const std::string rest = t.substr(first + 1);
    const size_t second = rest.find('.');
    std::string middle, year;
    if (second == std::string::npos) {
        if (pointForm) {
            port.ShowMessage("There is something wrong with the date format:\n" + text);
            return text;
        }
        year = rest; // month/year: no day given
    } else {
        middle = rest.substr(0, second);
        year = rest.substr(second + 1);
    }
    const std::string day = TwoDigits(pointForm ? head : middle);
    const std::string month = TwoDigits(pointForm ? middle : head);
    if (year.empty()) {
        port.ShowMessage("Year cannot be determined.");
        return text;
    }
    // A year that is no number, or one of three digits, cannot be read: the date stays as it was
    // rather than becoming a text that is no date either.
    if (!AllDigits(year) || year.size() == 3) {
        port.ShowMessage("Year cannot be determined.");
        return text;
    }
    if (year.size() < 3) {
        // A one-digit year is written with two digits, so 5 gives 2005 rather than 205.
        year = (LeadingValue(year) > 49 ? "19" : "20") + TwoDigits(year);
    }
    return year + month + day;
}

} // namespace nc
