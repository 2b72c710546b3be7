/*
 * Cuts authorship from taxon names and splits a name into genus, epithet and infraspecific parts,
 * using fixed word lists and case tests on each word. Names are first split at blanks, and a
 * parenthesised group counts as one word. NameWithoutAuthorship cuts a given authorship suffix
 * first. It then runs a single pass that tracks what kind of word should come next and holds words
 * that look like an author in a pending run. The run is dropped when a name word follows or the
 * name ends, and kept when a word cannot be placed. DwcNameParts walks the same words and uses
 * DwcRankOf to choose the slot that a rank word fills.
 */
#include "core/darwincore/DwcNamesNC.h"
#include "core/db/AsciiTextNC.h"

#include <algorithm>
#include <vector>

namespace nc {

namespace {

constexpr std::string_view kTimes = "\xC3\x97"; // the multiplication sign of hybrid names

std::string Lower(std::string_view s) {
    return LowerAscii(s);
}

// Linear search by exact, case-sensitive match; callers lower-case the word first where case must
// not matter, while kConnectors and kParticles are matched against the word as written.
template <size_t N> bool OneOf(std::string_view word, const std::string_view (&list)[N]) {
    return std::find(std::begin(list), std::end(list), word) != std::end(list);
}

// Ranks whose name follows as an epithet, and ranks below the genus whose name is capitalised.
constexpr std::string_view kEpithetRanks[] = {
    "subsp.", "subsp", "ssp.",        "ssp",       "var.", "var",     "subvar.", "f.",    "forma",
    "fo.",    "subf.", "nothosubsp.", "nothovar.", "nm.",  "nothof.", "convar.", "prol.", "race"};
constexpr std::string_view kGenericRanks[] = {"sect.", "subsect.", "subg.", "ser.", "subser."};
constexpr std::string_view kQualifiers[] = {"cf.", "cf", "aff.", "aff"};
constexpr std::string_view kUnnamed[] = {"sp.", "sp", "spp.", "spp"};
constexpr std::string_view kTails[] = {"agg.", "s.l.", "s.str.", "s.lat.", "s.s.", "coll.", "group"};
constexpr std::string_view kConnectors[] = {"ex", "&", "et", "in", "and", "emend.", "al.", "apud"};
constexpr std::string_view kParticles[] = {"van", "von", "de",  "der", "den", "du",  "da", "del", "della",
                                           "di",  "dos", "das", "le",  "la",  "ter", "zu", "y",   "v."};

// Both the multiplication sign and a free-standing x count as a hybrid sign, but WithoutHybridSign
// only strips the multiplication sign from the front of a joined word such as "×bus".
bool IsHybridSign(std::string_view w) {
    return w == kTimes || w == "x";
}
std::string_view WithoutHybridSign(std::string_view w) {
    if (w.starts_with(kTimes)) w.remove_prefix(kTimes.size());
    return w;
}
bool IsLowerWord(std::string_view w) {
    w = WithoutHybridSign(w);
    return !w.empty() && w.front() >= 'a' && w.front() <= 'z';
}
// Capital letters outside ASCII (Ørsted, Štěpánek) count as capitals: epithets are Latin letters.
bool IsCapitalised(std::string_view w) {
    // A leading byte of 0x80 or above counts as a capital, so a non-ASCII first letter passes; a
    // word starting with × is excluded first because its lead byte is also above 0x7F. A d' prefix
    // is peeled and the rest is tested again, so "d'Urville" passes and "d'" alone does not.
    if (w.empty() || w.starts_with(kTimes)) return false;
    const auto c = static_cast<unsigned char>(w.front());
    if ((c >= 'A' && c <= 'Z') || c >= 0x80) return true;
    // d'Urville, d’Urv.
    for (std::string_view apostrophe : {std::string_view("d'"), std::string_view("d\xE2\x80\x99")})
        if (w.size() > apostrophe.size() && w.starts_with(apostrophe))
            return IsCapitalised(w.substr(apostrophe.size()));
    return false;
}
bool IsYear(std::string_view w) {
    // Trailing commas, semicolons, closing parentheses and dots are peeled first, so "1764),"
    // still counts as a year.
    while (!w.empty() && (w.back() == ',' || w.back() == ';' || w.back() == ')' || w.back() == '.'))
        w.remove_suffix(1);
    return w.size() == 4 && std::all_of(w.begin(), w.end(), [](char c) { return c >= '0' && c <= '9'; });
}
bool IsQuoted(std::string_view w) {
    return w.starts_with('\'') || w.starts_with('"') || w.starts_with("\xE2\x80\x98") ||
           w.starts_with("\xE2\x80\x9C");
}
bool IsRankWord(std::string_view w) {
    const std::string l = Lower(w);
    return OneOf(l, kEpithetRanks) || OneOf(l, kGenericRanks);
}
bool IsParticle(std::string_view w) {
    return OneOf(w, kParticles);
}
// A word that can be an epithet: lower case, and none of the little words of names and authors.
bool IsEpithetWord(std::string_view w) {
    const std::string l = Lower(w);
    return IsLowerWord(w) && !IsCapitalised(w) && !IsRankWord(w) && !OneOf(l, kQualifiers) &&
           !OneOf(l, kUnnamed) && !OneOf(l, kTails) && !OneOf(w, kConnectors) && !IsParticle(w);
}
// The designation of an unnamed species: "sp. 2", "sp. A", "sp. B3", "sp. 'Rehoboth'".
bool IsDesignation(std::string_view w) {
    // After quoted words, a four-digit number is treated as a year rather than a designation.
    // Otherwise a word qualifies if it is all digits ("2") or a capital followed only by digits
    // ("A", "B3").
    if (IsQuoted(w)) return true;
    if (w.empty() || IsYear(w)) return false;
    const bool digits = std::all_of(w.begin(), w.end(), [](char c) { return c >= '0' && c <= '9'; });
    const bool letterCode = w.front() >= 'A' && w.front() <= 'Z' &&
                            std::all_of(w.begin() + 1, w.end(), [](char c) { return c >= '0' && c <= '9'; });
    return digits || letterCode;
}

std::vector<std::string_view> Words(std::string_view s) {
    std::vector<std::string_view> words;
    size_t i = 0;
    // Splits only on blanks and tabs, and runs of them give no empty words, so Joined(Words(s))
    // normalises spacing: " Aus\t bus " becomes "Aus bus".
    while (i < s.size()) {
        while (i < s.size() && (s[i] == ' ' || s[i] == '\t'))
            ++i;
        const size_t from = i;
        while (i < s.size() && s[i] != ' ' && s[i] != '\t')
            ++i;
        if (i > from) words.push_back(s.substr(from, i - from));
    }
    return words;
}

std::string Joined(const std::vector<std::string_view>& words) {
    std::string out;
    for (std::string_view w : words)
        out += (out.empty() ? "" : " ") + std::string(w);
    return out;
}

// The words of a name, a parenthesised group ("(Brünnich, 1764)") taken as one word.
std::vector<std::string_view> NameWords(std::string_view name) {
    const std::vector<std::string_view> words = Words(name);
    std::vector<std::string_view> out;
    for (size_t i = 0; i < words.size(); ++i) {
        if (!words[i].starts_with('(')) {
            out.push_back(words[i]);
            continue;
        }
        // Parentheses are counted across words until the depth falls back to zero. "(Brünnich,"
        // brings it to 1 and "1764)" to 0, so both become one view over the source text, with the
        // original spacing between them kept.
        int depth = 0;
        size_t j = i;
        for (; j < words.size(); ++j) {
            for (char c : words[j])
                depth += c == '(' ? 1 : c == ')' ? -1 : 0;
            if (depth <= 0) break;
        }
        // An unclosed group leaves j at words.size(); clamping makes the group run to the last
        // word.
        j = std::min(j, words.size() - 1);
        const char* begin = words[i].data();
        const char* end = words[j].data() + words[j].size();
        out.emplace_back(begin, static_cast<size_t>(end - begin));
        i = j;
    }
    return out;
}

std::string WithoutCertainAuthorship(std::string_view text) {
    const std::vector<std::string_view> words = NameWords(text);
    std::vector<std::string_view> out;
    // Words that are authorship for certain as long as a word of the name follows them or they
    // end the name; a word that cannot be placed keeps them.
    std::vector<std::string_view> run;
    // The kind of word expected next: Genus for the first word, CapitalisedName after a generic
    // rank or hybrid sign, Designation after sp./spp. Every other case falls back to Epithet after
    // one word.
    enum class Expect { Genus, Epithet, CapitalisedName, Designation };
    Expect expect = Expect::Genus;
    // Pending author words go into the result only when a word that cannot be placed follows them.
    auto keepRun = [&] {
        out.insert(out.end(), run.begin(), run.end());
        run.clear();
    };
    // A name word drops the pending run, so authorship between epithets vanishes: "Aus bus L. var.
    // cus" becomes "Aus bus var. cus".
    auto name = [&](std::string_view w) {
        run.clear();
        out.push_back(w);
    };
    for (size_t i = 0; i < words.size(); ++i) {
        const std::string_view w = words[i];
        const std::string_view next = i + 1 < words.size() ? words[i + 1] : std::string_view();
        const std::string l = Lower(w);
        if (expect == Expect::Genus) {
            name(w);
            // A hybrid sign or a qualifier before the genus: the genus still follows.
            if (!IsHybridSign(w) && !OneOf(l, kQualifiers)) expect = Expect::Epithet;
            continue;
        }
        if (expect == Expect::CapitalisedName && IsCapitalised(w)) {
            name(w);
            expect = Expect::Epithet;
            continue;
        }
        if (expect == Expect::Designation && IsDesignation(w)) {
            name(w);
            expect = Expect::Epithet;
            continue;
        }
        expect = Expect::Epithet;
        // A rank word counts as part of the name only when its own kind of name follows it: a
        // capitalised word for a generic rank, or an epithet or quoted word for an epithet rank.
        if (OneOf(l, kGenericRanks) || OneOf(l, kEpithetRanks)) {
            const bool generic = OneOf(l, kGenericRanks);
            const bool followed = generic ? IsCapitalised(next) : IsEpithetWord(next) || IsQuoted(next);
            if (followed) {
                name(w);
                expect = generic ? Expect::CapitalisedName : Expect::Epithet;
            } else if (!run.empty()) {
                run.push_back(w); // "Hook. f.": the son, not a form
            } else {
                name(w);
            }
            continue;
        }
        if (OneOf(l, kQualifiers) || OneOf(l, kTails) || IsQuoted(w)) {
            name(w);
            continue;
        }
        if (OneOf(l, kUnnamed)) {
            name(w);
            expect = Expect::Designation;
            continue;
        }
        if (IsHybridSign(w) && !next.empty()) {
            name(w);
            expect = Expect::CapitalisedName; // the second parent's genus, or its epithet
            continue;
        }
        if (IsEpithetWord(w)) {
            if (run.empty())
                name(w);
            else {
                keepRun();
                out.push_back(w);
            }
            continue;
        }
        // A connector or particle joins the run only when it looks like part of an author. That
        // means it is followed by a capitalised word, a group or a particle, or, for a connector,
        // a run is already pending. So "Aus bus de" keeps "de", since nothing capitalised follows
        // it.
        const bool leadsAuthor = IsCapitalised(next) || next.starts_with('(') || IsParticle(next);
        const bool connector = OneOf(w, kConnectors) && (leadsAuthor || !run.empty());
        const bool particle = IsParticle(w) && (IsCapitalised(next) || IsParticle(next));
        if (IsCapitalised(w) || w.starts_with('(') || IsYear(w) || connector || particle) {
            run.push_back(w);
            continue;
        }
        // The pending run is kept in order before the unplaceable word: "Aus bus L. 123" stays
        // whole.
        keepRun();
        out.push_back(w);
    }
    // A run still pending at the end is never added, so trailing authorship goes: "Aus bus (L.)
    // Mill." becomes "Aus bus".
    return Joined(out);
}

} // namespace

std::string NameWithoutAuthorship(std::string_view name, std::string_view authorship) {
    // The given authorship is cut only where it ends the spacing-normalised name after a blank.
    // With authorship "L.", "Aus bus L." becomes "Aus bus" but "Aus busL." is kept. The rest still
    // goes through the word-by-word pass.
    std::string plain = Joined(Words(name));
    const std::string author = Joined(Words(authorship));
    if (!author.empty() && plain.size() > author.size() + 1 && plain.ends_with(author) &&
        plain[plain.size() - author.size() - 1] == ' ')
        plain.resize(plain.size() - author.size() - 1);
    return WithoutCertainAuthorship(plain);
}

DwcRank DwcRankOf(std::string_view rank) {
    // Spacing is normalised, case lowered and one trailing dot dropped, so "Subsp." and "subsp"
    // both match.
    std::string r = Lower(Joined(Words(rank)));
    if (r.ends_with('.')) r.pop_back();
    static const std::string_view kSubspecies[] = {"subspecies", "subsp", "ssp", "nothosubspecies",
                                                   "nothosubsp"};
    static const std::string_view kVariety[] = {"variety", "var", "varietas", "nothovariety", "nothovar"};
    static const std::string_view kForm[] = {"form", "forma",      "f",      "fo", "subform",  "subforma",
                                             "subf", "subvariety", "subvar", "nm", "nothoform"};
    static const std::string_view kAbove[] = {"kingdom",  "regnum",   "phylum",    "division", "divisio",
                                              "class",    "classis",  "order",     "ordo",     "superfamily",
                                              "family",   "familia",  "subfamily", "tribe",    "tribus",
                                              "subtribe", "suborder", "subclass",  "domain"};
    if (r.empty()) return DwcRank::Unknown;
    if (OneOf(r, kSubspecies)) return DwcRank::Subspecies;
    if (OneOf(r, kVariety)) return DwcRank::Variety;
    if (OneOf(r, kForm)) return DwcRank::Form;
    if (OneOf(r, kAbove)) return DwcRank::AboveGenus;
    if (r == "species" || r == "sp") return DwcRank::Species;
    // Subgenus, section and series all read as Genus.
    if (r == "genus" || r == "subgenus" || r == "section" || r == "sect" || r == "series")
        return DwcRank::Genus;
    return DwcRank::Unknown;
}

CDwcNamePartsNC DwcNameParts(std::string_view species, DwcRank rank) {
    CDwcNamePartsNC parts;
    const std::vector<std::string_view> words = NameWords(species);
    size_t i = 0;
    // Leading hybrid signs and qualifiers are skipped: "cf. Aus bus" has genus Aus. A name made
    // only of these gives empty parts.
    while (i < words.size() && (IsHybridSign(words[i]) || OneOf(Lower(words[i]), kQualifiers)))
        ++i;
    if (i >= words.size()) return parts;
    // A last remaining word of a rank above genus, such as a family, is no genus; it is still
    // stepped over, so it never becomes an epithet either.
    if (!(rank == DwcRank::AboveGenus && i + 1 == words.size())) parts.genus = WithoutHybridSign(words[i]);
    ++i;
    // Also steps over a hybrid sign that precedes a lower-case word, so "Aus × bus" gives epithet
    // bus.
    auto skipQualifiers = [&] {
        while (i < words.size() &&
               (OneOf(Lower(words[i]), kQualifiers) ||
                (IsHybridSign(words[i]) && i + 1 < words.size() && IsLowerWord(words[i + 1]))))
            ++i;
    };
    skipQualifiers();
    if (i < words.size() && IsEpithetWord(words[i])) parts.epithet = WithoutHybridSign(words[i++]);
    // Without an epithet only the genus is given, and no infraspecific words are looked for.
    if (parts.epithet.empty()) return parts;
    // Once a rank word is seen, a bare epithet no longer reads as a subspecies: "Aus bus cus"
    // gives subspecies cus, but "Aus bus var. cus dus" leaves out dus.
    bool ranked = false;
    for (; i < words.size(); ++i) {
        const std::string l = Lower(words[i]);
        // "Quercus robur × Q. petraea": what follows belongs to the second parent.
        if (IsHybridSign(words[i]) && i + 1 < words.size() && IsCapitalised(words[i + 1])) break;
        std::string* target = nullptr;
        // The slot comes from DwcRankOf: "subsp." goes to subspecies, "var." to variety, and every
        // rank word it maps to neither (f., subvar., nm., prol., …) goes to form.
        if (OneOf(l, kEpithetRanks)) {
            ranked = true;
            const DwcRank r = DwcRankOf(l);
            target = r == DwcRank::Subspecies ? &parts.subspecies
                     : r == DwcRank::Variety  ? &parts.variety
                                              : &parts.form;
        } else if (!ranked && parts.subspecies.empty() && IsEpithetWord(words[i])) {
            // A third epithet without a rank word reads as the subspecies.
            parts.subspecies = WithoutHybridSign(words[i]);
            continue;
        }
        // A rank word at the end fills nothing. Otherwise the word after it, past any qualifiers,
        // fills the slot only while the slot is empty, so "Aus bus var. cus var. dus" gives
        // variety cus.
        if (!target || i + 1 >= words.size()) continue;
        ++i;
        skipQualifiers();
        if (i < words.size() && IsEpithetWord(words[i]) && target->empty())
            *target = WithoutHybridSign(words[i]);
    }
    return parts;
}

// A leading × and the blanks after it are ignored on both sides, so "× bus" equals "bus"; case and
// any other spacing still count.
bool SameDwcComponent(std::string_view a, std::string_view b) {
    auto plain = [](std::string_view s) {
        s = WithoutHybridSign(s);
        while (s.starts_with(' '))
            s.remove_prefix(1);
        return s;
    };
    return plain(a) == plain(b);
}

} // namespace nc
