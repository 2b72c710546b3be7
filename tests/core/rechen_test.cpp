// Typed-value checks, value to text, and date standardisation.
#include "core/filter/RechenFunktionen.h"
#include "core/port/CScriptedInteractionNC.h"

#include <gtest/gtest.h>

namespace nc::test {

using VC = ValueClass;

// One row of the table: the text to check, the class asked for, whether the check should pass, and
// the exact text the port should show last.
struct CheckCase {
    const char* text;
    VC cls;
    bool ok;
    const char* message; // "" = none
};

// Each row is run twice: once with messages on, checking result and message, and once with
// showMessages false, checking that nothing is shown except for the class error.
TEST(CheckTypedValue, ClassesCharactersAndMessages) {
    // The rational rows mark the edges of the accepted form: "-.5" passes, but "-", "." and "-."
    // alone fail, and so does exponent notation such as "1e5". Class 9 lies outside INTEGER,
    // RATIONAL and BOOL___ and gets its own error.
    const CheckCase cases[] = {
        {"-12", ValueClass::INTEGER, true, ""},
        {"1-2", ValueClass::INTEGER, false, "Minus has to be the first character in the string."},
        {"1.5", ValueClass::INTEGER, false, "No integer value: '1.5' !"},
        {"", ValueClass::INTEGER, false, "An empty string is not a valid integer value."},
        {"1.2.3", ValueClass::RATIONAL, false, "More than one point (.) is not allowed."},
        {"-.5", ValueClass::RATIONAL, true, ""},
        {"1e5", ValueClass::RATIONAL, false, "No numeric value: '1e5' !"},
        {".", ValueClass::RATIONAL, false, "No numeric value: '.' !"},
        {"-", ValueClass::RATIONAL, false, "No numeric value: '-' !"},
        {"-.", ValueClass::RATIONAL, false, "No numeric value: '-.' !"},
        {"-", ValueClass::INTEGER, false, "No integer value: '-' !"},
        {"", ValueClass::RATIONAL, false, "An empty string is not a valid double value."},
        {"yes", ValueClass::BOOL___, true, ""},
        {"No", ValueClass::BOOL___, true, ""},
        {"TRUE", ValueClass::BOOL___, true, ""},
        {"0", ValueClass::BOOL___, true, ""},
        {"maybe", ValueClass::BOOL___, false, "No boolean value: 'maybe' ! (0 false FALSE, 1 true TRUE)"},
        {"", ValueClass::BOOL___, false, "An empty string is not a valid boolean value."},
        {"7", static_cast<ValueClass>(9), false, "Error 718273: iArt has to be INTEGER, RATIONA, or BOOL___"},
    };
    // Each case gets a fresh port, so LastText and shown hold only what this call produced.
    for (const auto& c : cases) {
        CScriptedInteractionNC port;
        CheckTypedValueRequest r;
        r.text = c.text;
        r.iArt = c.cls;
        EXPECT_EQ(CheckTypedValue(port, r), c.ok) << c.text;
        EXPECT_EQ(port.LastText(), c.message) << c.text;
        // A second port is needed because the first already holds the message of the call with
        // messages on.
        CScriptedInteractionNC silent;
        r.showMessages = false;
        CheckTypedValue(silent, r);
        // Only the class error is shown whatever the flag says.
        EXPECT_EQ(silent.shown.size(), c.cls == static_cast<ValueClass>(9) ? 1u : 0u) << c.text;
    }
}

// The bounds are compared with the text's numeric value, and the loIn and hiIn flags say whether
// each end is inclusive. Messages print both numbers with six decimals.
TEST(CheckTypedValue, Bounds) {
    struct Case {
        const char* text;
        double lo, hi;
        bool loIn, hiIn, ok;
        const char* message;
    };
    // Worked edges: "1" against lo 1 fails once loIn is false, because 1 is not above 1.
    // "2147483648" fails against hi 2147483647, so the value is compared as a full number and is
    // not wrapped into 32 bits first.
    const Case cases[] = {
        {"1", 1, 10, true, true, true, ""},
        {"0", 1, 10, true, true, false, "0.000000 value lesser than 1.000000"},
        {"1", 1, 10, false, true, false, "1.000000 value lesser than 1.000000"},
        {"10", 1, 10, true, true, true, ""},
        {"10", 1, 10, true, false, false, "10.000000 value greater than 10.000000"},
        {"2147483648", 1, 2147483647, true, true, false,
         "2147483648.000000 value greater than 2147483647.000000"},
    };
    for (const auto& c : cases) {
        CScriptedInteractionNC port;
        // Brace order is text, class, lo, hi, loIn, hiIn, showMessages.
        CheckTypedValueRequest r{c.text, ValueClass::INTEGER, c.lo, c.hi, c.loIn, c.hiIn, true};
        EXPECT_EQ(CheckTypedValue(port, r), c.ok) << c.text;
        EXPECT_EQ(port.LastText(), c.message) << c.text;
    }
}

// A null variant and a default-constructed variant both give "". 2.5 prints without trailing
// zeros, but 0.1 prints as "0.10000000000000000555", so doubles are written with enough digits to
// show their exact binary value. Only the unsupported Date kind shows a message.
TEST(VariantToText, EveryKind) {
    CScriptedInteractionNC port;
    EXPECT_EQ(VariantToText(port, CVariant::Null()), "");
    EXPECT_EQ(VariantToText(port, CVariant()), "");
    EXPECT_EQ(VariantToText(port, CVariant::FromBool(true)), "true");
    EXPECT_EQ(VariantToText(port, CVariant::FromBool(false)), "false");
    EXPECT_EQ(VariantToText(port, CVariant::FromInteger(-999)), "-999");
    EXPECT_EQ(VariantToText(port, CVariant::FromLong(123456)), "123456");
    EXPECT_EQ(VariantToText(port, CVariant::FromDouble(2.5)), "2.5");
    EXPECT_EQ(VariantToText(port, CVariant::FromDouble(0.1)), "0.10000000000000000555");
    EXPECT_EQ(VariantToText(port, CVariant::FromSingle(0.5f)), "0.5");
    EXPECT_EQ(VariantToText(port, CVariant::FromText("Abrus")), "Abrus");
    EXPECT_TRUE(port.shown.empty());
    EXPECT_EQ(VariantToText(port, CVariant::Other(VariantKind::Date, "2001-01-01")), "");
    EXPECT_EQ(port.LastText(), "Error 392894: invalid type");
}

// Results have the form YYYYMMDD. Dots mean day.month.year and slashes mean month/day/year.
// Two-digit and one-digit years map as shown: 99 gives 1999, and both 05 and 5 give 2005. Eight
// digits pass through unchanged.
TEST(StandardiseDate, Forms) {
    struct Case {
        const char* in;
        const char* out;
        const char* message;
    };
    // On failure the input comes back unchanged with a message. A missing or non-numeric day
    // becomes 00 with no message, as "x.3.2005" and "3/2005" both give 20050300. Empty input
    // returns empty text silently.
    const Case cases[] = {
        {"17.3.2005", "20050317", ""},
        {"3/17/2005", "20050317", ""},
        {"1/2/99", "19990102", ""},
        {"01.02.1999", "19990201", ""},
        {"5.6.05", "20050605", ""},
        {"5.6.5", "20050605", ""},
        {"20050317", "20050317", ""},
        {"", "", ""},
        {"1.2/2005", "1.2/2005", "Date could not be determined."},
        {"17.3", "17.3", "There is something wrong with the date format:\n17.3"},
        {"1.2.123", "1.2.123", "Year cannot be determined."},
        {"x.y.z", "x.y.z", "Year cannot be determined."},
        {"x.3.2005", "20050300", ""},
        {"3/2005", "20050300", ""},
    };
    for (const auto& c : cases) {
        CScriptedInteractionNC port;
        EXPECT_EQ(StandardiseDate(port, c.in), c.out) << c.in;
        EXPECT_EQ(port.LastText(), c.message) << c.in;
    }
}

} // namespace nc::test
