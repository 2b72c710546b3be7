#include "gui/dialogs/CDialogsSortSearch.h"

#include "gui/dialogs/DialogTextFitNC.h"
#include "gui/dialogs/FieldChoicesNC.h"
#include "ui_CDialogConfirm.h"
#include "ui_CDialogSearch.h"
#include "ui_CDialogSort.h"

#include <QComboBox>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>

namespace nc {

CDialogSort::CDialogSort(CSortDialogModel& model, QWidget* parent)
    : QDialog(parent), m_model(model), m_ui(std::make_unique<Ui::CDialogSort>()) {
    m_ui->setupUi(this);
    // Rows stay at the top of their area when the dialog is made taller.
    m_ui->rows->setAlignment(Qt::AlignTop);
    for (const auto& [field, direction] : model.rows)
        AddRow(field, direction);
    if (m_rows.empty()) AddRow(0, 0);
    connect(m_ui->addField, &QPushButton::clicked, this, [this] {
        // A new row takes the stored choices of its place, when there are any.
        const size_t i = m_rows.size();
        const auto stored = i < m_model.rows.size() ? m_model.rows[i] : std::pair<int, int>{0, 0};
        AddRow(stored.first, stored.second);
    });
    connect(m_ui->removeField, &QPushButton::clicked, this, &CDialogSort::RemoveRow);
}

CDialogSort::~CDialogSort() = default;

void CDialogSort::AddRow(int field, int direction) {
    if (m_rows.size() >= static_cast<size_t>(MaxSortRows)) return;
    auto* f = new QComboBox(this);
    AddFieldChoices(f, m_model.fields);
    f->setCurrentIndex(field);
    f->setMaxVisibleItems(20);
    auto* d = new QComboBox(this);
    d->addItems({QStringLiteral("ascend"), QStringLiteral("descend")});
    d->setCurrentIndex(direction);
    const int row = static_cast<int>(m_rows.size()) + 1;
    m_ui->rows->addWidget(f, row, 0);
    m_ui->rows->addWidget(d, row, 1);
    // Shown now, not when the layout gets round to it, so that the row counts in the dialog's size.
    f->setVisible(true);
    d->setVisible(true);
    m_rows.emplace_back(f, d);
    f->setFocus();
    FitRows();
    // Once the area has laid out the new row, it is scrolled into view.
    QTimer::singleShot(0, f, [this, f] { m_ui->rowsArea->ensureWidgetVisible(f); });
}

void CDialogSort::RemoveRow() {
    if (m_rows.size() <= 1) return; // the first row stays
    delete m_rows.back().first;
    delete m_rows.back().second;
    m_rows.pop_back();
    FitRows();
}

void CDialogSort::FitRows() {
    // The dialog grows with its rows until they fill half the screen; further rows scroll. Every
    // row keeps the height it asks for.
    QScrollArea* area = m_ui->rowsArea;
    QWidget* rows = area->widget();
    rows->ensurePolished(); // a new row's combo boxes ask their styled height
    m_ui->rows->invalidate();
    const QSize wanted = rows->sizeHint() + QSize(2, 2) * area->frameWidth();
    int room = wanted.height();
    if (const QScreen* s = screen()) room = std::min(room, s->availableGeometry().height() / 2);
    area->setMinimumHeight(room);
    area->setMinimumWidth(wanted.width() + area->verticalScrollBar()->sizeHint().width());
    adjustSize();
}

void CDialogSort::accept() {
    m_model.rows.clear();
    for (const auto& [f, d] : m_rows)
        m_model.rows.emplace_back(f->currentIndex(), d->currentIndex() == 1 ? 1 : 0);
    QDialog::accept();
}

CDialogSearch::CDialogSearch(CSearchDialogModel& model, QWidget* parent)
    : QDialog(parent), m_model(model), m_ui(std::make_unique<Ui::CDialogSearch>()) {
    m_ui->setupUi(this);
    m_ui->exactMatch->setVisible(false);
    AddFieldChoices(m_ui->field, model.fields);
    // The chosen field's stored name, for those who write filters by hand.
    auto show = [this](int i) {
        m_ui->bracketed->setText(i >= 0 ? "[" + m_ui->field->itemData(i, Qt::ToolTipRole).toString() + "]"
                                        : QString());
    };
    connect(m_ui->field, &QComboBox::currentIndexChanged, this, show);
    m_ui->field->setCurrentIndex(model.field);
    show(m_ui->field->currentIndex());
    m_ui->text->setText(QString::fromStdString(model.text));
    m_ui->text->setFocus();
    m_ui->text->selectAll();
}

CDialogSearch::~CDialogSearch() = default;

void CDialogSearch::accept() {
    m_model.field = m_ui->field->currentIndex();
    m_model.text = m_ui->text->text().toStdString();
    QDialog::accept();
}

CDialogConfirm::CDialogConfirm(CConfirmDialogModel& model, std::function<void(const QString&)> help,
                               QWidget* parent)
    : QDialog(parent), m_model(model), m_ui(std::make_unique<Ui::CDialogConfirm>()) {
    m_ui->setupUi(this);
    setWindowTitle(QString::fromStdString(model.title));
    m_ui->text->setText(QString::fromStdString(model.text));
    m_ui->prompt->setText(QString::fromStdString(model.prompt));
    m_ui->prompt->setVisible(model.askPassword && !model.prompt.empty());
    m_ui->password->setVisible(model.askPassword);
    m_ui->backup->setVisible(model.offerBackup);
    m_ui->backup->setChecked(model.backup);
    if (!model.backupLabel.empty()) m_ui->backup->setText(QString::fromStdString(model.backupLabel));
    m_ui->buttons->button(QDialogButtonBox::Help)->setVisible(!model.helpTopic.empty());
    const QString topic = QString::fromStdString(model.helpTopic);
    connect(m_ui->buttons, &QDialogButtonBox::helpRequested, this, [help, topic] {
        if (help) help(topic);
    });
    if (model.askPassword) m_ui->password->setFocus();
    FitDialogToText(*this, *m_ui->textArea, *m_ui->text);
}

CDialogConfirm::~CDialogConfirm() = default;

void CDialogConfirm::accept() {
    m_model.password = m_ui->password->text().toStdString();
    m_model.backup = m_ui->backup->isChecked();
    QDialog::accept();
}

} // namespace nc
