/*
 * The Collections table's record set. GetDefaultSQL names the table that Open reads, and the
 * public members hold the current record, filled after each move and compared at Update so that
 * only changed fields are written.
 */
#pragma once
// The record set of the table Collections, its fields bound to members.
#include "core/db/CBoundRecordSet.h"

namespace nc {

class CCollectionsSet : public CBoundRecordSet {
public:
    CCollectionsSet();
    std::string GetDefaultSQL() const override { return "[Collections]"; }
    std::optional<DataSet> Kind() const override { return DataSet::Collections; }

    int64_t m_ID;
    std::string m_Family, m_Genus, m_Epithet, m_Subspecies, m_Variety;
    std::string m_SpeciesName, m_SpNameOriginal, m_CollectionNumber, m_Date, m_Collector_Observer;
    double m_Latitude, m_Longitude;
    std::string m_GridRef;
    // OnCurrentChanged narrows the field's integer to 16 bits with a plain cast.
    int16_t m_Altitude;
    std::string m_Locality, m_HerbarID, m_HerbarLocation, m_Notes, m_Proposal, m_Rationale, m_SourceProvider;
    bool m_Selection, m_Changed, m_SelectionTemp, m_SelectionTemp_2;

protected:
    void InitMembers() override;
};

} // namespace nc
