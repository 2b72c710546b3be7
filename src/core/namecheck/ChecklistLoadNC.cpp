/*
 * Reads the Taxon records of a checklist file into a new database file beside the target, and
 * moves that file into place only once the load has finished. LoadChecklist opens the archive,
 * creates the file and its tables inside one transaction, and hands a prepared insert to
 * ReadNames. ReadNames maps the core's columns onto kChecklistTerms and binds each record's values
 * in that order. The indexes and the checklist info follow the rows, and the commit and rename
 * come last, so a refusal or engine error deletes the partial file and leaves the previous
 * checklist as it was.
 */
#include "core/namecheck/ChecklistLoadNC.h"
#include "core/checklist/ChecklistStoreNC.h"
#include "core/darwincore/DwcArchiveNC.h"
#include "core/db/AsciiTextNC.h"
#include "core/db/CProgressNC.h"
#include "core/engine/CDatabase.h"
#include "core/engine/CEngineError.h"
#include "core/engine/CStatement.h"
#include "core/history/RecordedRunNC.h"
#include "core/namecheck/NameKeysNC.h"
#include "core/port/CUserInteractionNC.h"

#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>

namespace nc {
namespace {

namespace fs = std::filesystem;

std::string Trimmed(std::string s) {
    const auto b = s.find_first_not_of(" \t");
    // A cell of blanks only gives an empty string; a trailing "\r" is also cut, so " Abies\r"
    // gives "Abies".
    if (b == std::string::npos) return {};
    const auto e = s.find_last_not_of(" \t\r");
    return s.substr(b, e - b + 1);
}

// The checklist's word for a taxonomic status: accepted, synonym, or the file's own in lower case.
std::string StatusWord(const std::string& status) {
    const std::string l = LowerAscii(status);
    // Letter case is folded first: "Valid" gives accepted, "heterotypic synonym" gives synonym,
    // "Doubtful" gives doubtful.
    if (l == "accepted" || l == "valid") return "accepted";
    if (l.find("synonym") != std::string::npos) return "synonym";
    return l;
}

// Reads the core's records into the insert; answers the names loaded.
int64_t ReadNames(CDwcArchiveNC& archive, const std::string& source, CStatement& insert,
                  CProgressNC& progress) {
    constexpr std::size_t kColumns = std::size(kChecklistTerms);
    const CDwcFileLayoutNC& core = archive.Core();
    // The column of each term; -1 where none holds it, then its value for every record where
    // the description gives one.
    std::array<int, kColumns> column{};
    column.fill(-1);
    std::array<std::string, kColumns> fixed{};
    for (std::size_t t = 0; t < kColumns; ++t) {
        for (const auto& [c, term] : core.terms)
            if (term == kChecklistTerms[t] && column[t] < 0) column[t] = static_cast<int>(c);
        if (const auto f = core.fixed.find(kChecklistTerms[t]); f != core.fixed.end()) fixed[t] = f->second;
    }
    // Without a taxonID column, the core's id column stands in for it.
    if (column[0] < 0 && core.idIndex) column[0] = static_cast<int>(*core.idIndex);
    // A name can come from scientificName (index 1) or be built from genus (index 7) and the
    // epithets, so only a file with neither is refused.
    if (column[1] < 0 && column[7] < 0)
        throw CRefusalNC{"The file " + source + " has no column scientificName."};
    int64_t names = 0;
    std::vector<std::string> cells;
    std::array<std::string, kColumns> v;
    for (int64_t line = 0; archive.Next(cells, line);) {
        for (std::size_t t = 0; t < kColumns; ++t)
            v[t] = column[t] >= 0 && static_cast<std::size_t>(column[t]) < cells.size()
                       ? Trimmed(cells[static_cast<std::size_t>(column[t])])
                       : fixed[t];
        std::string& name = v[1];
        if (name.empty()) {
            // A name given only in its parts.
            for (const std::size_t t : {std::size_t{7}, std::size_t{8}, std::size_t{9}})
                if (!v[t].empty()) name += (name.empty() ? "" : " ") + v[t];
            if (name.empty()) continue;
        }
        const CNameKeyNC key = NameKeyOf(name, v[2], DwcRankOf(v[3]));
        v[4] = StatusWord(v[4]);
        for (std::size_t t = 0; t < kColumns; ++t)
            insert.BindTextNoCopy(static_cast<int>(t) + 1, v[t]);
        insert.BindTextNoCopy(11, key.key);
        insert.BindTextNoCopy(12, key.genusKey);
        insert.Step();
        insert.Reset();
        // Progress is reported every 4096 names, measured by the archive's own position rather
        // than by the count of names.
        if (++names % 4096 == 0) progress.StepOrStop(archive.ProgressDone());
    }
    // Next ends the loop both at the end of the data and on a read error; only the archive's error
    // text tells the two apart.
    if (!archive.Error().empty()) throw CRefusalNC{archive.Error()};
    return names;
}

} // namespace

COutcomeNC LoadChecklist(CUserInteractionNC& port, const std::string& source,
                         const std::string& checklistPath, const std::string& loadedOn) {
    const std::string loading = checklistPath + ".loading";
    std::error_code ec;
    try {
        std::error_code exists;
        // An error while checking is taken as a missing file.
        if (!fs::exists(source, exists)) throw CRefusalNC{"There is no file " + source + "."};
        CDwcArchiveNC archive("Taxon");
        if (!archive.Open(source, CDwcArchiveNC::kUncounted)) throw CRefusalNC{archive.Error()};
        if (const fs::path parent = fs::path(checklistPath).parent_path(); !parent.empty())
            fs::create_directories(parent, ec);
        // Clears a loading file left by an earlier run before Create makes a new one.
        fs::remove(loading, ec);
        int64_t names = 0;
        {
            CDatabase db;
            db.Create(loading);
            // A file nobody else sees until it is complete: no journal, no syncs while it fills.
            db.Execute("PRAGMA journal_mode=OFF");
            db.Execute("PRAGMA synchronous=OFF");
            db.Execute("PRAGMA cache_size=-65536");
            CProgressNC progress(port, kLoadChecklistCaption, "names", archive.ProgressTotal(),
                                 archive.Unit());
            CTransaction transaction(db);
            CreateChecklistTables(db);
            CStatement insert(db,
                              "INSERT INTO [names]([taxonID],[scientificName],[authorship],[rank],[status],"
                              "[acceptedID],[family],[genus],[epithet],[infraspecificEpithet],[nameKey],"
                              "[genusKey]) VALUES (?1,?2,?3,?4,?5,?6,?7,?8,?9,?10,?11,?12)");
            names = ReadNames(archive, source, insert, progress);
            // This also covers a file whose records all lacked a name. The throw comes before
            // Commit, and the catch removes the loading file.
            if (names == 0) throw CRefusalNC{"The file " + source + " holds no taxon names."};
            {
                // The indexes are built after the rows, so the inserts do not maintain them, and
                // the index build reports to the same progress.
                CSqlProgressNC indexing(db, progress);
                CreateChecklistIndexes(db);
                indexing.End();
            }
            WriteChecklistInfo(db, {loadedOn.empty() ? TodayIsoDate() : loadedOn, source, names});
            transaction.Commit();
            progress.Finish();
        }
        // Only at this point, after the commit, is the checklist replaced. A failed rename is
        // refused, and the refusal path deletes the loading file.
        fs::rename(loading, checklistPath, ec);
        if (ec) throw CRefusalNC{"The checklist " + checklistPath + " cannot be replaced: " + ec.message()};
        // A load into the file that families are taken from reloads those families.
        if (ChecklistFamiliesPath() == checklistPath) UseChecklistFamilies(checklistPath);
        return COutcomeNC::Done(names);
    } catch (const CRefusalNC& r) {
        // Each failure path deletes the loading file, so whatever stood at checklistPath before
        // the load stays there.
        fs::remove(loading, ec);
        port.ShowMessage(r.message, kLoadChecklistCaption);
        return COutcomeNC::Of(OutcomeKind::Refused, r.message);
    } catch (const CEngineError& e) {
        fs::remove(loading, ec);
        return FailureOutcome(port, e, e.Description());
    }
}

} // namespace nc
