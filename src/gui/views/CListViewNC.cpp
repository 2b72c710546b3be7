#include "gui/views/CListViewNC.h"

#include "core/app/CNerivoCollectionsDoc.h"
#include "core/filter/FilterFunctionsNC.h"
#include "core/filter/SortSearchNC.h"
#include "core/views/SelectionDeletionNC.h"
#include "gui/app/CAppContextNC.h"
#include "gui/views/ViewActionsNC.h"

#include <QAction>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>
#include <QToolTip>

namespace nc {

namespace {
constexpr int kMargin = 2;
}

CListViewNC::CListViewNC(CAppContextNC& context, CNerivoCollectionsDoc& doc, CRecordSet& set,
                         std::vector<CListColumnNC> columns, std::string viewClass, const QString& title)
    : m_context(context), m_doc(doc), m_model(context.port, context.settings, columns),
      m_viewClass(std::move(viewClass)) {
    setWindowTitle(title);
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setMouseTracking(true);
    horizontalScrollBar()->setSingleStep(20);
    for (const auto& c : columns)
        m_widths.push_back(c.width);
    m_model.Attach(&doc, &set, this);
    m_model.InitialUpdate();

    auto add = [this](const QString& text, const QKeySequence& key, std::function<void()> f) {
        return AddViewAction(this, m_actions, text, key, [this, f] {
            f();
            SyncScrollBar();
            viewport()->update();
        });
    };
    add(QStringLiteral("&First record"), QKeySequence(), [this] { m_model.Navigate(NavCode::Home); });
    add(QStringLiteral("&Previous record"), QKeySequence(), [this] { m_model.Navigate(NavCode::Up); });
    add(QStringLiteral("&Next record"), QKeySequence(), [this] { m_model.Navigate(NavCode::Down); });
    add(QStringLiteral("&Last record"), QKeySequence(), [this] { m_model.Navigate(NavCode::End); });
    add(QStringLiteral("&Jump..."), QKeySequence(), [this] { m_model.Jump(true); });
    add(QStringLiteral("&Repeat jump"), QKeySequence(Qt::CTRL | Qt::Key_F3), [this] { m_model.Jump(false); });
    // The filter commands: the same dialogs as the forms, applied by the list itself.
    auto guarded = [this](std::function<void()> f) {
        return [this, f] {
            if (m_doc.HasUnsavedChanges(m_context.port) || !m_model.Reread()) return;
            f();
        };
    };
    CRecordSet* setPtr = &set;
    add(QStringLiteral("Set a standard &filter..."), QKeySequence(Qt::Key_F10), guarded([this, setPtr] {
            CFilterResult r;
            if (!StandardFilter(m_context.port, m_context.settings, *setPtr, r)) return;
            const std::string text = ListFilterText(m_context.port, r);
            if (text != ErrorCaseError)
                m_model.ApplyFilterOrSort(Notice::FilterChanged, text, "FilterStandard");
        }));
    add(QStringLiteral("&No filter"), QKeySequence(Qt::SHIFT | Qt::Key_F10), guarded([this, setPtr] {
            SetFieldInFilter(m_context.port, true, *setPtr, "SelectionTemp", true);
            SetFieldInFilter(m_context.port, true, *setPtr, "SelectionTemp_2", true);
            m_model.ApplyFilterOrSort(Notice::FilterChanged, "", "FilterNo");
        }));
    add(QStringLiteral("Set an &extended filter..."), QKeySequence(Qt::CTRL | Qt::Key_F10),
        guarded([this, setPtr] {
            CFilterResult r;
            if (!ExtendedFilter(m_context.port, m_context.settings, *setPtr, true, r)) return;
            const std::string text = ListFilterText(m_context.port, r);
            if (text != ErrorCaseError)
                m_model.ApplyFilterOrSort(Notice::FilterChanged, text, "FilterGeneral");
        }));
    add(QStringLiteral("&Recover last extended filter"), QKeySequence(), guarded([this, setPtr] {
            m_model.ApplyFilterOrSort(Notice::FilterChanged,
                                      RecoverExtendedFilterText(m_context.settings, *setPtr),
                                      "FilterGeneral");
        }));
    add(QStringLiteral("&Create a file for filter..."), QKeySequence(),
        [this, setPtr] { CreateFilterFileCommand(m_context.port, m_context.settings, *setPtr); });
    // Sort and search.
    add(QStringLiteral("&Sort..."), QKeySequence(Qt::Key_F11), guarded([this, setPtr] {
            m_model.ApplyFilterOrSort(Notice::SortChanged,
                                      SortText(m_context.port, m_context.settings, *setPtr));
        }));
    for (int mode = 0; mode < 3; ++mode) {
        const QString text = mode == 0   ? QStringLiteral("Searc&h...")
                             : mode == 1 ? QStringLiteral("Search ne&xt")
                                         : QStringLiteral("Search pre&vious");
        const QKeySequence key = mode == 0   ? QKeySequence(Qt::CTRL | Qt::Key_F)
                                 : mode == 1 ? QKeySequence(Qt::Key_F3)
                                             : QKeySequence(Qt::SHIFT | Qt::Key_F3);
        add(text, key, guarded([this, setPtr, mode] {
                int64_t bm = 0;
                if (Search(m_context.port, m_context.settings, mode, *setPtr, bm)) m_model.FollowSet();
            }));
    }
    // Selection marks and deletion of single records.
    add(QStringLiteral("Select / unselect"), QKeySequence(Qt::CTRL | Qt::Key_Space), guarded([this, setPtr] {
            if (setPtr->IsBOF() || setPtr->IsEOF()) return;
            setPtr->Edit();
            setPtr->SetFieldValue("Selection",
                                  CVariant::FromBool(!setPtr->GetFieldValue("Selection").AsBool()));
            setPtr->Update();
            CZelle hint;
            hint.bookmark = setPtr->GetBookmark();
            m_doc.UpdateAllViews(this, Notice::RecordChanged, hint);
            m_model.Refresh();
        }));
    add(QStringLiteral("Select records"), QKeySequence(Qt::Key_F8), guarded([this, setPtr] {
            SelectRecordsCommand(m_context.port, *setPtr, true, this);
            m_model.OnUpdate(nullptr, Notice::FilterChanged, {});
        }));
    add(QStringLiteral("Deselect records"), QKeySequence(Qt::Key_F9), guarded([this, setPtr] {
            SelectRecordsCommand(m_context.port, *setPtr, false, this);
            m_model.OnUpdate(nullptr, Notice::FilterChanged, {});
        }));
    add(QStringLiteral("Random select..."), QKeySequence(Qt::CTRL | Qt::Key_F8), guarded([this, setPtr] {
            if (RandomSelectCommand(m_context.port, m_context.settings, *setPtr, this, true))
                m_model.OnUpdate(nullptr, Notice::FilterChanged, {});
        }));
    add(QStringLiteral("&Delete record"), QKeySequence(Qt::CTRL | Qt::Key_Delete), guarded([this, setPtr] {
            if (DeleteRecordCommand(m_context.port, *setPtr, this))
                m_model.OnUpdate(nullptr, Notice::RecordsDeleted, {});
        }));
    add(QStringLiteral("Switch &view"), QKeySequence(Qt::CTRL | Qt::Key_Q), [this] {
        if (showForm) showForm();
    });

    // The scroll bar moves the current record; its value then follows the record.
    connect(verticalScrollBar(), &QScrollBar::actionTriggered, this, [this](int action) {
        if (m_syncing) return;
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
        default:
            return;
        }
        QTimer::singleShot(0, this, [this] {
            SyncScrollBar();
            viewport()->update();
        });
    });
    connect(verticalScrollBar(), &QScrollBar::sliderMoved, this, [this](int t) {
        if (m_syncing) return;
        m_model.ScrollTrack(t);
        viewport()->update();
    });
    connect(verticalScrollBar(), &QScrollBar::sliderReleased, this, [this] { SyncScrollBar(); });
}

CListViewNC::~CListViewNC() {
    if (GetDocument()) GetDocument()->RemoveView(this);
}

void CListViewNC::ActivateFrame() {
    if (QWidget* w = window()) w->activateWindow();
    setFocus();
}

int CListViewNC::RowHeight() const {
    return fontMetrics().height() + 2;
}

int CListViewNC::ColumnWidth(int col) const {
    return m_widths[static_cast<size_t>(col)];
}

int CListViewNC::ColumnLeft(int col) const {
    int x = kMargin - horizontalScrollBar()->value();
    for (int c = 0; c < col; ++c)
        x += m_widths[static_cast<size_t>(c)];
    return x;
}

void CListViewNC::Recount() {
    m_model.SetVisibleRows(std::max(1, VisibleRowCount(m_context.port, viewport()->height(), RowHeight())));
    SyncScrollBar();
}

void CListViewNC::SyncScrollBar() {
    m_syncing = true;
    QScrollBar* v = verticalScrollBar();
    v->setRange(0, static_cast<int>(std::max<int64_t>(0, m_model.RecordCount() - 1)));
    v->setPageStep(m_model.VisibleRows());
    v->setValue(static_cast<int>(m_model.ScrollPosition()));
    int total = kMargin;
    for (int w : m_widths)
        total += w;
    horizontalScrollBar()->setRange(0, std::max(0, total - viewport()->width()));
    horizontalScrollBar()->setPageStep(viewport()->width());
    m_syncing = false;
}

void CListViewNC::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    Recount();
}

void CListViewNC::OnUpdate(CViewNC* sender, int code, const CZelle& hint) {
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
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    m_model.Navigate(code);
    SyncScrollBar();
    viewport()->update();
}

void CListViewNC::wheelEvent(QWheelEvent* event) {
    // Turned towards the user: one record forward.
    m_model.Navigate(event->angleDelta().y() < 0 ? NavCode::Down : NavCode::Up);
    SyncScrollBar();
    viewport()->update();
    event->accept();
}

void CListViewNC::scrollContentsBy(int dx, int) {
    if (dx != 0) viewport()->update();
}

bool CListViewNC::viewportEvent(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        int row = -1;
        const int col = CellAt(help->pos(), row);
        if (col >= 0 && row >= 0 && row < m_model.FilledRows()) {
            const QString text = QString::fromStdString(m_model.CellText(row, col)).trimmed();
            if (fontMetrics().horizontalAdvance(text) > ColumnWidth(col) - 4) {
                QToolTip::showText(help->globalPos(), text, viewport());
                return true;
            }
        }
        QToolTip::hideText();
        event->ignore();
        return true;
    }
    return QAbstractScrollArea::viewportEvent(event);
}

int CListViewNC::BorderAt(int x) const {
    for (int c = 0; c < static_cast<int>(m_widths.size()); ++c) {
        const int right = ColumnLeft(c) + m_widths[static_cast<size_t>(c)];
        if (std::abs(x - right) <= 3) return c;
    }
    return -1;
}

int CListViewNC::CellAt(const QPoint& pos, int& row) const {
    const int h = RowHeight();
    row = pos.y() < h ? -1 : (pos.y() - h) / h;
    for (int c = 0; c < static_cast<int>(m_widths.size()); ++c)
        if (pos.x() >= ColumnLeft(c) && pos.x() < ColumnLeft(c) + m_widths[static_cast<size_t>(c)]) return c;
    return -1;
}

void CListViewNC::mousePressEvent(QMouseEvent* event) {
    setFocus();
    if (event->button() != Qt::LeftButton) return;
    const int h = RowHeight();
    if (event->position().y() < h) { // the header: drag a column border to resize
        m_dragColumn = BorderAt(static_cast<int>(event->position().x()));
        m_dragStartX = static_cast<int>(event->position().x());
        if (m_dragColumn >= 0) m_dragStartWidth = m_widths[static_cast<size_t>(m_dragColumn)];
        return;
    }
    m_model.ClickRow((static_cast<int>(event->position().y()) - h) / h);
    SyncScrollBar();
    viewport()->update();
}

void CListViewNC::mouseMoveEvent(QMouseEvent* event) {
    const int x = static_cast<int>(event->position().x());
    if (m_dragColumn >= 0 && (event->buttons() & Qt::LeftButton)) {
        m_widths[static_cast<size_t>(m_dragColumn)] = std::max(4, m_dragStartWidth + x - m_dragStartX);
        SyncScrollBar();
        viewport()->update();
        return;
    }
    const bool onBorder = event->position().y() < RowHeight() && BorderAt(x) >= 0;
    viewport()->setCursor(onBorder ? Qt::SplitHCursor : Qt::ArrowCursor);
}

void CListViewNC::mouseReleaseEvent(QMouseEvent*) {
    m_dragColumn = -1;
}

void CListViewNC::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->position().y() >= RowHeight() && showForm) showForm();
}

void CListViewNC::paintEvent(QPaintEvent*) {
    QPainter p(viewport());
    const QPalette& pal = palette();
    p.fillRect(viewport()->rect(), pal.color(QPalette::Base));
    if (m_model.RecordCount() == 0) return;
    const int h = RowHeight();
    const int ncol = static_cast<int>(m_widths.size());
    // Header: highlight-text background, highlight-coloured texts.
    p.fillRect(QRect(0, 0, viewport()->width(), h), pal.color(QPalette::HighlightedText));
    p.setPen(pal.color(QPalette::Highlight));
    for (int c = 0; c < ncol; ++c) {
        const QRect r(ColumnLeft(c), 0, ColumnWidth(c), h);
        p.drawText(r.adjusted(2, 0, -2, 0), Qt::AlignLeft | Qt::AlignVCenter,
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
        for (int c = 0; c < ncol; ++c) {
            const QRect r(ColumnLeft(c), y, ColumnWidth(c), h);
            const std::string cell = m_model.CellText(row, c);
            const ListValueType type = m_model.CellValueType(row, c);
            if (type == ListValueType::Boolean) {
                if (cell == "x") p.fillRect(r.adjusted(1, 1, -1, -1), FlagCell());
                continue;
            }
            p.setPen(text);
            const QString s = QString::fromStdString(cell);
            const int align =
                (type == ListValueType::Double ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter;
            p.save();
            p.setClipRect(r);
            p.drawText(r.adjusted(2, 0, -2, 0), align, type == ListValueType::Double ? s.trimmed() : s);
            p.restore();
        }
    }
}

} // namespace nc
