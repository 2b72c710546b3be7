// The Darwin Core Archive of all records against a plain SELECT of the same columns written as
// tab-separated text and zipped by the same library at the same compression level; and the import
// of that archive against the semicolon-separated import of the same values.
#include "BenchSupport.h"

#include "core/darwincore/DarwinCoreNC.h"
#include "core/db/DBStructureFunctionsNC.h"
#include "core/engine/CDatabase.h"
#include "core/import/CsvImportNC.h"
#include "core/port/CScriptedInteractionNC.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sqlite3.h>
#include <string>
#include <zip.h>

namespace nc::bench {

namespace {

// A scripted port that records each question in shown and answers it so the work goes on, while it
// swallows progress and never cancels.
class QuietPort : public CScriptedInteractionNC {
public:
    // The import's question before it writes: go on, keeping what it offers to keep.
    Answer Ask(const std::string& text, const std::string& caption, Buttons buttons, MessageIcon) override {
        shown.push_back({text, caption, true});
        // Ok for OkCancel and Ok questions; Yes for every other set of buttons.
        return buttons == Buttons::OkCancel || buttons == Buttons::Ok ? Answer::Ok : Answer::Yes;
    }
    void ProgressStart(const std::string&, const std::string&, int64_t, ProgressUnit) override {}
    bool ProgressStep(int64_t) override { return true; }
    int ProgressIntervalMs() const override { return 50; }
};

// Exports with fixed metadata; a failure is only printed, and the time taken still counts.
void OurArchive(CDatabase& db, const std::string& zip) {
    QuietPort port;
    CDialogDarwinCoreNC meta;
    meta.institutionCode = "BENCH";
    meta.collectionCode = "HERB";
    meta.title = "Benchmark";
    meta.publisher = "Benchmark";
    if (ExportDarwinCoreArchive(port, db, meta, {}, zip).outcome.kind != OutcomeKind::Done)
        std::fprintf(stderr, "%s\n", port.LastText().c_str());
}

// The columns as they are, tab-separated, into a file that libzip then compresses.
void PlainArchive(const CPlainConnection& db, const std::string& zip) {
    // The text file sits beside the zip and is removed once the archive is closed.
    const std::string text = zip + ".txt";
    {
        std::ofstream out(text, std::ios::binary | std::ios::trunc);
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(
            db.Handle(),
            "SELECT [ID],[Family],[Genus],[Epithet],[Subspecies],[Variety],[SpeciesName],"
            "[SpNameOriginal],[Collector_Observer],[CollectionNumber],[Date],[GridRef],[Latitude],"
            "[Longitude],[Locality],[Altitude],[Notes],[HerbarID] FROM [Collections] ORDER BY [ID]",
            -1, &st, nullptr);
        std::string line;
        const int n = sqlite3_column_count(st);
        while (sqlite3_step(st) == SQLITE_ROW) {
            line.clear();
            for (int i = 0; i < n; ++i) {
                if (i) line += '\t';
                // NULL becomes an empty cell; values are written as they are, with no quoting of
                // tabs or newlines.
                if (const unsigned char* v = sqlite3_column_text(st, i))
                    line += reinterpret_cast<const char*>(v);
            }
            line += '\n';
            out << line;
        }
        sqlite3_finalize(st);
    }
    int error = 0;
    // ZIP_TRUNCATE makes each run replace the previous archive.
    zip_t* z = zip_open(zip.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    // Offset 0 and length -1 take the whole file; libzip reads it when zip_close runs, which is
    // why the text file is removed only afterwards.
    zip_source_t* source = zip_source_file(z, text.c_str(), 0, -1);
    zip_file_add(z, "occurrence.txt", source, ZIP_FL_ENC_UTF_8);
    zip_close(z);
    std::filesystem::remove(text);
}

void ArchiveExport(Context& c) {
    CDatabase db;
    db.Open(c.data.path, {.exclusive = false, .readOnly = true});
    // Both sides read the same file through read-only connections.
    const CPlainConnection plainDb(c.data.path, true);
    const std::string ours = c.dir + "/dwca.zip", plain = c.dir + "/plain.zip";
    const auto [o, p] = BestOf(
        3, [&] { OurArchive(db, ours); }, [&] { PlainArchive(plainDb, plain); });
    Report("dwca_export", o, p,
           "Darwin Core Archive of all " + std::to_string(c.data.records) +
               " records against SELECT of the same columns as TSV zipped by libzip; target at most 2");
    // Sizes are in MiB, read before both files are removed.
    std::printf("  archive %.1f MB, plain %.1f MB\n", std::filesystem::file_size(ours) / 1048576.0,
                std::filesystem::file_size(plain) / 1048576.0);
    std::filesystem::remove(ours);
    std::filesystem::remove(plain);
}

// The import's columns and the fields they come from: the values the archive carries, as the
// semicolon-separated import reads them.
const std::pair<const char*, const char*> kCsvColumns[] = {
    {"Species name", "SpeciesName"},
    {"Original", "SpNameOriginal"},
    {"Family", "Family"},
    {"Genus", "Genus"},
    {"Epithet", "Epithet"},
    {"Subspecies", "Subspecies"},
    {"Variety", "Variety"},
    {"Collection number", "CollectionNumber"},
    {"Collection date", "Date"},
    {"Collector", "Collector_Observer"},
    {"Herbar ID", "HerbarID"},
    {"Latitude", "Latitude"},
    {"Longitude", "Longitude"},
    {"Grid", "GridRef"},
    {"Altitude", "Altitude"},
    {"Locality", "Locality"},
    {"Notes", "Notes"},
    {"Country", "Country"},
    {"Country code", "CountryCode"},
    {"State/province", "StateProvince"},
    {"Habitat", "Habitat"},
    {"Determined by", "Determiner"},
    {"Determination date", "DeterminationDate"},
    {"Co-ordinate uncertainty", "CoordinateUncertainty"},
    {"Basis of record", "BasisOfRecord"},
    {"Occurrence ID", "OccurrenceID"},
};

// Writes the same values as the archive in the form the semicolon import reads, with the header
// built from the keywords in kCsvColumns order.
void WriteCsvOfRecords(const CPlainConnection& db, const std::string& path) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    std::string sql = "SELECT ";
    std::string header;
    for (const auto& [keyword, field] : kCsvColumns) {
        header += (header.empty() ? "" : ";") + std::string(keyword);
        // "SELECT " is 7 characters, so a comma goes before every field but the first.
        sql += std::string(sql.size() > 7 ? "," : "") + "[" + field + "]";
    }
    out << header << "\n";
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db.Handle(), (sql + " FROM [Collections] ORDER BY [ID]").c_str(), -1, &st, nullptr);
    std::string line;
    const int n = sqlite3_column_count(st);
    while (sqlite3_step(st) == SQLITE_ROW) {
        line.clear();
        for (int i = 0; i < n; ++i) {
            if (i) line += ';';
            const unsigned char* v = sqlite3_column_text(st, i);
            const std::string cell = v ? reinterpret_cast<const char*>(v) : "";
            // A cell is quoted only when it holds ';', '"', CR or LF; quotes inside are doubled,
            // so a"b;c becomes "a""b;c".
            if (cell.find_first_of(";\"\n\r") == std::string::npos) {
                line += cell;
                continue;
            }
            line += '"';
            for (char ch : cell)
                line += ch == '"' ? std::string("\"\"") : std::string(1, ch);
            line += '"';
        }
        line += '\n';
        out << line;
    }
    sqlite3_finalize(st);
}

std::string FreshDatabase(const std::string& path) {
    // The database and its rollback journal are removed, so CreateDatabase starts from nothing;
    // its result is not checked.
    std::filesystem::remove(path);
    std::filesystem::remove(path + "-journal");
    CScriptedInteractionNC port;
    CreateDatabase(port, path, true);
    return path;
}

// Answers true only when the import ran to its end.
bool ImportArchiveInto(const std::string& dbPath, const std::string& archive) {
    QuietPort port;
    CDatabase db;
    db.Open(dbPath);
    const COutcomeNC r = ImportDarwinCoreFile(port, db, archive);
    if (r.kind != OutcomeKind::Done) std::fprintf(stderr, "import failed: %s\n", port.LastText().c_str());
    return r.kind == OutcomeKind::Done;
}

bool ImportCsvInto(const std::string& dbPath, const std::string& csv) {
    QuietPort port;
    CDatabase db;
    db.Open(dbPath);
    const COutcomeNC r = ImportCsvFile(port, db, DataSet::Collections, csv);
    if (r.kind != OutcomeKind::Done) std::fprintf(stderr, "import failed: %s\n", port.LastText().c_str());
    return r.kind == OutcomeKind::Done;
}

long PeakRiseKb(const std::function<bool()>& work) {
    // Writing "5" to clear_refs resets the kernel's peak resident size to the current one, so
    // VmHWM then shows only peaks reached after this point.
    std::ofstream("/proc/self/clear_refs") << "5"; // the peak from here on: the start-up's own is not counted
    const long before = PeakKb();
    // A failed import gives -1, which the callers read as no figure.
    if (!work()) return -1;
    return PeakKb() - before;
}

void ArchiveImport(Context& c) {
    const std::string zip = c.dir + "/dwca.zip", csv = c.dir + "/same.csv";
    {
        CDatabase db;
        db.Open(c.data.path, {.exclusive = false, .readOnly = true});
        OurArchive(db, zip);
        // The temporary connection lives until the end of this statement, long enough for the
        // whole write.
        WriteCsvOfRecords(CPlainConnection(c.data.path, true), csv);
    }
    const std::string ours = c.dir + "/dwca-import.db", plain = c.dir + "/csv-import.db";
    // One run of each side, each into a freshly created database.
    const auto [o, p] = BestOf(
        1, [&] { ImportArchiveInto(FreshDatabase(ours), zip); },
        [&] { ImportCsvInto(FreshDatabase(plain), csv); });
    Report("dwca_import", o, p,
           "import of a Darwin Core Archive of " + std::to_string(c.data.records) +
               " records against the semicolon-separated import of the same values; target at most 1.5");
    // Measured in a child process so that nothing left on this process's heap by the speed runs
    // counts.
    const long rise = FreshProcessNumber(c, {"--dwca-import-memory-child", FreshDatabase(ours), zip});
    if (rise >= 0) {
        constexpr double kTargetMb = 64;
        std::printf("dwca_import_memory: %.1f MB  (peak memory of the import above a freshly started program "
                    "before it, a %.0f MB archive; target at most %.0f MB)\n",
                    rise / 1024.0, static_cast<double>(std::filesystem::file_size(zip)) / (1024.0 * 1024.0),
                    kTargetMb);
        std::fflush(stdout);
    }
    // Removes the inputs and both imported databases.
    for (const std::string& f : {zip, csv, ours, plain})
        std::filesystem::remove(f);
}

} // namespace

int DarwinCoreImportMemoryChild(const std::vector<std::string>& args) {
    // 64 for a wrong argument count, 1 when the import fails; otherwise it prints the rise in kB
    // and answers 0.
    if (args.size() != 2) return 64;
    const long rise = PeakRiseKb([&] { return ImportArchiveInto(args[0], args[1]); });
    if (rise < 0) return 1;
    std::printf("%ld\n", rise);
    return 0;
}

void AddDarwinCoreBenchmarks(BenchmarkTable& table) {
    // Registers two benchmarks, "dwca_export" and "dwca_import".
    table.insert({{"dwca_export", ArchiveExport}, {"dwca_import", ArchiveImport}});
}

} // namespace nc::bench
