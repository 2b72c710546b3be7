/*
 * Binds each member of the Collections record set to the field of the same name and sets the
 * members' starting values. AddNew puts these values back, and so does a failed read of the
 * current record, so the members never show another record's data.
 */
#include "core/db/CCollectionsSet.h"

namespace nc {

CCollectionsSet::CCollectionsSet() {
    // InitMembers runs before any Bind so that every member holds a defined value before the first
    // move loads a record, since Bind only stores the member's address.
    InitMembers();
    Bind("ID", &m_ID);
    Bind("Family", &m_Family);
    Bind("Genus", &m_Genus);
    Bind("Epithet", &m_Epithet);
    Bind("Subspecies", &m_Subspecies);
    Bind("Variety", &m_Variety);
    Bind("SpeciesName", &m_SpeciesName);
    Bind("SpNameOriginal", &m_SpNameOriginal);
    Bind("CollectionNumber", &m_CollectionNumber);
    Bind("Date", &m_Date);
    Bind("Collector_Observer", &m_Collector_Observer);
    Bind("Latitude", &m_Latitude);
    Bind("Longitude", &m_Longitude);
    Bind("GridRef", &m_GridRef);
    Bind("Altitude", &m_Altitude);
    Bind("Locality", &m_Locality);
    Bind("HerbarID", &m_HerbarID);
    Bind("HerbarLocation", &m_HerbarLocation);
    Bind("Notes", &m_Notes);
    Bind("Proposal", &m_Proposal);
    Bind("Rationale", &m_Rationale);
    Bind("SourceProvider", &m_SourceProvider);
    Bind("Selection", &m_Selection);
    Bind("Changed", &m_Changed);
    Bind("SelectionTemp", &m_SelectionTemp);
    Bind("SelectionTemp_2", &m_SelectionTemp_2);
}

// After AddNew these values go to every field except an auto-numbered one. An empty text is
// skipped where its field takes no empty text but has a default.
void CCollectionsSet::InitMembers() {
    m_ID = 0;
    m_Family = m_Genus = m_Epithet = m_Subspecies = m_Variety = "";
    m_SpeciesName = "unknown";
    m_SpNameOriginal = m_CollectionNumber = m_Date = m_Collector_Observer = "";
    m_Latitude = m_Longitude = 0.0;
    m_GridRef = "";
    m_Altitude = -999;
    m_Locality = m_HerbarID = m_HerbarLocation = m_Notes = m_Proposal = m_Rationale = m_SourceProvider = "";
    m_Selection = m_Changed = m_SelectionTemp = m_SelectionTemp_2 = false;
}

} // namespace nc
