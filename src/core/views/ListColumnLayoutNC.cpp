#include "core/views/ListColumnLayoutNC.h"

#include "core/app/CSettingsStoreNC.h"

#include <algorithm>
#include <charconv>
#include <optional>

namespace nc {

namespace {

std::string Section(const std::string& table) {
    return "ListColumns" + table;
}

// The columns' fields one after the other ("[SpeciesName][Date]"): a stored layout belongs to
// exactly these columns.
std::string FieldsKey(const std::vector<CListColumnNC>& columns) {
    std::string out;
    for (const auto& c : columns)
        out += c.field;
    return out;
}

std::string Numbers(const std::vector<int>& values) {
    std::string out;
    for (size_t i = 0; i < values.size(); ++i)
        out += (i ? " " : "") + std::to_string(values[i]);
    return out;
}

// Numbers separated by blanks, each read as an int (a value beyond its range is refused);
// nothing when any piece is not a number.
std::optional<std::vector<int>> ReadNumbers(const std::string& text) {
    std::vector<int> out;
    const char* p = text.data();
    const char* end = p + text.size();
    while (p < end) {
        if (*p == ' ') {
            ++p;
            continue;
        }
        int value = 0;
        const auto r = std::from_chars(p, end, value);
        if (r.ec != std::errc() || (r.ptr < end && *r.ptr != ' ')) return std::nullopt;
        out.push_back(value);
        p = r.ptr;
    }
    return out;
}

} // namespace

CColumnLayoutNC DefaultColumnLayout(const std::vector<CListColumnNC>& columns) {
    CColumnLayoutNC layout;
    for (size_t c = 0; c < columns.size(); ++c) {
        layout.order.push_back(static_cast<int>(c));
        layout.widths.push_back(columns[c].width);
    }
    return layout;
}

CColumnLayoutNC ReadColumnLayout(CSettingsStoreNC& settings, const std::string& table,
                                 const std::vector<CListColumnNC>& columns) {
    const std::string section = Section(table);
    const CColumnLayoutNC fallback = DefaultColumnLayout(columns);
    if (settings.GetText(section, "Fields", "") != FieldsKey(columns)) return fallback;
    const auto order = ReadNumbers(settings.GetText(section, "Order", ""));
    const auto widths = ReadNumbers(settings.GetText(section, "Widths", ""));
    if (!order || !widths || order->size() != columns.size() || widths->size() != columns.size())
        return fallback;
    std::vector<int> sorted = *order;
    std::sort(sorted.begin(), sorted.end());
    for (size_t i = 0; i < sorted.size(); ++i)
        if (sorted[i] != static_cast<int>(i)) return fallback; // not each column once
    for (int w : *widths)
        if (w < kMinColumnWidth || w > kMaxColumnWidth) return fallback;
    return {*order, *widths};
}

void WriteColumnLayout(CSettingsStoreNC& settings, const std::string& table,
                       const std::vector<CListColumnNC>& columns, const CColumnLayoutNC& layout) {
    const std::string section = Section(table);
    settings.WriteText(section, "Fields", FieldsKey(columns));
    settings.WriteText(section, "Order", Numbers(layout.order));
    settings.WriteText(section, "Widths", Numbers(layout.widths));
}

} // namespace nc
