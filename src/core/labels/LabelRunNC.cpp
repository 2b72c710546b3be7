/*
 * Plans a run of labels: it checks the options against the template, counts the records of a
 * filter and the labels they make, and reads those records in the window's order as texts. It also
 * maps each label's index in the run to a page and a slot, and words the message about labels
 * whose text was cut. CountLabels and the reader build their WHERE text with the same WhereOf. The
 * reader holds a read transaction while its statement steps, and releases the statement before the
 * transaction.
 */
#include "core/labels/LabelRunNC.h"

#include "core/db/CRecordSet.h"
#include "core/engine/CDatabase.h"
#include "core/engine/CStatement.h"
#include "core/engine/EngineDialect.h"
#include "core/port/CountTextNC.h"

namespace nc {

namespace {

// The filter is rewritten by WithLikePrefixRange and wrapped in brackets; an empty filter adds no
// WHERE at all, so every record of Collections is taken.
std::string WhereOf(const std::string& filter) {
    return filter.empty() ? "" : " WHERE (" + WithLikePrefixRange(filter) + ")";
}

} // namespace

// The start-1 places already used on the first sheet are skipped by shifting the index. Example:
// start 3, 4 labels a page and n 5 give position 7, so page 1, slot 3.
CLabelPlaceNC LabelPlace(int64_t n, int start, int labelsPerPage) {
    const int64_t position = n + (start - 1);
    return {position / labelsPerPage, static_cast<int>(position % labelsPerPage)};
}

// The skipped places count as filled, then the total is rounded up to whole pages. Example: 5
// labels from place 3 of 4 give (5+3-1+4-1)/4 = 2 pages. No labels give no page, whatever the
// start.
int64_t LabelPageCount(int64_t labels, int start, int labelsPerPage) {
    if (labels <= 0) return 0;
    return (labels + start - 1 + labelsPerPage - 1) / labelsPerPage;
}

// The copies are checked only when they are not taken from Duplicates. The start must name a place
// on one sheet, which keeps LabelPlace's shift within one page. An empty text means the options
// can be used.
std::string LabelOptionsFault(const CLabelRunOptionsNC& options, const CLabelTemplateNC& labelTemplate) {
    if (!options.perDuplicates && (options.copies < 1 || options.copies > kMaxLabelCopies))
        return "The number of copies must be from 1 to " + std::to_string(kMaxLabelCopies) + ".";
    const int places = labelTemplate.LabelsPerPage();
    if (options.start < 1 || options.start > places)
        return "The first label must go to a place from 1 to " + std::to_string(places) + " of the sheet.";
    return {};
}

// Column 0 counts the records; column 1 adds each record's Duplicates clamped to 1..999, read as a
// double because total() gives a float. Example: Duplicates 0, 3 and 1200 give 1+3+999 = 1003
// labels. With fixed copies the labels are the records times the copies. With no row the count
// stays zero.
CLabelCountNC CountLabels(CDatabase& db, const CLabelRunOptionsNC& options) {
    CLabelCountNC count;
    // Duplicates is a required field from 0 to 999; a record with 0 still gets one label.
    CStatement st(db, "SELECT count(*), total(max(min([Duplicates],999),1)) FROM [Collections]" +
                          WhereOf(options.filter));
    if (st.Step()) {
        count.records = st.ColumnInt(0);
        count.labels = options.perDuplicates ? static_cast<int64_t>(st.ColumnDouble(1))
                                             : count.records * static_cast<int64_t>(options.copies);
    }
    return count;
}

// The columns follow LabelStoredFields, so column i of a row is value i of CLabelRecordNC. rowid
// comes last among the sort keys, so records with equal keys keep the order they were entered in.
// The read transaction is opened before the statement is prepared.
CLabelRecordReaderNC::CLabelRecordReaderNC(CDatabase& db, const CLabelRunOptionsNC& options) {
    std::string sql = "SELECT ";
    const auto& fields = LabelStoredFields();
    for (std::size_t i = 0; i < fields.size(); ++i)
        sql += (i ? ",[" : "[") + fields[i] + "]";
    sql += " FROM [Collections]" + WhereOf(options.filter);
    // The order the window shows: the sort, then the order the records were entered.
    if (options.sort.empty())
        sql += " ORDER BY rowid";
    else
        sql += " ORDER BY " + KeysetSortText(options.filter, options.sort) + ",rowid";
    m_read = std::make_unique<CReadTransaction>(db);
    m_rows = std::make_unique<CStatement>(db, sql);
}

// The statement is released before the transaction its reads belong to; the explicit resets keep
// that order whatever the order of the members' declarations.
CLabelRecordReaderNC::~CLabelRecordReaderNC() {
    m_rows.reset();
    m_read.reset();
}

// The values are resized to the column count, so a record reused from an earlier call is
// overwritten in full. A NULL becomes an empty text, so a record cannot tell a NULL from an empty
// value.
bool CLabelRecordReaderNC::Next(CLabelRecordNC& record) {
    if (!m_rows->Step()) return false;
    const int n = m_rows->ColumnCount();
    record.values.resize(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        record.values[static_cast<std::size_t>(i)] =
            m_rows->ColumnIsNull(i) ? std::string() : m_rows->ColumnText(i);
    return true;
}

namespace {

// Names at most the first 20 IDs, in the order given; when there are more, one closing item
// follows after a comma in place of the rest.
std::string CutLabelsText(const std::vector<int64_t>& ids) {
    constexpr std::size_t kShown = 20;
    std::string text = CountText(static_cast<int64_t>(ids.size()), "label has", "labels have") +
                       " text that does not fit: ID ";
    for (std::size_t i = 0; i < ids.size() && i < kShown; ++i)
        text += (i ? ", " : "") + std::to_string(ids[i]);
    if (ids.size() > kShown) text += ", \xE2\x80\xA6";
    return text + ".\nThe text is cut with an ellipsis where even the smallest size the template allows is "
                  "too large.";
}

} // namespace

std::string CutLabelsQuestion(const std::vector<int64_t>& ids) {
    return CutLabelsText(ids) + "\n\nPrint the labels all the same?";
}

std::string CutLabelsWarning(const std::vector<int64_t>& ids) {
    return "Warning: " + CutLabelsText(ids);
}

// With perDuplicates each record's own Duplicates (1 to 999) decides; otherwise every record gets
// the fixed copies of the options.
int CopiesOf(const CLabelRecordNC& record, const CLabelRunOptionsNC& options) {
    return options.perDuplicates ? record.Duplicates() : options.copies;
}

} // namespace nc
