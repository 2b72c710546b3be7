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

    // False when the current record could not be read (deleted by another program, or the file
    // locked): the members then hold their initial values, never another record's, and an edit
    // of it is refused until the record is read again (a move, Move(0)).
    bool CurrentLoaded() const { return m_loadError == 0; }
    int LoadErrorNumber() const { return m_loadError; }
    const std::string& LoadErrorText() const { return m_loadErrorText; }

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
    int m_loadError = 0;
    std::string m_loadErrorText;
};

} // namespace nc
