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

void AddUnspecifiedRecord(CUserInteractionNC&, CRecordSet& set, const std::string& speciesName) {
    EnsurePicklistWorkName(*set.Database(), speciesName);
    set.AddNew();
    set.SetFieldValueText("SpeciesName", speciesName);
    set.Update();
    set.SetBookmark(set.GetLastModifiedBookmark());
}

} // namespace nc
