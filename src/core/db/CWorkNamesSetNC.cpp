/*
 * Builds the WorkNames record set: members are reset before each is bound to its column, so a new
 * record has no name, no marks and PicklistSpecies true, matching the table's flag defaults.
 */
#include "core/db/CWorkNamesSetNC.h"

namespace nc {

CWorkNamesSetNC::CWorkNamesSetNC() {
    InitMembers();
    Bind("ID", &m_ID);
    Bind("Name", &m_Name);
    Bind("Selection", &m_Selection);
    Bind("SelectionTemp", &m_SelectionTemp);
    Bind("SelectionTemp_2", &m_SelectionTemp_2);
    Bind("PicklistSpecies", &m_PicklistSpecies);
}

void CWorkNamesSetNC::InitMembers() {
    m_ID = 0;
    m_Name = "";
    m_Selection = m_SelectionTemp = m_SelectionTemp_2 = false;
    m_PicklistSpecies = true;
}

} // namespace nc
