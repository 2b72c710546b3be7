// Species names: the split, the build, the family of a genus.
#include "core/app/CMemorySettingsStoreNC.h"
#include "core/batch/GenusFamilyTableNC.h"
#include "core/batch/SpeciesNameCommandsNC.h"
#include "core/batch/SpeciesNamesNC.h"
#include "core/port/CScriptedInteractionNC.h"
#include "core/views/CollectionsFormFunctionsNC.h"

#include <gtest/gtest.h>
#include <set>
#include <string>

namespace nc::test {

namespace {
// Gives the components in the order family, genus, epithet, subspecies, variety, then the two cf
// flags, with defaults that keep the case table short.
SpeciesNameComponents P(std::string family, std::string genus = "", std::string epithet = "",
                        std::string subspecies = "", std::string variety = "", bool cfGenus = false,
                        bool cfEpithet = false) {
    return {family, genus, epithet, subspecies, variety, cfGenus, cfEpithet};
}
} // namespace

TEST(SpeciesNames, SplitReadsTheGrammar) {
    struct SplitCase {
        const char* name;
        bool fits;
        SpeciesNameComponents parts;
        // The expected message is this prefix followed by the name exactly as passed, blanks
        // included, as with " Acacia ".
        const char* message; // before the name as passed
    };
    const char* notAName = "This isn't a possible name for a species:\n";
    // The family comes from the genus through the table; Abrus has no entry and gets "unknown". A
    // name that fits is trimmed, but " Acacia " fails and keeps its raw text as genus, with family
    // "unknown". Upper-case "CF" is read as the genus.
    const SplitCase cases[] = {
        {"Abrus precatorius ssp. africanus", true,
         P("unknown", "Abrus", "precatorius", "africanus", "", false, false), ""},
        {"Abutilon angulatum var. angulatum", true, P("Malvaceae", "Abutilon", "angulatum", "", "angulatum"),
         ""},
        {"Abrus precatorius ssp. africanus var. alba nana", true,
         P("unknown", "Abrus", "precatorius", "africanus", "alba nana"), ""},
        // Authors and any single word after the epithet or the subspecies are ignored.
        {"Acacia erioloba E.Mey.", true, P("Fabaceae", "Acacia", "erioloba"), ""},
        {"Acacia erioloba E.Mey. 1836", true, P("Fabaceae", "Acacia", "erioloba"), ""},
        {"Abrus precatorius ssp. africanus Verdc.", true, P("unknown", "Abrus", "precatorius", "africanus"),
         ""},
        {"Abrus precatorius ssp.", true, P("unknown", "Abrus", "precatorius"), ""},
        {"Abrus precatorius ssp.   ", true, P("unknown", "Abrus", "precatorius"), ""},
        {"Abrus precatorius var.   ", true, P("unknown", "Abrus", "precatorius"), ""},
        {"  Acacia   erioloba  ", true, P("Fabaceae", "Acacia", "erioloba"), ""},
        // The marker counts with and without its point, in lower case only.
        {"cf Acacia erioloba", true, P("Fabaceae", "Acacia", "erioloba", "", "", true, false), ""},
        {"Acacia cf erioloba", true, P("Fabaceae", "Acacia", "erioloba", "", "", false, true), ""},
        {"cf. Acacia erioloba", true, P("Fabaceae", "Acacia", "erioloba", "", "", true, false), ""},
        {"CF Acacia erioloba", true, P("unknown", "CF", "Acacia"), ""},
        // Names that do not fit keep what could be read.
        {"Acacia", false, P("Fabaceae", "Acacia"), notAName},
        {" Acacia ", false, P("unknown", " Acacia "), notAName},
        {"cf Acacia", false, P("Fabaceae", "Acacia", "", "", "", true, false), notAName},
        {"", false, P("unknown"), notAName},
        {"O'Brien's plant", true, P("unknown", "O'Brien's", "plant"), ""},
    };
    for (const auto& c : cases) {
        SpeciesNameComponents parts;
        // Set to "stale" so that each case shows the split overwrites every component, even when
        // the name does not fit.
        parts.genus = "stale";
        std::string message;
        EXPECT_EQ(SplitSpeciesName(c.name, parts, message), c.fits) << c.name;
        EXPECT_EQ(parts, c.parts) << c.name << " -> " << parts.genus << "|" << parts.epithet << "|"
                                  << parts.subspecies << "|" << parts.variety << "|" << parts.family;
        // A name that fits leaves the message empty.
        EXPECT_EQ(message, c.fits ? std::string() : c.message + std::string(c.name)) << c.name;
    }
}

TEST(SpeciesNames, BuildWritesOneBlankBetweenPartsAndCutsAt110Characters) {
    struct BuildCase {
        SpeciesNameComponents parts;
        std::string name;
    };
    // Blanks around " Abrus " are dropped, and an empty epithet adds no gap. The cf flags are
    // written as "cf." with its point. All-empty components give an empty name, and a lone variety
    // is still written with its marker.
    const BuildCase cases[] = {
        {P("", "Abrus", "precatorius", "africanus", ""), "Abrus precatorius ssp. africanus"},
        {P("", " Abrus ", "", "alba", ""), "Abrus ssp. alba"},
        {P("", "Abutilon", "angulatum", "", "angulatum"), "Abutilon angulatum var. angulatum"},
        {P("", "Acacia", "erioloba", "", "", true, true), "cf. Acacia cf. erioloba"},
        {P("", "", "", "", ""), ""},
        {P("", "", "", "", "alba nana"), "var. alba nana"},
    };
    for (const auto& c : cases) {
        // Set to true beforehand so the test shows that the build clears it.
        bool cut = true;
        EXPECT_EQ(BuildSpeciesName(c.parts, &cut), c.name);
        EXPECT_FALSE(cut) << c.name;
    }
    // 110 characters pass; one more is cut, counted in characters, not bytes.
    const std::string genus(50, 'g'), epithet(50, 'e');
    // The stem holds 50 + 1 + 50 + 6 = 107 characters. "abc" makes exactly 110 and passes; "abcd"
    // makes 111 and is cut back to "abc".
    const std::string stem = genus + " " + epithet + " ssp. ";
    bool cut = true;
    EXPECT_EQ(BuildSpeciesName(P("", genus, epithet, "abc"), &cut), stem + "abc");
    EXPECT_FALSE(cut);
    EXPECT_EQ(BuildSpeciesName(P("", genus, epithet, "abcd"), &cut), stem + "abc");
    EXPECT_TRUE(cut);
    const std::string umlauts = "\xc3\xa4\xc3\xb6\xc3\xbc\xc3\xa4"; // four two-byte letters
    // With four two-byte letters the name has 111 characters but more bytes. The cut keeps three
    // whole letters, six bytes, and never splits one.
    EXPECT_EQ(BuildSpeciesName(P("", genus, epithet, umlauts), &cut), stem + "\xc3\xa4\xc3\xb6\xc3\xbc");
    EXPECT_TRUE(cut);
}

TEST(SpeciesNames, FormCommandsFillTheFormsTexts) {
    CScriptedInteractionNC port;
    CCollectionsFormData form;
    form.speciesName = "Acacia";
    // These fields start as "old" to show the split clears the ones it cannot read.
    form.family = form.epithet = form.subspecies = form.variety = "old";
    SplitSpeciesNameInForm(port, form);
    EXPECT_EQ(port.Texts(), std::vector<std::string>{"This isn't a possible name for a species:\nAcacia"});
    // "Acacia" does not fit, yet the family is still looked up, and epithet, subspecies and
    // variety are emptied.
    EXPECT_EQ(form.family + "|" + form.genus + "|" + form.epithet + "|" + form.subspecies + "|" +
                  form.variety,
              "Fabaceae|Acacia|||");
    form.epithet = "erioloba";
    form.variety = std::string(100, 'v');
    ConstructSpeciesNameInForm(port, form);
    // "Acacia erioloba var. " is 21 characters, so 89 of the 100 v's fill the limit of 110.
    EXPECT_EQ(form.speciesName, "Acacia erioloba var. " + std::string(89, 'v'));
    EXPECT_EQ(port.LastText().rfind("The species name build out of the components\n"
                                    "consists of more than the allowed 110 characters.\n",
                                    0),
              0u);
}

TEST(SpeciesNames, FamilyOfGenusTakesTheFirstExactMatch) {
    const auto& table = GenusFamilyTable();
    std::set<std::string> genera, families;
    for (const auto& [g, f] : table) {
        genera.insert(g);
        families.insert(f);
    }
    // These count distinct values, so genera listed twice in the table would not raise the first
    // count.
    EXPECT_EQ(genera.size(), 784u);
    EXPECT_EQ(families.size(), 138u);
    EXPECT_EQ(std::string(table.front().genus), "Acanthopsis");
    EXPECT_EQ(std::string(table.back().genus), "Zygophyllum");
    struct FamilyCase {
        const char* genus;
        const char* family;
    };
    // The match is exact: lower case, a trailing blank or an empty genus all give "unknown". The
    // family text comes back as the table holds it, and Pinellus maps to itself.
    for (const auto& c :
         {FamilyCase{"Acacia", "Fabaceae"}, FamilyCase{"Pergularia", "Apocynaceae"},
          FamilyCase{"Ficus", "Moraceae"}, FamilyCase{"Senna", "Ceasalpiniaceae"},
          FamilyCase{"Parkinsonia", "Caesalpiniaceae"}, FamilyCase{"Dischisma", "Scrophilariaceae"},
          FamilyCase{"Pinellus", "Pinellus"}, FamilyCase{"Pechuel-Loeschea", "Asteraceae"},
          FamilyCase{"Welwitschia", "Welwitschiaceae"}, FamilyCase{"acacia", "unknown"},
          FamilyCase{"Acacia ", "unknown"}, FamilyCase{"", "unknown"}})
        EXPECT_EQ(FamilyOfGenus(c.genus), c.family) << c.genus;
}

} // namespace nc::test
