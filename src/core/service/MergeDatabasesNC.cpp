/*
 * Merges and adds databases of the same structure by attaching the source as "src" and the
 * question database as "q" to the goal. The main run merges WorkNames by name, then appends
 * Collections or merges them by occurrence identifier. It fills gaps in goal records and parks
 * records whose values conflict in the question database under the goal record's ID.
 * ControlMerging later walks those parked records and lets the user take the source values or keep
 * the goal. AddDatabases appends every source record in one statement and falls back to one record
 * at a time when the goal refuses one. CheckPreconditionsForAddition lists the source records that
 * already exist in the goal.
 */
#include "core/service/MergeDatabasesNC.h"

#include "core/app/IdentifyDatabase.h"
#include "core/app/JetOpeningNC.h"
#include "core/app/RecordStatusNC.h"
#include "core/db/BackupCopies.h"
#include "core/db/CProgressNC.h"
#include "core/db/DBStructureFunctionsNC.h"
#include "core/db/NumberConversions.h"
#include "core/db/TextFunctions.h"
#include "core/engine/CDatabase.h"
#include "core/engine/CEngineError.h"
#include "core/engine/CStatement.h"
#include "core/engine/OccurrenceIds.h"
#include "core/port/CountTextNC.h"

#include <algorithm>
#include <filesystem>

namespace nc {

namespace {

namespace fs = std::filesystem;

// The selection flags. A merge without a key reads them from the source as 0, and the main run
// clears them in the goal beforehand.
constexpr const char* kMarks[] = {"Selection", "SelectionTemp", "SelectionTemp_2"};
// Fields whose null source value is parked as empty text.
constexpr const char* kEmptyWhenNull[] = {
    "PNR", "Date", "Name", "CollectionNumber", "ChangeDate", "SpeciesName", "VegetationClass", "LayerCode"};

// Done: the table went through; Failed: a record could not be keyed or the engine raised an error,
// with a message already shown; Stopped: the user stopped the run.
enum class TableResult { Done, Failed, Stopped };

bool IsMark(const std::string& field) {
    return std::any_of(std::begin(kMarks), std::end(kMarks), [&](const char* m) { return field == m; });
}

bool IsText(const CFieldInfo& f) {
    return f.type == FieldType::Text || f.type == FieldType::Memo;
}

// Maps the stored kind of a column to a variant; a blob is read as text into a Binary variant.
CVariant ColumnVariant(const CStatement& st, int col) {
    switch (st.ColumnKind(col)) {
    case StorageKind::Integer:
        return CVariant::FromLong(st.ColumnInt(col));
    case StorageKind::Real:
        return CVariant::FromDouble(st.ColumnDouble(col));
    case StorageKind::Text:
        return CVariant::FromText(st.ColumnText(col));
    case StorageKind::Null:
        return CVariant::Null();
    case StorageKind::Blob:
        break;
    }
    return CVariant::Other(VariantKind::Binary, st.ColumnText(col));
}

// Null and Empty give ""; integer kinds go through AsInt, floating kinds through DoubleText, and
// everything else through AsText.
std::string ValueText(const CVariant& v) {
    switch (v.Kind()) {
    case VariantKind::Empty:
    case VariantKind::Null:
        return {};
    case VariantKind::Boolean:
    case VariantKind::Integer:
    case VariantKind::Long:
    case VariantKind::Byte:
        return std::to_string(v.AsInt());
    case VariantKind::Single:
    case VariantKind::Double:
        return DoubleText(v.AsDouble());
    default:
        return v.AsText();
    }
}

// Byte and Single are not listed here, so SameValue compares them by their text.
bool IsNumber(const CVariant& v) {
    return v.Kind() == VariantKind::Long || v.Kind() == VariantKind::Double ||
           v.Kind() == VariantKind::Integer || v.Kind() == VariantKind::Boolean;
}

// A null equals only another null. Two numbers compare as doubles, so Long 3 equals Double 3.0;
// everything else compares by its exact text.
bool SameValue(const CVariant& a, const CVariant& b) {
    if (a.IsNull() || b.IsNull()) return a.IsNull() && b.IsNull();
    if (IsNumber(a) && IsNumber(b)) return a.AsDouble() == b.AsDouble();
    return ValueText(a) == ValueText(b);
}

// Text as the merge compares it: blanks around it and letter case do not count, as for "=".
std::string Comparable(const CVariant& v) {
    return Upper(Trim(ValueText(v)));
}

// The goal's gap may be filled from the source; the source's gap never counts against the goal.
// Because the text comes from Comparable, "unknown" and " Unknown " are gaps too.
bool IsGap(const std::string& comparable) {
    return comparable.empty() || comparable == "UNKNOWN";
}

// The path is bound as a parameter, while the alias is pasted into the SQL; the tables are then
// reached as alias.[Table].
void Attach(CDatabase& db, const std::string& path, const char* alias) {
    CStatement st(db, std::string("ATTACH DATABASE ?1 AS ") + alias);
    st.BindText(1, path);
    st.Step();
}

// The argument is already qualified and bracketed, e.g. "src.[Collections]"; with no result row
// the count is 0.
int64_t CountRecords(CDatabase& db, const std::string& qualifiedTable) {
    CStatement st(db, "SELECT count(*) FROM " + qualifiedTable);
    return st.Step() ? st.ColumnInt(0) : 0;
}

// Every species name of the source's collections that the goal lacks becomes a goal work name,
// so that no appended record is refused by the relation.
void EnsureWorkNames(CDatabase& db) {
    // Runs before the bulk append of AddDatabases. DISTINCT and NOT EXISTS insert each missing
    // name once, and null names are left out.
    db.Execute(
        "INSERT INTO main.[WorkNames] ([Name]) SELECT DISTINCT s.[SpeciesName] FROM src.[Collections] s "
        "WHERE s.[SpeciesName] IS NOT NULL AND NOT EXISTS (SELECT 1 FROM main.[WorkNames] w WHERE "
        "w.[Name]=s.[SpeciesName])");
}

// ?1 appears twice and takes the one bound value; a null name inserts nothing.
void EnsureWorkName(CDatabase& db, const CVariant& name) {
    if (name.IsNull()) return;
    CStatement st(db, "INSERT INTO main.[WorkNames] ([Name]) SELECT ?1 WHERE NOT EXISTS (SELECT 1 FROM "
                      "main.[WorkNames] WHERE [Name]=?1)");
    st.BindText(1, ValueText(name));
    st.Step();
}

// Takes the expected definition of the table, not the one read from a file. With ID left out, no
// insert built from this list copies an ID and no update sets one.
std::vector<CFieldInfo> FieldsButId(CUserInteractionNC& port, const std::string& table) {
    std::vector<CFieldInfo> out;
    for (auto& f : ExpectedTableDef(port, table).fields)
        if (f.name != "ID") out.push_back(std::move(f));
    return out;
}

// With prefix "s." the fields A and B give "s.[A],s.[B]".
std::string ColumnList(const std::vector<CFieldInfo>& fields, const std::string& prefix = {}) {
    std::string out;
    for (const auto& f : fields)
        out += (out.empty() ? "" : ",") + prefix + Bracket(f.name);
    return out;
}

// The source's value of a field as an appended record takes it: a record keeps its occurrence
// identifier, unless the goal holds that one already (the same record once more), where it gets one
// of its own, so that no two records share one.
std::string AppendedColumn(const CFieldInfo& f, const std::string& source) {
    // For any other field this is just "s.[Name]". For the occurrence identifier, a source value
    // already present in the goal's Collections is replaced by a freshly made one.
    const std::string column = source + "." + Bracket(f.name);
    if (f.name != kOccurrenceIdField) return column;
    return "CASE WHEN EXISTS (SELECT 1 FROM main.[Collections] x WHERE x.[OccurrenceID]=" + column +
           ") THEN " + kOccurrenceIdFunction + "() ELSE " + column + " END";
}

std::string AppendedColumns(const std::vector<CFieldInfo>& fields, const std::string& source) {
    std::string out;
    for (const auto& f : fields)
        out += (out.empty() ? "" : ",") + AppendedColumn(f, source);
    return out;
}

// Parameters(3) gives "?1,?2,?3"; Parameters(2, 5) gives "?5,?6"; a count of 0 gives "".
std::string Parameters(size_t count, int first = 1) {
    std::string out;
    for (size_t i = 0; i < count; ++i)
        out += (i ? ",?" : "?") + std::to_string(first + static_cast<int>(i));
    return out;
}

bool Confirm(CUserInteractionNC& port, bool confirm, const std::string& text, const std::string& title) {
    // With confirm false the run goes ahead without a question.
    return !confirm || port.Ask(text, title, Buttons::OkCancel, MessageIcon::Information) == Answer::Ok;
}

// Both files must be databases of the latest structure, and two different files.
bool ReadyForMerge(CUserInteractionNC& port, const std::string& source, const std::string& goal) {
    std::error_code ec;
    // The error_code form returns false when the check fails, e.g. for a missing file; the
    // identification below then deals with that file. Two paths to one file, such as a relative
    // and an absolute one, count as the same file.
    if (fs::equivalent(source, goal, ec)) {
        port.ShowMessage("The source and the goal must be two different databases.");
        return false;
    }
    // A Jet file is converted first (after asking), as wherever a database is opened.
    return IdentifyOrConvert(port, source) == "current" && IdentifyOrConvert(port, goal) == "current";
}

// Merges one table inside one transaction. Run chooses between appending all records and merging
// by key. Step and Write share m_shown with Run, so an engine error is reported once.
class CMergeTableNC {
public:
    CMergeTableNC(CUserInteractionNC& port, CDatabase& db, const std::string& table, bool sourceMarksReset,
                  CMergeCountsNC& counts)
        : m_port(port), m_db(db), m_table(table), m_fields(FieldsButId(port, table)),
          m_sourceMarksReset(sourceMarksReset), m_counts(counts) {}

    // key: the bracketed key field, or empty to append every source record.
    TableResult Run(const std::string& key) {
        try {
            // Clearing the question table inside the transaction means a rolled-back table also
            // keeps the parked records of an earlier run.
            CTransaction tx(m_db, TransactionKind::Immediate);
            m_db.Execute("DELETE FROM q." + Bracket(m_table));
            const int64_t total = CountRecords(m_db, "src." + Bracket(m_table));
            std::optional<CProgressNC> progress;
            // Small tables get no progress at all, and the merge functions then receive a null
            // pointer.
            if (total >= kProgressFromRecords) progress.emplace(m_port, "Merge", m_table, total);
            const bool ok = key.empty() ? AppendAll(progress ? &*progress : nullptr)
                                        : MergeByKey(key, progress ? &*progress : nullptr);
            if (progress) progress->Finish();
            // A record that cannot be keyed ends the table; the records merged before it stay.
            tx.Commit();
            return ok ? TableResult::Done : TableResult::Failed;
        } catch (const CEngineError& e) {
            // Anything else rolls the table back: the goal stays as it was before this table.
            if (e.Number() == EngineErrorNo::Stopped) return TableResult::Stopped;
            // Step has already shown the error with its own number when m_shown is set.
            if (!m_shown)
                m_port.ShowMessage("Error 349389: Update impossible\nTable: [" + m_table +
                                   "]\nMessage: " + e.Description());
            return TableResult::Failed;
        }
    }

private:
    std::string SourceColumn(const CFieldInfo& f) const {
        // A mark field that is being reset becomes the literal 0 in the SELECT; every other field
        // goes through AppendedColumn.
        return m_sourceMarksReset && IsMark(f.name) ? std::string("0") : AppendedColumn(f, "s");
    }

    bool AppendAll(CProgressNC* progress) {
        std::string select;
        for (const auto& f : m_fields)
            select += (select.empty() ? "" : ",") + SourceColumn(f);
        // One INSERT ... SELECT in the source's rowid order keeps the records in their source
        // sequence; the count that Execute returns is added to appended.
        const std::string sql = "INSERT INTO main." + Bracket(m_table) + " (" + ColumnList(m_fields) +
                                ") SELECT " + select + " FROM src." + Bracket(m_table) +
                                " s ORDER BY s.rowid";
        if (!progress) {
            m_counts.appended += m_db.Execute(sql);
            return true;
        }
        // One statement gives no steps of its own, so its progress goes through CSqlProgressNC,
        // which is ended right after it.
        CSqlProgressNC sqlProgress(m_db, *progress);
        m_counts.appended += m_db.Execute(sql);
        sqlProgress.End();
        return true;
    }

    bool MergeByKey(const std::string& key, CProgressNC* progress) {
        const size_t n = m_fields.size();
        // A source record is compared only with goal records from before the run: one the run has
        // appended is a source record itself, and a later source record with its key is no change of it.
        int64_t lastBefore = 0;
        {
            // For an empty goal max(rowid) is null, lastBefore stays 0, and no goal row can match,
            // so every source record is appended.
            CStatement last(m_db, "SELECT max(rowid) FROM main." + Bracket(m_table));
            if (last.Step() && !last.ColumnIsNull(0)) lastBefore = last.ColumnInt(0);
        }
        // Column layout for n fields: 0 is s.rowid, 1..n the source fields, n+1 the key, n+2 the
        // goal's ID, n+3.. the goal fields. With n = 3: key 4, goal ID 5, goal fields 6 to 8.
        std::string select =
            "s.rowid," + ColumnList(m_fields, "s.") + ",s." + key + ",g.[ID]," + ColumnList(m_fields, "g.");
        // LEFT JOIN: a null goal ID means no earlier goal record has the key. Records appended
        // during the loop have rowids above lastBefore and stay out of the join. A key shared by
        // several earlier goal records gives one row for each of them.
        CStatement rows(m_db, "SELECT " + select + " FROM src." + Bracket(m_table) + " s LEFT JOIN main." +
                                  Bracket(m_table) + " g ON g." + key + "=s." + key +
                                  " AND g.rowid<=?1 ORDER BY s.rowid");
        rows.BindInt(1, lastBefore);
        CStatement append(m_db, "INSERT INTO main." + Bracket(m_table) + " (" + ColumnList(m_fields) +
                                    ") VALUES (" + Parameters(n) + ")");
        // ?1 takes the goal record's ID and ?2..?n+1 the source fields, in the order of m_fields.
        CStatement park(m_db, "INSERT INTO q." + Bracket(m_table) + " ([ID]," + ColumnList(m_fields) +
                                  ") VALUES (" + Parameters(n + 1) + ")");
        // One UPDATE per field, prepared only the first time that field is filled, then reset and
        // reused.
        std::vector<CStatement> fill(n);
        std::vector<CVariant> source(n);
        int64_t done = 0;
        const int keyCol = static_cast<int>(n) + 1;
        const int goalIdCol = keyCol + 1;
        while (rows.Step()) {
            const CVariant keyValue = ColumnVariant(rows, keyCol);
            // Only checks that the key's kind is usable: any kind other than integer, text or null
            // shows its error and ends the table as Failed. The criterion text itself is not used
            // here.
            if (!KeyCriterion(m_port, {key}, {keyValue})) return false;
            for (size_t i = 0; i < n; ++i)
                source[i] = m_sourceMarksReset && IsMark(m_fields[i].name)
                                ? CVariant::FromLong(0)
                                : ColumnVariant(rows, static_cast<int>(i) + 1);
            if (rows.ColumnIsNull(goalIdCol)) {
                Write(append, source, 1, "Error 349389: Update impossible\n");
                ++m_counts.appended;
            } else {
                const int64_t goalId = rows.ColumnInt(goalIdCol);
                bool conflict = false, filled = false;
                // Non-text fields only count as conflicts when they differ and are never filled.
                // For a text field: source "Quercus" against goal "unknown" fills the goal; source
                // "" against goal "Quercus" changes nothing; "Quercus" against "Fagus" is a
                // conflict.
                for (size_t i = 0; i < n; ++i) {
                    const CVariant goal = ColumnVariant(rows, goalIdCol + 1 + static_cast<int>(i));
                    if (!IsText(m_fields[i])) {
                        conflict = conflict || !SameValue(source[i], goal);
                        continue;
                    }
                    const std::string s = Comparable(source[i]), g = Comparable(goal);
                    if (s == g || IsGap(s)) continue;
                    if (!IsGap(g)) {
                        conflict = true;
                        continue;
                    }
                    if (!fill[i].IsPrepared())
                        fill[i] = CStatement(m_db, "UPDATE main." + Bracket(m_table) + " SET " +
                                                       Bracket(m_fields[i].name) + "=?1 WHERE [ID]=?2");
                    fill[i].Reset();
                    fill[i].BindVariant(1, source[i]);
                    fill[i].BindInt(2, goalId);
                    Step(fill[i], "Error 349290: Update impossible\n");
                    filled = true;
                }
                // A record counts once as filled however many fields were filled, and it can count
                // as a conflict as well.
                if (filled) ++m_counts.filled;
                if (conflict) {
                    // The parked copy keeps the goal record's ID, so that control merging finds it again.
                    park.Reset();
                    park.BindInt(1, goalId);
                    for (size_t i = 0; i < n; ++i) {
                        // A null source value of one of the listed fields is parked as "", so the
                        // question record has text in that field.
                        const bool empty = source[i].IsNull() &&
                                           std::any_of(std::begin(kEmptyWhenNull), std::end(kEmptyWhenNull),
                                                       [&](const char* f) { return m_fields[i].name == f; });
                        park.BindVariant(static_cast<int>(i) + 2, empty ? CVariant::FromText("") : source[i]);
                    }
                    Step(park, "Error 349291: Update impossible\n");
                    ++m_counts.conflicts;
                }
            }
            ++done;
            if (progress) progress->StepOrStop(done);
        }
        return true;
    }

    // Binds the values to the parameters from first onward, then steps through Step so that an
    // error is reported.
    void Write(CStatement& st, const std::vector<CVariant>& values, int first, const char* error) {
        st.Reset();
        for (size_t i = 0; i < values.size(); ++i)
            st.BindVariant(first + static_cast<int>(i), values[i]);
        Step(st, error);
    }

    // Any error but a stop is shown with the table's name, and m_shown is set. The rethrow lets
    // Run roll the table back and skip its own message.
    void Step(CStatement& st, const char* error) {
        try {
            st.Step();
        } catch (const CEngineError& e) {
            if (e.Number() != EngineErrorNo::Stopped) {
                m_port.ShowMessage(std::string(error) + "Table: [" + m_table +
                                   "]\nMessage: " + e.Description());
                m_shown = true;
            }
            throw;
        }
    }

    CUserInteractionNC& m_port;
    CDatabase& m_db;
    std::string m_table;
    std::vector<CFieldInfo> m_fields;
    bool m_sourceMarksReset;
    CMergeCountsNC& m_counts;
    // Set once an error message has been shown for this table.
    bool m_shown = false;
};

// Runs one table of a merge; shows what a failure or stop means for the run so far.
bool MergeOneTable(CUserInteractionNC& port, CDatabase& db, const std::string& table, const std::string& key,
                   bool sourceMarksReset, CMergeCountsNC& counts, bool& continueFlag, bool first) {
    // first picks the stop message: when the first table is stopped nothing has been merged, while
    // a later stop leaves the earlier tables merged.
    CMergeTableNC merge(port, db, table, sourceMarksReset, counts);
    switch (merge.Run(key)) {
    case TableResult::Stopped:
        port.ShowMessage(first ? std::string(kStoppedMessage)
                               : "Stopped: the table [" + table +
                                     "] was not changed; the tables before it were "
                                     "merged.");
        return false;
    case TableResult::Failed:
        // No message here: Run, Step or KeyCriterion has already shown one.
        return false;
    case TableResult::Done:
        break;
    }
    // Cancel only ends the asking: the function still returns true, and the following tables are
    // merged without a question.
    if (continueFlag && port.Ask(table + " ok", "Merge", Buttons::OkCancel) == Answer::Cancel)
        continueFlag = false;
    return true;
}

// The decisions in force for all following records of a control merging.
enum class ForAll { None, Source, Goal };

} // namespace

// Joins up to four "key=value" terms with AND. Keys {"[ID]"} with Long 17 give "[ID]=17"; text is
// quoted by QuoteSql, and null or empty gives "=NULL". A value of any other kind shows the error
// for its position and gives no value; no keys give "".
std::optional<std::string> KeyCriterion(CUserInteractionNC& port, const std::vector<std::string>& keys,
                                        const std::vector<CVariant>& values) {
    // One message per key position, which is why the loop stops at four.
    static const char* const errors[] = {
        "Error 729710: cVarValue nicht ok", "Error 729810: cVarValue nicht ok",
        "Error 729901: cVarValue nicht ok", "Error 729902: cVarValue nicht ok"};
    std::string criterion;
    for (size_t i = 0; i < keys.size() && i < 4 && i < values.size(); ++i) {
        const CVariant& v = values[i];
        std::string text;
        switch (v.Kind()) {
        case VariantKind::Integer:
        case VariantKind::Long:
            text = std::to_string(v.AsInt());
            break;
        case VariantKind::Text:
            text = QuoteSql(v.AsText());
            break;
        case VariantKind::Null:
        case VariantKind::Empty:
            text = "NULL";
            break;
        default:
            port.ShowMessage(errors[i]);
            return std::nullopt;
        }
        criterion += (i ? " AND " : "") + keys[i] + "=" + text;
    }
    return criterion;
}

std::string QuestionDatabasePath(const std::string& goalPath) {
    // The question database always lies beside the goal; generic_string writes the path with
    // forward slashes.
    return (fs::path(goalPath).parent_path() / kQuestionDatabaseName).generic_string();
}

bool PrepareQuestionDatabase(CUserInteractionNC& port, const std::string& goalPath) {
    const std::string path = QuestionDatabasePath(goalPath);
    std::error_code ec;
    if (fs::exists(path, ec)) {
        // A current file is reused as it is; each merged table's old parked records are cleared by
        // Run.
        if (IdentifyDatabase(port, path, true) == "current") return true;
        std::string backup;
        if (!MoveToBackup(port, path, backup)) return false;
        port.ShowMessage("The old database 'DBQuestion.mdb' will be renamed to\n" + backup + "\n" +
                         "A new 'DBQuestion.mdb' in the correct format will be created.");
    }
    // No relation: a parked record must not need its work name there, nor vanish with it.
    return CreateDatabase(port, path, false);
}

// byId merges Collections by occurrence identifier: only the goal is backed up, and no marks are
// cleared or reset. Without byId, Collections are appended, the goal's marks are cleared and the
// source's are read as 0. In both modes WorkNames are merged by name first.
bool MergeMainRun(CUserInteractionNC& port, const CMergeOptionsNC& options, bool byId,
                  CMergeCountsNC* counts) {
    const bool confirmed =
        byId ? Confirm(port, options.confirm,
                       "The function merges two databases of the same structure.\n"
                       "In this special context only the database tables for [Collections]\n"
                       "You can do this instead of the merge main run,\n"
                       "if you know your data very well.\n"
                       "About the conditions please see the help info.\n"
                       "The process can take a little moment.\n"
                       "Do you really want this now?",
                       "Merge [Collections]")
             : Confirm(port, options.confirm,
                       "The function merges two databases of the same structure.\n"
                       "About the conditions please see the help info.\n"
                       "The process can take a little moment.\n"
                       "Do you really want this now?",
                       "Merge main run");
    if (!confirmed || !ReadyForMerge(port, options.source, options.goal)) return false;
    CWaitCursor wait(port);
    std::string backup;
    // The short-circuit skips the source backup when byId is set; backup holds the path of the
    // last copy made.
    if (!MakeBackupCopy(port, options.goal, backup) ||
        (!byId && !MakeBackupCopy(port, options.source, backup))) {
        port.ShowMessage("No backup, no update!");
        return false;
    }
    if (!PrepareQuestionDatabase(port, options.goal)) return false;
    CMergeCountsNC local;
    // Without caller counts the local ones are used, so the final message always has numbers.
    CMergeCountsNC& c = counts ? *counts : local;
    try {
        CDatabase db;
        db.Open(options.goal);
        Attach(db, options.source, "src");
        Attach(db, QuestionDatabasePath(options.goal), "q");
        // Runs before either table's transaction begins, so a failed table does not bring the
        // goal's marks back.
        if (!byId)
            db.Execute("UPDATE main.[Collections] SET [Selection]=FALSE,[SelectionTemp]=FALSE,"
                       "[SelectionTemp_2]=FALSE WHERE [Selection] OR [SelectionTemp] OR [SelectionTemp_2]");
        // The source stays as it is: its marks are read as cleared instead.
        bool continueFlag = options.askAfterTable;
        CMergeCountsNC workNames; // the counts tell about the collections only
        // WorkNames comes first so that the species names of merged collections exist in the goal;
        // its counts are kept apart and never shown.
        if (!MergeOneTable(port, db, "WorkNames", "[Name]", false, workNames, continueFlag, true))
            return false;
        // A record is known across the two files by its occurrence identifier, which no merge or add
        // renumbers; two files that came from one share those of the records they had in common.
        if (!MergeOneTable(port, db, "Collections", byId ? "[OccurrenceID]" : "", !byId, c, continueFlag,
                           false))
            return false;
    } catch (const CEngineError& e) {
        port.ShowMessage("Message 466728:\n" + e.Description());
        return false;
    }
    port.ShowMessage(std::string(byId ? "Merge [Collections]" : "Merge main run") +
                         " done: " + CountText(c.appended, "record", "records") + " appended, " +
                         GroupedCount(c.filled) + " completed from the source, " + GroupedCount(c.conflicts) +
                         " left for the question database.",
                     byId ? "Merge [Collections]" : "Merge main run");
    return true;
}

// Goes through the parked records in the order they were parked. For each one it shows the parked
// and the goal values side by side and applies the user's choice: take copies every parked field
// onto the goal record with that ID, keep only discards the parked copy, and no decision leaves it
// for a later run. A "for all" choice applies to every remaining record without showing the
// dialog.
bool ControlMerging(CUserInteractionNC& port, const std::string& goal, bool confirm) {
    if (!Confirm(port, confirm,
                 "The function is a utility for the merging of\n"
                 "two databases of the same structure.\n"
                 "After the main run the user can here decide\n"
                 "how to manage the records difficult to handle\n"
                 "for an automatic tool.\n"
                 "About the conditions please see the help info.\n"
                 "The process can be canceled at each step.\n"
                 "Do you really want this now?",
                 "Control merging"))
        return false;
    const std::string questionPath = QuestionDatabasePath(goal);
    if (IdentifyDatabase(port, goal, false) != "current" ||
        IdentifyDatabase(port, questionPath, false) != "current")
        return false;
    CWaitCursor wait(port);
    bool canceled = false;
    try {
        CDatabase db;
        db.Open(goal);
        Attach(db, questionPath, "q");
        const std::vector<CFieldInfo> fields = FieldsButId(port, "Collections");
        const size_t n = fields.size();
        // The IDs are collected first because the loop deletes parked records while it runs.
        std::vector<int64_t> parked;
        {
            CStatement ids(db, "SELECT [ID] FROM q.[Collections] ORDER BY rowid");
            while (ids.Step())
                parked.push_back(ids.ColumnInt(0));
        }
        CStatement readQuestion(db, "SELECT " + ColumnList(fields) + " FROM q.[Collections] WHERE [ID]=?1");
        CStatement readGoal(db, "SELECT " + ColumnList(fields) + " FROM main.[Collections] WHERE [ID]=?1");
        std::string assignments;
        for (size_t i = 0; i < n; ++i)
            assignments += (i ? "," : "") + Bracket(fields[i].name) + "=?" + std::to_string(i + 2);
        CStatement takeSource(db, "UPDATE main.[Collections] SET " + assignments + " WHERE [ID]=?1");
        CStatement dropQuestion(db, "DELETE FROM q.[Collections] WHERE [ID]=?1");
        ForAll forAll = ForAll::None;
        for (size_t r = 0; r < parked.size(); ++r) {
            const int64_t id = parked[r];
            // A Long key always gives a criterion, here "[ID]=<id>", so the dereference always has
            // a value.
            const std::string criterion = *KeyCriterion(port, {"[ID]"}, {CVariant::FromLong(id)});
            std::vector<CVariant> source(n), goalValues(n);
            readQuestion.Reset();
            readQuestion.BindInt(1, id);
            // A parked record that is gone by now is skipped silently.
            if (!readQuestion.Step()) continue;
            for (size_t i = 0; i < n; ++i)
                source[i] = ColumnVariant(readQuestion, static_cast<int>(i));
            readGoal.Reset();
            readGoal.BindInt(1, id);
            // Without its goal record the parked record is reported and left in place.
            if (!readGoal.Step()) {
                port.ShowMessage("Error 727701: It is impossible in this context\n"
                                 "that a record you looked for is not in the goal set.\n"
                                 "The term of the find criterion is:\n" +
                                 criterion);
                continue;
            }
            for (size_t i = 0; i < n; ++i)
                goalValues[i] = ColumnVariant(readGoal, static_cast<int>(i));
            // In one transaction the species name is first added to WorkNames, then all fields are
            // copied and the parked record is dropped, so either all of it happens or none.
            auto take = [&] {
                CTransaction tx(db);
                for (size_t i = 0; i < n; ++i)
                    if (fields[i].name == "SpeciesName") EnsureWorkName(db, source[i]);
                takeSource.Reset();
                takeSource.BindInt(1, id);
                for (size_t i = 0; i < n; ++i)
                    takeSource.BindVariant(static_cast<int>(i) + 2, source[i]);
                takeSource.Step();
                dropQuestion.Reset();
                dropQuestion.BindInt(1, id);
                dropQuestion.Step();
                tx.Commit();
            };
            // Keeping the goal only drops the parked copy; the goal record is not touched.
            auto keep = [&] {
                dropQuestion.Reset();
                dropQuestion.BindInt(1, id);
                dropQuestion.Step();
            };
            if (forAll == ForAll::Source) {
                take();
                continue;
            }
            if (forAll == ForAll::Goal) {
                keep();
                continue;
            }
            CDialogMergeControlModel model;
            model.keyText = std::to_string(id);
            // The record number is 1-based for the dialog: the third parked record shows as 3 of
            // parked.size().
            model.recordNumber = static_cast<int>(r) + 1;
            model.recordCount = static_cast<int>(parked.size());
            for (size_t i = 0; i < n; ++i)
                model.rows.push_back({fields[i].name, ValueText(source[i]), ValueText(goalValues[i])});
            // Cancel ends the walk; the decisions already taken have been committed and stay.
            if (!port.RunDialog(model)) {
                canceled = true;
                break;
            }
            auto askAll = [&](const std::string& text, const std::string& title) {
                return port.Ask(text, title, Buttons::OkCancel, MessageIcon::Question) == Answer::Ok;
            };
            bool stop = false;
            switch (model.code) {
            case MergeDecision::TakeSource:
                take();
                break;
            case MergeDecision::KeepGoal:
                keep();
                break;
            case MergeDecision::NoDecision:
                break;
            case MergeDecision::SourceForAll:
                if (askAll("Do you really want to take the record out of\n"
                           "the source database FOR ALL the following records?",
                           "Source record allways")) {
                    take();
                    forAll = ForAll::Source;
                } else {
                    // At r = 0 the unsigned decrement wraps, and the loop's ++r brings it back to
                    // 0, so the same record is shown again.
                    --r; // the same record again
                }
                break;
            case MergeDecision::GoalForAll:
                if (askAll("Do you really want to take the record out of\n"
                           "the target database FOR ALL the following records?",
                           "Goal record allways")) {
                    keep();
                    forAll = ForAll::Goal;
                } else {
                    --r;
                }
                break;
            case MergeDecision::NoDecisionForAll:
                if (askAll("Do you really want no decision\nFOR ALL the following records?",
                           "No decision allways"))
                    stop = true;
                else
                    --r;
                break;
            default:
                // A code outside the listed ones leaves the record parked, and the walk goes on.
                port.ShowMessage("Error 345673: not a valid decision code");
                break;
            }
            if (stop) break;
        }
    } catch (const CEngineError& e) {
        port.ShowMessage("Message 466728:\n" + e.Description());
        return false;
    }
    port.ShowMessage(canceled ? "Canceled" : "Done");
    return !canceled;
}

namespace {

// The field a refused record broke, from the engine's message: the rules are named after their field.
int OffendingField(const std::string& description, const std::vector<CFieldInfo>& fields) {
    int best = -1;
    for (size_t i = 0; i < fields.size(); ++i)
        if (description.find(fields[i].name) != std::string::npos &&
            (best < 0 || fields[i].name.size() > fields[static_cast<size_t>(best)].name.size()))
            best = static_cast<int>(i);
    return best;
}

// Appends the source records one by one, asking about a field the goal refuses; false on Cancel.
bool AddRecordByRecord(CUserInteractionNC& port, CDatabase& db, const std::vector<CFieldInfo>& fields,
                       CProgressNC* progress, int64_t& added) {
    const size_t n = fields.size();
    CStatement rows(db,
                    "SELECT " + AppendedColumns(fields, "s") + " FROM src.[Collections] s ORDER BY s.rowid");
    std::vector<CVariant> values(n);
    int64_t done = 0;
    while (rows.Step()) {
        for (size_t i = 0; i < n; ++i)
            values[i] = ColumnVariant(rows, static_cast<int>(i));
        std::vector<bool> skip(n, false);
        for (;;) {
            // Rebuilt on every attempt from the fields not skipped; a left-out column gets
            // whatever the goal gives an omitted column.
            std::vector<CFieldInfo> used;
            std::vector<CVariant> bound;
            for (size_t i = 0; i < n; ++i)
                if (!skip[i]) {
                    used.push_back(fields[i]);
                    bound.push_back(values[i]);
                }
            try {
                CTransaction record(db); // a refused record leaves nothing behind
                // Prepared again on each attempt because its column list changes.
                CStatement insert(db, "INSERT INTO main.[Collections] (" + ColumnList(used) + ") VALUES (" +
                                          Parameters(used.size()) + ")");
                for (size_t i = 0; i < bound.size(); ++i)
                    insert.BindVariant(static_cast<int>(i) + 1, bound[i]);
                insert.Step();
                record.Commit();
                ++added;
                break;
            } catch (const CEngineError& e) {
                // A stop goes up to AddDatabases, which then commits nothing.
                if (e.Number() == EngineErrorNo::Stopped) throw;
                const int f = OffendingField(e.Description(), fields);
                std::string text = "Error 376291: Add records\nTable: [Collections]\nField: " +
                                   (f >= 0 ? fields[static_cast<size_t>(f)].name : std::string()) + "\n";
                // The value is shown only for text fields.
                if (f >= 0 && IsText(fields[static_cast<size_t>(f)]))
                    text += "Value:\t" + ValueText(values[static_cast<size_t>(f)]) + "\n";
                text += e.Description() + "\n\nDo you want to safe the record without this special field?";
                if (port.Ask(text, "Add databases", Buttons::OkCancel, MessageIcon::Warning) != Answer::Ok)
                    return false;
                if (f < 0 || skip[static_cast<size_t>(f)])
                    break; // nothing left to leave out: the record stays out
                // The field is left out, and the for loop retries the same record.
                skip[static_cast<size_t>(f)] = true;
            }
        }
        ++done;
        if (progress) progress->StepOrStop(done);
    }
    return true;
}

} // namespace

// Appends every source record of Collections to the goal, with occurrence identifiers handled as
// in AppendedColumn. Only the goal is backed up. All of it runs in one outer transaction,
// committed only when every step succeeded.
bool AddDatabases(CUserInteractionNC& port, const CMergeOptionsNC& options, int64_t* added) {
    if (!Confirm(port, options.confirm,
                 "The function adds two NerivoBase-databases, i.e. all records of one\n"
                 "database (the source) will be appended to the other database (the goal).\n"
                 "The advantage of the add-function is a higher performance.\n"
                 "The process can take a little moment.\n\n"
                 "Do you really want this now?",
                 "Add databases"))
        return false;
    if (!ReadyForMerge(port, options.source, options.goal)) return false;
    CWaitCursor wait(port);
    std::string backup;
    if (!MakeBackupCopy(port, options.goal, backup)) {
        port.ShowMessage("No backup, no update!");
        return false;
    }
    int64_t count = 0;
    bool ok = true;
    try {
        CDatabase db;
        db.Open(options.goal);
        Attach(db, options.source, "src");
        const std::vector<CFieldInfo> fields = FieldsButId(port, "Collections");
        CTransaction tx(db, TransactionKind::Immediate);
        const int64_t total = CountRecords(db, "src.[Collections]");
        std::optional<CProgressNC> progress;
        if (total >= kProgressFromRecords) progress.emplace(port, "Add", "Collections", total);
        std::optional<CSqlProgressNC> sqlProgress;
        if (progress) sqlProgress.emplace(db, *progress);
        // The missing species names are added before the records that refer to them.
        EnsureWorkNames(db);
        try {
            // The inner transaction covers just the bulk insert, so its failure can be followed by
            // the record-by-record attempt inside the outer one.
            CTransaction bulk(db);
            count = db.Execute("INSERT INTO main.[Collections] (" + ColumnList(fields) + ") SELECT " +
                               AppendedColumns(fields, "s") + " FROM src.[Collections] s ORDER BY s.rowid");
            bulk.Commit();
        } catch (const CEngineError& e) {
            if (e.Number() == EngineErrorNo::Stopped) throw;
            // Some record is refused: record by record, so the user can decide about its field.
            count = 0;
            // The record-by-record loop reports its progress step by step, so the statement-level
            // progress is taken off first.
            if (sqlProgress) sqlProgress->Remove();
            ok = AddRecordByRecord(port, db, fields, progress ? &*progress : nullptr, count);
        }
        if (sqlProgress) sqlProgress->End();
        if (progress) progress->Finish();
        // On Cancel in the record-by-record loop tx is left uncommitted and the message below
        // reports the failure.
        if (ok) tx.Commit();
    } catch (const CEngineError& e) {
        if (e.Number() == EngineErrorNo::Stopped) {
            port.ShowMessage(kStoppedMessage);
            return false;
        }
        port.ShowMessage("Message 466728:\n" + e.Description());
        ok = false;
    }
    if (!ok) {
        port.ShowMessage("Addition of the table [Collections] failed");
        return false;
    }
    if (added) *added = count;
    port.ShowMessage("Add databases: " + CountText(count, "record was", "records were") + " appended to " +
                         options.goal + ".",
                     "Add databases");
    return true;
}

// A source record and a goal record match when their species names are equal and every other field
// agrees under IS, where two nulls count as equal. A record whose species name is null matches
// none. Each pair is (source ID, smallest matching goal ID), in the order of the source IDs.
std::vector<std::pair<int64_t, int64_t>> DuplicatesForAddition(CUserInteractionNC& port, CDatabase& db) {
    // The species name first: the goal's index on it finds the candidates.
    std::string on = "g.[SpeciesName]=s.[SpeciesName]";
    for (const auto& f : FieldsButId(port, "Collections"))
        if (f.name != "SpeciesName") on += " AND g." + Bracket(f.name) + " IS s." + Bracket(f.name);
    std::vector<std::pair<int64_t, int64_t>> out;
    CStatement st(db, "SELECT s.[ID], min(g.[ID]) FROM src.[Collections] s JOIN main.[Collections] g ON " +
                          on + " GROUP BY s.[ID] ORDER BY s.[ID]");
    while (st.Step())
        out.emplace_back(st.ColumnInt(0), st.ColumnInt(1));
    return out;
}

bool CheckPreconditionsForAddition(CUserInteractionNC& port, const std::string& source,
                                   const std::string& goal) {
    if (!ReadyForMerge(port, source, goal)) return false;
    CWaitCursor wait(port);
    std::vector<std::pair<int64_t, int64_t>> pairs;
    try {
        CDatabase db;
        // Opened read-only and shared: the check writes nothing, so it needs no backup.
        db.Open(goal, {.exclusive = false, .readOnly = true});
        Attach(db, source, "src");
        pairs = DuplicatesForAddition(port, db);
    } catch (const CEngineError& e) {
        port.ShowMessage("Message 466728:\n" + e.Description());
        return false;
    }
    if (pairs.empty()) {
        port.ShowMessage("No record of the source equals a record of the goal.\n"
                         "Add databases would append no duplicate.",
                         "Check preconditions for addition");
        return true;
    }
    // At most 30 pairs are listed; a longer list ends in "...".
    constexpr size_t kListed = 30;
    std::string text = CountText(static_cast<int64_t>(pairs.size()), "record of the source equals",
                                 "records of the source equal") +
                       " a record of the goal in every field but [ID].\n"
                       "Add databases would append them once more.\n\nSource [ID]\tGoal [ID]\n";
    for (size_t i = 0; i < pairs.size() && i < kListed; ++i)
        text += std::to_string(pairs[i].first) + "\t" + std::to_string(pairs[i].second) + "\n";
    if (pairs.size() > kListed) text += "...\n";
    port.ShowMessage(text, "Check preconditions for addition");
    return true;
}

} // namespace nc
