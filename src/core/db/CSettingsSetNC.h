#pragma once
// The record set of the table Settings (identification rows of the file).
#include "core/db/CBoundRecordSet.h"

namespace nc {

class CSettingsSetNC : public CBoundRecordSet {
public:
    CSettingsSetNC() {
        InitMembers();
        Bind("ID", &m_ID);
        Bind("Kind", &m_Kind);
        Bind("Content", &m_Content);
    }
    std::string GetDefaultSQL() const override { return "[Settings]"; }
    std::optional<DataSet> Kind() const override { return DataSet::Settings; }

    int64_t m_ID;
    std::string m_Kind, m_Content;

protected:
    void InitMembers() override {
        m_ID = 0;
        m_Kind.clear();
        m_Content.clear();
    }
};

} // namespace nc
