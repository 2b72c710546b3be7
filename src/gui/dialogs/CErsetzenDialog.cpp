/*
 * Fills the replace dialog from its model. Both combo boxes get the same list of names, and each
 * preselects its own index from the model. Accepting writes the two chosen indices back into the
 * model before the dialog closes; rejecting leaves the model untouched.
 */
#include "gui/dialogs/CErsetzenDialog.h"

#include "ui_CErsetzenDialog.h"

namespace nc {

CErsetzenDialog::CErsetzenDialog(CErsetzenDialogModel& model, QWidget* parent)
    : QDialog(parent), m_model(model), m_ui(std::make_unique<Ui::CErsetzenDialog>()) {
    m_ui->setupUi(this);
    setWindowTitle(QString::fromStdString(model.title));
    m_ui->information->setText(QString::fromStdString(model.information));
    for (const auto& n : model.names) {
        m_ui->oldName->addItem(QString::fromStdString(n));
        m_ui->newName->addItem(QString::fromStdString(n));
    }
    m_ui->oldName->setCurrentIndex(model.oldIndex);
    m_ui->newName->setCurrentIndex(model.newIndex);
}

CErsetzenDialog::~CErsetzenDialog() = default;

void CErsetzenDialog::accept() {
    // QComboBox answers -1 when a box has no current item, for example when model.names is empty,
    // and that -1 is stored unchanged.
    m_model.oldIndex = m_ui->oldName->currentIndex();
    m_model.newIndex = m_ui->newName->currentIndex();
    QDialog::accept();
}

} // namespace nc
