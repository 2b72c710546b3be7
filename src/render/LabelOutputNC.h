#pragma once
// A run of labels drawn page by page on a paged device (a PDF writer, a printer, a preview's
// printer), with progress and Stop through the port. The PDF is written to a file beside the one
// asked for and takes its name only when every page is done, so a stopped or failed run leaves
// no file behind (and an older file of that name as it was).
#include "core/labels/LabelRunNC.h"
#include "core/port/COutcomeNC.h"

#include <cstdint>
#include <string>
#include <vector>

class QPagedPaintDevice;
class QPaintDevice;

namespace nc {

class CDatabase;
class CUserInteractionNC;

struct CLabelRunStatsNC {
    int64_t records = 0;
    int64_t labels = 0;
    int64_t pages = 0;
    std::vector<int64_t> cutIds; // records whose label has text cut with an ellipsis
};

// Sets the device's page to the template's page without margins (landscape where it is wider).
void SetLabelPage(QPagedPaintDevice& device, const CLabelTemplateNC& labelTemplate);

// The records whose label has text that does not fit, measured for the device.
COutcomeNC FindCutLabels(CUserInteractionNC& port, CDatabase& db, const CLabelTemplateNC& labelTemplate,
                         const CLabelRunOptionsNC& options, QPaintDevice& device, std::vector<int64_t>& ids);

// Draws the run on the device, whose page has been set; Empty when the filter holds no record.
COutcomeNC DrawLabelRun(CUserInteractionNC& port, CDatabase& db, const CLabelTemplateNC& labelTemplate,
                        const CLabelRunOptionsNC& options, QPagedPaintDevice& device,
                        CLabelRunStatsNC& stats);

// The run as a PDF file at path.
COutcomeNC WriteLabelPdf(CUserInteractionNC& port, CDatabase& db, const CLabelTemplateNC& labelTemplate,
                         const CLabelRunOptionsNC& options, const std::string& path, CLabelRunStatsNC& stats);

} // namespace nc
