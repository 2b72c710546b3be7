// Converting a Jet file, as the program does it (the command-line tool in a child process),
// against mdbtools' own export piped into the sqlite3 shell's import into plain tables.
#include "BenchSupport.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace nc::bench {
namespace {

void Run(const std::string& command) {
    if (std::system(command.c_str()) != 0) std::fprintf(stderr, "failed: %s\n", command.c_str());
}

void JetConvert(Context& c) {
    const std::string jet = std::string(NC_JET_FIXTURES) + "/large_20000_20100114.mdb";
    if (!std::filesystem::exists(jet)) {
        std::fprintf(stderr, "jet_convert: no fixture %s\n", jet.c_str());
        return;
    }
    const std::string ours = c.dir + "/jet-ours.mdb", plain = c.dir + "/jet-plain.db";
    const auto [a, b] = BestOf(
        3,
        [&] {
            std::filesystem::remove(ours);
            Run("'" NC_CLI "' convert '" + jet + "' '" + ours + "' --report-progress >/dev/null");
        },
        [&] {
            std::filesystem::remove(plain);
            std::string script;
            for (const char* table : {"Collections", "WorkNames", "Settings"})
                script += "mdb-export '" + jet + "' " + table + " | sqlite3 '" + plain +
                          "' -cmd '.mode csv' '.import /dev/stdin " + table + "' && ";
            Run("bash -c \"" + script + "true\"");
        });
    Report("jet_convert", a, b, "convert the 20,000-record Jet file against mdb-export | sqlite3 .import");
}

} // namespace

void AddJetBenchmarks(BenchmarkTable& table) {
    table.insert({"jet_convert", JetConvert});
}

} // namespace nc::bench
