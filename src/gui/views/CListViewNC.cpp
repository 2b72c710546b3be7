/*
 * Shows a table's records as a scrolling list and turns keys, mouse, wheel and scroll bar into
 * moves of the list model, which holds the current record, the filled rows and the count. The view
 * keeps only the look: the display order and widths of the columns (read from and written back to
 * the settings), the copy selection, and the scroll bars, which SyncScrollBar sets from the model
 * after each change. The commands call the model's or the core's functions, and the list commands
 * stop when the document reports unsaved changes. A zero-interval timer reads the rest of the
 * keyset in steps while the program is idle, until the model has the full count.
 */
#include "gui/views/CListViewNC.h"

#include "core/app/CNerivoCollectionsDoc.h"
#include "core/darwincore/DarwinCoreNC.h"
#include "core/engine/CEngineError.h"
#include "core/filter/FilterCommandsNC.h"
#include "core/filter/SortSearchNC.h"
#include "core/namecheck/NameCheckCommandsNC.h"
#include "core/views/CheckDataCommandNC.h"
#include "core/views/ListColumnLayoutNC.h"
#include "core/views/ListsNC.h"
#include "core/views/SelectionDeletionNC.h"
#include "gui/app/CAppContextNC.h"
#include "gui/app/CommandCatalogueNC.h"
#include "gui/dialogs/CDialogNameReviewNC.h"
#include "gui/views/LabelPrintingNC.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>
#include <QToolTip>

namespace nc {

namespace {
// Left offset of the first column in the viewport; it is also added to the sum of the widths that
// sets the horizontal scroll range.
constexpr int kMargin = 2;
// Keys read per idle step: a few milliseconds of work, so keys and clicks are not held up.
constexpr int64_t kIdleKeys = 16384;
} // namespace

// The model gets the full column list, while m_order and m_widths come from the stored layout for
// this table, so a column's index is the same in the model and in m_widths.
CListViewNC::CListViewNC(CAppContextNC& context, CNerivoCollectionsDoc& doc, CRecordSet& set,
                         std::vector<CListColumnNC> columns, ViewKind kind, const QString& title)
    : m_context(context), m_doc(doc), m_set(set), m_model(context.port, context.settings, columns),
      m_kind(kind) {
    setWindowTitle(title);
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setMouseTracking(true);
    horizontalScrollBar()->setSingleStep(20);
    // The order and widths the user left the table's list in.
    const CColumnLayoutNC layout = ReadColumnLayout(context.settings, set.TableName(), columns);
    m_order = layout.order;
    m_widths = layout.widths;
    // Attach has to come before InitialUpdate, which fills the first rows from the set.
    m_model.Attach(&doc, &set, this);
    m_model.InitialUpdate();

    // The list's commands: every one is a core command of the list model. The arrow keys of
    // Previous and Next move the list as they move a form.
    CListViewModelNC& m = m_model;
    // Passed as the after-step of the first and last command groups, so a record move or filter
    // drops the copy selection and the scroll bar follows the new position.
    const auto repaint = [this] {
        ClearSelection();
        SyncScrollBar();
        viewport()->update();
    };
    AddCommandActions(
        this, m_actions,
        {
            {CommandId::FirstRecord, [&m] { m.Navigate(NavCode::Home); }},
            {CommandId::PreviousRecord, [&m] { m.Navigate(NavCode::Up); }},
            {CommandId::NextRecord, [&m] { m.Navigate(NavCode::Down); }},
            {CommandId::LastRecord, [&m] { m.Navigate(NavCode::End); }},
            {CommandId::Jump, [&m] { m.Jump(JumpKind::Ask); }},
            {CommandId::RepeatJump, [&m] { m.Jump(JumpKind::Repeat); }},
            {CommandId::StandardFilter, [&m] { m.RunStandardFilter(); }},
            {CommandId::NoFilter, [&m] { m.RunNoFilter(); }},
            {CommandId::ExtendedFilter, [&m] { m.RunExtendedFilter(); }},
            {CommandId::RecoverExtendedFilter, [&m] { m.RunRecoverExtendedFilter(); }},
            {CommandId::CreateFilterFile, [&m] { m.RunCreateFilterFile(); }},
            {CommandId::Sort, [&m] { m.RunSort(); }},
            {CommandId::Search, [&m] { m.RunSearch(SearchMode::First); }},
            {CommandId::SearchNext, [&m] { m.RunSearch(SearchMode::Next); }},
            {CommandId::SearchPrevious, [&m] { m.RunSearch(SearchMode::Previous); }},
            {CommandId::ToggleSelection, [&m] { m.RunToggleSelection(); }},
            {CommandId::SelectRecords, [&m] { m.RunSelectRecords(SelectionChange::Select); }},
            {CommandId::DeselectRecords, [&m] { m.RunSelectRecords(SelectionChange::Deselect); }},
            {CommandId::RandomSelect, [&m] { m.RunRandomSelect(); }},
            {CommandId::DeleteRecord, [&m] { m.RunDeleteRecord(); }},
            {CommandId::SwitchView,
             [this] {
                 // showForm may be empty, and then Switch view does nothing.
                 if (showForm) showForm();
             }},
        },
        repaint);
    // These two leave the selection as it is: it can be copied again.
    AddCommandActions(this, m_actions,
                      {
                          {CommandId::QuickFind,
                           [this] {
                               QWidget* top = window();
                               // The window is called by method name, so a frame without
                               // FocusQuickFind simply ignores the command.
                               if (top->metaObject()->indexOfMethod("FocusQuickFind()") >= 0)
                                   QMetaObject::invokeMethod(top, "FocusQuickFind");
                           }},
                          {CommandId::CopySelection, [this] { CopySelection(); }},
                      });

    // The lists of the records of the filter, on either table.
    auto list = [this](bool (*command)(const CCommandContextNC&, CRecordSet&)) {
        // Each list command refuses to run while the document has unsaved changes, so it works
        // only on saved data.
        return [this, command] {
            if (m_doc.HasUnsavedChanges(m_context.port)) return;
            command(m_model.Context(), m_set);
        };
    };
    AddCommandActions(this, m_actions,
                      {
                          {CommandId::ListSelectedFields, list(ListSelectedFieldsCommand)},
                          {CommandId::ListMissingEntries, list(ListMissingEntriesCommand)},
                          {CommandId::ExportList, [this] { ExportList(); }},
                      });
    // The checking, label, checklist and Darwin Core commands exist only on a Collections set, not
    // on the work-names table.
    if (m_set.Kind() == DataSet::Collections)
        AddCommandActions(this, m_actions,
                          {
                              {CommandId::CheckData, list(CheckDataCommand)},
                              {CommandId::CheckNames,
                               [this] {
                                   if (m_doc.HasUnsavedChanges(m_context.port)) return;
                                   CheckNamesInWindow(m_model.Context(), m_set, this);
                               }},
                              {CommandId::LoadChecklist, [this] { LoadChecklistCommand(m_model.Context()); }},
                              {CommandId::PrintLabels, list(PrintLabelsCommand)},
                              {CommandId::ExportDarwinCore, list(ExportDarwinCoreCommand)},
                              {CommandId::ImportDarwinCore, list(ImportDarwinCoreCommand)},
                          },
                          repaint);

    // The scroll bar moves the current record; its value then follows the record.
    connect(verticalScrollBar(), &QScrollBar::actionTriggered, this, [this](int action) {
        // Set while SyncScrollBar writes the range and value, so slider signals raised by that
        // write are not taken as user moves.
        if (m_syncing) return;
        ClearSelection();
        switch (action) {
        case QAbstractSlider::SliderSingleStepAdd:
            m_model.Navigate(NavCode::Down);
            break;
        case QAbstractSlider::SliderSingleStepSub:
            m_model.Navigate(NavCode::Up);
            break;
        case QAbstractSlider::SliderPageStepAdd:
            m_model.Navigate(NavCode::PageDown);
            break;
        case QAbstractSlider::SliderPageStepSub:
            m_model.Navigate(NavCode::PageUp);
            break;
        // Dragging the thumb is handled by sliderMoved, so other actions change no record here.
        default:
            return;
        }
        // Qt emits actionTriggered before the slider takes its new value, so the sync is queued to
        // run after it and put the value back to the model's position.
        QTimer::singleShot(0, this, [this] {
            SyncScrollBar();
            viewport()->update();
        });
    });
    connect(verticalScrollBar(), &QScrollBar::sliderMoved, this, [this](int t) {
        if (m_syncing) return;
        ClearSelection();
        // While the thumb is dragged, the model scrolls to the thumb's position; the value is
        // reset from the model on release.
        m_model.ScrollTrack(t);
        viewport()->update();
    });
    connect(verticalScrollBar(), &QScrollBar::sliderReleased, this, [this] { SyncScrollBar(); });

    // The first rows show at once; the rest of the keyset is read a piece at a time while
    // the program is idle, so the count and the scroll bar grow without a stall.
    m_keysetTimer = new QTimer(this);
    // An interval of 0 makes the timer fire whenever the event loop has nothing else to do.
    m_keysetTimer->setInterval(0);
    connect(m_keysetTimer, &QTimer::timeout, this, [this] {
        if (QApplication::activeModalWidget()) return; // a command may be going through the set
        // Reads at most kIdleKeys more keys and returns true once the whole keyset is known, which
        // stops the timer.
        const bool complete = m_model.ReadMoreKeys(kIdleKeys);
        if (complete) m_keysetTimer->stop();
        // Runs on every step, so the vertical range grows as keys come in.
        SyncScrollBar();
        if (!complete) return;
        viewport()->update();
        // The status line's "counting..." gives way to the count.
        QWidget* frame = window();
        if (frame && frame->metaObject()->indexOfMethod("RefreshRecordStatus()") >= 0)
            QMetaObject::invokeMethod(frame, "RefreshRecordStatus", Qt::QueuedConnection);
    });
}

CListViewNC::~CListViewNC() {
    // Takes the view out of the document's list, so the document does not notify it after it is
    // gone.
    if (GetDocument()) GetDocument()->RemoveView(this);
}

void CListViewNC::ActivateFrame() {
    if (QWidget* w = window()) w->activateWindow();
    setFocus();
}

// Two pixels more than the font height; the header row has the same height.
int CListViewNC::RowHeight() const {
    return fontMetrics().height() + 2;
}

// Indexed by column number, not by display place.
int CListViewNC::ColumnWidth(int col) const {
    return m_widths[static_cast<size_t>(col)];
}

// The column's place in the display order, or -1 when it is not in m_order (for example for col
// -1).
int CListViewNC::Place(int col) const {
    const auto at = std::find(m_order.begin(), m_order.end(), col);
    return at == m_order.end() ? -1 : static_cast<int>(at - m_order.begin());
}

// Adds the widths of the columns displayed before this one, starting at the margin minus the
// horizontal scroll. With margin 2, scroll 0, order {2,0,1} and widths {50,60,70}: column 0 starts
// at 2+70 = 72.
int CListViewNC::ColumnLeft(int col) const {
    int x = kMargin - horizontalScrollBar()->value();
    for (int p = 0; p < Place(col); ++p)
        x += m_widths[static_cast<size_t>(m_order[static_cast<size_t>(p)])];
    return x;
}

int CListViewNC::SortColumn(bool* descending) const {
    // Only the leading sort field gets an arrow; a set with no sort gives -1.
    const auto leading = LeadingSortField(m_set.GetSort());
    if (!leading) return -1;
    const QString field = QString::fromStdString(leading->first);
    const auto& columns = m_model.Columns();
    for (size_t c = 0; c < columns.size(); ++c)
        if (!columns[c].header.empty() &&
            QString::fromStdString(columns[c].field).compare(field, Qt::CaseInsensitive) == 0) {
            if (descending) *descending = leading->second;
            return static_cast<int>(c);
        }
    return -1;
}

void CListViewNC::contextMenuEvent(QContextMenuEvent* event) {
    const std::string table = m_set.TableName();
    // The own columns come first in the model, so every column past their count is an optional one
    // the user has chosen.
    const std::vector<CListColumnNC> own =
        m_kind == ViewKind::WorkNamesList ? WorkNamesListColumns() : CollectionsListColumns();
    const std::vector<CListColumnNC> optional = OptionalListColumns(m_context.port, table, own);
    std::vector<std::string> shown;
    for (size_t c = own.size(); c < m_model.Columns().size(); ++c)
        shown.push_back(m_model.Columns()[c].field);
    QMenu menu(this);
    menu.setToolTipsVisible(true);
    QMenu* fields = menu.addMenu(QStringLiteral("&Show columns"));
    fields->setToolTipsVisible(true);
    for (const CListColumnNC& c : optional) {
        QAction* a = fields->addAction(QString::fromStdString(c.header));
        a->setCheckable(true);
        a->setChecked(std::find(shown.begin(), shown.end(), c.field) != shown.end());
        a->setToolTip(QString::fromStdString(c.field));
        // Each action copies the list as it was when the menu opened, adds or removes its own
        // field, and writes that whole list.
        connect(a, &QAction::toggled, this, [this, field = c.field, shown](bool on) mutable {
            if (on)
                shown.push_back(field);
            else
                std::erase(shown, field);
            ShowOptionalColumns(shown);
        });
    }
    QAction* reset = menu.addAction(QStringLiteral("Own columns &only"));
    // Enabled only when an optional column is shown.
    reset->setEnabled(!shown.empty());
    connect(reset, &QAction::triggered, this, [this] { ShowOptionalColumns({}); });
    // Opened from the keyboard, the menu appears at the left of the first displayed column, just
    // below the header.
    const QPoint at = event->reason() == QContextMenuEvent::Keyboard
                          ? viewport()->mapToGlobal(QPoint(ColumnLeft(m_order.front()), RowHeight()))
                          : event->globalPos();
    menu.exec(at);
}

void CListViewNC::ShowOptionalColumns(const std::vector<std::string>& fields) {
    const std::string table = m_set.TableName();
    const std::vector<CListColumnNC> before = m_model.Columns();
    // The choice goes to the settings first, because ChosenListColumns rebuilds the column list
    // from them.
    WriteChosenListColumns(m_context.settings, table, fields);
    const std::vector<CListColumnNC> own =
        m_kind == ViewKind::WorkNamesList ? WorkNamesListColumns() : CollectionsListColumns();
    std::vector<CListColumnNC> now = ChosenListColumns(m_context.port, m_context.settings, table, own);
    // Computed from the old columns and the current order and widths before the model changes, so
    // the kept columns keep their place and width in the new layout.
    const CColumnLayoutNC layout = CarriedColumnLayout(before, {m_order, m_widths}, now);
    m_order = layout.order;
    m_widths = layout.widths;
    ClearSelection();
    m_model.SetColumns(std::move(now));
    SaveLayout();
    SyncScrollBar();
    viewport()->update();
}

void CListViewNC::SaveLayout() {
    WriteColumnLayout(m_context.settings, m_set.TableName(), m_model.Columns(), {m_order, m_widths});
}

void CListViewNC::ClearSelection() {
    // -1 anchor means the selection is only the current record; m_cells false means whole rows
    // over all displayed columns.
    m_anchor = -1;
    m_anchorColumn = m_currentColumn = -1;
    m_cells = false;
}

CListCopyRangeNC CListViewNC::Selection() const {
    CListCopyRangeNC range;
    // The selection runs from the anchor to the current record, in keyset indexes, in either
    // direction.
    range.last = m_set.KeysetIndex();
    range.first = m_anchor >= 0 ? m_anchor : range.last;
    // In cell mode the columns are the displayed places between the anchor's and the current one,
    // turned into column numbers: places 3 and 1 give m_order[1], m_order[2] and m_order[3].
    if (m_cells && m_anchorColumn >= 0 && m_currentColumn >= 0) {
        for (int p = std::min(m_anchorColumn, m_currentColumn);
             p <= std::max(m_anchorColumn, m_currentColumn); ++p)
            range.columns.push_back(m_order[static_cast<size_t>(p)]);
    } else {
        range.columns = m_order;
    }
    return range;
}

bool CListViewNC::IsSelected(int row, int col) const {
    // Rows past the filled rows hold no record and are never selected.
    if (row < 0 || row >= m_model.FilledRows()) return false;
    const CListCopyRangeNC range = Selection();
    const int64_t index = m_model.RowKeysetIndex(row);
    if (index < std::min(range.first, range.last) || index > std::max(range.first, range.last)) return false;
    return std::find(range.columns.begin(), range.columns.end(), col) != range.columns.end();
}

void CListViewNC::CopySelection() {
    try {
        const std::optional<std::string> text =
            ListCopyText(m_context.port, m_set, m_model.Columns(), Selection());
        // When ListCopyText returns nothing, the clipboard keeps its text.
        if (text) QGuiApplication::clipboard()->setText(QString::fromStdString(*text));
    } catch (const CEngineError& e) {
        // A read error leaves the clipboard unchanged and tells the user.
        m_context.port.ShowMessage("The rows cannot be read now.\n" + e.Description());
    }
}

QuickFindResult CListViewNC::QuickFind(const std::string& text, bool backwards) {
    const QuickFindResult result = m_model.RunQuickFind(text, backwards);
    ClearSelection();
    Repaint();
    return result;
}

void CListViewNC::Repaint() {
    SyncScrollBar();
    viewport()->update();
}

void CListViewNC::AfterStatusChange() {
    QWidget* top = window();
    // Queued, so the window refreshes the status line after this call returns; a window without
    // that method is skipped.
    if (top && top->metaObject()->indexOfMethod("RefreshRecordStatus()") >= 0)
        QMetaObject::invokeMethod(top, "RefreshRecordStatus", Qt::QueuedConnection);
}

void CListViewNC::Recount() {
    // At least one row, even in a viewport too small to show a whole row.
    m_model.SetVisibleRows(std::max(1, VisibleRowCount(m_context.port, viewport()->height(), RowHeight())));
    SyncScrollBar();
}

void CListViewNC::SyncScrollBar() {
    m_syncing = true;
    QScrollBar* v = verticalScrollBar();
    // Range 0 to count - 1, never below 0: an empty set gives 0 to 0.
    v->setRange(0, static_cast<int>(std::max<int64_t>(0, m_model.RecordCount() - 1)));
    v->setPageStep(m_model.VisibleRows());
    v->setValue(static_cast<int>(m_model.ScrollPosition()));
    int total = kMargin;
    for (int w : m_widths)
        total += w;
    // Horizontal range is the width of all columns plus the margin, less the viewport: widths 100
    // and 150 in a 200 wide viewport give 252 - 200 = 52.
    horizontalScrollBar()->setRange(0, std::max(0, total - viewport()->width()));
    horizontalScrollBar()->setPageStep(viewport()->width());
    m_syncing = false;
    // Restarts the idle reading whenever the count is not yet known.
    if (!m_model.CountKnown() && !m_keysetTimer->isActive()) m_keysetTimer->start();
}

void CListViewNC::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    // The number of visible rows depends on the viewport height.
    Recount();
}

void CListViewNC::OnUpdate(CViewNC* sender, int code, const CZelle& hint) {
    // Any change in the document drops the copy selection before the model refills its rows.
    ClearSelection();
    m_model.OnUpdate(sender, code, hint);
    SyncScrollBar();
    viewport()->update();
}

void CListViewNC::keyPressEvent(QKeyEvent* event) {
    NavCode code = NavCode::Other;
    switch (event->key()) {
    case Qt::Key_Home:
        code = NavCode::Home;
        break;
    case Qt::Key_End:
        code = NavCode::End;
        break;
    case Qt::Key_Up:
        code = NavCode::Up;
        break;
    case Qt::Key_Down:
        code = NavCode::Down;
        break;
    case Qt::Key_PageUp:
        code = NavCode::PageUp;
        break;
    case Qt::Key_PageDown:
        code = NavCode::PageDown;
        break;
    default:
        // Other keys go to the scroll area, and so do the command shortcuts.
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    // With Shift the selection reaches from where the record was to where it goes.
    const int64_t before = m_set.KeysetIndex();
    const bool extend = event->modifiers() & Qt::ShiftModifier;
    // Navigate returns false when the record does not move; the selection then stays as it is.
    if (m_model.Navigate(code)) {
        if (!extend)
            ClearSelection();
        else if (m_anchor < 0)
            m_anchor = before;
    }
    Repaint();
}

void CListViewNC::wheelEvent(QWheelEvent* event) {
    // Turned towards the user: one record forward.
    ClearSelection();
    // One record for each wheel event, whatever the size of the turn.
    m_model.Navigate(event->angleDelta().y() < 0 ? NavCode::Down : NavCode::Up);
    SyncScrollBar();
    viewport()->update();
    event->accept();
}

void CListViewNC::scrollContentsBy(int dx, int) {
    // The columns are drawn from the horizontal scroll value, so only a sideways scroll needs a
    // repaint; the vertical position belongs to the model.
    if (dx != 0) viewport()->update();
}

bool CListViewNC::viewportEvent(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        int row = -1;
        const int col = CellAt(help->pos(), row);
        if (col >= 0 && row >= 0 && row < m_model.FilledRows()) {
            const QString text = QString::fromStdString(m_model.CellText(row, col)).trimmed();
            // A tooltip appears only when the trimmed text is wider than its column less 4 pixels.
            if (fontMetrics().horizontalAdvance(text) > ColumnWidth(col) - 4) {
                QToolTip::showText(help->globalPos(), text, viewport());
                return true;
            }
        }
        QToolTip::hideText();
        // The event is ignored and still returns true, so the scroll area shows no tooltip of its
        // own.
        event->ignore();
        return true;
    }
    return QAbstractScrollArea::viewportEvent(event);
}

int CListViewNC::BorderAt(int x) const {
    for (int c = 0; c < static_cast<int>(m_widths.size()); ++c) {
        const int right = ColumnLeft(c) + m_widths[static_cast<size_t>(c)];
        // A border within 3 pixels either side of a column's right edge counts; where two are that
        // close, the lower column number wins.
        if (std::abs(x - right) <= 3) return c;
    }
    return -1;
}

int CListViewNC::CellAt(const QPoint& pos, int& row) const {
    const int h = RowHeight();
    // -1 for the header, otherwise the zero-based row below it: with a height of 18, y = 40 gives
    // (40 - 18) / 18 = 1.
    row = pos.y() < h ? -1 : (pos.y() - h) / h;
    for (int c = 0; c < static_cast<int>(m_widths.size()); ++c)
        if (pos.x() >= ColumnLeft(c) && pos.x() < ColumnLeft(c) + m_widths[static_cast<size_t>(c)]) return c;
    return -1;
}

void CListViewNC::mousePressEvent(QMouseEvent* event) {
    setFocus();
    if (event->button() != Qt::LeftButton) return;
    const int h = RowHeight();
    const QPoint pos = event->position().toPoint();
    // A border starts a resize; elsewhere m_headerColumn is kept until release decides whether it
    // was a sort click or a move drag.
    if (pos.y() < h) { // the header: a border resizes its column, elsewhere a click sorts, a drag moves
        m_dragColumn = BorderAt(pos.x());
        m_dragStartX = pos.x();
        if (m_dragColumn >= 0) {
            m_dragStartWidth = m_widths[static_cast<size_t>(m_dragColumn)];
            return;
        }
        int row = -1;
        m_headerColumn = CellAt(pos, row);
        m_movingColumn = false;
        return;
    }
    int row = -1;
    const int col = CellAt(pos, row);
    const int64_t before = m_set.KeysetIndex();
    // ClickRow makes the clicked row current; false means no record there, and nothing else
    // changes.
    if (!m_model.ClickRow(row)) return;
    if (event->modifiers() & Qt::ShiftModifier) {
        // Shift-click keeps an existing anchor, or anchors at the record that was current before
        // the click.
        if (m_anchor < 0) m_anchor = before;
        if (m_cells && col >= 0) m_currentColumn = Place(col);
    } else {
        ClearSelection();
        m_anchor = m_set.KeysetIndex();
        m_anchorColumn = m_currentColumn = Place(col);
        // Lets a drag from here grow a block of cells in mouseMoveEvent.
        m_selecting = true;
    }
    Repaint();
}

void CListViewNC::mouseMoveEvent(QMouseEvent* event) {
    const QPoint pos = event->position().toPoint();
    const bool pressed = event->buttons() & Qt::LeftButton;
    if (m_dragColumn >= 0 && pressed) {
        m_widths[static_cast<size_t>(m_dragColumn)] =
            std::clamp(m_dragStartWidth + pos.x() - m_dragStartX, kMinColumnWidth, kMaxColumnWidth);
        Repaint();
        return;
    }
    if (m_headerColumn >= 0 && pressed) {
        // A move starts only once the pointer has gone the system drag distance, so a small jitter
        // still counts as a click that sorts.
        if (!m_movingColumn && std::abs(pos.x() - m_dragStartX) < QApplication::startDragDistance()) return;
        m_movingColumn = true;
        int row = -1;
        const int under = CellAt(QPoint(pos.x(), 0), row);
        if (under >= 0 && under != m_headerColumn) {
            // The column takes the place of the one under the pointer.
            const int to = Place(under);
            // Erase first, then insert at the target's old place, so the dragged column ends up
            // just where the column under the pointer was.
            m_order.erase(m_order.begin() + Place(m_headerColumn));
            m_order.insert(m_order.begin() + to, m_headerColumn);
            Repaint();
        }
        return;
    }
    if (m_selecting && pressed && pos.y() >= RowHeight()) {
        // Dragged over the rows: a block of cells from where the button went down.
        int row = -1;
        const int col = CellAt(pos, row);
        if (col < 0 || row < 0 || row >= m_model.FilledRows()) return;
        // Until the pointer leaves the cell where the button went down, the drag stays a row
        // selection.
        if (!m_cells && Place(col) == m_anchorColumn && m_model.RowIsCurrent(row)) return;
        m_cells = true;
        m_currentColumn = Place(col);
        // The drag also moves the current record, which is the other end of the selection.
        if (!m_model.RowIsCurrent(row)) m_model.ClickRow(row);
        Repaint();
        return;
    }
    const bool onBorder = pos.y() < RowHeight() && BorderAt(pos.x()) >= 0;
    viewport()->setCursor(onBorder ? Qt::SplitHCursor : Qt::ArrowCursor);
}

void CListViewNC::mouseReleaseEvent(QMouseEvent*) {
    if (m_dragColumn >= 0 || m_movingColumn) {
        // A resize or move is stored only when the button is released, not on every pixel.
        SaveLayout();
    } else if (m_headerColumn >= 0) {
        // Sorted through the Sort command's core: the sort line, the status line and the
        // stored sort rows follow.
        if (m_model.RunColumnSort(m_headerColumn)) ClearSelection();
        Repaint();
        AfterStatusChange();
    }
    m_dragColumn = m_headerColumn = -1;
    m_movingColumn = m_selecting = false;
}

void CListViewNC::mouseDoubleClickEvent(QMouseEvent* event) {
    // Only a double-click on a row opens the form; on the header it does nothing.
    if (event->position().y() >= RowHeight() && showForm) showForm();
}

namespace {
// Space inside each side of a cell: a right-aligned number and the next column's text
// stay apart by twice this.
constexpr int kCellMargin = 4;
} // namespace

void CListViewNC::paintEvent(QPaintEvent*) {
    QPainter p(viewport());
    const QPalette& pal = palette();
    p.fillRect(viewport()->rect(), pal.color(QPalette::Base));
    // An empty set shows only the background, without even a header.
    if (m_model.RecordCount() == 0) return;
    const int h = RowHeight();
    const int ncol = static_cast<int>(m_widths.size());
    // Header: highlight-text background, highlight-coloured texts.
    p.fillRect(QRect(0, 0, viewport()->width(), h), pal.color(QPalette::HighlightedText));
    p.setPen(pal.color(QPalette::Highlight));
    bool descending = false;
    const int sorted = SortColumn(&descending);
    for (int c = 0; c < ncol; ++c) {
        const QRect r(ColumnLeft(c), 0, ColumnWidth(c), h);
        int arrow = 0;
        if (c == sorted) { // a small triangle at the right end, pointing the way the records run
            // The triangle is half the row height; with h = 18 it is 9 wide and runs from y 7 to
            // 11. Descending points down, ascending up.
            arrow = h / 2;
            const int cx = r.right() - kCellMargin - arrow / 2, top = h / 2 - arrow / 4,
                      bottom = h / 2 + arrow / 4;
            const QPolygon triangle =
                descending
                    ? QPolygon({QPoint(cx - arrow / 2, top), QPoint(cx + arrow / 2, top), QPoint(cx, bottom)})
                    : QPolygon(
                          {QPoint(cx - arrow / 2, bottom), QPoint(cx + arrow / 2, bottom), QPoint(cx, top)});
            p.save();
            p.setBrush(pal.color(QPalette::Highlight));
            p.drawPolygon(triangle);
            p.restore();
        }
        // The header text ends where the arrow begins, so they do not overlap.
        p.drawText(r.adjusted(kCellMargin, 0, -kCellMargin - arrow, 0), Qt::AlignLeft | Qt::AlignVCenter,
                   QString::fromStdString(m_model.Columns()[static_cast<size_t>(c)].header));
    }
    for (int row = 0; row < m_model.FilledRows(); ++row) {
        const int y = h + row * h;
        const bool current = m_model.RowIsCurrent(row), marked = m_model.RowIsMarked(row);
        QColor back = pal.color(QPalette::Base), text = Qt::black;
        if (current && marked) {
            back = CurrentAndMarked();
            text = pal.color(QPalette::HighlightedText);
        } else if (current) {
            back = pal.color(QPalette::Highlight);
            text = pal.color(QPalette::HighlightedText);
        } else if (marked) {
            back = MarkedOnly();
        }
        p.fillRect(QRect(0, y, viewport()->width(), h), back);
        const bool selecting = m_anchor >= 0 || m_cells;
        for (int c = 0; c < ncol; ++c) {
            const QRect r(ColumnLeft(c), y, ColumnWidth(c), h);
            // The selection colour is not drawn over the current row, which keeps its own colours.
            if (selecting && !current && IsSelected(row, c)) p.fillRect(r, SelectedCell());
            const std::string cell = m_model.CellText(row, c);
            const ListValueType type = m_model.CellValueType(row, c);
            if (type == ListValueType::Boolean) {
                // Boolean cells show no text: "x" fills the cell with the flag colour, and
                // anything else leaves it blank.
                if (cell == "x") p.fillRect(r.adjusted(1, 1, -1, -1), FlagCell());
                continue;
            }
            p.setPen(text);
            const QString s = QString::fromStdString(cell);
            // Double values are right-aligned and trimmed; other cells are left-aligned as they
            // stand.
            const int align =
                (type == ListValueType::Double ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter;
            p.save();
            // Clipped to the cell, so long text does not run into the next column.
            p.setClipRect(r);
            p.drawText(r.adjusted(kCellMargin, 0, -kCellMargin, 0), align,
                       type == ListValueType::Double ? s.trimmed() : s);
            p.restore();
        }
    }
}

void CListViewNC::ExportList() {
    if (m_doc.HasUnsavedChanges(m_context.port)) return;
    // The mark columns have no header: they show the program's own fields.
    std::vector<std::string> fields;
    // Only the columns with a header are exported, in model order rather than display order.
    for (const CListColumnNC& c : m_model.Columns())
        if (!c.header.empty()) fields.push_back(c.field);
    ExportShownRecordsCommand(m_model.Context(), m_set, fields);
}

} // namespace nc
