/*
 * Puts two dialogs of the merge panel on screen, each bound by reference to a model that the
 * caller owns. The constructor fills the widgets from the model, and the user's answer is written
 * back into the same model before the dialog closes. The two-database dialog copies the edited
 * paths back only on accept, so a rejected dialog leaves the model's source and goal as they were.
 * The merge-control dialog shows one record's fields side by side and stores the code of whichever
 * decision button was pressed.
 */
#include "gui/service/CServiceDialogsNC.h"

#include "ui_CDialogMergeControl.h"
#include "ui_CDialogOpenTwoDatabasesNC.h"

#include <QFileDialog>

namespace nc {

// Only a reference to the model is kept, so the model has to outlive the dialog.
CDialogOpenTwoDatabasesNC::CDialogOpenTwoDatabasesNC(CDialogOpenTwoDatabasesModel& model, QWidget* parent)
    : QDialog(parent), m_model(model), m_ui(std::make_unique<Ui::CDialogOpenTwoDatabasesNC>()) {
    m_ui->setupUi(this);
    m_ui->text->setText(QString::fromStdString(model.text));
    m_ui->source->setText(QString::fromStdString(model.source));
    m_ui->goal->setText(QString::fromStdString(model.goal));
    // The file dialog starts at the edit's current text. A cancelled dialog returns an empty
    // string, and the edit keeps its old path.
    auto browse = [this](QLineEdit* edit) {
        const QString file = QFileDialog::getOpenFileName(this, QString(), edit->text(),
                                                          QStringLiteral("Databases (*.mdb);;All files (*)"));
        if (!file.isEmpty()) edit->setText(file);
    };
    // The helper is captured by value, so it stays usable after the constructor has returned.
    connect(m_ui->browseSource, &QPushButton::clicked, this, [this, browse] { browse(m_ui->source); });
    connect(m_ui->browseGoal, &QPushButton::clicked, this, [this, browse] { browse(m_ui->goal); });
}

CDialogOpenTwoDatabasesNC::~CDialogOpenTwoDatabasesNC() = default;

// Both paths are copied into the model only here. Cancel or Escape goes through reject, which
// leaves the model untouched.
void CDialogOpenTwoDatabasesNC::accept() {
    m_model.source = m_ui->source->text().toStdString();
    m_model.goal = m_ui->goal->text().toStdString();
    QDialog::accept();
}

CDialogMergeControl::CDialogMergeControl(CDialogMergeControlModel& model, QWidget* parent)
    : QDialog(parent), m_model(model), m_ui(std::make_unique<Ui::CDialogMergeControl>()) {
    m_ui->setupUi(this);
    m_ui->record->setText(QStringLiteral("Record %1 of %2, key: %3")
                              .arg(model.recordNumber)
                              .arg(model.recordCount)
                              .arg(QString::fromStdString(model.keyText)));
    // The row count is set first so that each setItem below lands in a row that already exists:
    // one row per merge field, with columns for field, source and goal.
    m_ui->fields->setRowCount(static_cast<int>(model.rows.size()));
    for (int r = 0; r < static_cast<int>(model.rows.size()); ++r) {
        const CMergeFieldRowNC& row = model.rows[static_cast<size_t>(r)];
        m_ui->fields->setItem(r, 0, new QTableWidgetItem(QString::fromStdString(row.field)));
        m_ui->fields->setItem(r, 1, new QTableWidgetItem(QString::fromStdString(row.source)));
        m_ui->fields->setItem(r, 2, new QTableWidgetItem(QString::fromStdString(row.goal)));
        // The comparison is exact, so "Smith" against "smith" also counts as a difference and
        // bolds all three cells of that row.
        if (row.source != row.goal) // the fields that differ stand out
            for (int c = 0; c < 3; ++c) {
                QFont bold = m_ui->fields->item(r, c)->font();
                bold.setBold(true);
                m_ui->fields->item(r, c)->setFont(bold);
            }
    }
    m_ui->fields->resizeColumnsToContents();
    const std::pair<QPushButton*, int> codes[] = {{m_ui->takeSource, MergeDecision::TakeSource},
                                                  {m_ui->keepGoal, MergeDecision::KeepGoal},
                                                  {m_ui->noDecision, MergeDecision::NoDecision},
                                                  {m_ui->sourceForAll, MergeDecision::SourceForAll},
                                                  {m_ui->goalForAll, MergeDecision::GoalForAll},
                                                  {m_ui->noDecisionForAll, MergeDecision::NoDecisionForAll}};
    for (const auto& [button, code] : codes)
        connect(button, &QPushButton::clicked, this, [this, c = code] {
            m_model.code = c;
            // Every decision button ends the dialog as accepted, and the chosen code is already
            // stored in the model.
            QDialog::accept();
        });
}

CDialogMergeControl::~CDialogMergeControl() = default;

} // namespace nc
