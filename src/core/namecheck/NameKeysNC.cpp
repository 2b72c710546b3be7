/*
 * Turns a written name into the keys the checklist is searched by. NameKeyOf splits the name into
 * words, drops undetermined-species words, flags qualifiers and hybrid markers, and rejoins the
 * rest. It then takes the authorship off to get the canonical form, and lower-cases that form
 * without blanks to get the exact key. The normalised key is built from the genus, epithet and
 * infraspecific parts that DwcNameParts finds. AuthorshipKey reduces an authorship to a form that
 * can be compared.
 */
#include "core/namecheck/NameKeysNC.h"
#include "core/checklist/ChecklistStoreNC.h"
#include "core/db/AsciiTextNC.h"

namespace nc {
namespace {

std::string Lower(std::string_view s) {
    return LowerAscii(s);
}

// Only runs of blanks and tabs split words, so "  Abies   alba " gives {"Abies","alba"} and an
// all-blank string gives none; the views point into s, which must outlive them.
std::vector<std::string_view> Words(std::string_view s) {
    std::vector<std::string_view> words;
    std::size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && (s[i] == ' ' || s[i] == '\t'))
            ++i;
        const std::size_t start = i;
        while (i < s.size() && s[i] != ' ' && s[i] != '\t')
            ++i;
        if (i > start) words.push_back(s.substr(start, i - start));
    }
    return words;
}

// Words that say a name stops at the genus ("Carex sp."), which are no epithets.
bool IsUndeterminedWord(std::string_view w) {
    // Case-blind through Lower, so "SP." and "Spp" count as well.
    const std::string l = Lower(w);
    return l == "sp." || l == "sp" || l == "spp." || l == "spp" || l == "spec." || l == "indet." ||
           l == "sp.indet.";
}

bool IsQualifierWord(std::string_view w) {
    const std::string l = Lower(w);
    return l == "cf." || l == "cf" || l == "aff." || l == "aff";
}

} // namespace

// Only blanks, tabs and full stops go, and only ASCII capitals are lowered: "L. f." and "l.f" both
// give "lf"; other bytes pass unchanged.
std::string AuthorshipKey(std::string_view authorship) {
    std::string key;
    for (const char c : authorship)
        if (c != ' ' && c != '\t' && c != '.')
            key += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    return key;
}

CNameKeyNC NameKeyOf(std::string_view name, std::string_view authorship, DwcRank rank) {
    CNameKeyNC k;
    std::string written;
    for (const std::string_view w : Words(name)) {
        // Dropped before anything else, so "Carex sp." keys as its genus alone.
        if (IsUndeterminedWord(w)) continue;
        if (IsQualifierWord(w)) k.qualified = true;
        // A lone x or X, or a word equal to or starting with the byte sequence tested here, sets
        // hybrid; the word itself stays in written.
        if (w == "\xC3\x97" || w == "x" || w == "X" || w.starts_with("\xC3\x97")) k.hybrid = true;
        if (!written.empty()) written += ' ';
        written += w;
    }
    k.canonical = NameWithoutAuthorship(written, authorship);
    // Only without a given authorship, and only where canonical is a strict prefix of written, is
    // the rest kept, skipping the separating blank: written "Abies alba Mill." with canonical
    // "Abies alba" keeps "Mill.".
    if (authorship.empty() && written.size() > k.canonical.size() && written.starts_with(k.canonical))
        k.authorship = written.substr(k.canonical.size() + (written.size() > k.canonical.size() ? 1 : 0));
    // Only spaces are dropped and only ASCII capitals lowered: "Abies Alba" gives "abiesalba".
    for (const char c : k.canonical)
        if (c != ' ') k.exact += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;

    const CDwcNamePartsNC parts = DwcNameParts(k.canonical, rank);
    if (parts.genus.empty()) {
        // A name above genus (a family), or one that does not read as a name: its words as they are.
        for (const std::string_view w : Words(k.canonical))
            if (!IsQualifierWord(w) && w != "\xC3\x97" && w != "x") k.words.push_back(Lower(w));
    } else {
        // The genus key is always the first word, which the matcher relies on when it compares
        // words from index 1 on.
        k.genusKey = GenusKey(parts.genus);
        k.words.push_back(k.genusKey);
        if (!parts.epithet.empty()) k.words.push_back(Lower(parts.epithet));
        // The parts are checked in this order, so the last one present sets rank: a name with both
        // a subspecies and a variety ends with "var.".
        if (!parts.subspecies.empty()) {
            k.words.push_back(Lower(parts.subspecies));
            k.rank = "subsp.";
        }
        if (!parts.variety.empty()) {
            k.words.push_back(Lower(parts.variety));
            k.rank = "var.";
        }
        if (!parts.form.empty()) {
            k.words.push_back(Lower(parts.form));
            k.rank = "f.";
        }
    }
    // The words are joined by single blanks; with no words the key stays empty, which Match treats
    // as nothing to look up.
    for (const std::string& w : k.words) {
        if (!k.key.empty()) k.key += ' ';
        k.key += w;
    }
    return k;
}

} // namespace nc
