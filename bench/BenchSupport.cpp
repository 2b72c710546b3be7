#include "BenchSupport.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <sqlite3.h>
#include <stdexcept>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace nc::bench {

using Clock = std::chrono::steady_clock;

CPlainConnection::CPlainConnection(const std::string& path, bool readOnly) {
    // Without SQLITE_OPEN_CREATE a missing file fails to open rather than being made empty.
    if (sqlite3_open_v2(path.c_str(), &m_db, readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE,
                        nullptr) != SQLITE_OK) {
        // The message belongs to the handle, so it is copied before the handle is closed.
        const std::string reason = sqlite3_errmsg(m_db);
        sqlite3_close_v2(m_db);
        throw std::runtime_error("cannot open " + path + ": " + reason);
    }
    // Waits up to 5000 ms for locks held by other connections instead of failing at once with
    // SQLITE_BUSY.
    sqlite3_busy_timeout(m_db, 5000);
    Execute("PRAGMA foreign_keys=ON");
    // A negative cache_size counts KiB, so this asks for about 8 MiB of page cache.
    Execute("PRAGMA cache_size=-8192");
}

CPlainConnection::~CPlainConnection() {
    sqlite3_close_v2(m_db);
}

void CPlainConnection::Execute(const std::string& sql) {
    char* error = nullptr;
    if (sqlite3_exec(m_db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
        // The message is allocated by SQLite and must go back through sqlite3_free, so it is
        // copied first.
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
    // Starts far above any real time, so the first run of each side always sets its minimum.
    double a = 1e300, b = 1e300;
    for (int i = 0; i < runs; ++i) {
        // The plain side runs first in each round; the pair comes back as {ours, plain}.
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

double CpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto seconds = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
    };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

std::optional<int64_t> ParseCount(const std::string& text, int64_t least, int64_t most) {
    // Rejects signs, spaces and the empty string before from_chars sees them, so "-5" or " 7" give
    // nothing; "007" with least 1 gives 7.
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
    int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // An overflowing value makes from_chars report result_out_of_range and also gives nothing.
    if (error != std::errc() || end != text.data() + text.size() || value < least || value > most)
        return std::nullopt;
    return value;
}

std::string MakeRunFolder() {
    std::filesystem::path base;
    try {
        base = std::filesystem::temp_directory_path();
    } catch (const std::filesystem::filesystem_error& e) {
        const char* named = std::getenv("TMPDIR");
        throw std::runtime_error(std::string("no temporary folder") +
                                 (named ? std::string(" at ") + named : "") + ": " + e.what());
    }
    // mkdtemp replaces the six X's in place in the string's buffer and makes the folder.
    std::string folder = (base / "nc-bench-XXXXXX").string();
    if (!mkdtemp(folder.data()))
        throw std::runtime_error("cannot make a folder in " + base.string() + ": " + std::strerror(errno));
    return folder;
}

long FreshProcessNumber(const Context& c, std::vector<std::string> args) {
    int fds[2];
    if (pipe(fds) != 0) return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child's standard output becomes the pipe's write end; the read end is closed in the
    // child.
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    // The program's own path becomes argv[0], so args.at(1) below is the child's mode.
    args.insert(args.begin(), c.self);
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, c.self.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent must close its write end, or read would never see end of file after the child
    // exits.
    close(fds[1]);
    std::string out;
    char buf[256];
    // Reading is skipped when the spawn failed; EINTR retries, and any other error stops reading.
    for (ssize_t n; spawned == 0 && (n = read(fds[0], buf, sizeof buf)) != 0;) {
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) break;
        out.append(buf, static_cast<size_t>(n));
    }
    close(fds[0]);
    if (spawned != 0) return -1;
    int status = 0;
    // Reaps the child, retrying when a signal interrupts the wait.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // Drops trailing newlines and spaces so that "1234\n" parses as a whole.
    while (!out.empty() && (out.back() == '\n' || out.back() == ' '))
        out.pop_back();
    long value = -1;
    const auto [end, error] = std::from_chars(out.data(), out.data() + out.size(), value);
    // Needs a clean exit with status 0 and output that is one number from end to end; "12 kB"
    // fails because parsing stops at the space.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || out.empty() || error != std::errc() ||
        end != out.data() + out.size()) {
        std::fprintf(stderr, "the child %s gave no figure\n", args.at(1).c_str());
        return -1;
    }
    return value;
}

void Report(const std::string& name, double ours, double plain, const std::string& what) {
    // A ratio above 1 means our side took longer than the plain side.
    std::printf("%s: %.3f  (%s: %.4f s against %.4f s)\n", name.c_str(), ours / plain, what.c_str(), ours,
                plain);
    std::fflush(stdout);
}

} // namespace nc::bench
