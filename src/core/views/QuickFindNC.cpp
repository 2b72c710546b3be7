#include "core/views/QuickFindNC.h"

#include "core/db/CProgressNC.h"
#include "core/db/CRecordSet.h"
#include "core/engine/CEngineError.h"
#include "core/engine/CStatement.h"
#include "core/engine/EngineText.h"
#include "core/port/CUserInteractionNC.h"

#include <algorithm>

namespace nc {

namespace {

// Records looked at one by one before the whole table is searched at once: a match close to
// the current record is found without reading the table.
constexpr int64_t kNearRecords = 256;

// Whether index is a live record of the set; reads the keyset on as far as index.
bool Live(const CRecordSet& set, int64_t index) {
    return index >= 0 && set.EnsureKeys(index) && !set.KeyDeleted(index);
}

// Whether a number, as the list shows it, can hold the text: digits, sign and point, and the
// wildcards. A text with a letter leaves the number columns out, which spares a third of the work.
bool CouldShowInNumber(const std::string& text) {
    return text.find_first_not_of("0123456789.-*?[]") == std::string::npos;
}

} // namespace

std::string QuickFindCriterion(const CRecordSet& set, const std::vector<CListColumnNC>& columns,
                               const std::string& text) {
    // The text may stand anywhere in a value: the Search command's pattern with "*" either side.
    const std::string pattern = QuoteSql("*" + text + "*");
    const bool numbers = CouldShowInNumber(text);
    std::string criterion;
    for (const CListColumnNC& c : columns) {
        if (c.header.empty() || c.field.empty() || !set.HasField(c.field)) continue;
        std::string term;
        switch (set.GetFieldInfo(c.field).type) {
        case FieldType::Text:
        case FieldType::Memo:
        case FieldType::Date:
            term = c.field + " LIKE " + pattern;
            break;
        case FieldType::Byte:
        case FieldType::Integer:
        case FieldType::Long:
            if (!numbers) continue;
            term = c.field + " LIKE " + pattern;
            break;
        case FieldType::Single:
        case FieldType::Double:
        case FieldType::Currency:
            if (!numbers) continue;
            // As the list shows them: two decimals, "." as the point.
            term = "nc_fixed(" + c.field + ",2) LIKE " + pattern;
            break;
        default: // yes/no fields show a coloured cell, no text
            continue;
        }
        criterion += (criterion.empty() ? "" : " OR ") + term;
    }
    return criterion;
}

QuickFindResult QuickFind(CUserInteractionNC& port, CRecordSet& set,
                          const std::vector<CListColumnNC>& columns, const std::string& text,
                          bool backwards) {
    if (text.empty() || !set.IsOpen()) return QuickFindResult::NotFound;
    const std::string criterion = QuickFindCriterion(set, columns, text);
    if (criterion.empty()) return QuickFindResult::NotFound;
    const int step = backwards ? -1 : 1;
    const int64_t start = set.KeysetIndex(); // -1 before the first record
    auto moveTo = [&](int64_t index, bool wrapped) {
        set.SetKeysetIndex(index);
        return wrapped ? QuickFindResult::Wrapped : QuickFindResult::Found;
    };

    // The records next to the current one, each checked by its key.
    CStatement one(*set.Database(),
                   "SELECT 1 FROM " + Bracket(set.TableName()) + " WHERE rowid=?1 AND (" + criterion + ")");
    int64_t looked = 0;
    for (int64_t i = start + step; looked < kNearRecords && i >= 0 && set.EnsureKeys(i); i += step) {
        if (set.KeyDeleted(i)) continue;
        ++looked;
        one.Reset();
        one.BindInt(1, set.KeyAt(i));
        if (one.Step()) return moveTo(i, false);
    }

    // Further away: the keys of every record that shows the text, in one pass over the table,
    // then the set's order from the current record on, round to where it started.
    std::vector<int64_t> match;
    try {
        CProgressNC progress(port, "Find", set.TableName(),
                             EstimatedRecords(*set.Database(), set.TableName()));
        CSqlProgressNC sql(*set.Database(), progress);
        CStatement all(*set.Database(),
                       "SELECT rowid FROM " + Bracket(set.TableName()) + " WHERE (" + criterion + ")");
        while (all.Step())
            match.push_back(all.ColumnInt(0));
        sql.Remove();
        progress.Finish();
    } catch (const CEngineError& e) {
        if (e.Number() == EngineErrorNo::Stopped) return QuickFindResult::Stopped;
        throw;
    }
    if (match.empty()) return QuickFindResult::NotFound;
    std::sort(match.begin(), match.end());
    auto matches = [&](int64_t i) {
        return Live(set, i) && std::binary_search(match.begin(), match.end(), set.KeyAt(i));
    };
    if (!backwards) {
        for (int64_t i = std::max<int64_t>(start + 1, 0); set.EnsureKeys(i); ++i)
            if (matches(i)) return moveTo(i, false);
        for (int64_t i = 0; i <= start && i < set.KeysetSize(); ++i)
            if (matches(i)) return moveTo(i, true);
    } else {
        for (int64_t i = std::min(start, set.KeysetSize()) - 1; i >= 0; --i)
            if (matches(i)) return moveTo(i, false);
        set.CompleteKeyset();
        for (int64_t i = set.KeysetSize() - 1; i >= std::max<int64_t>(start, 0); --i)
            if (matches(i)) return moveTo(i, true);
    }
    return QuickFindResult::NotFound;
}

std::string QuickFindMessage(QuickFindResult result, const std::string& text, bool backwards) {
    switch (result) {
    case QuickFindResult::Refused:
    case QuickFindResult::Found:
        return {};
    case QuickFindResult::Wrapped:
        return backwards ? "Find: passed the first record, went on from the last."
                         : "Find: passed the last record, went on from the first.";
    case QuickFindResult::NotFound:
        return "Find: no record shows \"" + text + "\".";
    case QuickFindResult::Stopped:
        return "Find: stopped.";
    }
    return {};
}

} // namespace nc
