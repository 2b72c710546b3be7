/*
 * Fills a general options dialog from a CGridDialogModel held by reference. The model supplies the
 * title, text, an optional resolution choice and two labelled check boxes. accept writes back only
 * the resolution index and the two check states, so cancelling leaves the model unchanged.
 */
#include "gui/dialogs/CDialogGridNC.h"

#include "ui_CDialogGridNC.h"

#include <QPushButton>

namespace nc {

CDialogGridNC::CDialogGridNC(CGridDialogModel& model, std::function<void(const QString&)> help,
                             QWidget* parent)
    : QDialog(parent), m_model(model), m_ui(std::make_unique<Ui::CDialogGridNC>()) {
    m_ui->setupUi(this);
    setWindowTitle(QString::fromStdString(model.title));
    m_ui->text->setText(QString::fromStdString(model.text));
    // The resolution row shows only when its label is non-empty. The combo is filled and its index
    // written back even while hidden.
    const bool resolution = !model.resolutionLabel.empty();
    m_ui->resolutionLabel->setVisible(resolution);
    m_ui->resolution->setVisible(resolution);
    m_ui->resolutionLabel->setText(QString::fromStdString(model.resolutionLabel));
    for (const auto& r : model.resolutions)
        m_ui->resolution->addItem(QString::fromStdString(r));
    m_ui->resolution->setCurrentIndex(model.resolution);
    m_ui->checkOne->setText(QString::fromStdString(model.checkOneLabel));
    m_ui->checkOne->setChecked(model.checkOne);
    m_ui->backup->setText(QString::fromStdString(model.backupLabel));
    m_ui->backup->setChecked(model.backup);
    const QString topic = QString::fromStdString(model.helpTopic);
    // An empty help topic hides the Help button.
    m_ui->buttons->button(QDialogButtonBox::Help)->setVisible(!topic.isEmpty());
    connect(m_ui->buttons, &QDialogButtonBox::helpRequested, this, [help, topic] {
        if (help) help(topic);
    });
}

CDialogGridNC::~CDialogGridNC() = default;

void CDialogGridNC::accept() {
    m_model.resolution = m_ui->resolution->currentIndex();
    m_model.checkOne = m_ui->checkOne->isChecked();
    m_model.backup = m_ui->backup->isChecked();
    QDialog::accept();
}

} // namespace nc
