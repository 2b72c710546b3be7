#pragma once
// The two forms of a taxon's name: one text ("Abrus precatorius ssp. africanus") and
// its components. The split reads the text into components, the build writes the text
// from them; the family comes from the genus through the genus-to-family table.
#include <string>

namespace nc {

struct SpeciesNameComponents {
    std::string family, genus, epithet, subspecies, variety;
    bool uncertainGenus = false;   // "cf" or "cf." before the genus
    bool uncertainEpithet = false; // "cf" or "cf." before the epithet
    bool operator==(const SpeciesNameComponents&) const = default;
};

// The longest species name the build writes (the field's size), in characters.
inline constexpr std::size_t kMaxSpeciesNameLength = 110;

// Splits name into components (all cleared first). A subspecies follows "ssp.", "ssp" or "subsp.",
// a variety "var.". True when the name fits the grammar; otherwise
// false, with what could be read kept in components (a one-word name still gives genus and family)
// and the reason in message, ending with the name as it was passed.
bool SplitSpeciesName(const std::string& name, SpeciesNameComponents& components, std::string& message);

// The species name of the components (families and flags aside, "cf. " for each flag set),
// cut to kMaxSpeciesNameLength characters; cut tells whether it had to be.
std::string BuildSpeciesName(const SpeciesNameComponents& components, bool* cut = nullptr);
// What the user is told when a built name had to be cut.
std::string SpeciesNameTooLongMessage();

// The family FamilyOfGenus gives a genus the table does not know.
inline constexpr const char* kUnknownFamily = "unknown";

// The family the checklist in use gives the genus (FamilyFromChecklist); without one, or where it
// does not know the genus, the family of the first pair of the genus-to-family table whose genus
// equals genus exactly (case-sensitive); kUnknownFamily when none does.
std::string FamilyOfGenus(const std::string& genus);

} // namespace nc
