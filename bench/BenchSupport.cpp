#include "BenchSupport.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sqlite3.h>
#include <stdexcept>
#include <string>

namespace nc::bench {

using Clock = std::chrono::steady_clock;

CPlainConnection::CPlainConnection(const std::string& path, bool readOnly) {
    if (sqlite3_open_v2(path.c_str(), &m_db, readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE,
                        nullptr) != SQLITE_OK) {
        const std::string reason = sqlite3_errmsg(m_db);
        sqlite3_close_v2(m_db);
        throw std::runtime_error("cannot open " + path + ": " + reason);
    }
    sqlite3_busy_timeout(m_db, 5000);
    Execute("PRAGMA foreign_keys=ON");
    Execute("PRAGMA cache_size=-8192");
}

CPlainConnection::~CPlainConnection() {
    sqlite3_close_v2(m_db);
}

void CPlainConnection::Execute(const std::string& sql) {
    char* error = nullptr;
    if (sqlite3_exec(m_db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
        const std::string reason = error ? error : "";
        sqlite3_free(error);
        throw std::runtime_error(sql + ": " + reason);
    }
}

double Seconds(const std::function<void()>& f) {
    const auto t0 = Clock::now();
    f();
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

std::pair<double, double> BestOf(int runs, const std::function<void()>& ours,
                                 const std::function<void()>& plain) {
    double a = 1e300, b = 1e300;
    for (int i = 0; i < runs; ++i) {
        b = std::min(b, Seconds(plain));
        a = std::min(a, Seconds(ours));
    }
    return {a, b};
}

long PeakKb() {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
    return 0;
}

void Report(const std::string& name, double ours, double plain, const std::string& what) {
    std::printf("%s: %.3f  (%s: %.4f s against %.4f s)\n", name.c_str(), ours / plain, what.c_str(), ours,
                plain);
    std::fflush(stdout);
}

} // namespace nc::bench
