#pragma once
// Generates a database of realistic Collections records for the benchmarks.
#include <cstdint>
#include <string>

namespace nc::bench {

struct GeneratedData {
    std::string path;
    int64_t records = 0;
    int workNames = 0;
    int genera = 0; // each genus holds about 1/genera of the records
};

// Creates path (a new database) with the given number of records.
GeneratedData GenerateDatabase(const std::string& path, int64_t records);

// The statement the generator writes each record with.
extern const char* const kInsertCollection;

// How the generator builds the indexes of Collections once the records are in, one sort each: the
// engine's sort on this many threads, in runs the size of this page cache (kB, negative).
inline constexpr const char* kIndexSortThreads = "2";
inline constexpr const char* kIndexSortCacheKb = "-4096";

// Name of the genus with the given index, as the generator writes it.
std::string GenusName(int index);

} // namespace nc::bench
