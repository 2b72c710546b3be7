/*
 * Edits the metadata of a Darwin Core Archive in a CDialogDarwinCoreNC model held by reference.
 * The constructor copies the model's six texts and licence index into the form, and accept writes
 * them back. The model therefore changes only when the user confirms.
 */
#include "gui/dialogs/CDialogDarwinCoreNC.h"

#include "ui_CDialogDarwinCoreNC.h"

namespace nc {

CDialogDarwinCoreNCWidget::CDialogDarwinCoreNCWidget(CDialogDarwinCoreNC& model, QWidget* parent)
    : QDialog(parent), m_model(model), m_ui(std::make_unique<Ui::CDialogDarwinCoreNC>()) {
    m_ui->setupUi(this);
    m_ui->institutionCode->setText(QString::fromStdString(model.institutionCode));
    m_ui->collectionCode->setText(QString::fromStdString(model.collectionCode));
    m_ui->title->setText(QString::fromStdString(model.title));
    m_ui->publisher->setText(QString::fromStdString(model.publisher));
    m_ui->contactName->setText(QString::fromStdString(model.contactName));
    m_ui->contactEmail->setText(QString::fromStdString(model.contactEmail));
    // The combo lists DarwinCoreLicenceNames in its order, so model.licence is a position in that
    // list.
    for (const std::string& name : DarwinCoreLicenceNames())
        m_ui->licence->addItem(QString::fromStdString(name));
    m_ui->licence->setCurrentIndex(model.licence);
}

CDialogDarwinCoreNCWidget::~CDialogDarwinCoreNCWidget() = default;

void CDialogDarwinCoreNCWidget::accept() {
    // Each text is trimmed before it is stored, so leading or trailing spaces typed in the form
    // never reach the model.
    m_model.institutionCode = m_ui->institutionCode->text().trimmed().toStdString();
    m_model.collectionCode = m_ui->collectionCode->text().trimmed().toStdString();
    m_model.title = m_ui->title->text().trimmed().toStdString();
    m_model.publisher = m_ui->publisher->text().trimmed().toStdString();
    m_model.contactName = m_ui->contactName->text().trimmed().toStdString();
    m_model.contactEmail = m_ui->contactEmail->text().trimmed().toStdString();
    m_model.licence = m_ui->licence->currentIndex();
    QDialog::accept();
}

} // namespace nc
