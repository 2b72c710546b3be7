#pragma once
// Taxon names of Darwin Core files: the species name without its authorship, and the genus,
// epithets and rank of the name itself, so that a file's classification columns can be held
// against the name they are meant to describe.
#include <string>
#include <string_view>

namespace nc {

// The name without its authorship. With an authorship column the name loses it where it ends
// with it (spacing aside); any other authorship is left out only where it is certainly one:
// capitalised words after the epithets, a particle (van, de, d', …) before such a word, "ex",
// "&", "et", parenthesised authors, a year. Hybrid signs, qualifiers (cf., aff.) and the rank
// words of the botanical Code stay with the words they govern. A word that cannot be placed
// is kept, together with whatever it follows: the result is never a name the file does not hold.
std::string NameWithoutAuthorship(std::string_view scientificName, std::string_view authorship = {});

// Where a taxonRank or verbatimTaxonRank value places the name.
enum class DwcRank { Unknown, AboveGenus, Genus, Species, Subspecies, Variety, Form };
DwcRank DwcRankOf(std::string_view rank);

// The components a species name itself gives. A form (f., forma, subf.) or a subvariety is kept
// apart: it is never a subspecies or a variety. Hybrid signs are not part of the components.
struct CDwcNamePartsNC {
    std::string genus, epithet, subspecies, variety, form;
    bool operator==(const CDwcNamePartsNC&) const = default;
};
// The parts of a name without authorship; a one-word name above genus rank has no genus.
CDwcNamePartsNC DwcNameParts(std::string_view species, DwcRank rank = DwcRank::Unknown);

// Whether a component of a file names the same as the name's (hybrid signs aside).
bool SameDwcComponent(std::string_view a, std::string_view b);

} // namespace nc
