/*
 * Holds the two filter dialogs, each editing a model held by reference and writing to it only in
 * accept. CDialogFilterGeneral shows two criteria groups, each with a table, field, typed
 * criterion or file, and NOT. Its No/And/Or radios decide whether the second group takes part.
 * UpdateEnabling keeps the controls consistent: it runs once after the form is filled and again on
 * each From-file toggle or radio click. CDialogFilterFile picks only a field and a file path to
 * save to.
 */
#include "gui/dialogs/CDialogFilterGeneral.h"

#include "gui/dialogs/FieldChoicesNC.h"
#include "ui_CDialogFilterFile.h"
#include "ui_CDialogFilterGeneral.h"

#include <QButtonGroup>
#include <QFileDialog>
#include <QPushButton>

namespace nc {

namespace {
// Keeps the vector's order, so combo row i stands for entry i of the model's list.
QStringList ToQt(const std::vector<std::string>& v) {
    QStringList out;
    for (const auto& s : v)
        out << QString::fromStdString(s);
    return out;
}

// Opens the chooser at the current path. It returns an empty string on cancel, which the caller
// ignores.
QString BrowseText(QWidget* parent, const QString& current) {
    return QFileDialog::getOpenFileName(parent, QStringLiteral("Filter file"), current,
                                        QStringLiteral("Text files (*.txt);;All files (*)"));
}
} // namespace

CDialogFilterGeneral::CDialogFilterGeneral(CFilterDialogModel& model,
                                           std::function<void(const QString&)> help, QWidget* parent)
    : QDialog(parent), m_model(model), m_ui(std::make_unique<Ui::CDialogFilterGeneral>()) {
    m_ui->setupUi(this);
    setWindowTitle(QString::fromStdString(model.title));
    // The ids 0, 1 and 2 must equal the integer values of FilterConnection No, And and Or. The
    // radio checked from model.connection relies on this.
    auto* radios = new QButtonGroup(this);
    radios->addButton(m_ui->radioNo, 0);
    radios->addButton(m_ui->radioAnd, 1);
    radios->addButton(m_ui->radioOr, 2);
    // Bundles the widgets of one criterion, so the loop below fills both groups alike.
    struct Group {
        QComboBox* table;
        QComboBox* field;
        QLineEdit* criterion;
        QCheckBox* negate;
        QCheckBox* fromFile;
        QLineEdit* file;
        QPushButton* browse;
    };
    const Group groups[2] = {{m_ui->tableOne, m_ui->fieldOne, m_ui->criterionOne, m_ui->notOne,
                              m_ui->fromFileOne, m_ui->fileOne, m_ui->browseOne},
                             {m_ui->tableTwo, m_ui->fieldTwo, m_ui->criterionTwo, m_ui->notTwo,
                              m_ui->fromFileTwo, m_ui->fileTwo, m_ui->browseTwo}};
    for (int g = 0; g < 2; ++g) {
        const Group& w = groups[g];
        const CFilterGroup& v = model.group[static_cast<size_t>(g)];
        w.table->addItems(ToQt(model.tables));
        w.table->setCurrentIndex(v.table);
        // Group one offers model.fields and group two model.secondFields. Both groups share
        // model.tables.
        AddFieldChoices(w.field, g == 0 ? model.fields : model.secondFields);
        w.field->setCurrentIndex(v.field);
        w.criterion->setText(QString::fromStdString(v.criterion));
        w.negate->setChecked(v.negate);
        w.fromFile->setChecked(v.fromFile);
        w.file->setText(QString::fromStdString(v.file));
        connect(w.fromFile, &QCheckBox::toggled, this, &CDialogFilterGeneral::UpdateEnabling);
        QLineEdit* edit = w.criterion;
        // Trimming when editing ends shows the user the text that accept will store.
        connect(edit, &QLineEdit::editingFinished, this, [edit] { edit->setText(edit->text().trimmed()); });
        QLineEdit* file = w.file;
        // The path changes only when a file was chosen. Cancelling the chooser keeps the old text.
        connect(w.browse, &QPushButton::clicked, this, [this, file] {
            const QString chosen = BrowseText(this, file->text());
            if (!chosen.isEmpty()) file->setText(chosen);
        });
    }
    if (QAbstractButton* b = radios->button(static_cast<int>(model.connection))) b->setChecked(true);
    // idClicked fires only on user clicks, not on the setChecked above. The initial state
    // therefore needs the explicit UpdateEnabling call below.
    connect(radios, &QButtonGroup::idClicked, this, &CDialogFilterGeneral::UpdateEnabling);
    connect(m_ui->buttons, &QDialogButtonBox::helpRequested, this, [help] {
        if (help) help(QStringLiteral("Filter.htm"));
    });
    UpdateEnabling();
}

CDialogFilterGeneral::~CDialogFilterGeneral() = default;

// Group one is always active. In each group, From file switches between the typed criterion and
// the file with its Browse button. With No checked, the whole second group is disabled. Example:
// with And checked and From file two on, criterionTwo is off while fileTwo and browseTwo are on.
void CDialogFilterGeneral::UpdateEnabling() {
    const bool two = !m_ui->radioNo->isChecked();
    m_ui->criterionOne->setEnabled(!m_ui->fromFileOne->isChecked());
    m_ui->fileOne->setEnabled(m_ui->fromFileOne->isChecked());
    m_ui->browseOne->setEnabled(m_ui->fromFileOne->isChecked());
    for (QWidget* w : {static_cast<QWidget*>(m_ui->tableTwo), static_cast<QWidget*>(m_ui->fieldTwo),
                       static_cast<QWidget*>(m_ui->notTwo), static_cast<QWidget*>(m_ui->fromFileTwo)})
        w->setEnabled(two);
    m_ui->criterionTwo->setEnabled(two && !m_ui->fromFileTwo->isChecked());
    m_ui->fileTwo->setEnabled(two && m_ui->fromFileTwo->isChecked());
    m_ui->browseTwo->setEnabled(two && m_ui->fromFileTwo->isChecked());
}

// Both groups are read even when the connection is No. Values held by disabled controls of the
// second group are still kept in the model.
void CDialogFilterGeneral::accept() {
    auto read = [](CFilterGroup& g, QComboBox* table, QComboBox* field, QLineEdit* criterion,
                   QCheckBox* negate, QCheckBox* fromFile, QLineEdit* file) {
        g.table = table->currentIndex();
        g.field = field->currentIndex();
        g.criterion = criterion->text().trimmed().toStdString();
        g.negate = negate->isChecked();
        g.fromFile = fromFile->isChecked();
        g.file = file->text().trimmed().toStdString();
    };
    read(m_model.group[0], m_ui->tableOne, m_ui->fieldOne, m_ui->criterionOne, m_ui->notOne,
         m_ui->fromFileOne, m_ui->fileOne);
    read(m_model.group[1], m_ui->tableTwo, m_ui->fieldTwo, m_ui->criterionTwo, m_ui->notTwo,
         m_ui->fromFileTwo, m_ui->fileTwo);
    // The connection comes from whichever radio is checked. With neither And nor Or checked it
    // falls back to No.
    m_model.connection = m_ui->radioAnd->isChecked()  ? FilterConnection::And
                         : m_ui->radioOr->isChecked() ? FilterConnection::Or
                                                      : FilterConnection::No;
    QDialog::accept();
}

CDialogFilterFile::CDialogFilterFile(CFilterFileDialogModel& model, std::function<void(const QString&)> help,
                                     QWidget* parent)
    : QDialog(parent), m_model(model), m_ui(std::make_unique<Ui::CDialogFilterFile>()) {
    m_ui->setupUi(this);
    AddFieldChoices(m_ui->field, model.fields);
    m_ui->field->setCurrentIndex(model.field);
    m_ui->file->setText(QString::fromStdString(model.path));
    connect(m_ui->browse, &QPushButton::clicked, this, [this] {
        // DontConfirmOverwrite lets an existing file be picked without the overwrite prompt.
        const QString chosen = QFileDialog::getSaveFileName(
            this, QStringLiteral("Filter file"), m_ui->file->text(), QStringLiteral("Text files (*.txt)"),
            nullptr, QFileDialog::DontConfirmOverwrite);
        if (!chosen.isEmpty()) m_ui->file->setText(chosen);
    });
    connect(m_ui->buttons, &QDialogButtonBox::helpRequested, this, [help] {
        if (help) help(QStringLiteral("Filter.htm"));
    });
}

CDialogFilterFile::~CDialogFilterFile() = default;

// Only the field index and the trimmed path are written back, and only here.
void CDialogFilterFile::accept() {
    m_model.field = m_ui->field->currentIndex();
    m_model.path = m_ui->file->text().trimmed().toStdString();
    QDialog::accept();
}

} // namespace nc
