/*
 * Converts a Jet file into a new database in one pass. Write first reads every table definition,
 * the record counts and the relations through CJetReaderNC. It then creates each table with only
 * its primary index, copies its records, adds the other indexes and carries over the
 * auto-increment counter, all inside one transaction, with foreign keys off until a final check.
 * ConvertJetFile turns CJetError into Refused and CEngineError into Failed, and removes the target
 * unless the outcome is Done. ConvertJetFileIsolated runs the same work in a forked child under
 * limits and learns the outcome from a small byte protocol on a pipe.
 */
#include "core/jet/JetConversionNC.h"

#include "core/db/CProgressNC.h"
#include "core/db/TableDefinitions.h"
#include "core/db/TextFunctions.h"
#include "core/engine/CDatabase.h"
#include "core/engine/CEngineError.h"
#include "core/engine/CStatement.h"
#include "core/jet/CJetReaderNC.h"
#include "core/port/CountTextNC.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <new>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace nc {

namespace {

// Bit of CRelationInfo::attributes that marks a relation the file does not enforce; ReferencesOf
// skips relations with it set.
constexpr int kRelationNotEnforced = 2;

// A value or record of the file that breaks the rules of its own table (a required field left
// empty, a duplicate in a unique index): the file is damaged, so it is refused as unreadable.
// Other engine errors (a full disk) stay failures of the engine.
template <typename Work> void AsTheFilesFault(const std::string& table, Work&& work) {
    // Only the five listed engine errors become CJetError, which ConvertJetFile reports as
    // Refused; the default case rethrows the same CEngineError, which stays a Failed outcome.
    try {
        work();
    } catch (const CEngineError& e) {
        switch (e.Number()) {
        case EngineErrorNo::DuplicateKey:
        case EngineErrorNo::RelatedRecord:
        case EngineErrorNo::RequiredField:
        case EngineErrorNo::ValidationRule:
        case EngineErrorNo::Conversion:
            throw CJetError("The records of table " + table + " break the rules of their own table (" +
                            e.Description() + ").");
        default:
            throw;
        }
    }
}

// Inserts one table's records through a single prepared statement. done runs across all tables, so
// progress gets a count against the grand total from Write. stopped is set when progress answers
// false, and the callback's false answer also ends ReadRecords.
void CopyRecords(CDatabase& db, CJetReaderNC& reader, const CJetTableNC& table, int64_t& done, int64_t total,
                 const JetProgressFn& progress, bool& stopped) {
    std::string names;
    std::string params;
    for (size_t i = 0; i < table.def.fields.size(); ++i) {
        names += (i ? "," : "") + Bracket(table.def.fields[i].name);
        // Parameters are numbered to match BindVariant's 1-based index: for three fields params
        // becomes "?1,?2,?3".
        params += (i ? ",?" : "?") + std::to_string(i + 1);
    }
    CStatement insert(db,
                      "INSERT INTO " + Bracket(table.def.name) + " (" + names + ") VALUES (" + params + ")");
    const int64_t read = reader.ReadRecords(table.def.name, [&](const std::vector<CVariant>& values) {
        // Reset comes before binding so that the statement stepped for the previous record can run
        // again.
        insert.Reset();
        for (size_t i = 0; i < values.size(); ++i)
            insert.BindVariant(int(i) + 1, values[i]);
        AsTheFilesFault(table.def.name, [&] { insert.Step(); });
        ++done;
        // Once stopped is set, the callback answers false and the reader reads no further record.
        if (progress && !progress(done, total)) stopped = true;
        return !stopped;
    });
    // A damaged file may give fewer records than its catalog counts, without any other sign.
    if (!stopped && read != table.records)
        throw CJetError("Only " + std::to_string(read) + " of the " +
                        CountText(table.records, "record", "records") + " of table " + table.def.name +
                        " could be read.");
}

// Makes the new table's counter go on from the file's. seq is set to nextAutoNumber - 1, so the
// next generated value equals nextAutoNumber; for example, 101 gives seq 100. A value of 0 (no
// counter) or 1 (none used yet) changes nothing.
void KeepCounter(CDatabase& db, const CJetTableNC& table) {
    if (table.nextAutoNumber <= 1) return;
    // max(seq,?1) keeps a higher seq that the copied records may already have raised. A table
    // without a row in sqlite_sequence matches nothing here, so the insert below adds the row.
    CStatement update(db, "UPDATE sqlite_sequence SET seq=max(seq,?1) WHERE name=?2");
    update.BindInt(1, table.nextAutoNumber - 1);
    update.BindText(2, table.def.name);
    update.Step();
    // Zero rows affected means the table had no sequence row yet.
    if (db.RecordsAffected() > 0) return;
    CStatement insert(db, "INSERT INTO sqlite_sequence(name,seq) VALUES(?2,?1)");
    insert.BindInt(1, table.nextAutoNumber - 1);
    insert.BindText(2, table.def.name);
    insert.Step();
}

// The relations the file enforces, by their foreign table; one the file does not enforce has
// no counterpart here, as ours always are.
std::vector<CRelationInfo> ReferencesOf(const std::vector<CRelationInfo>& relations,
                                        const std::string& table) {
    std::vector<CRelationInfo> out;
    for (const auto& r : relations)
        if (!(r.attributes & kRelationNotEnforced) && r.foreignTable == table) out.push_back(r);
    return out;
}

// Records that break a relation: the file was not consistent, or the reading went wrong.
void CheckRelations(CDatabase& db) {
    // foreign_key_check yields one row per violating record, with the table's name in column 0;
    // the first row is enough to refuse the file.
    CStatement check(db, "PRAGMA foreign_key_check");
    if (check.Step())
        throw CJetError("Data in the table '" + check.ColumnText(0) + "' violate the relation rules.");
}

// All definitions are read before the target is created. This gives the total for progress, and it
// refuses a file whose catalog cannot be read before anything is written.
COutcomeNC Write(const std::string& jetPath, const std::string& target, const JetProgressFn& progress) {
    CJetReaderNC reader(jetPath);
    std::vector<CJetTableNC> tables;
    int64_t total = 0;
    for (const auto& name : reader.TableNames()) {
        tables.push_back(reader.ReadTable(name));
        total += tables.back().records;
    }
    const std::vector<CRelationInfo> relations = reader.Relations();
    std::string indexesLeft;
    for (const auto& table : tables)
        for (const auto& index : table.indexesLeft)
            indexesLeft += (indexesLeft.empty() ? "" : ", ") + table.def.name + "." + index;
    // A stop at zero returns before the target is even created.
    if (progress && !progress(0, total)) return COutcomeNC::Of(OutcomeKind::Stopped);
    CDatabase db;
    db.Create(target);
    // The relations are checked once all records are in, whatever the order of the tables.
    db.Execute("PRAGMA foreign_keys=OFF");
    bool stopped = false;
    {
        // The transaction is committed only after the relation check. A stop or an exception
        // leaves it uncommitted, and ConvertJetFile then removes the target.
        CTransaction tx(db);
        int64_t done = 0;
        for (const auto& table : tables) {
            // Indexes are made after the records: building them once is faster than keeping them up.
            CTableDef bare = table.def;
            // Only the primary index stays with the table. The others are built after its records
            // are in.
            std::erase_if(bare.indexes, [](const CIndexInfo& i) { return !i.primary; });
            // A definition the engine will not take (two fields of one name) comes from a damaged file.
            try {
                CreateTable(db, bare, ReferencesOf(relations, table.def.name));
            } catch (const CEngineError& e) {
                throw CJetError("The definition of table " + table.def.name + " cannot be read (" +
                                e.Description() + ").");
            }
            CopyRecords(db, reader, table, done, total, progress, stopped);
            // Returns from inside the transaction without Commit; ConvertJetFile removes the
            // target because the outcome is not Done.
            if (stopped) return COutcomeNC::Of(OutcomeKind::Stopped);
            for (const auto& index : table.def.indexes)
                if (!index.primary)
                    AsTheFilesFault(table.def.name, [&] { CreateIndex(db, table.def.name, index); });
            // Runs after the records, so max(seq,…) compares against the IDs just copied.
            KeepCounter(db, table);
        }
        // Runs with foreign_keys still OFF and after every table is filled, so a relation between
        // any two tables is checked whatever their order.
        CheckRelations(db);
        tx.Commit();
    }
    db.Execute("PRAGMA foreign_keys=ON");
    db.Close();
    COutcomeNC done = COutcomeNC::Done();
    if (!indexesLeft.empty())
        done.message = "These indexes of the Jet file were not carried over (over several fields, or on "
                       "no field that could be found): " +
                       indexesLeft + ".";
    return done;
}

} // namespace

// Other exceptions, such as std::bad_alloc, pass through untouched; RunChild catches them.
COutcomeNC ConvertJetFile(const std::string& jetPath, const std::string& target,
                          const JetProgressFn& progress) {
    COutcomeNC r;
    try {
        r = Write(jetPath, target, progress);
    } catch (const CJetError& e) {
        r = COutcomeNC::Of(OutcomeKind::Refused, e.what());
    } catch (const CEngineError& e) {
        r = COutcomeNC::Of(OutcomeKind::Failed, e.Description());
    }
    // Stopped, Refused and Failed all remove the target and its journal.
    if (!r.IsDone()) RemoveDatabaseAndJournal(target);
    return r;
}

namespace {

// The child's report on its pipe: '.' while it moves, then '!', the outcome's kind as a digit
// and its message.
constexpr char kBeat = '.';
constexpr char kResult = '!';

// Retries after EINTR and continues after partial writes. On another error, or a zero write, it
// gives up without a word; the parent then finds no result and reports an abnormal end.
void WriteAll(int fd, const std::string& bytes) {
    for (size_t at = 0; at < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.data() + at, bytes.size() - at);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        at += size_t(n);
    }
}

// Sets up the child's limits, runs the conversion and reports on out, then leaves through _exit
// without ever returning to the caller.
[[noreturn]] void RunChild(pid_t parent, int out, const std::string& jetPath, const std::string& target,
                           const JetProgressFn& progress, const JetLimits& limits) {
    // Ends with the process that waits for it, which may itself be ended (Stop in the program).
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    // If the parent died between fork and prctl, the death signal would never come; a changed
    // parent pid shows this, and the child ends at once.
    if (::getppid() != parent) ::_exit(1);
    // With memoryMb 2048 the address space is 2147483648 bytes, soft and hard. Allocations past it
    // fail, and std::bad_alloc is caught below.
    const rlim_t bytes = rlim_t(limits.memoryMb) * 1024 * 1024;
    const rlimit memory{bytes, bytes};
    ::setrlimit(RLIMIT_AS, &memory);
    // Processor time: a generous budget by the file's size, for a loop that still reports progress.
    std::error_code ec;
    const auto megabytes = std::filesystem::file_size(jetPath, ec) / (1024 * 1024);
    // For example, stallSeconds 60 and a 500 MB file give 60 + 60 + 1000 = 1120 s soft and 1125 s
    // hard. If the size cannot be read, it is 120 s. The soft limit raises SIGXCPU, which the
    // parent reports as a time limit.
    const rlim_t seconds = rlim_t(60 + limits.stallSeconds) + rlim_t(ec ? 0 : megabytes) * 2;
    const rlimit cpu{seconds, seconds + 5};
    ::setrlimit(RLIMIT_CPU, &cpu);
    // A core limit of zero keeps a crash from writing a dump.
    const rlimit noCore{0, 0};
    ::setrlimit(RLIMIT_CORE, &noCore);
    auto last = std::chrono::steady_clock::now();
    // A first beat before the catalog is read restarts the parent's stall clock at the start.
    WriteAll(out, std::string(1, kBeat));
    COutcomeNC r;
    try {
        r = ConvertJetFile(jetPath, target, [&](int64_t done, int64_t total) {
            const auto now = std::chrono::steady_clock::now();
            // At most one beat per 100 ms, however fast records come.
            if (now - last >= std::chrono::milliseconds(100)) {
                last = now;
                WriteAll(out, std::string(1, kBeat));
            }
            // The caller's progress runs here in the child; its false answer still stops the
            // conversion.
            return !progress || progress(done, total);
        });
    } catch (const std::bad_alloc&) {
        // Anything ConvertJetFile does not map to an outcome arrives here; the target is removed,
        // since that function's own cleanup did not run.
        RemoveDatabaseAndJournal(target);
        r = COutcomeNC::Of(OutcomeKind::Refused, "The reading needed more memory than its limit of " +
                                                     std::to_string(limits.memoryMb) + " MB.");
    } catch (const std::exception& e) {
        RemoveDatabaseAndJournal(target);
        r = COutcomeNC::Of(OutcomeKind::Refused, e.what());
    }
    // The result is '!', then the kind as the digit '0' + kind, then the message; the parent
    // accepts only digits up to Failed.
    WriteAll(out, std::string(1, kResult) + char('0' + int(r.kind)) + r.message);
    // _exit does not flush stdio buffers, so they are flushed first.
    std::fflush(stdout);
    std::fflush(stderr);
    ::_exit(0);
}

} // namespace

// Forks a child that does the conversion while the parent only reads the pipe, kills the child
// after stallSeconds without a byte, reaps it, and turns its exit, signal or report into an
// outcome.
COutcomeNC ConvertJetFileIsolated(const std::string& jetPath, const std::string& target,
                                  const JetProgressFn& progress, const JetLimits& limits) {
    int fds[2];
    // O_CLOEXEC keeps both ends out of any program that either process might later execute.
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return COutcomeNC::Of(OutcomeKind::Failed,
                              "No pipe for the reading process: " + std::string(std::strerror(errno)));
    // Flushed before fork so that buffered output is not written twice, once by each process.
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid < 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        return COutcomeNC::Of(OutcomeKind::Failed,
                              "The reading process cannot be started: " + std::string(std::strerror(errno)));
    }
    if (pid == 0) {
        ::close(fds[0]);
        RunChild(parent, fds[1], jetPath, target, progress, limits);
    }
    ::close(fds[1]);
    std::string result;
    bool haveResult = false, stalled = false;
    pollfd wait{fds[0], POLLIN, 0};
    for (;;) {
        // The timeout restarts with each read, so any beat within stallSeconds (60 → 60000 ms)
        // keeps the child alive.
        const int ready = ::poll(&wait, 1, limits.stallSeconds * 1000);
        if (ready < 0 && errno == EINTR) continue; // a stop the child sees as well
        // A timeout (0) counts as a stall, and so does any poll error other than EINTR.
        if (ready <= 0) {
            stalled = true;
            break;
        }
        char buf[4096];
        const ssize_t n = ::read(fds[0], buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        // Bytes before '!' are beats and are dropped; everything after it, even across several
        // reads, forms the result.
        for (ssize_t i = 0; i < n; ++i) {
            if (haveResult)
                result += buf[i];
            else if (buf[i] == kResult)
                haveResult = true;
        }
    }
    ::close(fds[0]);
    // Only a stalled child is killed; otherwise the pipe reached its end because the child closed
    // it.
    if (stalled) ::kill(pid, SIGKILL);
    int status = 0;
    // Reaps the child in every case, retrying when a signal interrupts the wait.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    COutcomeNC r;
    if (stalled) {
        r = COutcomeNC::Of(OutcomeKind::Refused, "The reading made no progress for " +
                                                     std::to_string(limits.stallSeconds) +
                                                     " seconds (its time limit) and was ended.");
    } else if (WIFEXITED(status) && haveResult && !result.empty() && result[0] >= '0' &&
               result[0] <= '0' + int(OutcomeKind::Failed)) {
        r.kind = OutcomeKind(result[0] - '0');
        r.message = result.substr(1);
    } else if (WIFSIGNALED(status) && WTERMSIG(status) == SIGXCPU) {
        r = COutcomeNC::Of(OutcomeKind::Refused, "The reading reached its time limit and was ended.");
    } else if (WIFSIGNALED(status)) {
        r = COutcomeNC::Of(OutcomeKind::Refused,
                           "The reading ended abnormally (signal " + std::to_string(WTERMSIG(status)) +
                               "; the file is damaged, or the reading reached its memory limit of " +
                               std::to_string(limits.memoryMb) + " MB).");
    } else {
        // The child exited without a readable report, for instance when WriteAll gave up.
        r = COutcomeNC::Of(OutcomeKind::Refused, "The reading ended abnormally.");
    }
    // Removes whatever the child left, including a half-written target after a signal.
    if (!r.IsDone()) RemoveDatabaseAndJournal(target);
    return r;
}

// The progress window is made at the first call, which Write makes with (0, total), so it knows
// the total; in this converter that call happens in the child.
COutcomeNC CJetIsolatedConverterNC::Convert(CUserInteractionNC& port, const std::string& jetPath,
                                            const std::string& target) {
    std::unique_ptr<CProgressNC> bar;
    const std::string file = std::filesystem::path(jetPath).filename().string();
    return ConvertJetFileIsolated(
        jetPath, target,
        [&](int64_t done, int64_t total) {
            if (!bar) bar = std::make_unique<CProgressNC>(port, "Convert database", file, total);
            return bar->Step(done);
        },
        m_limits);
}

// Same lazy progress window as the isolated converter, but here the conversion runs in this
// process.
COutcomeNC CJetLibraryConverterNC::Convert(CUserInteractionNC& port, const std::string& jetPath,
                                           const std::string& target) {
    std::unique_ptr<CProgressNC> bar;
    const std::string file = std::filesystem::path(jetPath).filename().string();
    return ConvertJetFile(jetPath, target, [&](int64_t done, int64_t total) {
        if (!bar) bar = std::make_unique<CProgressNC>(port, "Convert database", file, total);
        return bar->Step(done);
    });
}

} // namespace nc
