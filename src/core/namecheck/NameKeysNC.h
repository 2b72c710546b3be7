#pragma once
// The keys a name is looked up by in the checklist. The exact key is the name without its
// authorship, letter case and blanks ignored; the normalised key holds only the name's own words
// (genus, epithet, infraspecific epithets) in lower case: rank words (ssp., subsp., var., f.), the
// hybrid sign and the qualifiers cf. and aff. are not parts of it, and the rank is kept beside it.
#include "core/darwincore/DwcNamesNC.h"

#include <string>
#include <string_view>
#include <vector>

namespace nc {

struct CNameKeyNC {
    std::string canonical;          // the name without authorship, blanks collapsed
    std::string authorship;         // what the name carried after it (a work name's author), if anything
    std::string exact;              // canonical in lower case without blanks
    std::string key;                // the name's own words in lower case, one blank apart
    std::string genusKey;           // the genus in lower case; empty above genus rank
    std::vector<std::string> words; // the words of key
    std::string rank;               // "subsp.", "var." or "f." for an infraspecific name, else empty
    bool hybrid = false;            // a hybrid sign was written
    bool qualified = false;         // cf. or aff. was written: the name is uncertain
};

// The keys of a name. authorship: the authorship column of a checklist (left off the name where it
// ends with it); without one, an authorship the name certainly carries is taken off and kept.
// rank: the checklist's rank of the name, which tells a one-word name above genus from a genus.
CNameKeyNC NameKeyOf(std::string_view name, std::string_view authorship = {},
                     DwcRank rank = DwcRank::Unknown);

// An authorship for comparing: lower case, without blanks and full stops.
std::string AuthorshipKey(std::string_view authorship);

} // namespace nc
