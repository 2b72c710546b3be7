#pragma once
// The history of the commands that change many records at once: the values each one overwrote and
// the records it deleted or inserted, kept in a companion SQLite file beside the database and
// written in the command's own transaction, so that the command can be undone, and the undo redone.
#include "core/port/COutcomeNC.h"
#include "core/port/CUserInteractionNC.h"

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace nc {

class CDatabase;

// The companion file of a database: plants.mdb -> plants.mdb-history.
std::string HistoryPath(const std::string& databasePath);

// The schema name the companion is attached under while a command runs.
inline constexpr const char* kHistorySchema = "nc_history";

// The bounds of the history: the oldest commands go first.
inline constexpr int kHistoryCommands = 20;
inline constexpr int64_t kHistoryBytes = 200LL * 1024 * 1024;

// Records what one command changes. Made before the command's transaction (the companion can only be
// attached outside one), Begin inside it before the first change, Finish inside it before the commit.
// A connection that is read-only, has no file, is already inside a transaction or does not keep a
// rollback journal records nothing: only a rollback journal commits two files as one. A companion that
// cannot be read is set aside beside the database (the port says so) and a new one begun.
class CHistoryScopeNC {
public:
    // detail: what the history lists after the caption (the field and value a command set); may be empty.
    CHistoryScopeNC(CUserInteractionNC& port, CDatabase& db, std::string caption, std::string filter,
                    std::string detail = {});
    ~CHistoryScopeNC();
    CHistoryScopeNC(const CHistoryScopeNC&) = delete;
    CHistoryScopeNC& operator=(const CHistoryScopeNC&) = delete;

    // Before Begin: the command only adds records to table, each with a rowid above all there
    // are (AUTOINCREMENT), so they are marked once at the end instead of one by one.
    void AppendsOnlyTo(const std::string& table) { m_appendOnly.insert(table); }
    void Begin();
    // Counts the records the command changed; a command that changed none leaves no entry.
    void Finish();
    bool Active() const { return m_attached; }

    struct CRecording;

private:
    CDatabase& m_db;
    std::string m_caption;
    std::string m_filter;
    std::string m_detail;
    bool m_attached = false;
    int64_t m_data = 0;
    std::unique_ptr<CRecording> m_recording;
    std::set<std::string> m_appendOnly;
};

// One command in the history.
struct CHistoryEntryNC {
    int64_t seq = 0;
    std::string caption;
    int64_t records = 0;
    std::string time; // local time, "YYYY-MM-DD HH:MM:SS"
    std::string filter;
    bool undone = false;
    std::string detail; // what the command set, where it says; empty in entries of older programs
};

// The command as the History window lists it: its caption, and its detail where it has one
// ("Set field entries: Country = \"Peru\"").
std::string HistoryEntryText(const CHistoryEntryNC& entry);

// The commands of the history, newest first; empty when the database has no companion, the companion
// belongs to another file or cannot be read.
std::vector<CHistoryEntryNC> ReadHistory(CDatabase& db);

// The Edit menu's texts: "Undo <command> (<n> records, <time>)", "Redo ..."; empty without one.
std::string UndoMenuText(const std::vector<CHistoryEntryNC>& history);
std::string RedoMenuText(const std::vector<CHistoryEntryNC>& history);

struct CHistoryResultNC {
    // Empty: no command to undo (or redo); Refused: the user kept the records changed since.
    COutcomeNC outcome;
    std::string caption;
    int64_t records = 0;
};

// Undoes the latest command that is not undone, in one transaction with progress and Stop; the command
// is chosen under the write lock, so that one another program committed meanwhile is the latest.
// Records changed since by other edits are set back only after a question that says how many there
// are. Refused with a message when another program undid the command meanwhile.
CHistoryResultNC UndoLatestCommand(CUserInteractionNC& port, CDatabase& db);
// Redoes the command undone last, while no command that changed something has run since.
CHistoryResultNC RedoLatestCommand(CUserInteractionNC& port, CDatabase& db);
// Empties the history, a damaged one too (it is removed); false (and a message) when the companion
// cannot be changed.
bool ClearHistory(CUserInteractionNC& port, CDatabase& db);

} // namespace nc
