#pragma once
// What every benchmark shares: timing, the report line, and the generated data.
#include "DataGenerator.h"

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace nc::bench {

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
