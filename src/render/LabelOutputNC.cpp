/*
 * Lays out a run of labels on paged devices: each record the options select is read in turn and
 * composed from the template, then either measured or drawn once per copy at the slot LabelPlace
 * gives for its running label number. A false progress step ends a run as Stopped. DrawLabelRun
 * needs the device's page set beforehand, which WriteLabelPdf does through SetLabelPage.
 * WriteLabelPdf draws into path plus ".part" and renames that file onto path only after a Done
 * run.
 */
#include "render/LabelOutputNC.h"

#include "core/db/CProgressNC.h"
#include "core/engine/CEngineError.h"
#include "render/LabelDrawingNC.h"

#include <QFile>
#include <QPageLayout>
#include <QPageSize>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>

#include <filesystem>
#include <memory>

namespace nc {

namespace {

constexpr const char* kNoRecord = "No record in filter!";

} // namespace

// Qt takes the page size upright and the orientation apart: a template 297 wide and 210 high gives
// a 210 by 297 size turned Landscape, and equal sides stay Portrait.
void SetLabelPage(QPagedPaintDevice& device, const CLabelTemplateNC& t) {
    const bool landscape = t.pageWidth > t.pageHeight;
    const QSizeF portrait = landscape ? QSizeF(t.pageHeight, t.pageWidth) : QSizeF(t.pageWidth, t.pageHeight);
    const QPageSize size(portrait, QPageSize::Millimeter, QString(), QPageSize::FuzzyMatch);
    device.setPageLayout(QPageLayout(size, landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                                     QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter));
}

COutcomeNC FindCutLabels(CUserInteractionNC& port, CDatabase& db, const CLabelTemplateNC& t,
                         const CLabelRunOptionsNC& options, QPaintDevice& device, std::vector<int64_t>& ids) {
    // Cleared first, so the vector holds only this run's records, also when the run ends Empty.
    ids.clear();
    const CLabelCountNC count = CountLabels(db, options);
    if (count.records == 0) return COutcomeNC::Of(OutcomeKind::Empty, kNoRecord);
    CProgressNC progress(port, "Checking the labels", "Collections", count.records);
    CLabelRecordReaderNC reader(db, options);
    CLabelRecordNC record;
    int64_t done = 0;
    while (reader.Next(record)) {
        if (!LabelFits(t, ComposeLabel(t, record), device)) ids.push_back(record.Id());
        if (!progress.Step(++done))
            return COutcomeNC::Of(OutcomeKind::Stopped, "Stopped: nothing was printed.");
    }
    progress.Finish();
    return COutcomeNC::Done(done);
}

COutcomeNC DrawLabelRun(CUserInteractionNC& port, CDatabase& db, const CLabelTemplateNC& t,
                        const CLabelRunOptionsNC& options, QPagedPaintDevice& device,
                        CLabelRunStatsNC& stats) {
    // Reset first, so an Empty or Failed start leaves every count zero; a Stop leaves records and
    // cutIds as far as they got and labels and pages zero.
    stats = {};
    const CLabelCountNC count = CountLabels(db, options);
    if (count.records == 0) return COutcomeNC::Of(OutcomeKind::Empty, kNoRecord);
    QPainter painter;
    if (!painter.begin(&device)) return COutcomeNC::Of(OutcomeKind::Failed, "The labels cannot be drawn.");
    painter.setRenderHint(QPainter::Antialiasing);
    // At this resolution 25.4 mm make dpi units, so on a 1200 dpi writer a label 25.4 mm from the
    // left starts 1200 units in.
    const double dpi = device.logicalDpiX();
    const int perPage = t.LabelsPerPage();
    CProgressNC progress(port, kPrintLabelsCaption, "Collections", count.labels);
    CLabelRecordReaderNC reader(db, options);
    CLabelRecordNC record;
    // n numbers labels across all records so slots fill in order; page starts at 0 because the
    // device already has its first page open.
    int64_t n = 0, page = 0;
    while (reader.Next(record)) {
        const CComposedLabelNC label = ComposeLabel(t, record);
        const int copies = CopiesOf(record, options);
        bool cut = false;
        for (int c = 0; c < copies; ++c) {
            const CLabelPlaceNC place = LabelPlace(n, options.start, perPage);
            if (place.page != page) {
                device.newPage();
                page = place.page;
            }
            const QPointF corner(DeviceUnits(t.LabelLeft(place.slot), dpi),
                                 DeviceUnits(t.LabelTop(place.slot), dpi));
            // DrawLabel comes first so every copy is drawn even after a cut one; the other order
            // would skip drawing.
            cut = !DrawLabel(painter, t, label, corner) || cut;
            if (!progress.Step(++n)) {
                painter.end();
                return COutcomeNC::Of(OutcomeKind::Stopped, "Stopped: the labels were not finished.");
            }
        }
        // A record is listed once, however many of its copies were cut.
        if (cut) stats.cutIds.push_back(label.id);
        ++stats.records;
    }
    if (!painter.end()) return COutcomeNC::Of(OutcomeKind::Failed, "The labels cannot be written.");
    progress.Finish();
    stats.labels = n;
    stats.pages = page + 1;
    return COutcomeNC::Done(n);
}

COutcomeNC WriteLabelPdf(CUserInteractionNC& port, CDatabase& db, const CLabelTemplateNC& t,
                         const CLabelRunOptionsNC& options, const std::string& path,
                         CLabelRunStatsNC& stats) {
    const std::string part = path + ".part";
    COutcomeNC outcome;
    {
        // The writer lives only in this block so the part file is finished before it is checked
        // and renamed.
        QPdfWriter pdf(QString::fromStdString(part));
        pdf.setCreator(QStringLiteral("NerivoCollections"));
        pdf.setTitle(QString::fromStdString(t.name));
        pdf.setResolution(1200);
        SetLabelPage(pdf, t);
        try {
            outcome = DrawLabelRun(port, db, t, options, pdf, stats);
        } catch (const CEngineError& e) {
            outcome = COutcomeNC::Of(OutcomeKind::Failed, e.what());
        }
    } // the writer closes its file here
    std::error_code ec;
    // Empty, Stopped and Failed runs remove the part file and leave a file already at path
    // untouched; a failed removal is not reported.
    if (!outcome.IsDone()) {
        std::filesystem::remove(part, ec);
        return outcome;
    }
    if (!QFile::exists(QString::fromStdString(part))) {
        return COutcomeNC::Of(OutcomeKind::Failed, "Error: the file " + path + " cannot be written.");
    }
    // Renaming replaces a file already at path, so the older file stays until the new one is
    // complete.
    std::filesystem::rename(part, path, ec);
    if (ec) {
        std::filesystem::remove(part, ec);
        return COutcomeNC::Of(OutcomeKind::Failed, "Error: the file " + path + " cannot be written.");
    }
    return outcome;
}

} // namespace nc
