/*
 * Holds a work name against a [names] table and fills a CNameMatchNC. Match keys the name with
 * NameKeyOf and looks rows up by nameKey, retrying in sentence case when nothing is found. It
 * narrows the candidates by rank, authorship and exact spelling, settles homonyms where just one
 * is accepted, and lets Resolve follow synonyms to the accepted name, its authorship and its
 * family. Without candidates, a near search compares words by EditDistance within NearLimit,
 * staying in the written genus where the checklist has it and otherwise trying genera of similar
 * length. Genus rows, genus presence and near genera are cached per genus key and never cleared.
 */
#include "core/namecheck/NameMatchNC.h"
#include "core/engine/CDatabase.h"
#include "core/engine/CStatement.h"
#include "core/namecheck/NameKeysNC.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

namespace nc {
namespace {

// The order here is the order in which RowsOf reads columns 0 to 7 into CRowNC, so the two must
// change together.
constexpr const char* kRowColumns =
    "[taxonID],[scientificName],[authorship],[rank],[status],[acceptedID],[family],[nameKey]";

// The checklist's name with its authorship, once: a scientific name that already ends with it keeps it.
std::string NameWithAuthorship(const CNameMatcherNC::CRowNC& row) {
    // Where authorship is empty or already ends the name, the name stands alone; otherwise one
    // blank joins them: "Abies alba" and "Mill." give "Abies alba Mill.".
    if (row.authorship.empty() || row.name.ends_with(row.authorship)) return row.name;
    return row.name + " " + row.authorship;
}

std::string CanonicalOf(const CNameMatcherNC::CRowNC& row) {
    return NameKeyOf(row.name, row.authorship, DwcRankOf(row.rank)).canonical;
}

// Each single blank ends a word, so doubled blanks give an empty word and an empty key gives one
// empty word; "abies alba" gives {"abies","alba"}.
std::vector<std::string> Split(const std::string& key) {
    std::vector<std::string> words;
    std::size_t start = 0;
    while (start <= key.size()) {
        const auto blank = key.find(' ', start);
        words.push_back(key.substr(start, blank == std::string::npos ? std::string::npos : blank - start));
        if (blank == std::string::npos) break;
        start = blank + 1;
    }
    return words;
}

// The name in lower case but for the first letter of its genus.
std::string SentenceCase(std::string_view name) {
    std::string out(name);
    bool first = true;
    for (std::size_t i = 0; i < out.size(); ++i) {
        char& c = out[i];
        const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
        if (!letter) continue;
        // A letter right after the two-byte sequence that NameKeyOf treats as a hybrid marker also
        // starts a word, so a genus joined to it can be capitalised.
        const bool wordStart = i == 0 || out[i - 1] == ' ' || out[i - 1] == '\t' ||
                               (i >= 2 && out.compare(i - 2, 2, "\xC3\x97") == 0);
        // The genus is the first word that is no qualifier (cf., aff.) or lone hybrid sign.
        const std::string_view rest = std::string_view(out).substr(i);
        // This is tested at every letter, not only at word starts, and it only decides what is
        // skipped as the genus: "cf. abies ALBA" gives "cf. Abies alba".
        const bool qualifier = rest.starts_with("cf") || rest.starts_with("Cf") || rest.starts_with("CF") ||
                               rest.starts_with("aff") || rest.starts_with("Aff") || rest.starts_with("AFF");
        // A single x or X followed by a blank or by the end is a marker word, not the genus: "X
        // abies" gives "x Abies".
        const bool loneX = (c == 'x' || c == 'X') && (i + 1 == out.size() || out[i + 1] == ' ');
        if (first && wordStart && !qualifier && !loneX) {
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
            first = false;
        } else if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return out;
}

// The rank word of a checklist row's own name.
std::string RankWordOf(const CNameMatcherNC::CRowNC& row) {
    // The row's rank column decides first; for any other rank the word comes from parsing the
    // row's name, for example a "var." written in a name whose rank column is empty.
    switch (DwcRankOf(row.rank)) {
    case DwcRank::Subspecies:
        return "subsp.";
    case DwcRank::Variety:
        return "var.";
    case DwcRank::Form:
        return "f.";
    default:
        return NameKeyOf(row.name, row.authorship).rank;
    }
}

} // namespace

const char* MatchKindWord(MatchKind kind) {
    switch (kind) {
    case MatchKind::Exact:
        return "exact";
    case MatchKind::Normalised:
        return "normalised";
    case MatchKind::Near:
        return "near";
    case MatchKind::None:
        // None, and any value outside the enumerators, fall through to "none".
        break;
    }
    return "none";
}

const char* NameStatusWord(NameStatus status) {
    switch (status) {
    case NameStatus::Accepted:
        return "accepted";
    case NameStatus::Synonym:
        return "synonym";
    case NameStatus::Unresolved:
        return "unresolved";
    case NameStatus::NotFound:
        break;
    }
    return "not found";
}

std::string CNameMatchNC::StatusText() const {
    // A synonym names the accepted name it leads to, with that name's authorship; every other
    // status is just its word.
    if (status == NameStatus::Synonym) return "synonym of " + ProposalText();
    return NameStatusWord(status);
}

int NearLimit(std::size_t length) {
    // Lengths are counted in bytes. Under 4 a word must match exactly, 4 to 6 may differ by one,
    // and 7 or more by two: "alba" gives 1, "abies" gives 1, "sylvestris" gives 2.
    return length < 4 ? 0 : length < 7 ? 1 : 2;
}

int EditDistance(std::string_view a, std::string_view b, int limit) {
    const int n = static_cast<int>(a.size()), m = static_cast<int>(b.size());
    // A length gap larger than the limit already needs more edits than allowed: "ab" against
    // "abcde" at limit 1 returns 2 without building the table.
    if (std::abs(n - m) > limit) return limit + 1;
    // Three rows of the optimal-string-alignment table, on the stack for words of usual length (the
    // genera of a backbone are compared by the ten thousand); a row whose least value passes the limit
    // ends it.
    constexpr int kShort = 64;
    // Left uninitialised: every cell is written before it is read, and clearing them would cost more
    // than the comparison of two short words.
    int s0[kShort + 1], s1[kShort + 1], s2[kShort + 1];
    std::vector<int> h0, h1, h2;
    // row is being filled for a's prefix i, last holds i - 1 and before holds i - 2; before is
    // read only for a swap of neighbours.
    int *before = s0, *last = s1, *row = s2;
    // The rows run along b, so only m decides whether the three stack rows of 65 cells suffice or
    // heap rows of m + 1 cells are used.
    if (m > kShort) {
        h0.resize(static_cast<std::size_t>(m) + 1);
        h1.resize(h0.size());
        h2.resize(h0.size());
        before = h0.data();
        last = h1.data();
        row = h2.data();
    }
    // Turning an empty prefix of a into the first j bytes of b takes j insertions.
    for (int j = 0; j <= m; ++j)
        last[j] = j;
    for (int i = 1; i <= n; ++i) {
        row[0] = i;
        int least = row[0];
        const char ai = a[static_cast<std::size_t>(i - 1)];
        for (int j = 1; j <= m; ++j) {
            const char bj = b[static_cast<std::size_t>(j - 1)];
            int v = std::min({last[j] + 1, row[j - 1] + 1, last[j - 1] + (ai == bj ? 0 : 1)});
            // A swap of neighbouring bytes costs one edit: "ab" against "ba" gives 1, where plain
            // edits would give 2.
            if (i > 1 && j > 1 && ai == b[static_cast<std::size_t>(j - 2)] &&
                a[static_cast<std::size_t>(i - 2)] == bj)
                v = std::min(v, before[j - 2] + 1);
            row[j] = v;
            least = std::min(least, v);
        }
        if (least > limit) return limit + 1;
        // The oldest row becomes the buffer for the next row, so nothing is copied.
        int* spare = before;
        before = last;
        last = row;
        row = spare;
    }
    // After the last row, last holds row n; any larger value is capped, so every distance beyond
    // the limit reads as limit + 1.
    return std::min(last[m], limit + 1);
}

CNameMatcherNC::CNameMatcherNC(CDatabase& checklist) : m_db(checklist) {
    // ORDER BY rowid keeps candidates in table order, so wherever Match or Resolve takes the front
    // row, that is the earliest stored.
    m_byKey = std::make_unique<CStatement>(m_db, std::string("SELECT ") + kRowColumns +
                                                     " FROM [names] WHERE [nameKey]=?1 ORDER BY rowid");
    m_byGenus = std::make_unique<CStatement>(m_db, std::string("SELECT ") + kRowColumns +
                                                       " FROM [names] WHERE [genusKey]=?1 ORDER BY rowid");
    m_byId = std::make_unique<CStatement>(m_db, std::string("SELECT ") + kRowColumns +
                                                    " FROM [names] WHERE [taxonID]=?1 ORDER BY rowid");
    // Picks a genus's family from a row with a non-empty family, preferring accepted rows.
    m_genusFamily = std::make_unique<CStatement>(
        m_db, "SELECT [family] FROM [names] WHERE [genusKey]=?1 AND [family]<>'' ORDER BY "
              "CASE WHEN [status]='accepted' THEN 0 ELSE 1 END LIMIT 1");
    m_genusKnown = std::make_unique<CStatement>(m_db, "SELECT 1 FROM [names] WHERE [genusKey]=?1 LIMIT 1");
}

CNameMatcherNC::~CNameMatcherNC() = default;

// The statement is reset before binding and again after reading, so each shared statement starts
// clean on its next use.
std::vector<CNameMatcherNC::CRowNC> CNameMatcherNC::RowsOf(CStatement& st, const std::string& key) {
    std::vector<CRowNC> rows;
    st.Reset();
    st.BindText(1, key);
    while (st.Step())
        rows.push_back({st.ColumnText(0), st.ColumnText(1), st.ColumnText(2), st.ColumnText(3),
                        st.ColumnText(4), st.ColumnText(5), st.ColumnText(6), st.ColumnText(7)});
    st.Reset();
    return rows;
}

// References into an unordered_map stay valid when later genera are inserted, so Match can keep
// pointers into rows returned earlier while it reads more genera.
const std::vector<CNameMatcherNC::CRowNC>& CNameMatcherNC::GenusRows(const std::string& genusKey) {
    auto it = m_genusRows.find(genusKey);
    if (it == m_genusRows.end()) it = m_genusRows.emplace(genusKey, RowsOf(*m_byGenus, genusKey)).first;
    return it->second;
}

bool CNameMatcherNC::GenusKnown(const std::string& genusKey) {
    // Absent genera are cached too, so a repeated unknown genus costs one query.
    if (const auto it = m_genusKnownCache.find(genusKey); it != m_genusKnownCache.end()) return it->second;
    m_genusKnown->Reset();
    m_genusKnown->BindText(1, genusKey);
    const bool known = m_genusKnown->Step();
    m_genusKnown->Reset();
    m_genusKnownCache.emplace(genusKey, known);
    return known;
}

std::vector<std::string> CNameMatcherNC::NearGenera(const std::string& genusKey) {
    if (const auto it = m_nearGenera.find(genusKey); it != m_nearGenera.end()) return it->second;
    // On the first call every distinct genus key is read once and bucketed by byte length, so each
    // search visits only the lengths within reach.
    if (!m_generaRead) {
        CStatement st(m_db, "SELECT DISTINCT [genusKey] FROM [names] WHERE [genusKey]<>''");
        while (st.Step()) {
            std::string g = st.ColumnText(0);
            if (m_generaByLength.size() <= g.size()) m_generaByLength.resize(g.size() + 1);
            m_generaByLength[g.size()].push_back(std::move(g));
        }
        m_generaRead = true;
    }
    std::vector<std::string> near;
    const int limit = NearLimit(genusKey.size());
    // Lengths from size - limit to size + limit, clamped at zero and at the longest genus read: a
    // key of 5 bytes with limit 1 scans lengths 4 to 6.
    const std::size_t from = genusKey.size() > static_cast<std::size_t>(limit)
                                 ? genusKey.size() - static_cast<std::size_t>(limit)
                                 : 0;
    for (std::size_t len = from;
         len <= genusKey.size() + static_cast<std::size_t>(limit) && len < m_generaByLength.size(); ++len)
        for (const std::string& g : m_generaByLength[len])
            if (EditDistance(genusKey, g, limit) <= limit) near.push_back(g);
    m_nearGenera.emplace(genusKey, near);
    return near;
}

// The accepted name a row leads to: itself, or the name its acceptedID names (followed through a
// few synonyms of synonyms).
void CNameMatcherNC::Resolve(const CRowNC& row, CNameMatchNC& match) {
    // matched keeps the row first reached, even when the walk ends at another, accepted row.
    match.matched = NameWithAuthorship(row);
    const CRowNC* at = &row;
    std::vector<CRowNC> next;
    // At most five hops. A row that is not a synonym, that points to itself or to nothing, or
    // whose acceptedID finds no row, ends the walk as Unresolved.
    for (int hop = 0; hop < 5; ++hop) {
        if (at->status == "accepted") {
            // Accepted at hop 0 means the row is itself accepted; any later hop means it was a
            // synonym.
            match.status = hop == 0 ? NameStatus::Accepted : NameStatus::Synonym;
            match.proposal = CanonicalOf(*at);
            match.authorship = at->authorship;
            // Without an authorship column, the authorship that NameKeyOf takes off the accepted
            // row's own name is used.
            if (match.authorship.empty()) {
                const CNameKeyNC k = NameKeyOf(at->name);
                match.authorship = k.authorship;
            }
            match.family = at->family;
            // Without a family on the row, the family is taken from other rows of the proposal's
            // genus.
            if (match.family.empty()) {
                const CNameKeyNC k = NameKeyOf(match.proposal);
                m_genusFamily->Reset();
                m_genusFamily->BindText(1, k.genusKey);
                if (m_genusFamily->Step()) match.family = m_genusFamily->ColumnText(0);
                m_genusFamily->Reset();
            }
            return;
        }
        if (at->status != "synonym" || at->acceptedID.empty() || at->acceptedID == at->taxonID) break;
        // at still points into next, but RowsOf reads at->acceptedID before the new rows replace
        // next.
        next = RowsOf(*m_byId, at->acceptedID);
        if (next.empty()) break;
        at = &next.front();
    }
    // Cleared so that a walk that fails partway leaves no proposal behind.
    match.status = NameStatus::Unresolved;
    match.proposal.clear();
    match.authorship.clear();
    match.family.clear();
}

CNameMatchNC CNameMatcherNC::Match(const std::string& workName) {
    CNameMatchNC match;
    match.workName = workName;
    CNameKeyNC k = NameKeyOf(workName);
    std::vector<CRowNC> candidates;
    if (!k.key.empty()) candidates = RowsOf(*m_byKey, k.key);
    if (candidates.empty()) {
        // Letter case aside: "abies ALBA" read as "Abies alba" (what the capitals said of authors is lost).
        const std::string cased = SentenceCase(workName);
        // The cased key replaces the first one when it finds rows, or when it reads as more name
        // words, so that the near search works on the fuller reading.
        if (cased != workName) {
            CNameKeyNC again = NameKeyOf(cased);
            std::vector<CRowNC> found;
            if (!again.key.empty()) found = RowsOf(*m_byKey, again.key);
            if (!found.empty() || again.words.size() > k.words.size()) {
                k = std::move(again);
                candidates = std::move(found);
            }
        }
    }
    // With no key the default match is returned: kind None, status NotFound.
    if (k.key.empty()) return match;

    if (!candidates.empty()) {
        // Narrow down: the rank written, then the authors written, then the letters as written.
        auto narrow = [&](auto keep) {
            std::vector<CRowNC> kept;
            for (const CRowNC& r : candidates)
                if (keep(r)) kept.push_back(r);
            if (kept.empty()) return false;
            candidates = std::move(kept);
            return true;
        };
        if (!k.rank.empty()) narrow([&](const CRowNC& r) { return RankWordOf(r) == k.rank; });
        bool authorsDiffer = false;
        if (!k.authorship.empty()) {
            const std::string written = AuthorshipKey(k.authorship);
            const bool same = narrow([&](const CRowNC& r) {
                // A row's authorship comes from its column, or else from the end of its own name.
                return AuthorshipKey(r.authorship.empty() ? NameKeyOf(r.name).authorship : r.authorship) ==
                       written;
            });
            authorsDiffer = !same;
        }
        // Exact keeps rows whose spelling agrees apart from case and blanks; "ssp." written where
        // the row has "subsp." shares the key but not the spelling, which gives Normalised and 95.
        const bool exact = narrow([&](const CRowNC& r) {
            return NameKeyOf(r.name, r.authorship, DwcRankOf(r.rank)).exact == k.exact;
        });
        match.kind = exact ? MatchKind::Exact : MatchKind::Normalised;
        match.score = exact ? 100 : 95;
        // Homonyms: names alike but for their authors. One accepted among them is proposed; else none.
        const CRowNC* chosen = &candidates.front();
        if (candidates.size() > 1) {
            std::vector<const CRowNC*> accepted;
            for (const CRowNC& r : candidates)
                if (r.status == "accepted") accepted.push_back(&r);
            std::string others;
            for (const CRowNC& r : candidates)
                others += (others.empty() ? "" : ", ") + NameWithAuthorship(r) + " (" +
                          (r.status.empty() ? std::string("no status") : r.status) + ")";
            // A single accepted name among the homonyms is proposed at 10 less: 90 for exact, 85
            // for normalised.
            if (accepted.size() == 1) {
                chosen = accepted.front();
                match.score -= 10;
                match.note = "homonyms: " + others;
            } else {
                match.kind = exact ? MatchKind::Exact : MatchKind::Normalised;
                match.status = NameStatus::Unresolved;
                match.matched = NameWithAuthorship(candidates.front());
                match.note = "homonyms, none of them alone accepted: " + others;
                return match;
            }
        }
        Resolve(*chosen, match);
        if (authorsDiffer)
            match.note += std::string(match.note.empty() ? "" : "; ") + "the authors written differ";
    } else {
        // Near: the genus first. A genus the checklist knows is never left; another genus is reached
        // only with the epithets near too, and a genus alone is never moved to another.
        const std::vector<std::string>& words = k.words;
        // Fewer than two words, or no genus, gets no near search, since a genus alone is never
        // moved to another.
        if (words.size() < 2 || k.genusKey.empty()) {
            if (!k.genusKey.empty() && GenusKnown(k.genusKey) && words.size() == 1)
                match.note = "the checklist has names in this genus, but not the genus itself";
            return match;
        }
        std::vector<std::string> genera;
        // A known genus is the only one searched; otherwise the near genera are searched, each
        // adding its own distance to the total.
        if (GenusKnown(k.genusKey))
            genera.push_back(k.genusKey);
        else
            genera = NearGenera(k.genusKey);
        int best = std::numeric_limits<int>::max();
        std::vector<const CRowNC*> bests;
        for (const std::string& g : genera) {
            const int genusDistance =
                g == k.genusKey ? 0 : EditDistance(k.genusKey, g, NearLimit(k.genusKey.size()));
            for (const CRowNC& r : GenusRows(g)) {
                const std::vector<std::string> theirs = Split(r.key);
                // Only rows with as many words can match, and words are compared position by
                // position.
                if (theirs.size() != words.size()) continue;
                int total = genusDistance;
                bool epithetsMatch = true;
                // The loop starts at 1 because word 0 is the genus, which is already counted in
                // genusDistance.
                for (std::size_t i = 1; i < words.size() && epithetsMatch; ++i) {
                    const int limit = NearLimit(words[i].size());
                    const int d = EditDistance(words[i], theirs[i], limit);
                    if (d > limit) epithetsMatch = false;
                    total += d;
                }
                // A total of 0 is no near match and is skipped; every epithet must lie within its
                // own limit.
                if (!epithetsMatch || total == 0) continue;
                // Every row at the least total is kept, and a new least total discards the earlier
                // ties.
                if (total < best) {
                    best = total;
                    bests.clear();
                }
                if (total == best) bests.push_back(&r);
            }
        }
        if (bests.empty()) return match;
        // Among names equally near, one accepted is proposed before its synonyms; different names alike
        // near are left to the user.
        const CRowNC* chosen = bests.front();
        std::vector<std::string> keys;
        for (const CRowNC* r : bests)
            if (std::find(keys.begin(), keys.end(), r->key) == keys.end()) keys.push_back(r->key);
        // The first accepted row among the ties wins; where none is accepted, the first row stays
        // chosen.
        for (const CRowNC* r : bests)
            if (r->status == "accepted") {
                chosen = r;
                break;
            }
        match.kind = MatchKind::Near;
        // One differing letter scores 90, and each further one takes 10 off, down to 10 at nine
        // letters or more.
        match.score = std::max(10, 90 - 10 * (best - 1));
        // Ties across different keys are left to the user; ties within one key only differ in
        // status or authorship.
        if (keys.size() > 1) {
            match.status = NameStatus::Unresolved;
            match.matched = NameWithAuthorship(*chosen);
            std::string alike;
            for (const CRowNC* r : bests)
                alike += (alike.empty() ? "" : ", ") + NameWithAuthorship(*r);
            match.note = "several names equally near: " + alike;
            return match;
        }
        Resolve(*chosen, match);
        match.note = std::to_string(best) + (best == 1 ? " letter differs" : " letters differ");
    }
    // A cf. or aff. name keeps its proposal but is never marked replaceable.
    match.replaceable = match.HasProposal() && !k.qualified;
    if (k.qualified && match.HasProposal())
        match.note += std::string(match.note.empty() ? "" : "; ") +
                      "cf./aff.: the identification is uncertain, the work name is not replaced";
    return match;
}

} // namespace nc
