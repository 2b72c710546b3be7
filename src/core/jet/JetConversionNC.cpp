#include "core/jet/JetConversionNC.h"

#include "core/db/CProgressNC.h"
#include "core/db/TableDefinitions.h"
#include "core/db/TextFunctions.h"
#include "core/engine/CDatabase.h"
#include "core/engine/CEngineError.h"
#include "core/engine/CStatement.h"
#include "core/jet/CJetReaderNC.h"
#include "core/port/CountTextNC.h"

#include <filesystem>
#include <memory>

namespace nc {

namespace {

constexpr int kRelationNotEnforced = 2;

void CopyRecords(CDatabase& db, CJetReaderNC& reader, const CJetTableNC& table, int64_t& done, int64_t total,
                 const JetProgressFn& progress, bool& stopped) {
    std::string names;
    std::string params;
    for (size_t i = 0; i < table.def.fields.size(); ++i) {
        names += (i ? "," : "") + Bracket(table.def.fields[i].name);
        params += (i ? ",?" : "?") + std::to_string(i + 1);
    }
    CStatement insert(db,
                      "INSERT INTO " + Bracket(table.def.name) + " (" + names + ") VALUES (" + params + ")");
    const int64_t read = reader.ReadRecords(table.def.name, [&](const std::vector<CVariant>& values) {
        insert.Reset();
        for (size_t i = 0; i < values.size(); ++i)
            insert.BindVariant(int(i) + 1, values[i]);
        insert.Step();
        ++done;
        if (progress && !progress(done, total)) stopped = true;
        return !stopped;
    });
    // A damaged file may give fewer records than its catalog counts, without any other sign.
    if (!stopped && read != table.records)
        throw CJetError("Only " + std::to_string(read) + " of the " +
                        CountText(table.records, "record", "records") + " of table " + table.def.name +
                        " could be read.");
}

void KeepCounter(CDatabase& db, const CJetTableNC& table) {
    if (table.nextAutoNumber <= 1) return;
    CStatement update(db, "UPDATE sqlite_sequence SET seq=max(seq,?1) WHERE name=?2");
    update.BindInt(1, table.nextAutoNumber - 1);
    update.BindText(2, table.def.name);
    update.Step();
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
    CStatement check(db, "PRAGMA foreign_key_check");
    if (check.Step())
        throw CEngineError(EngineErrorNo::RelationViolated,
                           "Data in the table '" + check.ColumnText(0) + "' violate the relation rules.");
}

COutcomeNC Write(const std::string& jetPath, const std::string& target, const JetProgressFn& progress) {
    CJetReaderNC reader(jetPath);
    std::vector<CJetTableNC> tables;
    int64_t total = 0;
    for (const auto& name : reader.TableNames()) {
        tables.push_back(reader.ReadTable(name));
        total += tables.back().records;
    }
    const std::vector<CRelationInfo> relations = reader.Relations();
    if (progress && !progress(0, total)) return COutcomeNC::Of(OutcomeKind::Stopped);
    CDatabase db;
    db.Create(target);
    // The relations are checked once all records are in, whatever the order of the tables.
    db.Execute("PRAGMA foreign_keys=OFF");
    bool stopped = false;
    {
        CTransaction tx(db);
        int64_t done = 0;
        for (const auto& table : tables) {
            // Indexes are made after the records: building them once is faster than keeping them up.
            CTableDef bare = table.def;
            std::erase_if(bare.indexes, [](const CIndexInfo& i) { return !i.primary; });
            CreateTable(db, bare, ReferencesOf(relations, table.def.name));
            CopyRecords(db, reader, table, done, total, progress, stopped);
            if (stopped) return COutcomeNC::Of(OutcomeKind::Stopped);
            for (const auto& index : table.def.indexes)
                if (!index.primary) CreateIndex(db, table.def.name, index);
            KeepCounter(db, table);
        }
        CheckRelations(db);
        tx.Commit();
    }
    db.Execute("PRAGMA foreign_keys=ON");
    db.Close();
    return COutcomeNC::Done();
}

} // namespace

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
    if (!r.IsDone()) RemoveDatabaseAndJournal(target);
    return r;
}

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
