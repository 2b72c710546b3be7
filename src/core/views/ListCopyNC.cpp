#include "core/views/ListCopyNC.h"

#include "core/db/CProgressNC.h"
#include "core/db/CRecordSet.h"
#include "core/db/NumberConversions.h"
#include "core/engine/CEngineError.h"
#include "core/engine/CStatement.h"
#include "core/port/CUserInteractionNC.h"

#include <algorithm>
#include <charconv>

namespace nc {

namespace {

// A tab or a line break inside a value would start a new cell or row in the spreadsheet: each
// becomes a blank, and a Windows line end one blank.
std::string OneCell(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
        out += (c == '\t' || c == '\n' || c == '\r') ? ' ' : c;
    }
    return out;
}

} // namespace

std::string ClipboardValue(const CVariant& v) {
    switch (v.Kind()) {
    case VariantKind::Empty:
    case VariantKind::Null:
        return {};
    case VariantKind::Boolean:
        return v.AsBool() ? "1" : "0";
    case VariantKind::Integer:
    case VariantKind::Long:
    case VariantKind::Byte:
        return std::to_string(v.AsInt());
    case VariantKind::Single: {
        // The float's own shortest digits, not those of the double it widens to.
        char buffer[64];
        const auto r = std::to_chars(buffer, buffer + sizeof buffer, static_cast<float>(v.AsDouble()),
                                     std::chars_format::fixed);
        return r.ec == std::errc() ? std::string(buffer, r.ptr) : DoubleText(v.AsDouble());
    }
    case VariantKind::Double:
    case VariantKind::Currency:
        return DoubleText(v.AsDouble());
    default:
        return OneCell(v.AsText());
    }
}

std::optional<std::string> ListCopyText(CUserInteractionNC& port, const CRecordSet& set,
                                        const std::vector<CListColumnNC>& columns,
                                        const CListCopyRangeNC& range) {
    std::vector<int> shown; // the columns copied, each with its field's index in the set's rows
    std::vector<int> fieldIndexes;
    for (int c : range.columns) {
        if (c < 0 || c >= static_cast<int>(columns.size())) continue;
        const CListColumnNC& column = columns[static_cast<size_t>(c)];
        if (column.header.empty() || column.field.empty() || !set.HasField(column.field)) continue;
        shown.push_back(c);
        fieldIndexes.push_back(set.FieldIndex(column.field));
    }
    std::string text;
    for (size_t i = 0; i < shown.size(); ++i)
        text += (i ? "\t" : "") + OneCell(columns[static_cast<size_t>(shown[i])].header);
    text += "\n";
    const int64_t first = std::max<int64_t>(0, std::min(range.first, range.last));
    const int64_t last = std::max(range.first, range.last);
    CProgressNC progress(port, "Copy", set.TableName(), last - first + 1);
    CReadTransaction read(*set.Database()); // one shared lock for all the rows
    for (int64_t i = first; i <= last && set.EnsureKeys(i); ++i) {
        if (!progress.Step(i - first)) return std::nullopt;
        if (set.KeyDeleted(i)) continue;
        std::string line;
        try {
            const std::vector<CVariant>& row = set.RowAt(i);
            for (size_t c = 0; c < fieldIndexes.size(); ++c)
                line += (c ? "\t" : "") + ClipboardValue(row[static_cast<size_t>(fieldIndexes[c])]);
        } catch (const CEngineError&) {
            // Deleted by another program since the list was read: an empty row, as the list shows it.
            line = std::string(fieldIndexes.empty() ? 0 : fieldIndexes.size() - 1, '\t');
        }
        text += line + "\n";
    }
    progress.Finish();
    return text;
}

} // namespace nc
