// Names as collections write them held against a small made-up checklist: what each is called
// there and what is proposed for it, with the kind of match. The edit distance of near matches.
#include "ChecklistTestSupport.h"
#include "TestSupport.h"
#include "core/namecheck/ChecklistLoadNC.h"
#include "core/namecheck/NameKeysNC.h"
#include "core/namecheck/NameMatchNC.h"

namespace nc::test {
namespace {

// Loads the same checklist rows as the apply tests into a fresh checklist database for each test.
class NameMatchTest : public TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        const std::string file = PathOf("names.csv");
        WriteTextFile(file, kChecklistHeader + kChecklistRows);
        checklist = PathOf("checklist.db");
        ASSERT_TRUE(LoadChecklist(port, file, checklist, "2026-12-01").IsDone()) << port.LastText();
    }
    std::string checklist;
};

// One work name and everything the matcher must give for it.
struct MatchCase {
    const char* what;
    const char* workName;
    const char* status;   // StatusText()
    const char* proposal; // ProposalText()
    const char* family;
    // The word that MatchKindWord gives: "exact", "normalised", "near" or "none".
    const char* kind;
    // 100 for exact and 95 for normalised; 90 or 80 for near matches one or two edits off; 90 also
    // for an accepted homonym picked without authors; 0 when not found.
    int score;
    // Whether accepting may replace the work name: false for cf. and aff., and for every row
    // without a proposal.
    bool replaceable;
};

// Near scores traced: "Abies albba" is one edit from alba and scores 90, while "Quercos
// pedunculatta" has one edit in the genus and one in the epithet, two in all, and scores 80, as
// does "Bellis perrenis" with two edits.
const MatchCase kCases[] = {
    {"accepted", "Abies alba", "accepted", "Abies alba Mill.", "Pinaceae", "exact", 100, true},
    {"letter case and spacing", "abies   ALBA", "accepted", "Abies alba Mill.", "Pinaceae", "exact", 100,
     true},
    {"with its authors", "Abies alba Mill.", "accepted", "Abies alba Mill.", "Pinaceae", "exact", 100, true},
    {"synonym", "Abies pectinata", "synonym of Abies alba Mill.", "Abies alba Mill.", "Pinaceae", "exact",
     100, true},
    {"synonym with authors", "Abies pectinata (Lam.) DC.", "synonym of Abies alba Mill.", "Abies alba Mill.",
     "Pinaceae", "exact", 100, true},
    {"synonym, another status word", "Quercus pedunculata", "synonym of Quercus robur L.", "Quercus robur L.",
     "Fagaceae", "exact", 100, true},
    {"homonym: the later author's name is a synonym", "Arabis alpina Sm.",
     "synonym of Arabis caucasica Willd. ex Schltdl.", "Arabis caucasica Willd. ex Schltdl.", "Brassicaceae",
     "exact", 100, true},
    {"homonym: the first author's name", "Arabis alpina L.", "accepted", "Arabis alpina L.", "Brassicaceae",
     "exact", 100, true},
    {"homonym without authors: the accepted one, marked", "Arabis alpina", "accepted", "Arabis alpina L.",
     "Brassicaceae", "exact", 90, true},
    {"misspelt epithet", "Abies albba", "accepted", "Abies alba Mill.", "Pinaceae", "near", 90, true},
    {"misspelt epithet, two letters", "Bellis perrenis", "accepted", "Bellis perennis L.", "Asteraceae",
     "near", 80, true},
    {"misspelt genus (letters swapped)", "Abeis alba", "accepted", "Abies alba Mill.", "Pinaceae", "near", 90,
     true},
    {"misspelt genus of a synonym", "Quercos pedunculatta", "synonym of Quercus robur L.", "Quercus robur L.",
     "Fagaceae", "near", 80, true},
    {"hybrid as the checklist writes it", "Mentha \xC3\x97piperita", "accepted", "Mentha \xC3\x97piperita L.",
     "Lamiaceae", "exact", 100, true},
    {"hybrid sign apart", "Mentha \xC3\x97 piperita", "accepted", "Mentha \xC3\x97piperita L.", "Lamiaceae",
     "exact", 100, true},
    {"hybrid with an x", "Mentha x piperita", "accepted", "Mentha \xC3\x97piperita L.", "Lamiaceae",
     "normalised", 95, true},
    {"hybrid without its sign", "Mentha piperita", "accepted", "Mentha \xC3\x97piperita L.", "Lamiaceae",
     "normalised", 95, true},
    {"subspecies as the checklist writes it", "Festuca ovina subsp. guestfalica", "accepted",
     "Festuca ovina subsp. guestfalica (Boenn. ex Rchb.) K.Richt.", "Poaceae", "exact", 100, true},
    {"subspecies written ssp.", "Festuca ovina ssp. guestfalica", "accepted",
     "Festuca ovina subsp. guestfalica (Boenn. ex Rchb.) K.Richt.", "Poaceae", "normalised", 95, true},
    {"subspecies written ssp without a stop", "Festuca ovina ssp guestfalica", "accepted",
     "Festuca ovina subsp. guestfalica (Boenn. ex Rchb.) K.Richt.", "Poaceae", "normalised", 95, true},
    {"subspecies without a rank word", "Festuca ovina guestfalica", "accepted",
     "Festuca ovina subsp. guestfalica (Boenn. ex Rchb.) K.Richt.", "Poaceae", "normalised", 95, true},
    {"variety that is a synonym", "Picea abies var. acuminata", "synonym of Picea abies (L.) H.Karst.",
     "Picea abies (L.) H.Karst.", "Pinaceae", "exact", 100, true},
    {"variety written var without a stop", "Picea abies var acuminata",
     "synonym of Picea abies (L.) H.Karst.", "Picea abies (L.) H.Karst.", "Pinaceae", "normalised", 95, true},
    {"a genus alone", "Carex", "accepted", "Carex L.", "Cyperaceae", "exact", 100, true},
    {"a genus and sp.", "Carex sp.", "accepted", "Carex L.", "Cyperaceae", "exact", 100, true},
    {"cf.: found, but the name is kept", "Carex cf. viridula", "accepted", "Carex viridula Michx.",
     "Cyperaceae", "normalised", 95, false},
    {"aff.: found, but the name is kept", "Abies aff. alba", "accepted", "Abies alba Mill.", "Pinaceae",
     "normalised", 95, false},
    {"cf. of a name the checklist leaves open", "Carex cf. flava", "unresolved", "", "", "normalised", 95,
     false},
    {"unchecked in the checklist", "Carex flava", "unresolved", "", "", "exact", 100, false},
    {"a synonym whose accepted name is missing", "Rosa canina var. dumalis", "unresolved", "", "", "exact",
     100, false},
    {"absent", "Leontopodium nivale", "not found", "", "", "none", 0, false},
    {"a placeholder", "unknown", "not found", "", "", "none", 0, false},
    {"a genus with names but no name of its own", "Abies", "not found", "", "", "none", 0, false},
    // Brunella is no Brunellia: a genus alone never moves to another genus, and a binomial only
    // where its epithet matches there too (Prunella vulgaris, one letter off in the genus).
    {"Brunella alone", "Brunella", "not found", "", "", "none", 0, false},
    {"Brunella vulgaris", "Brunella vulgaris", "accepted", "Prunella vulgaris L.", "Lamiaceae", "near", 90,
     true},
    {"a genus the checklist knows is never left", "Prunella comocladifolia", "not found", "", "", "none", 0,
     false},
    {"a near genus with an epithet far off", "Brunella grandiflora", "not found", "", "", "none", 0, false},
};

TEST_F(NameMatchTest, NamesAsCollectionsWriteThem) {
    CDatabase db;
    // Opened read-only and not exclusive, since the matcher only reads the checklist.
    db.Open(checklist, {.exclusive = false, .readOnly = true});
    CNameMatcherNC matcher(db);
    for (const MatchCase& c : kCases) {
        const CNameMatchNC m = matcher.Match(c.workName);
        // The matcher's note goes into the trace, so a failing row shows how the matcher reached
        // its answer.
        SCOPED_TRACE(std::string(c.what) + ": " + c.workName + " (" + m.note + ")");
        EXPECT_EQ(m.StatusText(), c.status);
        EXPECT_EQ(m.ProposalText(), c.proposal);
        EXPECT_EQ(m.family, c.family);
        EXPECT_EQ(MatchKindWord(m.kind), std::string(c.kind));
        EXPECT_EQ(m.score, c.score);
        EXPECT_EQ(m.replaceable, c.replaceable);
        // Checked on every row: whatever the name, no proposal may land in the genus Brunellia.
        EXPECT_EQ(m.ProposalText().find("Brunellia"), std::string::npos);
    }
}

TEST_F(NameMatchTest, HomonymsAndNearNamesTheUserMustChooseAmongAreLeftOpen) {
    // Two accepted homonyms, and two names equally near a misspelling.
    const std::string file = PathOf("more.csv");
    // Two accepted Salix alba that differ only in their authors, and acutifolia and acutifolio,
    // each one letter from the misspelling "acutifolie".
    WriteTextFile(file, kChecklistHeader +
                            "1;Salix alba;L.;species;accepted;;Salicaceae;Salix;alba;\n"
                            "2;Salix alba;Hook.;species;accepted;;Salicaceae;Salix;alba;\n"
                            "3;Salix aurita;L.;species;accepted;;Salicaceae;Salix;aurita;\n"
                            "4;Salix acutifolia;Willd.;species;accepted;;Salicaceae;Salix;acutifolia;\n"
                            "5;Salix acutifolio;Wimm.;species;accepted;;Salicaceae;Salix;acutifolio;\n");
    const std::string other = PathOf("other.db");
    // Loaded without a date, into a database apart from the fixture's.
    ASSERT_TRUE(LoadChecklist(port, file, other).IsDone());
    CDatabase db;
    db.Open(other, {.exclusive = false, .readOnly = true});
    CNameMatcherNC matcher(db);
    const CNameMatchNC homonym = matcher.Match("Salix alba");
    // With both homonyms accepted there is no single name to propose, unlike Arabis alpina, where
    // only one homonym is accepted and it is proposed with score 90.
    EXPECT_EQ(homonym.status, NameStatus::Unresolved);
    EXPECT_FALSE(homonym.HasProposal());
    EXPECT_EQ(homonym.note,
              "homonyms, none of them alone accepted: Salix alba L. (accepted), Salix alba Hook. (accepted)");
    // Given its authors, the name resolves to that one homonym.
    EXPECT_EQ(matcher.Match("Salix alba Hook.").ProposalText(), "Salix alba Hook.");
    const CNameMatchNC near = matcher.Match("Salix acutifolie");
    // A tie between equally near names stays unresolved and has no proposal, yet it is still
    // reported as a near match.
    EXPECT_EQ(near.status, NameStatus::Unresolved);
    EXPECT_EQ(near.kind, MatchKind::Near);
    EXPECT_FALSE(near.HasProposal());
    EXPECT_EQ(near.note, "several names equally near: Salix acutifolia Willd., Salix acutifolio Wimm.");
}

TEST(EditDistance, CountsEditsUpToTheLimit) {
    // limit caps the count: once the distance would exceed it, limit + 1 comes back.
    const struct {
        const char *a, *b;
        int limit, distance;
    } cases[] = {
        {"alba", "alba", 2, 0},
        {"alba", "albba", 2, 1},
        {"abies", "abeis", 2, 1}, // a swap is one edit
        {"perennis", "perrenis", 2, 2},
        {"brunella", "brunellia", 2, 1},
        {"quercus", "quercos", 1, 1},
        {"alba", "nigra", 1, 2},
        {"", "abc", 5, 3},
        {"abcdef", "a", 2, 3}, // past the limit: limit + 1
    };
    // "abcdef" against "a" is five edits, so with limit 2 the answer is 3; "alba" against "nigra"
    // with limit 1 gives 2 for the same reason.
    for (const auto& c : cases)
        EXPECT_EQ(EditDistance(c.a, c.b, c.limit), c.distance) << c.a << " " << c.b;
    // NearLimit gives the edits allowed for a word of the given length: none for three letters,
    // one for four, two for seven.
    EXPECT_EQ(NearLimit(3), 0);
    EXPECT_EQ(NearLimit(4), 1);
    EXPECT_EQ(NearLimit(7), 2);
}

} // namespace
} // namespace nc::test
