#pragma once
// A work name held against the checklist: found exactly (letter case and blanks aside), found once
// rank words, hybrid signs and qualifiers are set aside, or found near (a small edit distance per
// word, the genus first). A near match never leaves a genus the checklist knows, and reaches another
// genus only where the epithets match too. The result says what the checklist calls the name and
// which accepted name it proposes, with authorship and family; nothing is proposed where the
// checklist leaves the name open.
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace nc {

class CDatabase;
class CStatement;

enum class MatchKind { None, Exact, Normalised, Near };
enum class NameStatus { Accepted, Synonym, Unresolved, NotFound };

// "exact", "normalised", "near", "none"; "accepted", "synonym", "unresolved", "not found".
const char* MatchKindWord(MatchKind kind);
const char* NameStatusWord(NameStatus status);

struct CNameMatchNC {
    std::string workName;
    MatchKind kind = MatchKind::None;
    NameStatus status = NameStatus::NotFound;
    int score = 0;            // per cent: 100 exact, 95 normalised, less for each letter a near match changes
    std::string matched;      // the checklist's name that matched, with its authorship
    std::string proposal;     // the accepted name, without authorship; empty where none is proposed
    std::string authorship;   // of the accepted name
    std::string family;       // of the accepted name
    bool replaceable = false; // the work name may be replaced by the proposal (not for cf. and aff.)
    std::string note;         // what the user should know besides: homonyms, qualifiers

    bool HasProposal() const { return !proposal.empty(); }
    // The proposal as the Proposal field takes it: the name and its authorship.
    std::string ProposalText() const { return authorship.empty() ? proposal : proposal + " " + authorship; }
    // "accepted", "synonym of Abies alba Mill.", "unresolved", "not found".
    std::string StatusText() const;
};

// Holds the statements and what it has read of one checklist for many look-ups.
class CNameMatcherNC {
public:
    explicit CNameMatcherNC(CDatabase& checklist);
    ~CNameMatcherNC();
    CNameMatcherNC(const CNameMatcherNC&) = delete;
    CNameMatcherNC& operator=(const CNameMatcherNC&) = delete;

    CNameMatchNC Match(const std::string& workName);

    struct CRowNC {
        std::string taxonID, name, authorship, rank, status, acceptedID, family, key;
    };

private:
    std::vector<CRowNC> RowsOf(CStatement& st, const std::string& key);
    const std::vector<CRowNC>& GenusRows(const std::string& genusKey);
    bool GenusKnown(const std::string& genusKey);
    std::vector<std::string> NearGenera(const std::string& genusKey);
    void Resolve(const CRowNC& row, CNameMatchNC& match);

    CDatabase& m_db;
    std::unique_ptr<CStatement> m_byKey, m_byGenus, m_byId, m_genusFamily, m_genusKnown;
    std::unordered_map<std::string, std::vector<CRowNC>> m_genusRows;
    std::unordered_map<std::string, bool> m_genusKnownCache;
    std::unordered_map<std::string, std::vector<std::string>> m_nearGenera;
    std::vector<std::vector<std::string>> m_generaByLength; // read when a genus is first not found
    bool m_generaRead = false;
};

// The edit distance of a and b (insertions, deletions, substitutions and swaps of neighbours), or
// limit + 1 where it is larger than limit.
int EditDistance(std::string_view a, std::string_view b, int limit);
// How many letters a word of that length may differ by in a near match.
int NearLimit(std::size_t length);

} // namespace nc
