#include "core/batch/SpeciesNamesNC.h"

#include "core/batch/GenusFamilyTableNC.h"
#include "core/checklist/ChecklistStoreNC.h"

#include <string_view>
#include <unordered_map>

namespace nc {

namespace {

// Words of a species name are separated by blanks; other white space is part of a word.
constexpr char kBlank = ' ';

std::string TrimLeft(const std::string& s) {
    const auto b = s.find_first_not_of(kBlank);
    return b == std::string::npos ? std::string() : s.substr(b);
}

std::string TrimBlanks(const std::string& s) {
    const auto b = s.find_first_not_of(kBlank);
    if (b == std::string::npos) return {};
    return s.substr(b, s.find_last_not_of(kBlank) - b + 1);
}

// The first maxChars characters of a UTF-8 text, never cutting a character in two.
std::string FirstCharacters(const std::string& s, std::size_t maxChars, bool& cut) {
    std::size_t chars = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if ((static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) continue;
        if (chars == maxChars) {
            cut = true;
            return s.substr(0, i);
        }
        ++chars;
    }
    cut = false;
    return s;
}

const char* const kNotAName = "This isn't a possible name for a species:\n";

// The uncertainty marker before the genus or the epithet, with or without its point.
bool IsUncertainMarker(std::string_view word) {
    return word == "cf" || word == "cf.";
}

// The words that introduce a subspecies: "ssp." and the forms botanists also write.
bool IsSubspeciesWord(std::string_view word) {
    return word == "ssp." || word == "ssp" || word == "subsp.";
}

} // namespace

bool SplitSpeciesName(const std::string& name, SpeciesNameComponents& components, std::string& message) {
    components = SpeciesNameComponents{};
    message.clear();
    auto fail = [&](const char* why) {
        message = why + name;
        return false;
    };
    std::string n = TrimBlanks(name);
    auto blank = n.find(kBlank);
    if (blank == std::string::npos) {
        // Kept as passed: the record's genus shows exactly what stood in the name.
        components.genus = name;
        components.family = FamilyOfGenus(components.genus);
        return fail(kNotAName);
    }
    if (IsUncertainMarker(std::string_view(n).substr(0, blank))) {
        components.uncertainGenus = true;
        n = n.substr(blank + 1);
    }
    n = TrimLeft(n);
    blank = n.find(kBlank);
    if (blank == std::string::npos) {
        components.genus = n;
        components.family = FamilyOfGenus(components.genus);
        return fail(kNotAName);
    }
    components.genus = n.substr(0, blank);
    components.family = FamilyOfGenus(components.genus);
    n = TrimLeft(n.substr(blank));
    blank = n.find(kBlank);
    if (blank != std::string::npos && IsUncertainMarker(std::string_view(n).substr(0, blank))) {
        components.uncertainEpithet = true;
        n = n.substr(blank + 1);
    } else if (blank == std::string::npos && n.empty()) {
        return fail(kNotAName);
    }
    n = TrimLeft(n);
    blank = n.find(kBlank);
    if (blank == std::string::npos) {
        components.epithet = n;
        return true;
    }
    components.epithet = n.substr(0, blank);
    n = TrimLeft(n.substr(blank));
    blank = n.find(kBlank);
    // A single word after the epithet (an author, a lone "ssp.") is ignored.
    if (blank == std::string::npos) return true;
    std::string word = n.substr(0, blank + 1);
    if (IsSubspeciesWord(std::string_view(word).substr(0, blank))) {
        n = TrimLeft(n.substr(word.size()));
        blank = n.find(kBlank);
        if (blank == std::string::npos) {
            if (n.empty()) return fail("Error: The expected term for the subspecies isn't there!\n");
            components.subspecies = n;
            word.clear();
        } else {
            components.subspecies = n.substr(0, blank);
            n = TrimLeft(n.substr(blank));
            blank = n.find(kBlank);
            word = blank == std::string::npos ? std::string() : n.substr(0, blank + 1);
        }
    }
    if (word == "var. ") {
        // The variety takes the rest of the name, further words included.
        components.variety = TrimBlanks(n.substr(word.size()));
        if (components.variety.empty())
            return fail("Error: The expected term for the variety isn't there!\n");
    }
    return true;
}

std::string BuildSpeciesName(const SpeciesNameComponents& components, bool* cut) {
    const std::string genus = TrimBlanks(components.genus), epithet = TrimBlanks(components.epithet),
                      subspecies = TrimBlanks(components.subspecies),
                      variety = TrimBlanks(components.variety);
    std::string name;
    if (components.uncertainGenus) name += "cf. ";
    if (!genus.empty()) name += genus + kBlank;
    if (components.uncertainEpithet) name += "cf. ";
    if (!epithet.empty()) name += epithet + kBlank;
    if (!subspecies.empty()) name += "ssp. " + subspecies + kBlank;
    if (!variety.empty()) name += "var. " + variety;
    bool wasCut = false;
    name = FirstCharacters(TrimBlanks(name), kMaxSpeciesNameLength, wasCut);
    if (cut) *cut = wasCut;
    return name;
}

std::string SpeciesNameTooLongMessage() {
    return "The species name build out of the components\n"
           "consists of more than the allowed 110 characters.\n"
           "This is unusual.\n"
           "Check if there is a mistake.\n"
           "In the case of no mistake, please contact:\n"
           "Nerivolab, NerivoCollections\n"
           "support@nerivolab.example";
}

std::string FamilyOfGenus(const std::string& genus) {
    // A checklist the user loaded knows more genera, and today's families: it answers first.
    if (auto family = FamilyFromChecklist(genus)) return std::move(*family);
    // Built once: the batch split looks up every record's genus.
    static const auto index = [] {
        std::unordered_map<std::string_view, std::string_view> m;
        for (const auto& [g, f] : GenusFamilyTable())
            m.emplace(g, f); // emplace keeps the first pair of a genus
        return m;
    }();
    const auto it = index.find(genus);
    return it == index.end() ? std::string(kUnknownFamily) : std::string(it->second);
}

} // namespace nc
