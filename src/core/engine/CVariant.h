#pragma once
// A field value as the engine hands it out: one of the engine's value kinds
// (empty, null, boolean, 16/32-bit integer, single, double, text, ...). Integers are
// carried in 64 bits whatever the kind, so a value another tool wrote beyond the
// field's range reads back as it is stored, never wrapped.
#include "core/engine/TextNumbers.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace nc {

enum class VariantKind {
    Empty,
    Null,
    Boolean,
    Integer,
    Long,
    Single,
    Double,
    Text,
    Date,
    Currency,
    Byte,
    Binary
};

class CVariant {
public:
    CVariant() = default;
    static CVariant Null() {
        CVariant v;
        v.m_kind = VariantKind::Null;
        return v;
    }
    static CVariant FromBool(bool b) {
        CVariant v;
        v.m_kind = VariantKind::Boolean;
        v.m_int = b ? 1 : 0;
        return v;
    }
    static CVariant FromInteger(int64_t i) { return Whole(VariantKind::Integer, i); }
    static CVariant FromLong(int64_t i) { return Whole(VariantKind::Long, i); }
    static CVariant FromSingle(float d) { return Real(VariantKind::Single, d); }
    static CVariant FromDouble(double d) { return Real(VariantKind::Double, d); }
    static CVariant FromText(std::string s) {
        CVariant v;
        v.m_kind = VariantKind::Text;
        v.m_text = std::move(s);
        return v;
    }
    // Kinds the program does not work with but may meet in a foreign file.
    static CVariant Other(VariantKind kind, std::string raw) {
        CVariant v;
        v.m_kind = kind;
        v.m_text = std::move(raw);
        return v;
    }

    VariantKind Kind() const { return m_kind; }
    bool IsNull() const { return m_kind == VariantKind::Null || m_kind == VariantKind::Empty; }
    bool AsBool() const { return m_int != 0 || (m_kind == VariantKind::Double && m_real != 0.0); }
    int64_t AsInt() const;
    double AsDouble() const;
    const std::string& AsText() const { return m_text; }
    bool operator==(const CVariant& o) const = default;

private:
    static CVariant Whole(VariantKind kind, int64_t i) {
        CVariant v;
        v.m_kind = kind;
        v.m_int = i;
        return v;
    }
    static CVariant Real(VariantKind kind, double d) {
        CVariant v;
        v.m_kind = kind;
        v.m_real = d;
        return v;
    }

    VariantKind m_kind = VariantKind::Empty;
    int64_t m_int = 0;
    double m_real = 0.0;
    std::string m_text;
};

inline int64_t CVariant::AsInt() const {
    switch (m_kind) {
    case VariantKind::Single:
    case VariantKind::Double:
        return static_cast<int64_t>(m_real);
    case VariantKind::Text:
        return std::atoll(m_text.c_str());
    default:
        return m_int;
    }
}

inline double CVariant::AsDouble() const {
    switch (m_kind) {
    case VariantKind::Single:
    case VariantKind::Double:
        return m_real;
    case VariantKind::Text:
        return LeadingDouble(m_text);
    default:
        return static_cast<double>(m_int);
    }
}

} // namespace nc
