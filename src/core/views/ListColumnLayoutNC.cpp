/*
 * Keeps a list window's column layout and its chosen extra columns in the settings store, in one
 * section per table named "ListColumns" plus the table name. A layout is stored as three texts.
 * Fields holds the columns' bracketed field names run together. Order and Widths hold numbers
 * separated by blanks. ReadColumnLayout uses them only when Fields matches the current columns
 * exactly; otherwise DefaultColumnLayout applies. Extra columns are stored apart under Extra and
 * rebuilt from the table's field descriptors. CarriedColumnLayout maps an old order and old widths
 * onto a new set of columns by field name.
 */
#include "core/views/ListColumnLayoutNC.h"

#include "core/app/CSettingsStoreNC.h"
#include "core/db/DBStructureFunctionsNC.h"

#include <algorithm>
#include <charconv>
#include <optional>

namespace nc {

namespace {

// Each table has its own section, so the Collections list and the work-names list keep their
// layouts apart.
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

// Writes {2, 0, 1} as "2 0 1"; ReadNumbers reads that text back.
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
    // Blanks between pieces are skipped, so "2  0" reads as {2, 0}. An empty text gives an empty
    // vector, not nothing.
    while (p < end) {
        if (*p == ' ') {
            ++p;
            continue;
        }
        int value = 0;
        const auto r = std::from_chars(p, end, value);
        // A piece must end at a blank or at the end of the text: "2,0" stops at the comma and the
        // whole text is refused.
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
    // A layout saved for other columns would point its indexes at the wrong fields, so any
    // difference in Fields discards it.
    if (settings.GetText(section, "Fields", "") != FieldsKey(columns)) return fallback;
    const auto order = ReadNumbers(settings.GetText(section, "Order", ""));
    const auto widths = ReadNumbers(settings.GetText(section, "Widths", ""));
    if (!order || !widths || order->size() != columns.size() || widths->size() != columns.size())
        return fallback;
    // Order must be a permutation of 0..n-1. For example, {2,0,1} sorts to {0,1,2} and passes,
    // while {0,0,2} fails at place 1.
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

std::vector<CListColumnNC> OptionalListColumns(CUserInteractionNC& port, const std::string& table,
                                               const std::vector<CListColumnNC>& own) {
    std::vector<CFieldDescriptor> fields;
    // The optional columns come from the table's field descriptors, so they follow the table as it
    // is now.
    FieldDescriptors(port, table, 1, fields);
    std::vector<CListColumnNC> out;
    for (const CFieldDescriptor& f : fields) {
        if (IsProgramOwnedField(f.name)) continue;
        if (std::any_of(own.begin(), own.end(), [&](const CListColumnNC& c) { return c.field == f.name; }))
            continue;
        // The width is kept between 80 (kMinColumnWidth times 20) and 300 pixels, whatever the
        // descriptor gives.
        out.push_back({f.label, f.name, std::clamp(f.width, kMinColumnWidth * 20, 300)});
    }
    return out;
}

std::vector<CListColumnNC> ChosenListColumns(CUserInteractionNC& port, CSettingsStoreNC& settings,
                                             const std::string& table,
                                             const std::vector<CListColumnNC>& own) {
    const std::vector<CListColumnNC> optional = OptionalListColumns(port, table, own);
    std::vector<CListColumnNC> out = own;
    const std::string stored = settings.GetText(Section(table), "Extra", "");
    // Stored text such as "[Country][Habitat]" is cut at each '[' up to the next ']'. The brackets
    // stay in the name, matching CListColumnNC::field. A '[' with no ']' after it ends the scan.
    for (size_t open = stored.find('['); open != std::string::npos; open = stored.find('[', open + 1)) {
        const size_t close = stored.find(']', open);
        if (close == std::string::npos) break;
        const std::string field = stored.substr(open, close - open + 1);
        const auto it = std::find_if(optional.begin(), optional.end(),
                                     [&](const CListColumnNC& c) { return c.field == field; });
        const bool twice =
            std::any_of(out.begin(), out.end(), [&](const CListColumnNC& c) { return c.field == field; });
        // A name is added only when the table offers it as optional and it is not already shown,
        // so a duplicate in the stored text appears once.
        if (it != optional.end() && !twice) out.push_back(*it);
    }
    return out;
}

void WriteChosenListColumns(CSettingsStoreNC& settings, const std::string& table,
                            const std::vector<std::string>& fields) {
    std::string text;
    for (const std::string& f : fields)
        text += f;
    settings.WriteText(Section(table), "Extra", text);
}

CColumnLayoutNC CarriedColumnLayout(const std::vector<CListColumnNC>& oldColumns,
                                    const CColumnLayoutNC& oldLayout,
                                    const std::vector<CListColumnNC>& newColumns) {
    auto indexIn = [](const std::vector<CListColumnNC>& columns, const std::string& field) {
        for (size_t i = 0; i < columns.size(); ++i)
            if (columns[i].field == field) return static_cast<int>(i);
        return -1;
    };
    // Widths start from the new columns' own widths; only columns found in the old layout get
    // their old width.
    CColumnLayoutNC layout = DefaultColumnLayout(newColumns);
    layout.order.clear();
    // For example, old columns A,B,C with order {2,0,1} and new columns A,C,D give {1,0}: B is
    // gone. D, at index 2, is then added at the end, giving {1,0,2}.
    for (int old : oldLayout.order) {
        // An order index outside the old columns is passed over rather than read.
        if (old < 0 || old >= static_cast<int>(oldColumns.size())) continue;
        const int now = indexIn(newColumns, oldColumns[static_cast<size_t>(old)].field);
        if (now < 0) continue;
        layout.order.push_back(now);
        if (static_cast<size_t>(old) < oldLayout.widths.size())
            layout.widths[static_cast<size_t>(now)] = oldLayout.widths[static_cast<size_t>(old)];
    }
    for (int c = 0; c < static_cast<int>(newColumns.size()); ++c)
        if (std::find(layout.order.begin(), layout.order.end(), c) == layout.order.end())
            layout.order.push_back(c);
    return layout;
}

} // namespace nc
