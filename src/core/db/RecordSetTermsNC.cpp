/*
 * Maps set terms and record sets to the two data sets handled here, Collections and WorkNames,
 * through DataTableNames. When one of these functions meets any other set, it tells the user
 * through the port and gives back SetCodeUnknown, nullptr, or an untouched list.
 */
#include "core/db/RecordSetTermsNC.h"

#include "core/db/CCollectionsSet.h"
#include "core/db/CWorkNamesSetNC.h"
#include "core/port/CUserInteractionNC.h"

namespace nc {

int SetCode(CUserInteractionNC& port, const std::string& term) {
    if (const CDataSetNames* names = DataTableNames(DataSetOfTerm(term))) return names->code;
    port.ShowMessage("Error 3173898: Unknown term of set: " + term);
    return SetCodeUnknown;
}

std::unique_ptr<CRecordSet> CreateParallelSet(CUserInteractionNC& port, const CRecordSet& set) {
    if (set.Kind() == DataSet::Collections) return std::make_unique<CCollectionsSet>();
    if (set.Kind() == DataSet::WorkNames) return std::make_unique<CWorkNamesSetNC>();
    port.ShowMessage("Error 647310: For this set a parallel set couldn't be created.");
    return nullptr;
}

// The filter and sort are set before Requery, so the reread rows cover the whole table in name
// order. The list is cleared only after the set's names are known, and empty names are skipped, so
// blank records add nothing.
void FillSpeciesList(CUserInteractionNC& port, CRecordSet& set, std::vector<std::string>& list) {
    const CDataSetNames* names = DataTableNames(set.Kind());
    if (!names) {
        port.ShowMessage("Error 377821: something to do");
        return;
    }
    const std::string field = names->nameField;
    list.clear();
    set.SetFilter("");
    set.SetSort("[" + field + "]");
    set.Requery();
    const int index = set.FieldIndex(field);
    for (set.MoveFirst(); !set.IsEOF(); set.MoveNext()) {
        std::string name = set.GetFieldValue(index).AsText();
        if (!name.empty()) list.push_back(std::move(name));
    }
}

} // namespace nc
