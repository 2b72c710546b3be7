// Names of Darwin Core files: authorship left out only where it is certain, the rank words and
// hybrid signs of botanical names kept, and the components a name gives.
#include "core/darwincore/DwcNamesNC.h"

#include <gtest/gtest.h>

namespace nc::test {
namespace {

// When an authorship is given, it is removed only where the name ends with it; otherwise, or when
// none is given, the function judges for itself. "Abies alba Mill." with "(L.) Mill." still gives
// "Abies alba". Differences in blanks between name and authorship do not stop a match, as in the
// doubled-blank Leea case.
TEST(DwcNames, AuthorshipIsLeftOutOnlyWhereItIsCertain) {
    struct Case {
        const char* name;
        const char* authorship;
        const char* species;
    } cases[] = {
        // hybrids: the sign before the genus or the epithet, "x" or "×" between two parents
        {"Musa ×paradisiaca L.", "", "Musa ×paradisiaca"},
        {"Musa ×paradisiaca L.", "L.", "Musa ×paradisiaca"},
        {"Musa x paradisiaca L.", "", "Musa x paradisiaca"},
        {"Citrus ×aurantiifolia (Christm.) Swingle", "", "Citrus ×aurantiifolia"},
        {"Citrus ×aurantiifolia (Christm.) Swingle", "(Christm.) Swingle", "Citrus ×aurantiifolia"},
        {"Salix ×rubens Schrank", "", "Salix ×rubens"},
        {"× Triticosecale rimpaui Wittm.", "", "× Triticosecale rimpaui"},
        {"×Triticosecale rimpaui Wittm.", "Wittm.", "×Triticosecale rimpaui"},
        {"Quercus robur × Q. petraea", "", "Quercus robur × Q. petraea"},
        {"Quercus robur x Q. petraea", "", "Quercus robur x Q. petraea"},
        {"Quercus robur L. × Quercus petraea (Matt.) Liebl.", "", "Quercus robur × Quercus petraea"},
        {"Salix ×rubens nothovar. basfordiana (Scaling ex Salter) Meikle", "",
         "Salix ×rubens nothovar. basfordiana"},
        {"Mentha ×piperita nothosubsp. citrata (Ehrh.) Briq.", "", "Mentha ×piperita nothosubsp. citrata"},
        {"Mentha ×piperita nm. citrata", "", "Mentha ×piperita nm. citrata"},
        // particles, "ex", "&", parenthesised authors, years
        {"Leea van Royen ex L.", "van Royen ex L.", "Leea"},
        {"Leea van Royen ex L.", "", "Leea"},
        {"Leea  van Royen ex  L.", "van  Royen ex L. ", "Leea"},
        {"Carex de Candolle", "de Candolle", "Carex"},
        {"Solanum nigrum d'Urv.", "", "Solanum nigrum"},
        {"Abies alba Mill.", "", "Abies alba"},
        {"Abies alba Mill. ex DC.", "", "Abies alba"},
        {"Abies alba Hook. f.", "", "Abies alba"},
        {"Abies alba Mill.", "(L.) Mill.", "Abies alba"}, // an authorship the name does not end with
        {"Uria lomvia (Brünnich, 1764)", "", "Uria lomvia"},
        {"Uria lomvia Brünnich, 1764", "", "Uria lomvia"},
        {"Aster novae-angliae L.", "", "Aster novae-angliae"},
        {"Poaceae Barnhart", "", "Poaceae"},
        {"Poaceae Barnhart", "Barnhart", "Poaceae"},
        {"Acacia", "", "Acacia"},
        {"  Acacia erioloba  ", "", "Acacia erioloba"},
        // the rank words of the botanical Code, with the authorship between and after them
        {"Poa annua subsp. exilis (Tommasini ex Freyn) Asch. & Graebn.", "", "Poa annua subsp. exilis"},
        {"Poa annua subsp. exilis (Tommasini ex Freyn) Asch. & Graebn.",
         "(Tommasini ex Freyn) Asch. & Graebn.", "Poa annua subsp. exilis"},
        {"Poa annua L. var. minor Bab.", "", "Poa annua var. minor"},
        {"Poa annua L. var. minor Bab.", "Bab.", "Poa annua var. minor"},
        {"Hevea brasiliensis subsp. brasiliensis (Willd. ex A.Juss.) Müll.Arg.", "",
         "Hevea brasiliensis subsp. brasiliensis"},
        {"Abrus precatorius ssp. africanus", "", "Abrus precatorius ssp. africanus"},
        {"Poa annua subvar. parva", "", "Poa annua subvar. parva"},
        {"Galium mollugo f. pubescens", "", "Galium mollugo f. pubescens"},
        {"Galium mollugo f. pubescens Schur", "", "Galium mollugo f. pubescens"},
        {"Galium mollugo forma pubescens", "", "Galium mollugo forma pubescens"},
        {"Fumaria officinalis subf. alba", "", "Fumaria officinalis subf. alba"},
        {"Aristida Sect. Arthratherum", "", "Aristida Sect. Arthratherum"},
        {"Aristida sect. Arthratherum Nees", "", "Aristida sect. Arthratherum"},
        {"Taraxacum sect. Ruderalia Kirschner, H.Øllg. & Štěpánek", "", "Taraxacum sect. Ruderalia"},
        {"Carex subg. Vignea", "", "Carex subg. Vignea"},
        {"Rubus ser. Glandulosi", "", "Rubus ser. Glandulosi"},
        // unnamed species, aggregates, qualifiers, senses
        {"Carex sp. 2", "", "Carex sp. 2"},
        {"Carex sp.", "", "Carex sp."},
        {"Carex spp.", "", "Carex spp."},
        {"Rubus fruticosus agg.", "", "Rubus fruticosus agg."},
        {"Festuca ovina s.l.", "", "Festuca ovina s.l."},
        {"Festuca ovina s.str.", "", "Festuca ovina s.str."},
        {"Carex cf. flava L.", "", "Carex cf. flava"},
        {"Carex cf flava", "", "Carex cf flava"},
        {"Carex aff. flava L.", "", "Carex aff. flava"},
        {"cf. Carex flava", "", "cf. Carex flava"},
        {"Acer palmatum 'Atropurpureum'", "", "Acer palmatum 'Atropurpureum'"},
        // a word that cannot be placed keeps what stands before it: nothing is invented
        {"Abies alba Mill. sensu lato", "", "Abies alba Mill. sensu lato"},
        {"Carex (Vignea) flava", "", "Carex (Vignea) flava"},
    };
    // Both inputs are printed on failure, because the same name appears with and without an
    // authorship.
    for (const Case& c : cases)
        EXPECT_EQ(NameWithoutAuthorship(c.name, c.authorship), c.species) << c.name << " | " << c.authorship;
}

// The name is given without authorship, and the parts are genus, epithet, subspecies, variety and
// form. A subvariety lands in form and a nothovariety in variety; hybrid signs and qualifiers such
// as "cf." are dropped. A section name yields only its genus, and a name above the genus yields
// nothing.
TEST(DwcNames, ComponentsComeFromTheNameItself) {
    struct Case {
        const char* species;
        DwcRank rank;
        CDwcNamePartsNC parts;
    } cases[] = {
        {"Abies alba", DwcRank::Species, {"Abies", "alba", "", "", ""}},
        {"Poa annua subsp. exilis", DwcRank::Subspecies, {"Poa", "annua", "exilis", "", ""}},
        {"Abrus precatorius ssp. africanus", DwcRank::Unknown, {"Abrus", "precatorius", "africanus", "", ""}},
        {"Helichrysum argyrosphaerum ssp. minor var. glabrum",
         DwcRank::Variety,
         {"Helichrysum", "argyrosphaerum", "minor", "glabrum", ""}},
        {"Galium mollugo f. pubescens", DwcRank::Form, {"Galium", "mollugo", "", "", "pubescens"}},
        {"Poa annua subvar. parva", DwcRank::Unknown, {"Poa", "annua", "", "", "parva"}},
        {"Musa ×paradisiaca", DwcRank::Species, {"Musa", "paradisiaca", "", "", ""}},
        {"Musa x paradisiaca", DwcRank::Species, {"Musa", "paradisiaca", "", "", ""}},
        {"× Triticosecale rimpaui", DwcRank::Species, {"Triticosecale", "rimpaui", "", "", ""}},
        {"×Triticosecale rimpaui", DwcRank::Species, {"Triticosecale", "rimpaui", "", "", ""}},
        {"Quercus robur × Q. petraea", DwcRank::Unknown, {"Quercus", "robur", "", "", ""}},
        {"Carex sp. 2", DwcRank::Unknown, {"Carex", "", "", "", ""}},
        {"Rubus fruticosus agg.", DwcRank::Unknown, {"Rubus", "fruticosus", "", "", ""}},
        {"Aristida Sect. Arthratherum", DwcRank::Unknown, {"Aristida", "", "", "", ""}},
        {"Carex cf. flava", DwcRank::Species, {"Carex", "flava", "", "", ""}},
        {"cf. Carex flava", DwcRank::Species, {"Carex", "flava", "", "", ""}},
        {"Salix ×rubens nothovar. basfordiana", DwcRank::Variety, {"Salix", "rubens", "", "basfordiana", ""}},
        {"Poaceae", DwcRank::AboveGenus, {"", "", "", "", ""}},
        {"Acacia", DwcRank::Genus, {"Acacia", "", "", "", ""}},
    };
    for (const Case& c : cases) {
        // All five parts are joined by "|" and compared as one string, so a failure shows every
        // part at once and reveals a value that moved to a neighbouring part.
        const CDwcNamePartsNC p = DwcNameParts(c.species, c.rank);
        EXPECT_EQ(p.genus + "|" + p.epithet + "|" + p.subspecies + "|" + p.variety + "|" + p.form,
                  c.parts.genus + "|" + c.parts.epithet + "|" + c.parts.subspecies + "|" + c.parts.variety +
                      "|" + c.parts.form)
            << c.species;
    }
}

// Case and abbreviations are ignored: "SUBSPECIES", "subsp." and "ssp" are one rank. "subvariety"
// counts as Form, while an empty rank and "cultivar" are Unknown.
TEST(DwcNames, RanksAsFilesWriteThem) {
    const std::pair<const char*, DwcRank> cases[] = {
        {"SUBSPECIES", DwcRank::Subspecies},
        {"subsp.", DwcRank::Subspecies},
        {"ssp", DwcRank::Subspecies},
        {"VARIETY", DwcRank::Variety},
        {"var.", DwcRank::Variety},
        {"nothovar.", DwcRank::Variety},
        {"FORM", DwcRank::Form},
        {"f.", DwcRank::Form},
        {"forma", DwcRank::Form},
        {"subvariety", DwcRank::Form},
        {"FAMILY", DwcRank::AboveGenus},
        {"order", DwcRank::AboveGenus},
        {"SPECIES", DwcRank::Species},
        {"GENUS", DwcRank::Genus},
        {"", DwcRank::Unknown},
        {"cultivar", DwcRank::Unknown},
    };
    // The text is printed on failure, because several spellings share one expected rank.
    for (const auto& [text, rank] : cases)
        EXPECT_EQ(DwcRankOf(text), rank) << text;
}

} // namespace
} // namespace nc::test
