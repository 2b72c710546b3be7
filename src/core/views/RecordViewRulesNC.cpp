#include "core/views/RecordViewRulesNC.h"

#include "core/db/CDatabase.h"
#include "core/db/CRecordSet.h"
#include "core/db/CStatement.h"

namespace nc {

bool EnsurePicklistWorkName(CDatabase& db, const std::string& name) {
    CStatement find(db, "SELECT [ID] FROM [WorkNames] WHERE [Name]=?1");
    find.BindText(1, name);
    if (find.Step()) {
        const int64_t id = find.ColumnInt(0);
        find.Reset();
        CStatement set(db, "UPDATE [WorkNames] SET [PicklistSpecies]=TRUE WHERE [ID]=?1");
        set.BindInt(1, id);
        set.Step();
        return false;
    }
    find.Reset();
    CStatement add(db, "INSERT INTO [WorkNames]([Name],[PicklistSpecies]) VALUES (?1,TRUE)");
    add.BindText(1, name);
    add.Step();
    return true;
}

bool WorkNameIsLinked(CDatabase& db, const std::string& name) {
    CStatement find(db, "SELECT 1 FROM [Collections] WHERE [SpeciesName]=?1 LIMIT 1");
    find.BindText(1, name);
    return find.Step();
}

bool WorkNamesInFilterAreLinked(CDatabase& db, const std::string& filter) {
    CStatement find(db, "SELECT 1 FROM [WorkNames] WHERE " + (filter.empty() ? "1" : "(" + filter + ")") +
                            " AND [Name] IN (SELECT [SpeciesName] FROM [Collections]) LIMIT 1");
    return find.Step();
}

void AddUnspecifiedRecord(CUserInteractionNC&, CRecordSet& set, const std::string& speciesName) {
    EnsurePicklistWorkName(*set.Database(), speciesName);
    set.AddNew();
    set.SetFieldValueText("SpeciesName", speciesName);
    set.Update();
    set.SetBookmark(set.GetLastModifiedBookmark());
}

} // namespace nc
