/*
 * Runs the label printing command for an open Collections set: the dialog gathers the template and
 * output choices, which are saved and checked, and then the labels are measured for text that does
 * not fit before they are drawn into a PDF file, onto a printer or into a print preview. For PDF
 * output the measuring uses a QPdfWriter at 1200 dots per inch; for the other outputs it uses the
 * configured printer itself. An engine error thrown along the way ends the command with a message.
 * The return value tells whether the labels were output or the preview was shown.
 */
#include "gui/views/LabelPrintingNC.h"

#include "core/db/CRecordSet.h"
#include "core/engine/CEngineError.h"
#include "core/port/CUserInteractionNC.h"
#include "gui/app/CMainFrame.h"
#include "gui/dialogs/CDialogLabelsNC.h"
#include "render/LabelOutputNC.h"

#include <QApplication>
#include <QBuffer>
#include <QFileInfo>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QSettings>

namespace nc {

namespace {

constexpr const char* kNoRecord = "No record in filter!";

// The active window parents the dialogs; it is null when no window of the application is active.
QWidget* Parent() {
    return QApplication::activeWindow();
}

void ShowHelp(const QString& topic) {
    // The help topic goes to the first top-level CMainFrame found; with none, the request is
    // dropped.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* frame = qobject_cast<CMainFrame*>(w)) {
            frame->ShowHelpTopic(topic);
            return;
        }
}

// Asks before printing labels whose text does not fit; true to go on.
bool FitsOrGoOn(const CCommandContextNC& ctx, CRecordSet& set, const CLabelTemplateNC& t,
                const CLabelRunOptionsNC& options, QPaintDevice& device) {
    std::vector<int64_t> cut;
    const COutcomeNC checked = FindCutLabels(ctx.port, *set.Database(), t, options, device, cut);
    // An Empty outcome is reported as the no-record message before the IsDone check decides
    // whether to stop.
    if (checked.kind == OutcomeKind::Empty) ctx.port.ShowMessage(kNoRecord);
    if (!checked.IsDone()) return false;
    // With no cut labels the run goes on without a question; otherwise only a Yes to the warning
    // lets it go on.
    return cut.empty() || ctx.port.Ask(CutLabelsQuestion(cut), kPrintLabelsCaption, Buttons::YesNo,
                                       MessageIcon::Warning) == Answer::Yes;
}

void SayOutcome(const CCommandContextNC& ctx, const COutcomeNC& outcome) {
    if (outcome.kind == OutcomeKind::Empty) ctx.port.ShowMessage(kNoRecord);
    // Failed and Stopped show their message only when it has text: as an error for Failed and as
    // information for Stopped.
    if ((outcome.kind == OutcomeKind::Failed || outcome.kind == OutcomeKind::Stopped) &&
        !outcome.message.empty())
        ctx.port.ShowMessage(outcome.message, kPrintLabelsCaption,
                             outcome.kind == OutcomeKind::Failed ? MessageIcon::Error
                                                                 : MessageIcon::Information);
}

} // namespace

QString UserLabelTemplateFolder() {
    const QFileInfo settings(QSettings().fileName());
    // The folder sits next to the QSettings file, wherever that file lives on the platform.
    return settings.absolutePath() + QStringLiteral("/NerivoCollections-labels");
}

bool PrintLabelsCommand(const CCommandContextNC& ctx, CRecordSet& set) {
    // Only an open Collections set is printed; any other table returns false with no message.
    if (!set.IsOpen() || set.TableName() != "Collections") return false;
    if (set.GetRecordCount() == 0) {
        ctx.port.ShowMessage(kNoRecord);
        return false;
    }
    CLabelChoicesNC choices = LoadLabelChoices(ctx.settings);
    CDialogLabelsNC dialog(choices, UserLabelTemplateFolder(), ShowHelp, Parent());
    // A cancelled dialog, or one accepted without a template, ends the command; the choices are
    // saved only after acceptance.
    if (dialog.exec() != QDialog::Accepted || !dialog.Template()) return false;
    SaveLabelChoices(ctx.settings, choices);
    const CLabelTemplateNC t = *dialog.Template();
    // The run options join the dialog's choices with the set's current filter and sort, so the
    // labels follow the records the window selects.
    const CLabelRunOptionsNC options = LabelRunOptions(choices, set.GetFilter(), set.GetSort());
    // A non-empty fault string is shown as a warning, and nothing is measured or printed.
    if (const std::string fault = LabelOptionsFault(options, t); !fault.empty()) {
        ctx.port.ShowMessage(fault, kPrintLabelsCaption, MessageIcon::Warning);
        return false;
    }
    CDatabase& db = *set.Database();
    try {
        if (choices.output == LabelOutput::Pdf) {
            // The buffer only gives the PDF writer a sink, so it can serve as a 1200 dpi measuring
            // device for the fit check; WriteLabelPdf writes the file itself.
            QBuffer sink;
            QPdfWriter measure(&sink);
            measure.setResolution(1200);
            if (!FitsOrGoOn(ctx, set, t, options, measure)) return false;
            CLabelRunStatsNC stats;
            const COutcomeNC outcome = WriteLabelPdf(ctx.port, db, t, options, choices.pdfPath, stats);
            SayOutcome(ctx, outcome);
            // The summary picks singular or plural by count, for example "1 label on 1 page" or
            // "30 labels on 2 pages".
            if (outcome.IsDone())
                ctx.port.ShowMessage(
                    std::to_string(stats.labels) + (stats.labels == 1 ? " label" : " labels") + " on " +
                        std::to_string(stats.pages) + (stats.pages == 1 ? " page" : " pages") +
                        " written to " + choices.pdfPath + ".",
                    kPrintLabelsCaption, MessageIcon::Information);
            return outcome.IsDone();
        }
        QPrinter printer(QPrinter::HighResolution);
        // The printer is configured before measuring, so the fit check sees the same page and
        // resolution the labels are drawn with.
        printer.setFullPage(true);
        SetLabelPage(printer, t);
        if (!FitsOrGoOn(ctx, set, t, options, printer)) return false;
        if (choices.output == LabelOutput::Printer) {
            QPrintDialog print(&printer, Parent());
            print.setWindowTitle(QStringLiteral("Print labels"));
            // Cancelling the print dialog returns false, even though the fit question may already
            // have been answered.
            if (print.exec() != QDialog::Accepted) return false;
            CLabelRunStatsNC stats;
            const COutcomeNC outcome = DrawLabelRun(ctx.port, db, t, options, printer, stats);
            SayOutcome(ctx, outcome);
            return outcome.IsDone();
        }
        QPrintPreviewDialog preview(&printer, Parent());
        preview.setWindowTitle(QStringLiteral("Print labels - ") + QString::fromStdString(t.name));
        // The preview emits paintRequested each time it needs its pages, so each request draws the
        // whole run again with fresh stats and reports its outcome.
        QObject::connect(&preview, &QPrintPreviewDialog::paintRequested, &preview, [&](QPrinter* p) {
            CLabelRunStatsNC stats;
            SayOutcome(ctx, DrawLabelRun(ctx.port, db, t, options, *p, stats));
        });
        preview.resize(1000, 720);
        preview.exec();
        // The preview counts as done once it is closed, whatever its runs reported.
        return true;
    } catch (const CEngineError& e) {
        ctx.port.ShowMessage(e.Description(), kPrintLabelsCaption, MessageIcon::Error);
        return false;
    }
}

} // namespace nc
