/*
 * Shows the Check data dialog over a CCheckDataDialogModel held by reference. The constructor
 * fills one checkable row per flag and the earliest-year field from the model, and accept writes
 * the check states and the year back before closing. Cancel leaves the model as it was, because
 * only accept writes to it.
 */
#include "gui/dialogs/CDialogCheckDataNC.h"

#include "ui_CDialogCheckDataNC.h"

#include <QListWidgetItem>
#include <QPushButton>

namespace nc {

CDialogCheckDataNC::CDialogCheckDataNC(CCheckDataDialogModel& model, std::function<void(const QString&)> help,
                                       QWidget* parent)
    : QDialog(parent), m_model(model), m_ui(std::make_unique<Ui::CDialogCheckDataNC>()) {
    m_ui->setupUi(this);
    // Each row joins names[i] and sentences[i], so sentences must have at least as many entries as
    // names.
    for (size_t i = 0; i < model.names.size(); ++i) {
        auto* item = new QListWidgetItem(QString::fromStdString(model.names[i]) + QStringLiteral(" \u2013 ") +
                                             QString::fromStdString(model.sentences[i]),
                                         m_ui->flags);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        // checked may be shorter than names. A row with no entry in it starts unchecked.
        item->setCheckState(i < model.checked.size() && model.checked[i] ? Qt::Checked : Qt::Unchecked);
        item->setToolTip(QString::fromStdString(model.sentences[i]));
    }
    m_ui->earliestYear->setText(QString::fromStdString(model.earliestYear));
    connect(m_ui->all, &QPushButton::clicked, this, [this] { CheckAll(true); });
    connect(m_ui->none, &QPushButton::clicked, this, [this] { CheckAll(false); });
    const QString topic = QString::fromStdString(model.helpTopic);
    // With an empty help topic the Help button is hidden, so helpRequested cannot fire.
    m_ui->buttons->button(QDialogButtonBox::Help)->setVisible(!topic.isEmpty());
    connect(m_ui->buttons, &QDialogButtonBox::helpRequested, this, [help, topic] {
        if (help) help(topic);
    });
}

CDialogCheckDataNC::~CDialogCheckDataNC() = default;

void CDialogCheckDataNC::CheckAll(bool on) {
    for (int i = 0; i < m_ui->flags->count(); ++i)
        m_ui->flags->item(i)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
}

void CDialogCheckDataNC::accept() {
    // The vector is rebuilt to the list's row count. After accept, checked has exactly one entry
    // per row, whatever its length was before.
    m_model.checked.assign(static_cast<size_t>(m_ui->flags->count()), false);
    for (int i = 0; i < m_ui->flags->count(); ++i)
        m_model.checked[static_cast<size_t>(i)] = m_ui->flags->item(i)->checkState() == Qt::Checked;
    m_model.earliestYear = m_ui->earliestYear->text().toStdString();
    QDialog::accept();
}

} // namespace nc
