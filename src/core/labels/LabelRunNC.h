#pragma once
// A run of labels: the records of a filter in the set's sort order, the copies of each (one per
// duplicate sheet or a fixed number), and where each copy lands: the page and the place on it,
// starting at a given place of the first sheet so that a sheet of adhesive labels half used can be
// used up. What draws the labels (a PDF, a printer, a preview) takes them from here.
#include "core/labels/LabelCompositionNC.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace nc {

class CDatabase;
class CStatement;
class CReadTransaction;

inline constexpr int kMaxLabelCopies = 999;

struct CLabelRunOptionsNC {
    std::string filter;        // the WHERE text of the records; empty: all
    std::string sort;          // the set's ORDER BY text; empty: the order the records were entered
    bool perDuplicates = true; // as many copies as the record's Duplicates
    int copies = 1;            // otherwise this many of each (1 to kMaxLabelCopies)
    int start = 1;             // the place of the first label on the first sheet, from 1
};

// Where one label goes.
struct CLabelPlaceNC {
    int64_t page = 0; // from 0
    int slot = 0;     // from 0, row by row
    bool operator==(const CLabelPlaceNC&) const = default;
};

// The place of the label with the index n (from 0) of the run.
CLabelPlaceNC LabelPlace(int64_t n, int start, int labelsPerPage);
// The pages a run of labels fills.
int64_t LabelPageCount(int64_t labels, int start, int labelsPerPage);

// Whether the options can be used with the template; the reason when not.
std::string LabelOptionsFault(const CLabelRunOptionsNC& options, const CLabelTemplateNC& labelTemplate);

// The records and the number of labels they make.
struct CLabelCountNC {
    int64_t records = 0;
    int64_t labels = 0;
};
CLabelCountNC CountLabels(CDatabase& db, const CLabelRunOptionsNC& options);

// Reads the records of the run in order, inside one read transaction, a row at a time.
class CLabelRecordReaderNC {
public:
    CLabelRecordReaderNC(CDatabase& db, const CLabelRunOptionsNC& options);
    ~CLabelRecordReaderNC();
    CLabelRecordReaderNC(const CLabelRecordReaderNC&) = delete;
    CLabelRecordReaderNC& operator=(const CLabelRecordReaderNC&) = delete;
    // The next record; false after the last.
    bool Next(CLabelRecordNC& record);

private:
    std::unique_ptr<CReadTransaction> m_read;
    std::unique_ptr<CStatement> m_rows;
};

// The question before printing labels whose text had to be cut: their count, the IDs of the first
// records, and whether to go on.
std::string CutLabelsQuestion(const std::vector<int64_t>& ids);
// The same as a warning of the command-line tool, which goes on.
std::string CutLabelsWarning(const std::vector<int64_t>& ids);

inline constexpr const char* kPrintLabelsCaption = "Print labels";

// The copies of a record the options ask for.
int CopiesOf(const CLabelRecordNC& record, const CLabelRunOptionsNC& options);

} // namespace nc
