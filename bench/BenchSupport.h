#pragma once
// What every benchmark shares: timing, the report line, and the generated data.
#include "DataGenerator.h"

#include <functional>
#include <map>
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

struct Context {
    GeneratedData data;
    std::string self;
    std::string dir;
};

using BenchmarkTable = std::map<std::string, std::function<void(Context&)>>;

// Each group of benchmarks adds its own to the table.
void AddSpeciesGridBenchmarks(BenchmarkTable& table);
void AddFieldEditBenchmarks(BenchmarkTable& table);
void AddListBenchmarks(BenchmarkTable& table);
void AddServiceBenchmarks(BenchmarkTable& table);
void AddImportBenchmarks(BenchmarkTable& table);
void AddJetBenchmarks(BenchmarkTable& table);
void AddDarwinCoreBenchmarks(BenchmarkTable& table);
void AddTenMillionBenchmarks(BenchmarkTable& table);
// The benchmarks "all10m" runs at 10,000,000 records.
const std::vector<std::string>& TenMillionBenchmarks();
void AddHistoryBenchmarks(BenchmarkTable& table);

} // namespace nc::bench
