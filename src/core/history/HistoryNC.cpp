#include "core/history/HistoryNC.h"
#include "core/history/RecordedRunNC.h"

#include "core/db/CProgressNC.h"
#include "core/db/TextFunctions.h"
#include "core/engine/CDatabase.h"
#include "core/engine/CEngineError.h"
#include "core/engine/CStatement.h"
#include "core/port/CountTextNC.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <span>
#include <string_view>

namespace nc {

namespace {

// The format of the companion; a companion of another format is replaced, never read.
constexpr int kFormat = 3;
// Column names no field can have: a table's record marker ('I'/'D': first and last event of a
// record the command inserted or deleted).
constexpr const char* kRowMark = "#row";

std::string Quoted(const std::string& name) {
    std::string q = "\"";
    for (char c : name) {
        q += c;
        if (c == '"') q += '"';
    }
    return q + "\"";
}

std::string H(const std::string& table) {
    return std::string(kHistorySchema) + "." + table;
}

// Each command keeps one table per field it changed, its rowid the record's ID, so that a row holds
// little more than the old value: the table of (data, code). The recording triggers live in temp and
// may name it only unqualified, hence a name no table of the database or of temp has.
std::string Part(int64_t data, int64_t code) {
    return "nc_history_" + std::to_string(data) + "_" + std::to_string(code);
}

int64_t QueryInt(CDatabase& db, const std::string& sql, int64_t fallback = 0) {
    CStatement st(db, sql);
    if (!st.Step() || st.ColumnIsNull(0)) return fallback;
    return st.ColumnInt(0);
}

// A digest of a value with its type: what a command wrote is kept as this, not as a second copy,
// to tell a record changed since from one the command left. 32 bits keep the history small.
int64_t Digest(const CSqlArgument& value) {
    uint32_t h = 2166136261u;
    auto add = [&h](const unsigned char* p, size_t n) {
        for (size_t i = 0; i < n; ++i) {
            h ^= p[i];
            h *= 16777619u;
        }
    };
    const StorageKind kind = value.Kind();
    // The kind's number is part of the digests kept in history files.
    const auto tag = static_cast<unsigned char>(kind);
    add(&tag, 1);
    if (kind == StorageKind::Integer) {
        const int64_t v = value.Int();
        add(reinterpret_cast<const unsigned char*>(&v), sizeof v);
    } else if (kind == StorageKind::Real) {
        const double v = value.Double();
        add(reinterpret_cast<const unsigned char*>(&v), sizeof v);
    } else if (kind == StorageKind::Text) {
        const std::string_view t = value.Text();
        add(reinterpret_cast<const unsigned char*>(t.data()), t.size());
    } else if (kind == StorageKind::Blob) {
        const std::span<const unsigned char> b = value.Blob();
        add(b.data(), b.size());
    }
    // Signed, so that SQLite stores it in four bytes.
    return static_cast<int32_t>(h);
}

void DigestFunction(CSqlCall& call) {
    call.SetInt(Digest(call.Argument(0)));
}

// nc_history_nv(code, new value): the digest of what the command wrote, or NULL where it is the
// digest the command wrote first into that field. A command mostly writes one value everywhere (set,
// clear, select), so the rows of such a field keep no digest at all; the first one is kept once.
void NewValueFunction(std::map<int64_t, int64_t>& first, CSqlCall& call) {
    const int64_t digest = Digest(call.Argument(1));
    const auto [it, fresh] = first.emplace(call.Argument(0).Int(), digest);
    if (fresh || it->second == digest)
        call.SetNull();
    else
        call.SetInt(digest);
}

// A table of the database as the history sees it.
struct CTableInfo {
    std::string name;
    std::vector<std::string> columns; // without the rowid alias
    std::vector<std::string> parents; // tables its foreign keys refer to
};

std::vector<CTableInfo> Tables(CDatabase& db) {
    std::vector<CTableInfo> tables;
    {
        CStatement st(db,
                      "SELECT name FROM main.sqlite_schema WHERE type='table' AND "
                      "substr(name,1,7)<>'sqlite_' AND instr(upper(sql),'WITHOUT ROWID')=0 ORDER BY name");
        while (st.Step())
            tables.push_back({st.ColumnText(0), {}, {}});
    }
    for (auto& t : tables) {
        CStatement cols(db, "SELECT name, type, pk, (SELECT count(*) FROM pragma_table_info(?1) WHERE pk>0) "
                            "FROM pragma_table_info(?1)");
        cols.BindText(1, t.name);
        while (cols.Step()) {
            const bool alias =
                cols.ColumnInt(2) == 1 && cols.ColumnInt(3) == 1 && Upper(cols.ColumnText(1)) == "INTEGER";
            if (!alias) t.columns.push_back(cols.ColumnText(0));
        }
        CStatement fks(db, "SELECT DISTINCT \"table\" FROM pragma_foreign_key_list(?1)");
        fks.BindText(1, t.name);
        while (fks.Step())
            if (fks.ColumnText(0) != t.name) t.parents.push_back(fks.ColumnText(0));
    }
    // Parents before children: re-inserted children need their parents, deleted ones go first.
    std::vector<CTableInfo> ordered;
    std::set<std::string> placed;
    while (ordered.size() < tables.size()) {
        bool progress = false;
        for (const auto& t : tables) {
            if (placed.count(t.name)) continue;
            const bool ready = std::all_of(t.parents.begin(), t.parents.end(), [&](const std::string& p) {
                return placed.count(p) || std::none_of(tables.begin(), tables.end(),
                                                       [&](const CTableInfo& x) { return x.name == p; });
            });
            if (!ready) continue;
            ordered.push_back(t);
            placed.insert(t.name);
            progress = true;
        }
        if (!progress) // a cycle: the rest in name order
            for (const auto& t : tables)
                if (placed.insert(t.name).second) ordered.push_back(t);
    }
    return ordered;
}

// The code of (table, column) in the companion's name list, made when new.
int64_t NameCode(CDatabase& db, const std::string& table, const std::string& column) {
    CStatement ins(db, "INSERT OR IGNORE INTO " + H("names") + "(tab,col) VALUES(?1,?2)");
    ins.BindText(1, table);
    ins.BindText(2, column);
    ins.Step();
    CStatement get(db, "SELECT code FROM " + H("names") + " WHERE tab=?1 AND col=?2");
    get.BindText(1, table);
    get.BindText(2, column);
    get.Step();
    return get.ColumnInt(0);
}

std::string LocalTimeText() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    return text;
}

void Detach(CDatabase& db) {
    db.Execute(std::string("DETACH DATABASE ") + kHistorySchema, false);
}

// Attaches the companion of db; false where no history can be kept on this connection.
bool Attach(CDatabase& db) {
    if (!db.IsOpen() || db.IsReadOnly() || db.Path().empty() || db.InTransaction()) return false;
    // Only a rollback journal commits the database and its attached companion as one: in WAL mode
    // (or without a journal) a crash could keep a change without its history or the reverse.
    CStatement mode(db, "PRAGMA main.journal_mode");
    if (!mode.Step() || Upper(mode.ColumnText(0)) != "DELETE") return false;
    mode = CStatement();
    db.CreateFunction("nc_history_digest", 1, &DigestFunction, SqlFunctionKind::Deterministic);
    // An attached file opens with the flags of the main one, which never creates: an empty file is an
    // empty database.
    const std::string path = HistoryPath(db.Path());
    if (!std::filesystem::exists(path)) std::ofstream(path, std::ios::binary);
    CStatement attach(db, std::string("ATTACH DATABASE ?1 AS ") + kHistorySchema);
    attach.BindText(1, path);
    attach.Step();
    attach = CStatement();
    try {
        db.Execute(std::string("PRAGMA ") + kHistorySchema + ".journal_mode=DELETE");
        // A command over a million records writes tens of MB of history: spilling a small cache
        // mid-transaction costs a journal sync each time.
        db.Execute(std::string("PRAGMA ") + kHistorySchema + ".cache_size=-65536");
    } catch (const CEngineError&) {
        Detach(db);
        throw;
    }
    return true;
}

// The tables a companion of our format has, each with a column it cannot lack.
constexpr const char* kCompanionTables[][2] = {{"meta", "value"},      {"names", "col"},
                                               {"commands", "undone"}, {"parts", "first"},
                                               {"counters", "seq"},    {"ranges", "upto"}};

// Attaches the companion of db and reads it through; false where no history can be kept on this
// connection. A companion that is no file, or that the engine cannot read whole, throws
// CHistoryDamage: it is detached again.
struct CHistoryDamage {};

bool AttachReadable(CDatabase& db) {
    if (!db.IsOpen() || db.IsReadOnly() || db.Path().empty() || db.InTransaction()) return false;
    const std::string path = HistoryPath(db.Path());
    std::error_code ec;
    if (std::filesystem::exists(std::filesystem::symlink_status(path, ec)) &&
        !std::filesystem::is_regular_file(std::filesystem::status(path, ec)))
        throw CHistoryDamage{};
    bool attached = false;
    try {
        attached = Attach(db);
        if (!attached) return false;
        CStatement check(db, std::string("PRAGMA ") + kHistorySchema + ".quick_check(1)");
        if (!check.Step() || check.ColumnText(0) != "ok") throw CHistoryDamage{};
        check = CStatement();
        if (QueryInt(db, std::string("PRAGMA ") + kHistorySchema + ".user_version") == kFormat)
            for (const auto& [table, column] : kCompanionTables) {
                CStatement has(db, "SELECT count(*) FROM pragma_table_info(?1,?2) WHERE name=?3");
                has.BindText(1, table);
                has.BindText(2, kHistorySchema);
                has.BindText(3, column);
                if (!has.Step() || has.ColumnInt(0) != 1) throw CHistoryDamage{};
            }
        return true;
    } catch (const CEngineError&) {
        if (attached) Detach(db);
        throw CHistoryDamage{};
    } catch (const CHistoryDamage&) {
        if (attached) Detach(db);
        throw;
    }
}

// Moves a companion that cannot be read out of the way, beside the database under a name of its own,
// and says so; the next command starts a new history.
bool SetAside(CUserInteractionNC& port, CDatabase& db) {
    const std::string path = HistoryPath(db.Path());
    std::error_code ec;
    std::string aside = path + ".damaged";
    for (int n = 2; std::filesystem::exists(std::filesystem::symlink_status(aside, ec)); ++n)
        aside = path + ".damaged" + std::to_string(n);
    std::filesystem::rename(path, aside, ec);
    if (ec) {
        port.ShowMessage("The history of this database cannot be read, and it could not be set aside "
                         "either:\n" +
                         path + "\n" + ec.message() + "\nCommands can still be run, but not undone.");
        return false;
    }
    // A journal of the damaged file must not be applied to the new one.
    if (std::filesystem::exists(std::filesystem::symlink_status(path + "-journal", ec)))
        std::filesystem::rename(path + "-journal", aside + "-journal", ec);
    port.ShowMessage("The history of this database was damaged and could not be read. It has been set aside "
                     "as:\n" +
                     aside + "\nThe commands run before can no longer be undone.");
    return true;
}

// Attaches the companion for a command: one that cannot be read is set aside first, and a new one
// attached. False where no history can be kept.
bool AttachForCommand(CUserInteractionNC& port, CDatabase& db) {
    try {
        return AttachReadable(db);
    } catch (const CHistoryDamage&) {
    }
    if (!SetAside(port, db)) return false;
    try {
        return Attach(db);
    } catch (const CEngineError&) {
        return false;
    }
}

// The companion attached for as long as the object lives. With a port it is attached for a command
// (see AttachForCommand); without one only to be read, and one that cannot be is not attached.
class CAttachment {
public:
    explicit CAttachment(CDatabase& db) : m_db(db) {
        try {
            m_attached = Attach(db);
        } catch (const CEngineError&) {
            m_attached = false;
        }
    }
    CAttachment(CUserInteractionNC& port, CDatabase& db) : m_db(db), m_attached(AttachForCommand(port, db)) {}
    ~CAttachment() { Release(); }
    CAttachment(const CAttachment&) = delete;
    CAttachment& operator=(const CAttachment&) = delete;
    bool Attached() const { return m_attached; }
    void Release() {
        if (m_attached) Detach(m_db);
        m_attached = false;
    }

private:
    CDatabase& m_db;
    bool m_attached = false;
};

// True when the attached companion is of our format and was made for this database: its identity is
// the one kept in the database's header, so a companion beside another file of that name is not used.
bool Belongs(CDatabase& db) {
    if (QueryInt(db, std::string("PRAGMA ") + kHistorySchema + ".user_version") != kFormat) return false;
    const int64_t id = QueryInt(db, "PRAGMA main.application_id");
    return id != 0 && QueryInt(db, "SELECT value FROM " + H("meta") + " WHERE key='identity'") == id;
}

// Whether the companion's command list has the detail column, which companions written before it
// was added lack.
bool HasDetail(CDatabase& db) {
    CStatement has(db, "SELECT count(*) FROM pragma_table_info('commands',?1) WHERE name='detail'");
    has.BindText(1, kHistorySchema);
    return has.Step() && has.ColumnInt(0) == 1;
}

// Inside a write transaction: makes the companion ours, replacing one that does not belong.
void Prepare(CDatabase& db) {
    if (Belongs(db)) {
        // An older companion keeps its commands and gains the column; programs that do not know it
        // read and write the others as before.
        if (!HasDetail(db)) db.Execute("ALTER TABLE " + H("commands") + " ADD COLUMN detail TEXT");
        return;
    }
    std::vector<std::string> old;
    {
        CStatement st(db, "SELECT name FROM " + H("sqlite_schema") + " WHERE type='table'");
        while (st.Step())
            old.push_back(st.ColumnText(0));
    }
    for (const auto& t : old)
        db.Execute("DROP TABLE IF EXISTS " + H(Quoted(t)));
    db.Execute("CREATE TABLE " + H("meta") + "(key TEXT PRIMARY KEY, value) WITHOUT ROWID");
    db.Execute("CREATE TABLE " + H("names") +
               "(code INTEGER PRIMARY KEY, tab TEXT NOT NULL, col TEXT NOT NULL, UNIQUE(tab,col))");
    db.Execute("CREATE TABLE " + H("commands") +
               "(seq INTEGER PRIMARY KEY, data INTEGER NOT NULL, caption TEXT, records INTEGER, time TEXT, "
               "filter TEXT, undone INTEGER NOT NULL DEFAULT 0, detail TEXT)");
    // The tables a command's values are kept in, with the digest it wrote first into the field.
    db.Execute("CREATE TABLE " + H("parts") +
               "(data INTEGER, code INTEGER, first INTEGER, PRIMARY KEY(data,code)) WITHOUT ROWID");
    // The AUTOINCREMENT counters before the command.
    db.Execute("CREATE TABLE " + H("counters") +
               "(data INTEGER, tab TEXT, seq INTEGER, PRIMARY KEY(data,tab)) WITHOUT ROWID");
    // The records an append-only command added, as the range of their rowids (above, upto]; its
    // table's part of records gets their marks only when the command is undone.
    db.Execute(
        "CREATE TABLE " + H("ranges") +
        "(data INTEGER, code INTEGER, above INTEGER, upto INTEGER, PRIMARY KEY(data,code)) WITHOUT ROWID");
    int64_t id = QueryInt(db, "PRAGMA main.application_id");
    if (id == 0) {
        std::random_device rd;
        std::uniform_int_distribution<int32_t> any(1, INT32_MAX);
        id = any(rd);
        db.Execute("PRAGMA main.application_id=" + std::to_string(id));
    }
    db.Execute("INSERT INTO " + H("meta") + " VALUES('identity'," + std::to_string(id) + "),('next',1)");
    db.Execute(std::string("PRAGMA ") + kHistorySchema + ".user_version=" + std::to_string(kFormat));
}

int64_t NextData(CDatabase& db) {
    const int64_t d = QueryInt(db, "SELECT value FROM " + H("meta") + " WHERE key='next'", 1);
    db.Execute("UPDATE " + H("meta") + " SET value=" + std::to_string(d + 1) + " WHERE key='next'");
    return d;
}

struct CCode {
    int64_t code;
    std::string table;
    std::string column;
    std::string first; // the digest written first, as SQL: a number or NULL
    std::string part;  // H(the part's table)
};

// The parts data holds values in.
std::vector<CCode> CodesOf(CDatabase& db, int64_t data) {
    std::vector<CCode> codes;
    CStatement st(db, "SELECT n.code,n.tab,n.col,p.first FROM " + H("parts") + " p JOIN " + H("names") +
                          " n ON n.code=p.code WHERE p.data=?1");
    st.BindInt(1, data);
    while (st.Step())
        codes.push_back({st.ColumnInt(0), st.ColumnText(1), st.ColumnText(2),
                         st.ColumnIsNull(3) ? "NULL" : std::to_string(st.ColumnInt(3)),
                         H(Part(data, st.ColumnInt(0)))});
    return codes;
}

void DropData(CDatabase& db, int64_t data) {
    for (const auto& c : CodesOf(db, data))
        db.Execute("DROP TABLE IF EXISTS " + c.part);
    for (const char* t : {"parts", "counters", "ranges"}) {
        CStatement del(db, "DELETE FROM " + H(t) + " WHERE data=?1");
        del.BindInt(1, data);
        del.Step();
    }
}

void DropCommands(CDatabase& db, const std::string& where) {
    std::vector<int64_t> data;
    {
        CStatement st(db, "SELECT data FROM " + H("commands") + " WHERE " + where);
        while (st.Step())
            data.push_back(st.ColumnInt(0));
    }
    for (int64_t d : data)
        DropData(db, d);
    db.Execute("DELETE FROM " + H("commands") + " WHERE " + where);
}

} // namespace

// The triggers of one recording and the digests each field was written first.
struct CHistoryScopeNC::CRecording {
    CDatabase& db;
    int64_t data;
    std::vector<std::string> triggers;
    std::vector<int64_t> codes;
    std::map<int64_t, int64_t> first;
    struct CAppended {
        std::string table;
        int64_t code = 0;  // of the table's part of records
        int64_t above = 0; // every record the command adds gets a greater rowid
    };
    std::vector<CAppended> appended;

    // Inside the transaction: a part for each field and each table's records, the triggers that write
    // what each change of the database's tables overwrites into them, and the AUTOINCREMENT counters.
    CRecording(CDatabase& d, int64_t dataNo, const std::vector<CTableInfo>& tables,
               const std::set<std::string>& appendOnly = {})
        : db(d), data(dataNo) {
        db.CreateFunction("nc_history_nv", 2, [this](CSqlCall& call) { NewValueFunction(first, call); });
        const std::string dn = std::to_string(data);
        db.Execute(
            "INSERT INTO " + H("counters") + " SELECT " + dn +
                ",name,seq FROM main.sqlite_sequence WHERE name IN (SELECT name FROM main.sqlite_schema)",
            false);
        for (const auto& t : tables) {
            const std::string on = " ON main." + Quoted(t.name);
            std::string columns, values;
            for (const auto& c : t.columns) {
                const int64_t code = NameCode(db, t.name, c);
                const std::string part = Part(data, code), q = Quoted(c);
                AddPart(code, "(id INTEGER PRIMARY KEY, old, nv)");
                const std::string name = "nc_history_u" + std::to_string(code);
                // Binary and by type: a change of letter case or of 1 to 1.0 is a change too.
                db.Execute("CREATE TEMP TRIGGER " + name + " AFTER UPDATE OF " + q + on + " WHEN old." + q +
                           " COLLATE BINARY IS NOT new." + q + " OR typeof(old." + q + ")<>typeof(new." + q +
                           ") BEGIN INSERT INTO " + part + "(id,old,nv) VALUES(old.rowid,old." + q +
                           ",nc_history_nv(" + std::to_string(code) + ",new." + q +
                           ")) ON CONFLICT(id) DO UPDATE SET nv=excluded.nv; END");
                triggers.push_back(name);
                columns += "," + q;
                values += ",old." + q;
            }
            // A deleted record whole; the fields' own parts keep values it had before the command changed
            // them.
            const int64_t mark = NameCode(db, t.name, kRowMark);
            const std::string rows = Part(data, mark), m = std::to_string(mark);
            AddPart(mark, "(\"#id\" INTEGER PRIMARY KEY, \"#first\", \"#last\"" + columns + ")");
            const std::string del = "nc_history_d" + m, ins = "nc_history_i" + m;
            db.Execute("CREATE TEMP TRIGGER " + del + " AFTER DELETE" + on + " BEGIN INSERT INTO " + rows +
                       "(\"#id\",\"#first\",\"#last\"" + columns + ") VALUES(old.rowid,'D','D'" + values +
                       ") ON CONFLICT(\"#id\") DO UPDATE SET \"#last\"='D'; END");
            triggers.push_back(del);
            if (appendOnly.count(t.name)) {
                // The records a long import adds are kept as the range of their rowids, which go
                // above the largest one and above the table's counter.
                appended.push_back(
                    {t.name, mark,
                     QueryInt(db, "SELECT max(coalesce((SELECT max(rowid) FROM main." + Quoted(t.name) +
                                      "),0),coalesce((SELECT seq FROM main.sqlite_sequence WHERE name=" +
                                      QuoteSql(t.name) + "),0))")});
                continue;
            }
            db.Execute("CREATE TEMP TRIGGER " + ins + " AFTER INSERT" + on + " BEGIN INSERT INTO " + rows +
                       "(\"#id\",\"#first\",\"#last\") VALUES(new.rowid,'I','I') ON CONFLICT(\"#id\") DO "
                       "UPDATE SET \"#last\"='I'; END");
            triggers.push_back(ins);
        }
    }
    ~CRecording() { Stop(); }
    CRecording(const CRecording&) = delete;
    CRecording& operator=(const CRecording&) = delete;

    void AddPart(int64_t code, const std::string& definition) {
        db.Execute("CREATE TABLE " + H(Part(data, code)) + definition);
        CStatement add(db, "INSERT INTO " + H("parts") + "(data,code) VALUES(?1,?2)");
        add.BindInt(1, data);
        add.BindInt(2, code);
        add.Step();
        codes.push_back(code);
    }

    void Stop() {
        for (const auto& t : triggers)
            db.Execute("DROP TRIGGER IF EXISTS temp." + t, false);
        triggers.clear();
        db.DropFunction("nc_history_nv", 2);
    }

    // Inside the transaction, when the work is done: the parts nothing was written into go, the others
    // keep the digest written first.
    void Keep() {
        Stop();
        std::set<int64_t> ranged;
        for (const auto& a : appended) {
            const int64_t upto = QueryInt(db, "SELECT coalesce(max(rowid),0) FROM main." + Quoted(a.table));
            if (upto <= a.above) continue;
            CStatement add(db, "INSERT INTO " + H("ranges") + "(data,code,above,upto) VALUES(?1,?2,?3,?4)");
            add.BindInt(1, data);
            add.BindInt(2, a.code);
            add.BindInt(3, a.above);
            add.BindInt(4, upto);
            add.Step();
            ranged.insert(a.code);
        }
        for (int64_t code : codes) {
            const std::string part = H(Part(data, code));
            if (!ranged.count(code) && QueryInt(db, "SELECT EXISTS(SELECT 1 FROM " + part + ")") == 0) {
                db.Execute("DROP TABLE " + part);
                db.Execute("DELETE FROM " + H("parts") + " WHERE data=" + std::to_string(data) +
                           " AND code=" + std::to_string(code));
            } else if (const auto f = first.find(code); f != first.end()) {
                db.Execute("UPDATE " + H("parts") + " SET first=" + std::to_string(f->second) +
                           " WHERE data=" + std::to_string(data) + " AND code=" + std::to_string(code));
            }
        }
    }
};

namespace {

struct CRange {
    int64_t code;
    std::string table;
    int64_t above, upto;
};

std::vector<CRange> RangesOf(CDatabase& db, int64_t data) {
    std::vector<CRange> ranges;
    CStatement st(db, "SELECT r.code,n.tab,r.above,r.upto FROM " + H("ranges") + " r JOIN " + H("names") +
                          " n ON n.code=r.code WHERE r.data=?1");
    st.BindInt(1, data);
    while (st.Step())
        ranges.push_back({st.ColumnInt(0), st.ColumnText(1), st.ColumnInt(2), st.ColumnInt(3)});
    return ranges;
}

// Inside the flip's transaction: the records an append-only command added get their marks, so that
// the flip treats them as any other command's.
void MarkRanges(CDatabase& db, int64_t data) {
    for (const auto& r : RangesOf(db, data))
        db.Execute("INSERT INTO " + H(Part(data, r.code)) +
                   "(\"#id\",\"#first\",\"#last\") SELECT rowid,'I','I' FROM main." + Quoted(r.table) +
                   " WHERE rowid>" + std::to_string(r.above) + " AND rowid<=" + std::to_string(r.upto) +
                   " ON CONFLICT(\"#id\") DO UPDATE SET \"#last\"='I'");
    CStatement del(db, "DELETE FROM " + H("ranges") + " WHERE data=?1");
    del.BindInt(1, data);
    del.Step();
}

// The records data holds values of: a record counts once, whatever the command did to it.
int64_t RecordsOf(CDatabase& db, int64_t data) {
    std::map<std::string, std::vector<std::string>> byTable;
    for (const auto& c : CodesOf(db, data))
        byTable[c.table].push_back(c.part);
    std::map<std::string, std::string> outside; // the parts' records outside a table's range
    int64_t records = 0;
    for (const auto& r : RangesOf(db, data)) {
        // An append-only command adds its records one after the other: their rowids follow on.
        records += r.upto - r.above;
        outside[r.table] = " WHERE rowid<=" + std::to_string(r.above) + " OR rowid>" + std::to_string(r.upto);
    }
    for (const auto& [table, parts] : byTable) {
        std::string ids;
        for (const auto& p : parts)
            ids += (ids.empty() ? "SELECT rowid FROM " : " UNION SELECT rowid FROM ") + p;
        records += QueryInt(db, "SELECT count(*) FROM (" + ids + ")" + outside[table]);
    }
    return records;
}

// Drops the oldest commands beyond the bounds; the newest stays, so the command just run can be undone.
void Bound(CDatabase& db) {
    const std::string oldest = "seq=(SELECT min(seq) FROM " + H("commands") + ")";
    while (QueryInt(db, "SELECT count(*) FROM " + H("commands")) > kHistoryCommands)
        DropCommands(db, oldest);
    const std::string p = std::string("PRAGMA ") + kHistorySchema + ".";
    while (QueryInt(db, "SELECT count(*) FROM " + H("commands")) > 1 &&
           (QueryInt(db, p + "page_count") - QueryInt(db, p + "freelist_count")) *
                   QueryInt(db, p + "page_size") >
               kHistoryBytes)
        DropCommands(db, oldest);
}

} // namespace

std::string HistoryPath(const std::string& databasePath) {
    return databasePath + "-history";
}

CHistoryScopeNC::CHistoryScopeNC(CUserInteractionNC& port, CDatabase& db, std::string caption,
                                 std::string filter, std::string detail)
    : m_db(db), m_caption(std::move(caption)), m_filter(std::move(filter)), m_detail(std::move(detail)) {
    m_attached = AttachForCommand(port, m_db);
}

CHistoryScopeNC::~CHistoryScopeNC() {
    if (!m_attached) return;
    m_recording.reset();
    Detach(m_db);
}

void CHistoryScopeNC::Begin() {
    if (!m_attached) return;
    Prepare(m_db);
    m_data = NextData(m_db);
    CStatement add(m_db, "INSERT INTO " + H("commands") +
                             "(data,caption,records,time,filter,undone,detail) VALUES(?1,?2,0,?3,?4,0,?5)");
    add.BindInt(1, m_data);
    add.BindText(2, m_caption);
    add.BindText(3, LocalTimeText());
    add.BindText(4, m_filter);
    add.BindText(5, m_detail);
    add.Step();
    m_recording = std::make_unique<CRecording>(m_db, m_data, Tables(m_db), m_appendOnly);
}

void CHistoryScopeNC::Finish() {
    if (!m_attached || m_data == 0) return;
    m_recording->Keep();
    m_recording.reset();
    const int64_t records = RecordsOf(m_db, m_data);
    if (records == 0) {
        DropCommands(m_db, "data=" + std::to_string(m_data));
        return;
    }
    // A command that changed something ends what could be redone; one that changed nothing leaves it.
    DropCommands(m_db, "undone<>0");
    CStatement set(m_db, "UPDATE " + H("commands") + " SET records=?1 WHERE data=?2");
    set.BindInt(1, records);
    set.BindInt(2, m_data);
    set.Step();
    Bound(m_db);
}

namespace {

// The commands of the attached companion, newest first.
std::vector<CHistoryEntryNC> Entries(CDatabase& db) {
    std::vector<CHistoryEntryNC> entries;
    if (!Belongs(db)) return entries;
    const std::string detail = HasDetail(db) ? "detail" : "NULL";
    CStatement st(db, "SELECT seq,caption,records,time,filter,undone," + detail + " FROM " + H("commands") +
                          " ORDER BY seq DESC");
    while (st.Step())
        entries.push_back({st.ColumnInt(0), st.ColumnText(1), st.ColumnInt(2), st.ColumnText(3),
                           st.ColumnText(4), st.ColumnInt(5) != 0, st.ColumnText(6)});
    return entries;
}

bool CompanionThere(const std::string& databasePath) {
    std::error_code ec;
    return std::filesystem::exists(std::filesystem::symlink_status(HistoryPath(databasePath), ec));
}

} // namespace

std::vector<CHistoryEntryNC> ReadHistory(CDatabase& db) {
    if (!CompanionThere(db.Path())) return {};
    CAttachment attachment(db);
    if (!attachment.Attached()) return {};
    try {
        return Entries(db);
    } catch (const CEngineError&) {
        return {}; // a damaged companion: the next command sets it aside and says so
    }
}

std::string HistoryEntryText(const CHistoryEntryNC& entry) {
    return entry.detail.empty() ? entry.caption : entry.caption + ": " + entry.detail;
}

namespace {

std::string MenuText(const char* verb, const CHistoryEntryNC& e) {
    return std::string(verb) + " " + e.caption + " (" + CountText(e.records, "record", "records") + ", " +
           e.time.substr(0, 16) + ")";
}

// Undo flips the newest command that is done, redo the oldest undone one (undone ones are all newer).
const CHistoryEntryNC* FlipTarget(const std::vector<CHistoryEntryNC>& history, bool undo) {
    if (undo) {
        for (const auto& e : history)
            if (!e.undone) return &e;
        return nullptr;
    }
    const CHistoryEntryNC* target = nullptr;
    for (const auto& e : history)
        if (e.undone) target = &e;
    return target;
}

const CCode* RowsOf(const std::vector<CCode>& codes, const std::string& table) {
    for (const auto& c : codes)
        if (c.table == table && c.column == kRowMark) return &c;
    return nullptr;
}

// Inside the flip's transaction: the records whose values are no longer those the command (or the
// undo) left, which setting back would overwrite.
int64_t ChangedSince(CDatabase& db, const std::vector<CCode>& codes) {
    db.Execute(
        "CREATE TEMP TABLE IF NOT EXISTS nc_history_changed(tab TEXT, id INTEGER, PRIMARY KEY(tab,id))");
    db.Execute("DELETE FROM temp.nc_history_changed");
    for (const auto& c : codes) {
        const std::string t = "main." + Quoted(c.table);
        std::string sql = "INSERT OR IGNORE INTO temp.nc_history_changed SELECT " + QuoteSql(c.table) +
                          ",v.rowid FROM " + c.part + " v LEFT JOIN " + t + " x ON x.rowid=v.rowid WHERE ";
        if (c.column == kRowMark) {
            // A record the command deleted that is there again.
            sql += "v.\"#last\"='D' AND x.rowid IS NOT NULL";
        } else {
            // Records the command inserted or deleted are counted by their marks.
            if (const CCode* rows = RowsOf(codes, c.table))
                sql += "v.rowid NOT IN (SELECT rowid FROM " + rows->part + ") AND ";
            sql += "(x.rowid IS NULL OR nc_history_digest(x." + Quoted(c.column) + ") IS NOT coalesce(v.nv," +
                   c.first + "))";
        }
        db.Execute(sql);
    }
    return QueryInt(db, "SELECT count(*) FROM temp.nc_history_changed");
}

const CCode* FieldOf(const std::vector<CCode>& codes, const std::string& table, const std::string& column) {
    for (const auto& c : codes)
        if (c.table == table && c.column == column) return &c;
    return nullptr;
}

// Records that will still refer to a record the flip deletes once their own fields are set back, and
// that the flip does not delete themselves: the cascade would take them along.
int64_t LinkedRecords(CDatabase& db, const std::vector<CTableInfo>& tables, const std::vector<CCode>& codes) {
    int64_t linked = 0;
    for (const auto& child : tables) {
        CStatement fks(db, "SELECT \"table\",\"from\",\"to\" FROM pragma_foreign_key_list(?1)");
        fks.BindText(1, child.name);
        while (fks.Step()) {
            const std::string parent = fks.ColumnText(0);
            const CCode* rows = RowsOf(codes, parent);
            if (!rows || fks.ColumnIsNull(2)) continue;
            const std::string from = fks.ColumnText(1);
            // The value the field holds after the flip: the one kept in the history where there is one.
            std::string value = "c." + Quoted(from);
            if (const CCode* field = FieldOf(codes, child.name, from))
                value = "CASE WHEN c.rowid IN (SELECT id FROM " + field->part + ") THEN (SELECT old FROM " +
                        field->part + " v WHERE v.id=c.rowid) ELSE " + value + " END";
            // Each record looked up by its value in the parent's key, not the parent's records each
            // searched for among all records.
            std::string sql = "SELECT count(*) FROM main." + Quoted(child.name) + " c CROSS JOIN main." +
                              Quoted(parent) + " p ON p." + Quoted(fks.ColumnText(2)) + "=" + value +
                              " WHERE p.rowid IN (SELECT rowid FROM " + rows->part + ")";
            if (const CCode* own = RowsOf(codes, child.name))
                sql += " AND c.rowid NOT IN (SELECT rowid FROM " + own->part + ")";
            linked += QueryInt(db, sql);
        }
    }
    return linked;
}

// Sets the fields of t's records back to the values the codes keep; only, where given, narrows the
// records further (SQL over the rowid, starting with AND).
void RestoreFields(CDatabase& db, const CTableInfo& t, const std::vector<CCode>& codes,
                   const std::string& only) {
    const std::string table = "main." + Quoted(t.name);
    for (const auto& c : codes) {
        if (c.table != t.name || c.column == kRowMark) continue;
        if (std::find(t.columns.begin(), t.columns.end(), c.column) == t.columns.end()) continue;
        // Not UPDATE ... FROM: its join may walk the table along some index, out of rowid order,
        // which on a large table costs a page read per record.
        db.Execute("UPDATE " + table + " SET " + Quoted(c.column) + "=(SELECT old FROM " + c.part +
                   " v WHERE v.id=" + table + ".rowid) WHERE rowid IN (SELECT id FROM " + c.part + ")" +
                   only);
    }
}

// Puts back what data holds: records the command inserted go, records it deleted come back with their
// IDs, fields get their old values, AUTOINCREMENT counters their old count.
void Restore(CDatabase& db, int64_t data, const std::vector<CTableInfo>& tables,
             const std::vector<CCode>& codes) {
    // The fields first, so that a record the command made refer to a record it added refers to its old
    // one again before that goes: the cascade takes only what LinkedRecords counted. Until the commit a
    // record may refer to one that comes back only below.
    db.Execute("PRAGMA defer_foreign_keys=ON");
    for (const auto& t : tables)
        RestoreFields(db, t, codes, "");
    // Children first: whatever holds a marked ID now goes (inserted, or there again since).
    for (auto t = tables.rbegin(); t != tables.rend(); ++t)
        if (const CCode* rows = RowsOf(codes, t->name))
            db.Execute("DELETE FROM main." + Quoted(t->name) + " WHERE rowid IN (SELECT rowid FROM " +
                       rows->part + ")");
    for (const auto& t : tables) {
        const CCode* rows = RowsOf(codes, t.name);
        if (!rows) continue;
        // The fields the table still has; a field added since gets its default.
        std::string columns;
        CStatement kept(db, "SELECT name FROM pragma_table_info(?1,?2)");
        kept.BindText(1, Part(data, rows->code));
        kept.BindText(2, kHistorySchema);
        while (kept.Step()) {
            const std::string c = kept.ColumnText(0);
            if (std::find(t.columns.begin(), t.columns.end(), c) != t.columns.end())
                columns += "," + Quoted(c);
        }
        db.Execute("INSERT INTO main." + Quoted(t.name) + "(rowid" + columns + ") SELECT \"#id\"" + columns +
                   " FROM " + rows->part + " WHERE \"#first\"='D'");
        // Re-inserted records too: a field the command changed before it deleted the record.
        RestoreFields(db, t, codes,
                      " AND rowid IN (SELECT \"#id\" FROM " + rows->part + " WHERE \"#first\"='D')");
    }
    CStatement seqs(db, "SELECT tab,seq FROM " + H("counters") + " WHERE data=?1");
    seqs.BindInt(1, data);
    while (seqs.Step()) {
        const std::string t = seqs.ColumnText(0);
        db.Execute("UPDATE main.sqlite_sequence SET seq=max(" + std::to_string(seqs.ColumnInt(1)) +
                   ",(SELECT coalesce(max(rowid),0) FROM main." + Quoted(t) + ")) WHERE name=" + QuoteSql(t));
    }
}

// The parts data names that the companion does not hold: a damaged entry.
bool PartsMissing(CDatabase& db, const std::vector<CCode>& codes) {
    for (const auto& c : codes) {
        CStatement has(db, "SELECT count(*) FROM " + H("sqlite_schema") + " WHERE type='table' AND name=?1");
        has.BindText(1, c.part.substr(std::strlen(kHistorySchema) + 1));
        if (!has.Step() || has.ColumnInt(0) != 1) return true;
    }
    return false;
}

CHistoryResultNC Flip(CUserInteractionNC& port, CDatabase& db, bool undo) {
    CHistoryResultNC result;
    result.outcome = COutcomeNC::Of(OutcomeKind::Empty);
    if (!CompanionThere(db.Path())) return result;
    CAttachment attachment(port, db);
    if (!attachment.Attached()) return result;
    // The command the user is told of; under the write lock the one to flip is chosen anew, as other
    // programs may have run or flipped commands in between.
    std::optional<CHistoryEntryNC> seen;
    const auto history = Entries(db);
    if (const CHistoryEntryNC* e = FlipTarget(history, undo)) seen = *e;
    if (!seen) return result;
    result.caption = seen->caption;
    result.records = seen->records;
    const std::string verb = undo ? "Undo " : "Redo ";
    bool damaged = false, dropped = false;
    // The flip is no command of its own in the history: it turns the entry it flips.
    result.outcome = RunRecorded(
        port, db,
        CRecordedRunNC(verb + seen->caption, "Collections")
            .Total(std::max<int64_t>(seen->records, 1))
            .NotUndoable(),
        [&](CRecordedWorkNC& w) -> int64_t {
            const auto now = Entries(db);
            const bool seenAsSeen = std::any_of(now.begin(), now.end(), [&](const CHistoryEntryNC& e) {
                return e.seq == seen->seq && e.undone == seen->undone;
            });
            const CHistoryEntryNC* target = FlipTarget(now, undo);
            if (!seenAsSeen || !target)
                throw CRefusalNC{"\"" + seen->caption + "\" has been " + (undo ? "undone" : "redone") +
                                 " by another program meanwhile.\nNothing was changed."};
            result.caption = target->caption;
            result.records = target->records;
            const int64_t data = QueryInt(
                db, "SELECT data FROM " + H("commands") + " WHERE seq=" + std::to_string(target->seq), -1);
            MarkRanges(db, data);
            const auto tables = Tables(db);
            const auto codes = CodesOf(db, data);
            // Every command in the history changed something: an entry without its values is damage.
            if (codes.empty() || PartsMissing(db, codes)) {
                damaged = true;
                throw CRefusalNC{};
            }
            if (const int64_t linked = LinkedRecords(db, tables, codes); linked > 0)
                throw CEngineError(EngineErrorNo::RelatedRecord,
                                   CountText(linked, "record refers", "records refer") +
                                       " to records that \"" + verb + target->caption +
                                       "\" would delete.\nNothing was changed.");
            if (const int64_t changed = ChangedSince(db, codes); changed > 0) {
                const std::string text = std::to_string(changed) + " of the records of \"" + target->caption +
                                         "\" " + std::string(CountWord(changed, "has", "have")) +
                                         " been changed since.\n" + verb +
                                         "sets them back too, and their later changes are lost.\n\n"
                                         "Do you want to go on?";
                if (port.Ask(text, verb + target->caption, Buttons::YesNo, MessageIcon::Question) !=
                    Answer::Yes)
                    throw CRefusalNC{}; // the user keeps the records as they are; nothing more to say
            }
            const int64_t flipped = NextData(db);
            {
                CHistoryScopeNC::CRecording recording(db, flipped, tables);
                Restore(db, data, tables, codes);
                recording.Keep();
            }
            if (RecordsOf(db, flipped) == 0) {
                // Its records are gone, or hold what they held before it again: the entry has nothing
                // left to flip, and it would block the commands before it.
                DropData(db, flipped);
                DropCommands(db, "seq=" + std::to_string(target->seq));
                dropped = true;
                w.empty = true;
                return 0;
            }
            DropData(db, data);
            db.Execute("UPDATE " + H("commands") + " SET data=" + std::to_string(flipped) +
                       ",undone=" + (undo ? "1" : "0") + " WHERE seq=" + std::to_string(target->seq));
            return target->records;
        });
    if (damaged) {
        attachment.Release();
        SetAside(port, db);
        result.outcome = COutcomeNC::Of(OutcomeKind::Failed, "The history of this database was damaged.");
    } else if (dropped) {
        const std::string text = "Nothing of \"" + result.caption + "\" could be " +
                                 (undo ? "undone" : "redone") +
                                 ": its records are gone or hold those values again.\nIt has been taken off "
                                 "the history; nothing was changed.";
        port.ShowMessage(text);
        result.outcome = COutcomeNC::Of(OutcomeKind::Refused, text);
    }
    return result;
}

} // namespace

std::string UndoMenuText(const std::vector<CHistoryEntryNC>& history) {
    const auto* e = FlipTarget(history, true);
    return e ? MenuText("Undo", *e) : std::string();
}

std::string RedoMenuText(const std::vector<CHistoryEntryNC>& history) {
    const auto* e = FlipTarget(history, false);
    return e ? MenuText("Redo", *e) : std::string();
}

CHistoryResultNC UndoLatestCommand(CUserInteractionNC& port, CDatabase& db) {
    return Flip(port, db, true);
}

CHistoryResultNC RedoLatestCommand(CUserInteractionNC& port, CDatabase& db) {
    return Flip(port, db, false);
}

bool ClearHistory(CUserInteractionNC& port, CDatabase& db) {
    const std::string path = HistoryPath(db.Path());
    if (!CompanionThere(db.Path())) return true;
    if (db.IsReadOnly() || db.InTransaction()) {
        port.ShowMessage("The history of this database cannot be changed.");
        return false;
    }
    {
        CAttachment attachment(db);
        try {
            if (attachment.Attached()) {
                {
                    CTransaction tx(db, TransactionKind::Immediate);
                    if (Belongs(db)) DropCommands(db, "1");
                    tx.Commit();
                }
                db.Execute(std::string("VACUUM ") + kHistorySchema);
                return true;
            }
        } catch (const CEngineError& e) {
            if (e.Number() == EngineErrorNo::Locked) {
                port.ShowMessage(kDatabaseBusyMessage);
                return false;
            }
            // A companion that cannot be read is emptied by taking it away.
        }
    }
    // What is there is no history that can be emptied (damaged, or no file at all): it goes.
    std::error_code ec;
    if (std::filesystem::is_directory(std::filesystem::symlink_status(path, ec))) {
        // A folder of that name may hold the user's files: it is set aside, not deleted.
        return SetAside(port, db);
    }
    std::filesystem::remove(path + "-journal", ec);
    if (!std::filesystem::remove(path, ec) || ec) {
        port.ShowMessage("The history of this database cannot be removed:\n" + path + "\n" + ec.message());
        return false;
    }
    return true;
}

} // namespace nc
