#pragma once
// What every benchmark shares: timing, the report line, and the generated data.
#include "DataGenerator.h"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

struct sqlite3;

namespace nc::bench {

// A connection of SQLite's own, outside the program's classes, set up as the program sets up its
// connections (foreign keys on, the same page cache): the plain side of a comparison.
class CPlainConnection {
public:
    explicit CPlainConnection(const std::string& path, bool readOnly = false);
    ~CPlainConnection();
    CPlainConnection(const CPlainConnection&) = delete;
    CPlainConnection& operator=(const CPlainConnection&) = delete;
    sqlite3* Handle() const { return m_db; }
    // Runs one statement; a failure ends the benchmark.
    void Execute(const std::string& sql);

private:
    sqlite3* m_db = nullptr;
};

double Seconds(const std::function<void()>& f);
// Best of several alternating runs of both sides, so that neither profits from a warmer cache.
std::pair<double, double> BestOf(int runs, const std::function<void()>& ours,
                                 const std::function<void()>& plain);
// One line: the ratio ours / plain, then both times.
void Report(const std::string& name, double ours, double plain, const std::string& what);

// The peak memory of this process so far, in kB.
long PeakKb();
// The processor time of this process so far, all its threads together, in seconds.
double CpuSeconds();

// A count from the command line: decimal digits only, from least to most; nothing otherwise.
std::optional<int64_t> ParseCount(const std::string& text, int64_t least, int64_t most);

// A new folder for the files of one run, in the temporary folder the environment names (TMPDIR),
// /tmp when it names none. Throws std::runtime_error when it cannot be made.
std::string MakeRunFolder();

struct Context {
    GeneratedData data;
    std::string self;
    std::string dir;
};

// Runs this program again as a fresh process, so that nothing of this process's heap counts, in
// one of the child modes main() knows (args, after the program's name), and answers the whole
// number the child prints; -1 when the child cannot be started, fails or prints no number.
long FreshProcessNumber(const Context& c, std::vector<std::string> args);

// The child modes of the memory figures; each prints one number and answers the exit status.
// --preview-memory-child DB ROWS empty|built|shown: a preview's peak memory in kB.
int PreviewMemoryChild(const std::vector<std::string>& args);
// --import-memory-child DB CSV: the rise of the peak memory during the import, in kB.
int ImportMemoryChild(const std::vector<std::string>& args);
// --dwca-import-memory-child DB ARCHIVE: the same for a Darwin Core Archive.
int DarwinCoreImportMemoryChild(const std::vector<std::string>& args);
// --labels-pdf-memory-child DB PDF RECORDS: the rise of the peak memory while 10,000 labels are drawn.
int LabelsPdfMemoryChild(const std::vector<std::string>& args);

using BenchmarkTable = std::map<std::string, std::function<void(Context&)>>;

// Each group of benchmarks adds its own to the table.
void AddSpeciesGridBenchmarks(BenchmarkTable& table);
void AddFieldEditBenchmarks(BenchmarkTable& table);
void AddListBenchmarks(BenchmarkTable& table);
void AddQuickFindBenchmarks(BenchmarkTable& table);
void AddServiceBenchmarks(BenchmarkTable& table);
void AddImportBenchmarks(BenchmarkTable& table);
void AddJetBenchmarks(BenchmarkTable& table);
void AddDarwinCoreBenchmarks(BenchmarkTable& table);
void AddTenMillionBenchmarks(BenchmarkTable& table);
// The benchmarks "all10m" runs at 10,000,000 records.
const std::vector<std::string>& TenMillionBenchmarks();
void AddHistoryBenchmarks(BenchmarkTable& table);
void AddCountryFillBenchmarks(BenchmarkTable& table);
void AddDataCheckBenchmarks(BenchmarkTable& table);
void AddChecklistBenchmarks(BenchmarkTable& table);
void AddLabelBenchmarks(BenchmarkTable& table);

} // namespace nc::bench
