#include "core/batch/SpeciesNamesNC.h"

#include "core/batch/GenusFamilyTableNC.h"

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

} // namespace

bool SplitSpeciesName(const std::string& name, SpeciesNameParts& parts, std::string& message) {
    parts = SpeciesNameParts{};
    message.clear();
    auto fail = [&](const char* why) {
        message = why + name;
        return false;
    };
    std::string n = TrimBlanks(name);
    auto blank = n.find(kBlank);
    if (blank == std::string::npos) {
        // Kept as passed: the record's genus shows exactly what stood in the name.
        parts.genus = name;
        parts.family = FamilyOfGenus(parts.genus);
        return fail(kNotAName);
    }
    // The marker counts only without its point: "cf. Acacia" reads "cf." as the genus.
    if (n.compare(0, blank + 1, "cf ") == 0) {
        parts.uncertainGenus = true;
        n = n.substr(blank + 1);
    }
    n = TrimLeft(n);
    blank = n.find(kBlank);
    if (blank == std::string::npos) {
        parts.genus = n;
        parts.family = FamilyOfGenus(parts.genus);
        return fail(kNotAName);
    }
    parts.genus = n.substr(0, blank);
    parts.family = FamilyOfGenus(parts.genus);
    n = TrimLeft(n.substr(blank));
    blank = n.find(kBlank);
    if (blank != std::string::npos && n.compare(0, blank + 1, "cf ") == 0) {
        parts.uncertainEpithet = true;
        n = n.substr(blank + 1);
    } else if (blank == std::string::npos && n.empty()) {
        return fail(kNotAName);
    }
    n = TrimLeft(n);
    blank = n.find(kBlank);
    if (blank == std::string::npos) {
        parts.epithet = n;
        return true;
    }
    parts.epithet = n.substr(0, blank);
    n = TrimLeft(n.substr(blank));
    blank = n.find(kBlank);
    // A single word after the epithet (an author, a lone "ssp.") is ignored.
    if (blank == std::string::npos) return true;
    std::string word = n.substr(0, blank + 1);
    if (word == "ssp. ") {
        n = TrimLeft(n.substr(word.size()));
        blank = n.find(kBlank);
        if (blank == std::string::npos) {
            if (n.empty()) return fail("Error: The expected term for the subspecies isn't there!\n");
            parts.subspecies = n;
            word.clear();
        } else {
            parts.subspecies = n.substr(0, blank);
            n = TrimLeft(n.substr(blank));
            blank = n.find(kBlank);
            word = blank == std::string::npos ? std::string() : n.substr(0, blank + 1);
        }
    }
    if (word == "var. ") {
        // The variety takes the rest of the name, further words included.
        parts.variety = TrimBlanks(n.substr(word.size()));
        if (parts.variety.empty()) return fail("Error: The expected term for the variety isn't there!\n");
    }
    return true;
}

std::string BuildSpeciesName(const SpeciesNameParts& parts, bool* cut) {
    const std::string genus = TrimBlanks(parts.genus), epithet = TrimBlanks(parts.epithet),
                      subspecies = TrimBlanks(parts.subspecies), variety = TrimBlanks(parts.variety);
    std::string name;
    if (parts.uncertainGenus) name += "cf. ";
    if (!genus.empty()) name += genus + kBlank;
    if (parts.uncertainEpithet) name += "cf. ";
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
    // Built once: the batch split looks up every record's genus.
    static const auto index = [] {
        std::unordered_map<std::string_view, std::string_view> m;
        for (const auto& [g, f] : GenusFamilyTable())
            m.emplace(g, f); // emplace keeps the first pair of a genus
        return m;
    }();
    const auto it = index.find(genus);
    return it == index.end() ? std::string("unknown") : std::string(it->second);
}

} // namespace nc
