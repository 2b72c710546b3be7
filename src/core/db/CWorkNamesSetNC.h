#pragma once
// The record set of the table WorkNames, its fields bound to members.
#include "core/db/CBoundRecordSet.h"

namespace nc {

// The order of the work names until the user sorts them otherwise: alphabetical.
inline constexpr const char* kWorkNamesDefaultSort = "[Name]";

class CWorkNamesSetNC : public CBoundRecordSet {
public:
    CWorkNamesSetNC();
    std::string GetDefaultSQL() const override { return "[WorkNames]"; }
    std::optional<DataSet> Kind() const override { return DataSet::WorkNames; }

    int64_t m_ID;
    std::string m_Name;
    bool m_Selection, m_SelectionTemp, m_SelectionTemp_2, m_PicklistSpecies;

protected:
    void InitMembers() override;
};

} // namespace nc
