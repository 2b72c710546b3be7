// The checklist: loading a generated backbone of as many names as the run has records (a semicolon
// file with the columns of a Taxon core), against the sqlite3 shell's .import of the same rows plus
// three indexes, as the load builds; then checking 10,000 distinct work names against it, near matches
// included (names as collections write them: a tenth misspelt, a tenth with other rank words or
// letter case, a tenth absent), against plain look-ups of the same names by an index.
#include "BenchSupport.h"
#include "core/db/DBStructureFunctionsNC.h"
#include "core/db/TextFunctions.h"
#include "core/engine/CDatabase.h"
#include "core/engine/CStatement.h"
#include "core/namecheck/ChecklistLoadNC.h"
#include "core/namecheck/NameCheckNC.h"
#include "core/port/CScriptedInteractionNC.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace nc::bench {
namespace {

constexpr const char* kSyllables[] = {"ca", "ro", "li", "ne",  "ta",  "mi",  "su",  "pho", "gra", "dri",
                                      "ve", "lo", "ba", "thy", "ser", "pul", "cor", "an",  "mel", "pe",
                                      "xi", "la", "mo", "tri", "cho", "den", "al",  "sa",  "ni",  "fe"};
constexpr const char* kGenusEnds[] = {"a", "us", "um", "ia", "is", "on"};
constexpr const char* kEpithetEnds[] = {"a", "us", "um", "is", "ensis", "ii", "oides", "ata"};

// Builds a lowercase word from a random count of syllables in [syllablesFrom, syllablesTo], then
// one ending drawn from the first endCount entries of ends; e.g. "ca" + "ro" + "us" gives
// "carous".
std::string Word(std::mt19937& rng, int syllablesFrom, int syllablesTo, const char* const* ends,
                 std::size_t endCount) {
    std::uniform_int_distribution<int> count(syllablesFrom, syllablesTo);
    std::uniform_int_distribution<std::size_t> syllable(0, std::size(kSyllables) - 1), end(0, endCount - 1);
    std::string w;
    for (int i = count(rng); i > 0; --i)
        w += kSyllables[syllable(rng)];
    return w + ends[end(rng)];
}

struct CGeneratedNameNC {
    std::string genus, epithet, infra;
};

// The names of the backbone, and the file that holds them.
std::vector<CGeneratedNameNC> WriteBackbone(const std::string& path, int64_t names) {
    // A fixed seed gives the same backbone for the same number of names on every run.
    std::mt19937 rng(20261214);
    std::set<std::string> genera;
    // One genus per 30 names, at least 10: 3000 names want 100 genera, 100 names want 10. Drawing
    // goes on until the set holds that many distinct words.
    const auto generaWanted = static_cast<std::size_t>(std::max<int64_t>(names / 30, 10));
    while (genera.size() < generaWanted) {
        std::string g = Word(rng, 2, 4, kGenusEnds, std::size(kGenusEnds));
        // The syllables are lowercase, so shifting the first letter by 'A' - 'a' capitalises it.
        g[0] = static_cast<char>(g[0] - 'a' + 'A');
        genera.insert(std::move(g));
    }
    // The set's sorted order fixes which index each genus gets.
    const std::vector<std::string> genusList(genera.begin(), genera.end());
    std::vector<std::string> families;
    for (int i = 0; i < 500; ++i) {
        // With endCount 1 the ending is always "a", so every family ends in "aceae". Families may
        // repeat, since this is a vector.
        std::string f = Word(rng, 2, 3, kGenusEnds, 1) + "ceae";
        f[0] = static_cast<char>(f[0] - 'a' + 'A');
        families.push_back(f);
    }
    std::ofstream out(path, std::ios::binary);
    out << "taxonID;scientificName;scientificNameAuthorship;taxonRank;taxonomicStatus;acceptedNameUsageID;"
           "family;"
           "genus;specificEpithet;infraspecificEpithet\n";
    std::vector<CGeneratedNameNC> all;
    all.reserve(static_cast<std::size_t>(names));
    std::uniform_int_distribution<std::size_t> pick(0, genusList.size() - 1);
    std::uniform_int_distribution<int> percent(0, 99);
    std::set<std::string> seen;
    for (int64_t id = 1; id <= names; ++id) {
        // The first ids take each genus once in order, so every genus appears whenever there are
        // at least as many names as genera; later ids draw a genus at random.
        const std::size_t g =
            id <= static_cast<int64_t>(genusList.size()) ? static_cast<std::size_t>(id - 1) : pick(rng);
        CGeneratedNameNC n{genusList[g], Word(rng, 2, 3, kEpithetEnds, std::size(kEpithetEnds)), {}};
        // About a tenth of the names get an infraspecific epithet, written after "subsp.".
        if (percent(rng) < 10) n.infra = Word(rng, 2, 3, kEpithetEnds, std::size(kEpithetEnds));
        const std::string name = n.genus + " " + n.epithet + (n.infra.empty() ? "" : " subsp. " + n.infra);
        // Only ids above 1000 can be synonyms, about 30% of them; each points at id - 997, an
        // earlier row (1500 points at 503), which may itself be a synonym.
        const bool synonym = id > 1000 && percent(rng) < 30;
        out << id << ';' << name << ";L.;" << (n.infra.empty() ? "species" : "subspecies") << ';'
            << (synonym ? "synonym" : "accepted") << ';'
            << (synonym ? std::to_string(id - 997) : std::string()) << ';' << families[g % families.size()]
            << ';' << n.genus << ';' << n.epithet << ';' << n.infra << '\n';
        all.push_back(std::move(n));
    }
    return all;
}

void LoadAndCheck(Context& c) {
    const int64_t names = c.data.records;
    const std::string source = c.dir + "/backbone.csv", checklist = c.dir + "/checklist.db",
                      plain = c.dir + "/plain.db";
    const std::vector<CGeneratedNameNC> backbone = WriteBackbone(source, names);
    // Wraps text in single quotes for the shell; an embedded quote becomes '\'' (close, escaped
    // quote, reopen), so a'b becomes 'a'\''b'.
    const auto quoted = [](const std::string& text) {
        std::string out = "'";
        for (const char ch : text)
            out += ch == '\'' ? std::string("'\\''") : std::string(1, ch);
        return out + "'";
    };
    // One sqlite3 call runs its arguments in order: create the table, switch to CSV mode with ';'
    // as separator, import while skipping the header row, then build three indexes.
    const std::string shell =
        "sqlite3 -batch " + quoted(plain) + " " +
        quoted("CREATE TABLE t(taxonID, scientificName, authorship, rank, status, acceptedID, family, genus, "
               "epithet, infraspecificEpithet)") +
        " '.mode csv' '.separator ;' " + quoted(".import --skip 1 \"" + source + "\" t") + " " +
        quoted("CREATE INDEX t_name ON t(scientificName)") + " " +
        quoted("CREATE INDEX t_genus ON t(genus)") + " " + quoted("CREATE INDEX t_id ON t(taxonID)");
    // One run of each side; BestOf times the plain side first.
    auto [ours, plainTime] = BestOf(
        1,
        [&] {
            CScriptedInteractionNC port;
            if (!LoadChecklist(port, source, checklist).IsDone()) throw std::runtime_error("the load failed");
        },
        [&] {
            // The plain database is removed first, so the CREATE TABLE never meets an existing
            // table.
            std::filesystem::remove(plain);
            // A failing shell is only reported; its time is still used in the ratio.
            if (std::system(shell.c_str()) != 0) std::fprintf(stderr, "sqlite3 .import failed\n");
        });
    Report("load_checklist", ours, plainTime,
           "loading a checklist of " + std::to_string(names) +
               " names from a semicolon file (keys computed, three indexes), against the sqlite3 shell's "
               ".import of the same rows plus three indexes; target at most 2");

    // 10,000 distinct work names as collections write them.
    std::mt19937 rng(35);
    // Work names are drawn from the backbone with repeats; the sets below keep them distinct.
    std::uniform_int_distribution<std::size_t> pick(0, backbone.size() - 1);
    std::uniform_int_distribution<int> percent(0, 99);
    // A name is kept only when its lowercase form is new, so two spellings that differ only in
    // case never both enter.
    std::set<std::string> workNames, foldedNames; // distinct, letter case aside, as work names are
    int misspelt = 0, absent = 0, rewritten = 0;
    while (workNames.size() < 10000) {
        const CGeneratedNameNC& n = backbone[pick(rng)];
        std::string genus = n.genus, epithet = n.epithet, rank = "subsp.";
        const int p = percent(rng);
        // Draws under 5 change the epithet, 5 to 9 the genus: the middle letter becomes 'e', or
        // 'i' when it already is 'e'. So "carous" (index 3, 'o') becomes "careus".
        if (p < 10) { // one letter of the epithet or the genus changed
            std::string& word = p < 5 ? epithet : genus;
            word[word.size() / 2] = word[word.size() / 2] == 'e' ? 'i' : 'e';
            ++misspelt;
        } else if (p < 20) {
            rank = "ssp.";
            genus[0] = static_cast<char>(genus[0] - 'A' + 'a');
            ++rewritten;
        } else if (p < 30) {
            // No generated genus can spell "Absentia", because no syllable starts with "ab", so
            // these names never match a backbone genus. Draws from 30 to 99 keep the name
            // unchanged.
            genus = "Absentia";
            epithet = Word(rng, 2, 4, kEpithetEnds, std::size(kEpithetEnds));
            ++absent;
        }
        const std::string written =
            genus + " " + epithet + (n.infra.empty() ? "" : " " + rank + " " + n.infra);
        std::string folded = written;
        for (char& ch : folded)
            if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
        if (foldedNames.insert(folded).second) workNames.insert(written);
    }
    const std::string dbPath = c.dir + "/names.mdb";
    {
        CScriptedInteractionNC quiet;
        if (!CreateDatabase(quiet, dbPath, true)) throw std::runtime_error("no database");
        CDatabase db;
        db.Open(dbPath);
        // All inserts share one transaction, committed before the block's end closes this
        // connection.
        CTransaction tx(db);
        CStatement name(db, "INSERT OR IGNORE INTO [WorkNames]([Name]) VALUES (?1)");
        // The same bound text fills both columns through ?1.
        CStatement record(db, "INSERT INTO [Collections]([SpeciesName],[SpNameOriginal]) VALUES (?1,?1)");
        for (const std::string& w : workNames) {
            name.BindText(1, w);
            name.Step();
            // Each statement is reset after its step so that it can be bound and stepped again.
            name.Reset();
            record.BindText(1, w);
            record.Step();
            record.Reset();
        }
        tx.Commit();
    }
    CDatabase db;
    db.Open(dbPath);
    // CheckNames fills result, which is read after timing; with one run it holds that run's
    // matches.
    CNameCheckResultNC result;
    int64_t found = 0;
    auto [check, lookups] = BestOf(
        1,
        [&] {
            CScriptedInteractionNC port;
            if (!CheckNames(port, db, checklist, "", result).IsDone())
                throw std::runtime_error("the check failed");
        },
        [&] {
            CDatabase list;
            list.Open(checklist, {.exclusive = false, .readOnly = true});
            CReadTransaction read(list);
            // The plain side looks up each name exactly as written, by nameKey; found adds 1 for
            // each step that returned a row.
            CStatement st(list, "SELECT [taxonID] FROM [names] WHERE [nameKey]=?1");
            found = 0;
            for (const std::string& w : workNames) {
                st.Reset();
                st.BindText(1, w);
                found += st.Step();
            }
        });
    // Statuses are used as indices 0 to 3 and printed as accepted, synonyms, unresolved and not
    // found, in that order.
    int counts[4] = {}, near = 0;
    for (const CNameMatchNC& m : result.matches) {
        ++counts[static_cast<int>(m.status)];
        near += m.kind == MatchKind::Near;
    }
    // snprintf cuts the text to fit these 400 bytes.
    char what[400];
    std::snprintf(
        what, sizeof what,
        "checking %zu distinct work names (%d misspelt, %d rewritten, %d absent) against %lld names: "
        "%d accepted, %d synonyms, %d unresolved, %d not found, %d near; against plain look-ups by an "
        "index",
        result.matches.size(), misspelt, rewritten, absent, static_cast<long long>(names), counts[0],
        counts[1], counts[2], counts[3], near);
    Report("check_names", check, lookups, what);
    std::printf("check_names_seconds: %.2f s for %zu names against %lld (target at most 10 s)\n", check,
                result.matches.size(), static_cast<long long>(names));
    std::fflush(stdout);
}

} // namespace

void AddChecklistBenchmarks(BenchmarkTable& table) {
    // Registers the whole load-and-check under the name "checklist".
    table.insert({"checklist", LoadAndCheck});
}

} // namespace nc::bench
