// The Darwin Core Archive of all records against a plain SELECT of the same columns written as
// tab-separated text and zipped by the same library at the same compression level.
#include "BenchSupport.h"

#include "core/darwincore/DarwinCoreNC.h"
#include "core/engine/CDatabase.h"
#include "core/port/CScriptedInteractionNC.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sqlite3.h>
#include <string>
#include <zip.h>

namespace nc::bench {

namespace {

class QuietPort : public CScriptedInteractionNC {
public:
    void ProgressStart(const std::string&, const std::string&, int64_t) override {}
    bool ProgressStep(int64_t) override { return true; }
    int ProgressIntervalMs() const override { return 50; }
};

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
                if (const unsigned char* v = sqlite3_column_text(st, i))
                    line += reinterpret_cast<const char*>(v);
            }
            line += '\n';
            out << line;
        }
        sqlite3_finalize(st);
    }
    int error = 0;
    zip_t* z = zip_open(zip.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    zip_source_t* source = zip_source_file(z, text.c_str(), 0, -1);
    zip_file_add(z, "occurrence.txt", source, ZIP_FL_ENC_UTF_8);
    zip_close(z);
    std::filesystem::remove(text);
}

void ArchiveExport(Context& c) {
    CDatabase db;
    db.Open(c.data.path, {.exclusive = false, .readOnly = true});
    const CPlainConnection plainDb(c.data.path, true);
    const std::string ours = c.dir + "/dwca.zip", plain = c.dir + "/plain.zip";
    const auto [o, p] = BestOf(
        3, [&] { OurArchive(db, ours); }, [&] { PlainArchive(plainDb, plain); });
    Report("dwca_export", o, p,
           "Darwin Core Archive of all " + std::to_string(c.data.records) +
               " records against SELECT of the same columns as TSV zipped by libzip; target at most 2");
    std::printf("  archive %.1f MB, plain %.1f MB\n", std::filesystem::file_size(ours) / 1048576.0,
                std::filesystem::file_size(plain) / 1048576.0);
    std::filesystem::remove(ours);
    std::filesystem::remove(plain);
}

} // namespace

void AddDarwinCoreBenchmarks(BenchmarkTable& table) {
    table.insert({{"dwca_export", ArchiveExport}});
}

} // namespace nc::bench
