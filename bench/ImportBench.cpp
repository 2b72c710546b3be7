// The import of a large semicolon-separated file: time against the sqlite3 shell's .import of
// the same file into a plain table, and the memory the import takes above the program before it, in a freshly
// started process.
#include "BenchSupport.h"

#include "core/db/DBStructureFunctionsNC.h"
#include "core/engine/CDatabase.h"
#include "core/import/CsvImportNC.h"
#include "core/port/CScriptedInteractionNC.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>

namespace nc::bench {

namespace {

// A file of lines with all 21 keywords and about 5,000 distinct species names.
std::string WriteImportFile(const std::string& dir, int64_t lines) {
    const std::string path = dir + "/import.csv";
    std::ofstream out(path, std::ios::binary);
    std::string header;
    for (const std::string& k : ImportKeywords(DataSet::Collections))
        header += (header.empty() ? "" : ";") + k;
    out << header << "\n";
    std::mt19937 random(42);
    // Returns a value from 0 to n - 1.
    auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    for (int64_t i = 0; i < lines; ++i) {
        // There are 5000 species, 25 to a genus across Genus0 to Genus199. Species 1234 gives
        // genus 49 and epithet 9*7+49, "epithet112".
        const int species = pick(5000);
        const std::string genus = "Genus" + std::to_string(species / 25);
        const std::string epithet = "epithet" + std::to_string(species % 25 * 7 + species / 25);
        // One field is quoted and contains a semicolon, so the reader must handle separators
        // inside quotes. Dates are "2019" followed by a month digit from 1 to 9 and a day from 10
        // to 27.
        out << (pick(10) == 0 ? "true" : "false") << ";Family" << species / 250 << ";" << genus << ";"
            << epithet << ";;;" << genus << " " << epithet << ";" << genus << " " << epithet << " L.;"
            << 1000 + i << ";2019" << 1 + pick(9) << 10 + pick(18) << ";Collector " << pick(300) << ";HB" << i
            << ";Survey " << pick(20) << ";" << pick(179) - 89 << "." << pick(10000) << ";" << pick(359) - 179
            << "." << pick(10000) << ";NT" << pick(99999) << ";" << pick(4000) << ";\"Slope; near the stream "
            << pick(1000) << "\";Note " << pick(50) << ";;\n";
    }
    return path;
}

std::string NewImportDatabase(const std::string& path) {
    // The file and its journal are removed so each import starts on a new database.
    std::filesystem::remove(path);
    std::filesystem::remove(path + "-journal");
    CScriptedInteractionNC port;
    CreateDatabase(port, path, true);
    return path;
}

bool ImportInto(const std::string& db, const std::string& csv) {
    CScriptedInteractionNC port;
    CDatabase d;
    d.Open(db);
    const COutcomeNC r = ImportCsvFile(port, d, DataSet::Collections, csv);
    // Only a Done outcome counts as success; otherwise the port's last text goes to stderr.
    if (r.kind != OutcomeKind::Done) std::fprintf(stderr, "import failed: %s\n", port.LastText().c_str());
    return r.kind == OutcomeKind::Done;
}

long StatusKb(const char* key) {
    // Reads the number after key in the kB fields of /proc/self/status, or 0 if the key is
    // missing.
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(key, 0) == 0) return std::atol(line.c_str() + std::string(key).size());
    return 0;
}

void ImportCsv(Context& c) {
    const int64_t lines = c.data.records;
    const std::string csv = WriteImportFile(c.dir, lines);
    const std::string ours = c.dir + "/import.mdb";
    const std::string plain = c.dir + "/plain.db";
    std::string columns;
    for (const std::string& k : ImportKeywords(DataSet::Collections))
        columns += std::string(columns.empty() ? "" : ", ") + "\"" + k + "\"";
    // The temporary folder may have any name: every argument goes to the shell quoted.
    const auto quoted = [](const std::string& text) {
        std::string out = "'";
        for (const char ch : text)
            out += ch == '\'' ? std::string("'\\''") : std::string(1, ch);
        return out + "'";
    };
    // The shell creates the plain table with the same keyword columns, then imports the file as
    // semicolon-separated CSV, skipping the header line.
    const std::string shell = "sqlite3 -batch " + quoted(plain) + " " +
                              quoted("CREATE TABLE t(" + columns + ")") + " '.mode csv' '.separator ;' " +
                              quoted(".import --skip 1 \"" + csv + "\" t");
    auto [oursTime, plainTime] = BestOf(
        1, [&] { ImportInto(NewImportDatabase(ours), csv); },
        [&] {
            // Removing the output each run keeps .import from appending to an earlier table.
            std::filesystem::remove(plain);
            if (std::system(shell.c_str()) != 0) std::fprintf(stderr, "sqlite3 .import failed\n");
        });
    Report("import_csv", oursTime, plainTime,
           "import of " + std::to_string(lines) +
               " lines with all 21 keywords, against the sqlite3 shell's "
               ".import into a plain table; target at most 2");
    // A negative result means no measurement, and the memory line is skipped.
    const long rise = FreshProcessNumber(c, {"--import-memory-child", NewImportDatabase(ours), csv});
    if (rise < 0) return;
    constexpr double kTargetMb = 64;
    // The rise is in kB, so dividing by 1024 gives MB.
    std::printf("import_csv_memory: %.1f MB  (peak memory of the import above a freshly started program "
                "before it, a %.0f MB file; target at most %.0f MB, %.1f MB to spare)\n",
                rise / 1024.0, static_cast<double>(std::filesystem::file_size(csv)) / (1024.0 * 1024.0),
                kTargetMb, kTargetMb - rise / 1024.0);
    std::fflush(stdout);
}

} // namespace

int ImportMemoryChild(const std::vector<std::string>& args) {
    // 64 signals wrong arguments; 1 signals a failed import.
    if (args.size() != 2) return 64;
    // On Linux, writing 5 to clear_refs resets VmHWM to the current resident size.
    std::ofstream("/proc/self/clear_refs") << "5"; // the peak from here on: the start-up's own is not counted
    const long before = StatusKb("VmHWM:");
    if (!ImportInto(args[0], args[1])) return 1;
    std::printf("%ld\n", StatusKb("VmHWM:") - before);
    return 0;
}

void AddImportBenchmarks(BenchmarkTable& table) {
    // Registers the benchmark under the name "import_csv".
    table["import_csv"] = ImportCsv;
}

} // namespace nc::bench
