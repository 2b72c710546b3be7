// The import of a large semicolon-separated file: time against the sqlite3 shell's .import of
// the same file into a plain table, and the memory the import takes above the program before it.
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
#include <sys/wait.h>
#include <unistd.h>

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
    auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    for (int64_t i = 0; i < lines; ++i) {
        const int species = pick(5000);
        const std::string genus = "Genus" + std::to_string(species / 25);
        const std::string epithet = "epithet" + std::to_string(species % 25 * 7 + species / 25);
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
    std::filesystem::remove(path);
    std::filesystem::remove(path + "-journal");
    CScriptedInteractionNC port;
    CreateDatabase(port, path, true);
    return path;
}

void ImportInto(const std::string& db, const std::string& csv) {
    CScriptedInteractionNC port;
    CDatabase d;
    d.Open(db);
    const COutcomeNC r = ImportCsvFile(port, d, DataSet::Collections, csv);
    if (r.kind != OutcomeKind::Done) std::fprintf(stderr, "import failed: %s\n", port.LastText().c_str());
}

long StatusKb(const char* key) {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(key, 0) == 0) return std::atol(line.c_str() + std::string(key).size());
    return 0;
}

// In a child, so that nothing the parent did counts: the peak is reset, the import run, and the
// rise of the peak above the memory before it reported.
long ImportMemoryKb(const std::string& db, const std::string& csv) {
    int fds[2];
    if (pipe(fds) != 0) return -1;
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        std::ofstream("/proc/self/clear_refs") << "5"; // resets the peak to the memory in use now
        const long before = StatusKb("VmHWM:");
        ImportInto(db, csv);
        const long rise = StatusKb("VmHWM:") - before;
        if (write(fds[1], &rise, sizeof rise) != sizeof rise) _exit(1);
        _exit(0);
    }
    close(fds[1]);
    long rise = -1;
    if (read(fds[0], &rise, sizeof rise) != sizeof rise) rise = -1;
    close(fds[0]);
    waitpid(pid, nullptr, 0);
    return rise;
}

void ImportCsv(Context& c) {
    const int64_t lines = c.data.records;
    const std::string csv = WriteImportFile(c.dir, lines);
    const std::string ours = c.dir + "/import.mdb";
    const std::string plain = c.dir + "/plain.db";
    std::string columns;
    for (const std::string& k : ImportKeywords(DataSet::Collections))
        columns += std::string(columns.empty() ? "" : ", ") + "\"" + k + "\"";
    const std::string shell = "sqlite3 -batch " + plain + " 'CREATE TABLE t(" + columns +
                              ")' '.mode csv' '.separator ;' '.import --skip 1 " + csv + " t'";
    auto [oursTime, plainTime] = BestOf(
        1, [&] { ImportInto(NewImportDatabase(ours), csv); },
        [&] {
            std::filesystem::remove(plain);
            if (std::system(shell.c_str()) != 0) std::fprintf(stderr, "sqlite3 .import failed\n");
        });
    Report("import_csv", oursTime, plainTime,
           "import of " + std::to_string(lines) +
               " lines with all 21 keywords, against the sqlite3 shell's "
               ".import into a plain table; target at most 2");
    const long rise = ImportMemoryKb(NewImportDatabase(ours), csv);
    std::printf(
        "import_csv_memory: %.1f MB  (peak memory of the import above the program before it, a %.0f MB "
        "file; target at most 64 MB)\n",
        rise / 1024.0, static_cast<double>(std::filesystem::file_size(csv)) / (1024.0 * 1024.0));
    std::fflush(stdout);
}

} // namespace

void AddImportBenchmarks(BenchmarkTable& table) {
    table["import_csv"] = ImportCsv;
}

} // namespace nc::bench
