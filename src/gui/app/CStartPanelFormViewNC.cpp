/*
 * Builds the start panel as a white widget. Its labels and buttons sit at fixed offsets inside a
 * centred box of BoxWidth by BoxHeight, and paintEvent draws the box border and two optional
 * pictures behind them. Open and New only re-emit their clicks as signals for the owner to handle;
 * view buttons arrive later through AddViewButton. As a document view, it refreshes the
 * current-database line when a database is opened or saved under a new name, and it removes itself
 * from the document when destroyed.
 */
#include "gui/app/CStartPanelFormViewNC.h"

#include "core/app/CNerivoCollectionsDoc.h"
#include "gui/app/CAppContextNC.h"
#include "gui/app/CDrawingObjectsNC.h"

#include <QFile>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

namespace nc {

namespace {

// The same brown as the label background set in MakeLabel, used here for the picture borders.
const QColor kTextBackground(128, 60, 0);

// A picture from the program directory, or from the shared data folder of an installed program.
QImage LoadPicture(const QString& programDir, const QString& name) {
    // Tries the program directory first, then the share folder one level above it. programDir is
    // joined without a separator, so it must already end with one.
    for (const QString& path : {programDir + name, programDir + "../share/nerivocollections/" + name}) {
        QImage image;
        if (QFile::exists(path) && image.load(path)) return image;
    }
    return {}; // a picture that cannot be loaded is not drawn
}

// Where the pictures and controls sit inside the frame box.
const QRect kImage1(20, 100, 270, 180);
const QRect kImage2(545, 100, 135, 180);

} // namespace

CStartPanelFormViewNC::CStartPanelFormViewNC(CAppContextNC& context, QWidget* parent)
    : QWidget(parent), m_context(context) {
    setObjectName(QStringLiteral("startPanel"));
    setWindowTitle(QStringLiteral("NerivoCollections"));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    // Ten pixels of margin on each side of the box, so the panel is at least 720 by 370.
    setMinimumSize(BoxWidth + 20, BoxHeight + 20);

    m_image1 = LoadPicture(context.programDir, QStringLiteral("startimageNC1.jpg"));
    m_image2 = LoadPicture(context.programDir, QStringLiteral("startimageNC2.jpg"));

    m_title = MakeLabel(QStringLiteral("NerivoCollections"), CDrawingObjectsNC::TitleFont());
    m_title->setAlignment(Qt::AlignCenter);
    m_subtitle = MakeLabel(QString(), CDrawingObjectsNC::HeadingFont());
    m_subtitle->setAlignment(Qt::AlignCenter);
    m_subtitle->setVisible(false); // the subtitle is empty
    m_chooseDatabase = MakeLabel(QStringLiteral("Choose database"), CDrawingObjectsNC::HeadingFont());
    m_chooseView = MakeLabel(QStringLiteral("Choose view"), CDrawingObjectsNC::HeadingFont());
    m_chooseView->setVisible(false); // shown once a view button is added
    m_current = MakeLabel(QString(), CDrawingObjectsNC::BoldFont());
    m_current->setObjectName(QStringLiteral("currentDatabase"));

    m_open = new QPushButton(QStringLiteral("&Open"), this);
    m_new = new QPushButton(QStringLiteral("&New"), this);
    for (auto* b : {m_open, m_new})
        b->setFont(CDrawingObjectsNC::BoldFont());
    connect(m_open, &QPushButton::clicked, this, &CStartPanelFormViewNC::openRequested);
    connect(m_new, &QPushButton::clicked, this, &CStartPanelFormViewNC::newRequested);
    // Refresh and Place must run only after every label and button exists, because both touch
    // them.
    Refresh();
    Place();
}

CStartPanelFormViewNC::~CStartPanelFormViewNC() {
    // A panel still registered with a document removes itself there, so the document keeps no
    // pointer to a destroyed view.
    if (GetDocument()) GetDocument()->RemoveView(this);
}

QLabel* CStartPanelFormViewNC::MakeLabel(const QString& text, const QFont& font) {
    auto* label = new QLabel(text, this);
    label->setFont(font);
    label->setStyleSheet(
        QStringLiteral("color: rgb(255,255,255); background-color: rgb(128,60,0); padding: 2px 6px;"));
    return label;
}

QPushButton* CStartPanelFormViewNC::AddViewButton(const QString& text) {
    auto* b = new QPushButton(text, this);
    b->setFont(CDrawingObjectsNC::BoldFont());
    m_viewButtons.push_back(b);
    // The Choose view heading appears with the first button. Place then sets button i at 226 + 40
    // * i below the box top, so the second button sits at 266.
    m_chooseView->setVisible(true);
    Place();
    b->show();
    return b;
}

QString CStartPanelFormViewNC::DatabaseLine() const {
    return QStringLiteral("Current database: ") + QString::fromStdString(m_context.state.currentDatabasePath);
}

void CStartPanelFormViewNC::Refresh() {
    m_current->setText(DatabaseLine());
}

void CStartPanelFormViewNC::OnUpdate(CViewNC*, int code, const CZelle&) {
    if (code == Notice::DatabaseOpened || code == Notice::DatabaseSavedAs) Refresh();
}

void CStartPanelFormViewNC::ActivateFrame() {
    if (QWidget* w = window()) w->activateWindow();
    setFocus();
}

QRect CStartPanelFormViewNC::FrameBox() const {
    // Example: a 1000 by 600 panel puts the box at (150, 125). The minimum size keeps both offsets
    // at 10 or more.
    return QRect((width() - BoxWidth) / 2, (height() - BoxHeight) / 2, BoxWidth, BoxHeight);
}

void CStartPanelFormViewNC::Place() {
    // The frame box stays centred; everything else keeps its place relative to it.
    m_box = FrameBox();
    const QPoint o = m_box.topLeft();
    m_title->setGeometry(QRect(o + QPoint(20, 16), QSize(660, 62)));
    m_subtitle->setGeometry(QRect(o + QPoint(20, 80), QSize(660, 14)));
    m_chooseDatabase->setGeometry(QRect(o + QPoint(310, 100), QSize(220, 30)));
    m_open->setGeometry(QRect(o + QPoint(310, 136), QSize(105, 32)));
    m_new->setGeometry(QRect(o + QPoint(425, 136), QSize(105, 32)));
    m_chooseView->setGeometry(QRect(o + QPoint(310, 190), QSize(220, 30)));
    for (size_t i = 0; i < m_viewButtons.size(); ++i)
        m_viewButtons[i]->setGeometry(QRect(o + QPoint(310, 226 + static_cast<int>(i) * 40), QSize(220, 32)));
    m_current->setGeometry(QRect(o + QPoint(20, 300), QSize(660, 30)));
    // update repaints the border and pictures, which paintEvent draws from the new m_box.
    update();
}

void CStartPanelFormViewNC::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    Place();
}

void CStartPanelFormViewNC::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    p.setPen(QPen(Qt::black, 2));
    p.setBrush(Qt::NoBrush);
    // Shrinking the rectangle by one pixel keeps the two-pixel pen fully inside the box.
    p.drawRect(m_box.adjusted(1, 1, -1, -1));
    auto draw = [&](const QImage& image, const QRect& slot) {
        // A picture that failed to load is skipped, border and all.
        if (image.isNull()) return;
        // Example: a 400 by 300 picture in the 270 by 180 slot scales to 240 by 180, placed at the
        // slot's top left.
        const QSize size = image.size().scaled(slot.size(), Qt::KeepAspectRatio);
        const QRect target(m_box.topLeft() + slot.topLeft(), size);
        p.drawImage(target, image);
        p.setPen(QPen(kTextBackground, 1));
        p.drawRect(target.adjusted(0, 0, -1, -1));
    };
    draw(m_image1, kImage1);
    draw(m_image2, kImage2);
}

} // namespace nc
