/*
 * A scroll-area view that draws a preview table. OnUpdate takes a table only from a record view's
 * ListToPreview notice and scrolls back to the origin. paintEvent draws the visible cells at scale
 * 1, offset by the scroll bars. PrintOn lets LayOutPrint cut the table into bands across and down,
 * then paints each page at kPrintUnit scale: the repeated header, one body band and a footer.
 * m_printing stops screen painting for the length of a print job. Print, PrintPreview and
 * ExportInFile do nothing while there is no table.
 */
#include "gui/lists/CPreview.h"

#include "core/app/CNerivoCollectionsDoc.h"
#include "core/lists/PrintLayoutNC.h"
#include "core/views/ListsNC.h"
#include "gui/app/CAppContextNC.h"
#include "gui/app/CommandCatalogueNC.h"

#include <QEvent>
#include <QPageLayout>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

namespace nc {

namespace {

// Red sits in the low byte, green in the next and blue in bits 16 to 23; the top byte is ignored.
// For example, 0x00FF8000 gives red 0, green 128 and blue 255.
QColor CellColour(uint32_t c) {
    return QColor(static_cast<int>(c & 0xff), static_cast<int>((c >> 8) & 0xff),
                  static_cast<int>((c >> 16) & 0xff));
}

// Only record views hand lists over; a null sender is refused.
bool HandsListsOver(const CViewNC* sender) {
    return sender && IsRecordView(sender->Kind());
}

} // namespace

CPreview::CPreview(CAppContextNC& context, CNerivoCollectionsDoc& doc) : m_context(context), m_doc(doc) {
    setWindowTitle(QStringLiteral("Analyse"));
    setObjectName(QStringLiteral("preview"));
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setBackgroundRole(QPalette::Base);
    horizontalScrollBar()->setSingleStep(20);
    verticalScrollBar()->setSingleStep(16);
    AddCommandActions(this, m_actions,
                      {
                          {CommandId::ExportInFile, [this] { ExportInFile(); }},
                          {CommandId::Print, [this] { Print(); }},
                          {CommandId::PrintPreview, [this] { PrintPreview(); }},
                          {CommandId::CloseView,
                           [this] {
                               // Closes the parent widget, the frame holding the view, rather than
                               // the view alone.
                               if (QWidget* w = parentWidget()) w->close();
                           }},
                      });
    // With no table yet, the ranges come from the 100 by 100 placeholder extent.
    UpdateScrollBars();
}

CPreview::~CPreview() {
    // Leaves its document's view list, when there is a document.
    if (GetDocument()) GetDocument()->RemoveView(this);
}

void CPreview::ActivateFrame() {
    if (QWidget* w = window()) w->activateWindow();
    setFocus();
}

void CPreview::OnUpdate(CViewNC* sender, int code, const CZelle& hint) {
    // Ignores any other notice, a sender that is not a record view, and a hint without a table.
    if (code != Notice::ListToPreview || !HandsListsOver(sender) || !hint.table) return;
    m_table.Assign(*hint.table, hint.columns, hint.rows);
    setWindowTitle(QStringLiteral("Analyse"));
    // A new list starts at its top-left corner; the ranges are then recomputed for its extent.
    horizontalScrollBar()->setValue(0);
    verticalScrollBar()->setValue(0);
    UpdateScrollBars();
    viewport()->update();
}

void CPreview::UpdateScrollBars() {
    // A new preview scrolls over 100 by 100 units until it has a list.
    const CTableExtent e = m_table.HasTable() ? m_table.Extent() : CTableExtent{100, 100};
    const QSize v = viewport()->size();
    // The range is the extent beyond the viewport, never below 0. For example, a table 1200 wide
    // in an 800-wide viewport scrolls from 0 to 400 with a page step of 800.
    horizontalScrollBar()->setRange(0, std::max(0, e.width - v.width()));
    horizontalScrollBar()->setPageStep(v.width());
    verticalScrollBar()->setRange(0, std::max(0, e.height - v.height()));
    verticalScrollBar()->setPageStep(v.height());
}

void CPreview::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    UpdateScrollBars();
}

// A scroll bar appearing or vanishing resizes only the viewport, and resizeEvent of the area is
// not called for that.
bool CPreview::viewportEvent(QEvent* event) {
    // A scroll bar that comes or goes resizes the viewport alone.
    if (event->type() == QEvent::Resize) UpdateScrollBars();
    return QAbstractScrollArea::viewportEvent(event);
}

// The clip and the cell rectangles are in table units; a multiplies them into painter units, so
// one routine serves the screen (a = 1) and the printer (a = kPrintUnit).
void CPreview::PaintTable(QPainter& painter, double a, const QRectF& clip) const {
    QFont font(QStringLiteral("Sans Serif"));
    font.setStyleHint(QFont::SansSerif);
    // The font is 14 units scaled by a, rounded, and at least 1 pixel.
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(14 * a))));
    font.setWeight(QFont::Normal);
    painter.setFont(font);
    painter.setPen(Qt::black);
    // Only the rows that RowsWithin finds in the clip's vertical span are visited; columns are
    // filtered cell by cell below.
    const auto [from, to] = m_table.RowsWithin(static_cast<int>(std::floor(clip.top())),
                                               static_cast<int>(std::ceil(clip.bottom())));
    // Text sits 0.8 unit right of the cell edge, rounded: 1 pixel on screen.
    const int shift = static_cast<int>(std::lround(0.8 * a));
    for (int r = from; r < to; ++r)
        for (int c = 0; c < m_table.Columns(); ++c) {
            const CPreviewTableNC::Cell& cell = m_table.At(r, c);
            if (cell.rect.right < clip.left() || cell.rect.left > clip.right()) continue;
            const QRectF box(cell.rect.left * a, cell.rect.top * a, (cell.rect.right - cell.rect.left) * a,
                             (cell.rect.bottom - cell.rect.top) * a);
            painter.fillRect(box, CellColour(cell.colour));
            const std::string_view text = m_table.Text(r, c);
            if (text.empty()) continue;
            // Placement 1 centres, 2 aligns right, and any other value aligns left.
            const Qt::Alignment h = cell.placement == 1   ? Qt::AlignHCenter
                                    : cell.placement == 2 ? Qt::AlignRight
                                                          : Qt::AlignLeft;
            // Drawn as one line; "&" is an ordinary character here.
            painter.drawText(box.translated(shift, 0),
                             static_cast<int>(h | Qt::AlignVCenter | Qt::TextSingleLine),
                             QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
        }
}

void CPreview::paintEvent(QPaintEvent*) {
    // Skipped while printing, so the shared painting code is not used by the screen at the same
    // time.
    if (m_printing || !m_table.HasTable()) return;
    QPainter painter(viewport());
    // Shifting by the negative scroll offset makes table coordinates map onto the viewport; the
    // clip is the visible rectangle in table units.
    const QPointF offset(horizontalScrollBar()->value(), verticalScrollBar()->value());
    painter.translate(-offset);
    PaintTable(painter, 1.0, QRectF(offset, QSizeF(viewport()->size())));
}

namespace {

// Paper closer than this to the edge is not printed on when the output is a PDF file, whose
// "printer" has no margins of its own.
constexpr double kLeastPdfMarginMm = 10.0;

// The printer's margins, at least the least it can print at, and for a PDF file the least above.
void KeepPrintMargins(QPrinter& printer) {
    // Margins are read in millimetres so they compare with kLeastPdfMarginMm. For example, set 5
    // and least 3 give 5 on paper, and 10 for a PDF.
    QPageLayout layout = printer.pageLayout();
    layout.setUnits(QPageLayout::Millimeter);
    const QMarginsF set = layout.margins(), least = layout.minimumMargins();
    const double floor = printer.outputFormat() == QPrinter::PdfFormat ? kLeastPdfMarginMm : 0.0;
    auto side = [floor](double a, double b) { return std::max({a, b, floor}); };
    printer.setPageMargins(QMarginsF(side(set.left(), least.left()), side(set.top(), least.top()),
                                     side(set.right(), least.right()), side(set.bottom(), least.bottom())),
                           QPageLayout::Millimeter);
}

} // namespace

int CPreview::PrintOn(QPrinter& printer) {
    // Margins are fixed before the paint rectangle is read, so the page size below already
    // reflects them.
    KeepPrintMargins(printer);
    m_printing = true;
    QPainter painter;
    // If the painter cannot start on the printer, the flag is cleared and 0 pages are answered.
    if (!painter.begin(&printer)) {
        m_printing = false;
        return 0;
    }
    // The painter draws in 0.01 mm; one table unit is kPrintUnit of them.
    const QRectF page = printer.pageLayout().paintRect(QPageLayout::Millimeter);
    // Millimetres times 100 give hundredths of a millimetre, and dividing by kPrintUnit gives
    // table units, rounded down. A 190 mm area gives 19000 / kPrintUnit units.
    const int pageWidth = static_cast<int>(std::floor(page.width() * 100 / kPrintUnit));
    const int pageHeight = static_cast<int>(std::floor(page.height() * 100 / kPrintUnit));
    const CPrintLayoutNC layout = LayOutPrint(m_table, pageWidth, pageHeight);
    m_pagesAcross = static_cast<int>(layout.across.size());
    const double u = kPrintUnit;
    // resolution() is in dots per inch and an inch is 2540 hundredths of a millimetre. At 1200
    // dpi, one 0.01 mm is about 0.47 device dots.
    const double toDevice = printer.resolution() / 2540.0;
    const int header = layout.HeaderHeight();
    QFont footerFont(QStringLiteral("Sans Serif"));
    footerFont.setStyleHint(QFont::SansSerif);
    // The footer text is 12 units against the table's 14, set in the same scaled painter units.
    footerFont.setPixelSize(static_cast<int>(std::lround(12 * u)));
    // Pages run across first, then down: across[n % across count] and down[n / across count]. With
    // 3 bands across, page n = 4 prints across[1] of down[1].
    for (int n = 0; n < layout.Pages(); ++n) {
        if (n > 0) printer.newPage();
        const CPrintBandNC& across = layout.across[static_cast<size_t>(n) % layout.across.size()];
        const CPrintBandNC& down = layout.down[static_cast<size_t>(n) / layout.across.size()];
        const int width = across.to - across.from;
        painter.save();
        painter.scale(toDevice, toDevice);
        // The header rows are repeated at the top of every page, clipped to the header's height
        // and drawn from layout.headerTop.
        if (header > 0) {
            painter.save();
            painter.setClipRect(QRectF(0, 0, width * u, header * u));
            painter.translate(-across.from * u, -layout.headerTop * u);
            PaintTable(painter, u, QRectF(across.from, layout.headerTop, width, header));
            painter.restore();
        }
        painter.save();
        // The body band is placed just below the header: translating by header − down.from puts
        // row position down.from at the header's foot.
        painter.setClipRect(QRectF(0, header * u, width * u, (down.to - down.from) * u));
        painter.translate(-across.from * u, (header - down.from) * u);
        PaintTable(painter, u, QRectF(across.from, down.from, width, down.to - down.from));
        painter.restore();

        // The footer: the page number, and where a row or column goes on across the page break.
        painter.setFont(footerFont);
        painter.setPen(Qt::black);
        // The footer box takes the bottom kPrintFooterHeight units of the page; the page number
        // goes to its right and any break marks to its left.
        const QRectF foot(0, (pageHeight - kPrintFooterHeight) * u, pageWidth * u, kPrintFooterHeight * u);
        painter.drawText(foot, Qt::AlignRight | Qt::AlignBottom | Qt::TextSingleLine,
                         QString::fromStdString(PageFooterText(n + 1, layout.Pages())));
        QStringList marks;
        if (down.cutBefore) marks << QStringLiteral("Row continued from the previous page.");
        if (down.cutAfter) marks << QStringLiteral("Row continues on the next page.");
        if (across.cutBefore) marks << QStringLiteral("Column continued from the previous page.");
        if (across.cutAfter) marks << QStringLiteral("Column continues on the next page.");
        if (!marks.isEmpty())
            painter.drawText(foot, Qt::AlignLeft | Qt::AlignBottom | Qt::TextSingleLine, marks.join(u' '));
        // Restores the device scale, so the next page starts again from unscaled coordinates.
        painter.restore();
    }
    painter.end();
    // The flag is cleared and the viewport repainted, since screen paints were dropped during the
    // job.
    m_printing = false;
    viewport()->update();
    return layout.Pages();
}

void CPreview::Print() {
    if (!m_table.HasTable()) return;
    QPrinter printer(QPrinter::HighResolution);
    QPrintDialog dialog(&printer, this);
    if (dialog.exec() != QDialog::Accepted) return;
    PrintOn(printer);
}

void CPreview::PrintPreview() {
    if (!m_table.HasTable()) return;
    QPrinter printer(QPrinter::HighResolution);
    QPrintPreviewDialog dialog(&printer, this);
    // The preview dialog asks for a repaint whenever its settings change, and each request runs a
    // whole PrintOn on the printer it passes.
    connect(&dialog, &QPrintPreviewDialog::paintRequested, this, [this](QPrinter* p) { PrintOn(*p); });
    dialog.exec();
}

void CPreview::ExportInFile() {
    if (!m_table.HasTable()) return;
    // The export receives the port, the settings and the current database path besides the table.
    ExportPreviewCommand(m_context.port, m_context.settings, m_context.state.currentDatabasePath, m_table);
}

} // namespace nc
