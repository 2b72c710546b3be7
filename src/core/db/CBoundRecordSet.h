#pragma once
// A record set whose fields are bound to typed members: the members show the
// current record after every move, and Update writes the members that changed.
#include "core/db/CRecordSet.h"

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace nc {

class CBoundRecordSet : public CRecordSet {
public:
    // Source the set opens when none is given: the bracketed table name.
    virtual std::string GetDefaultSQL() const = 0;
    using CRecordSet::Open;
    void Open(CDatabase& db, bool readOnly = false) { CRecordSet::Open(db, GetDefaultSQL(), readOnly); }

protected:
    using Target = std::variant<int64_t*, int16_t*, double*, bool*, std::string*>;
    // Binds a member to a field; call in the constructor, in field order.
    void Bind(const std::string& field, Target member);
    // Puts the initial values back into the members (a fresh set, AddNew).
    virtual void InitMembers() = 0;

    void OnCurrentChanged() override;
    void OnBeforeUpdate() override;
    void OnAddNew() override;

private:
    CVariant MemberValue(const Target& t) const;
    struct Binding {
        std::string field;
        Target member;
        int index = -1;  // field index in the open set
        CVariant loaded; // value the member was loaded with, to see what changed
    };
    std::vector<Binding> m_bindings;
    bool m_afterAddNew = false;
};

} // namespace nc
