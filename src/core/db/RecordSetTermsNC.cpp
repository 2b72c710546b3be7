#include "core/db/RecordSetTermsNC.h"

#include "core/db/CCollectionsSet.h"
#include "core/db/CSettingsSetNC.h"
#include "core/db/CWorkNamesSetNC.h"
#include "core/port/CUserInteractionNC.h"

namespace nc {

namespace {

// 0 Collections, 1 WorkNames, -1 unknown.
int Which(const std::string& plain) {
    if (plain == "Collections" || plain == "CCollectionsSet") return 0;
    if (plain == "Work names" || plain == "WorkNames" || plain == "CWorkNamesSetNC") return 1;
    return -1;
}

std::string WithoutBrackets(std::string s) {
    std::erase(s, '[');
    std::erase(s, ']');
    return s;
}

} // namespace

std::string ConvertSetTerm(CUserInteractionNC& port, const std::string& term, SetTermForm wanted) {
    const std::string plain = WithoutBrackets(term);
    const int which = Which(plain);
    if (which < 0) {
        const char* number = wanted == SetTermForm::DisplayName ? "3192890"
                             : wanted == SetTermForm::ClassName ? "3192891"
                                                                : "3192898";
        port.ShowMessage(std::string("Error ") + number + ": Unknown term of set: " + term);
        return plain;
    }
    static const char* const forms[2][4] = {
        {"Collections", "Collections", "[Collections]", "CCollectionsSet"},
        {"Work names", "WorkNames", "[WorkNames]", "CWorkNamesSetNC"}};
    return forms[which][static_cast<int>(wanted)];
}

int SetCode(CUserInteractionNC& port, const std::string& term) {
    switch (Which(WithoutBrackets(term))) {
    case 0:
        return SetCodeCollections;
    case 1:
        return SetCodeWorkNames;
    default:
        port.ShowMessage("Error 3173898: Unknown term of set: " + term);
        return SetCodeUnknown;
    }
}

std::string SetClassName(const CRecordSet& set) {
    if (dynamic_cast<const CCollectionsSet*>(&set)) return "CCollectionsSet";
    if (dynamic_cast<const CWorkNamesSetNC*>(&set)) return "CWorkNamesSetNC";
    if (dynamic_cast<const CSettingsSetNC*>(&set)) return "CSettingsSetNC";
    return {};
}

std::unique_ptr<CRecordSet> CreateParallelSet(CUserInteractionNC& port, const CRecordSet& set) {
    if (dynamic_cast<const CCollectionsSet*>(&set)) return std::make_unique<CCollectionsSet>();
    if (dynamic_cast<const CWorkNamesSetNC*>(&set)) return std::make_unique<CWorkNamesSetNC>();
    port.ShowMessage("Error 647310: For this set a parallel set couldn't be created.");
    return nullptr;
}

void FillSpeciesList(CUserInteractionNC& port, CRecordSet& set, std::vector<std::string>& list) {
    std::string field;
    if (dynamic_cast<CCollectionsSet*>(&set))
        field = "SpeciesName";
    else if (dynamic_cast<CWorkNamesSetNC*>(&set))
        field = "Name";
    else {
        port.ShowMessage("Error 377821: something to do");
        return;
    }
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
