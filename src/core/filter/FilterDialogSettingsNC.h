#pragma once
// The values of the filter dialog and where they are kept: the fifteen keys of a
// settings section per filter kind and data set.
#include "core/filter/CriterionGrammarNC.h"
#include "core/port/CUserInteractionNC.h"

#include <array>
#include <string>
#include <vector>

namespace nc {

class CSettingsStoreNC;

// One criterion group of the filter dialog.
struct CFilterGroup {
    int table = 0; // index in the table list
    int field = 0; // index in the field list
    std::string criterion;
    bool negate = false;
    bool fromFile = false;
    std::string file;
};

// The filter dialog: both groups, the connection, and the lists the combos show.
struct CFilterDialogModel : CDialogModel {
    bool Accept(CDialogModelVisitorNC& visitor) override { return visitor.Visit(*this); }
    std::string title;
    std::vector<std::string> tables;       // "Collections" or "WorkNames"
    std::vector<std::string> fields;       // plain names, first group (shown under their labels)
    std::vector<std::string> secondFields; // plain names, second group
    std::array<CFilterGroup, 2> group{};
    FilterConnection connection = FilterConnection::No;
};

// The settings section of a filter kind ("FilterStandard", "FilterGeneral") for a data set's table word.
std::string FilterSection(const std::string& kind, const std::string& word);

// Keeps which filter kind ("FilterStandard", "FilterGeneral", "FilterNo") is in force on a data
// set, and its text, for the filter line and the next start.
void StoreFilterInForce(CSettingsStoreNC& settings, const std::string& word, const std::string& kind,
                        const std::string& text);

// Settings of a dialog section; the fifteen keys.
CFilterDialogModel LoadFilterDialog(CSettingsStoreNC& settings, const std::string& section);
void StoreFilterDialog(CSettingsStoreNC& settings, const std::string& section,
                       const CFilterDialogModel& model);

} // namespace nc
