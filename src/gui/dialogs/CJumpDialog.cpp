/*
 * Shows the jump dialog with the model's texts and its current distance. The distance is
 * preselected, so typing replaces it. Accepting copies the edited text back into the model.
 */
#include "gui/dialogs/CJumpDialog.h"

#include "ui_CJumpDialog.h"

namespace nc {

CJumpDialog::CJumpDialog(CJumpDialogModel& model, QWidget* parent)
    : QDialog(parent), m_model(model), m_ui(std::make_unique<Ui::CJumpDialog>()) {
    m_ui->setupUi(this);
    setWindowTitle(QString::fromStdString(model.title));
    m_ui->information->setText(QString::fromStdString(model.information));
    m_ui->prompt->setText(QString::fromStdString(model.prompt));
    m_ui->distance->setText(QString::fromStdString(model.distance));
    m_ui->distance->selectAll();
}

CJumpDialog::~CJumpDialog() = default;

void CJumpDialog::accept() {
    // The distance is kept as the typed string; no number is parsed or checked here.
    m_model.distance = m_ui->distance->text().toStdString();
    QDialog::accept();
}

} // namespace nc
