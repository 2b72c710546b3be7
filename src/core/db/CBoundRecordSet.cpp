#include "core/db/CBoundRecordSet.h"

#include "core/engine/CEngineError.h"

namespace nc {

void CBoundRecordSet::Bind(const std::string& field, Target member) {
    m_bindings.push_back({field, member, -1, {}});
}

CVariant CBoundRecordSet::MemberValue(const Target& t) const {
    struct Visitor {
        CVariant operator()(int64_t* p) const { return CVariant::FromLong(*p); }
        CVariant operator()(int16_t* p) const { return CVariant::FromInteger(*p); }
        CVariant operator()(double* p) const { return CVariant::FromDouble(*p); }
        CVariant operator()(bool* p) const { return CVariant::FromBool(*p); }
        CVariant operator()(std::string* p) const { return CVariant::FromText(*p); }
    };
    return std::visit(Visitor{}, t);
}

void CBoundRecordSet::OnCurrentChanged() {
    m_afterAddNew = false;
    m_loadError = 0;
    m_loadErrorText.clear();
    if (!IsOpen() || IsBOF() || IsEOF() || IsDeleted()) return;
    for (auto& b : m_bindings) {
        if (b.index < 0) b.index = FieldIndex(b.field);
        CVariant v;
        try {
            v = GetFieldValue(b.index);
        } catch (const CEngineError& e) {
            // Gone or locked: members that kept the record shown before would pass for this one.
            m_loadError = e.Number();
            m_loadErrorText = e.Description();
            InitMembers();
            for (auto& c : m_bindings)
                c.loaded = MemberValue(c.member);
            return;
        }
        struct Loader {
            const CVariant& v;
            void operator()(int64_t* p) const { *p = v.AsInt(); }
            void operator()(int16_t* p) const { *p = static_cast<int16_t>(v.AsInt()); }
            void operator()(double* p) const { *p = v.AsDouble(); }
            void operator()(bool* p) const { *p = v.AsBool(); }
            void operator()(std::string* p) const { *p = v.AsText(); } // null reads as empty text
        };
        std::visit(Loader{v}, b.member);
        b.loaded = MemberValue(b.member);
    }
}

void CBoundRecordSet::OnAddNew() {
    InitMembers();
    m_afterAddNew = true;
}

void CBoundRecordSet::OnBeforeUpdate() {
    if (!m_afterAddNew && m_loadError != 0) throw CEngineError(m_loadError, m_loadErrorText);
    for (auto& b : m_bindings) {
        if (b.index < 0) b.index = FieldIndex(b.field);
        const CVariant now = MemberValue(b.member);
        // A new record takes every member except the engine-numbered ID; an edited one what changed.
        const bool autoNumber = GetFieldInfo(b.index).attributes & FieldAttr::AutoIncrement;
        // A field set directly through the set keeps that value.
        if (FieldDirty(b.index)) continue;
        // An empty text where the field takes none is left to the field's default ("unknown").
        const CFieldInfo& info = GetFieldInfo(b.index);
        if (m_afterAddNew && now.Kind() == VariantKind::Text && now.AsText().empty() &&
            !info.allowZeroLength && !info.defaultValue.empty())
            continue;
        if (m_afterAddNew ? !autoNumber : !(now == b.loaded)) SetFieldValue(b.index, now);
    }
}

} // namespace nc
