/*
 * Two dialogs over plain models. The list-fields dialog mirrors the model's rows as rows of
 * widgets. Each of its buttons copies the screen rows into the model, runs one model step, and
 * rebuilds the widgets from the model, so between steps the model holds the truth. The
 * missing-entries dialog edits a field choice, a file path (with a browse button) and two flags.
 * Both dialogs write their values back only in accept() and pass a fixed page name to the help
 * callback.
 */
#include "gui/lists/CDialogsListsNC.h"

#include "gui/dialogs/FieldChoicesNC.h"

#include "ui_CDialogListFields.h"
#include "ui_CDialogMissingEntries.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QPushButton>

namespace nc {

namespace {
// Converts each string in order; an empty vector gives an empty list.
QStringList ToQt(const std::vector<std::string>& v) {
    QStringList out;
    for (const auto& s : v)
        out << QString::fromStdString(s);
    return out;
}
} // namespace

CDialogListFields::CDialogListFields(CListFieldsDialogModel& model, std::function<void(const QString&)> help,
                                     QWidget* parent)
    : QDialog(parent), m_model(model), m_ui(std::make_unique<Ui::CDialogListFields>()) {
    m_ui->setupUi(this);
    m_ui->cases->addItems(ToQt(model.cases));
    // findText answers -1 when the predefined case is not among the cases; the box then keeps the
    // first item that addItems selected.
    if (const int i = m_ui->cases->findText(QString::fromStdString(model.predefinedCase)); i >= 0)
        m_ui->cases->setCurrentIndex(i);
    m_ui->preview->setChecked(model.preview);
    m_ui->distinct->setChecked(model.distinct);
    m_ui->frequency->setChecked(model.frequency);
    // The buttons run the model's own steps on the rows as they stand, then show the outcome.
    auto step = [this](const std::function<void(CListFieldsDialogModel&)>& f) {
        // The screen rows are taken first, so edits made since the last rebuild survive the step
        // and the ShowRows call after it. An empty function does only this round trip.
        TakeRows();
        m_model.predefinedCase = m_ui->cases->currentText().toStdString();
        if (f) f(m_model);
        ShowRows();
    };
    // The lambdas copy step, which captures this, so they are valid only while the dialog lives;
    // connecting with this as context disconnects them when it is destroyed.
    connect(m_ui->go, &QPushButton::clicked, this, [this, step] { step(m_model.go); });
    connect(m_ui->load, &QPushButton::clicked, this, [this, step] { step(m_model.load); });
    connect(m_ui->save, &QPushButton::clicked, this, [this, step] { step(m_model.save); });
    // Adding and removing go through the model's AddRow and RemoveRow; the limits are kept by the
    // button states that ShowRows sets.
    connect(m_ui->addField, &QPushButton::clicked, this,
            [step] { step([](CListFieldsDialogModel& m) { m.AddRow(); }); });
    connect(m_ui->removeField, &QPushButton::clicked, this,
            [step] { step([](CListFieldsDialogModel& m) { m.RemoveRow(); }); });
    connect(m_ui->buttons, &QDialogButtonBox::helpRequested, this, [help] {
        if (help) help(QStringLiteral("ListSeveralFields.htm"));
    });
    // Builds the first set of widget rows from the model's rows.
    ShowRows();
}

CDialogListFields::~CDialogListFields() = default;

// Rebuilds from scratch. The previous widgets are deleted, which also takes them out of the grid,
// and one row of table box, field box and check box is created per model row. For example, three
// model rows fill grid rows 0 to 2.
void CDialogListFields::ShowRows() {
    for (const Row& r : m_rows) {
        delete r.table;
        delete r.field;
        delete r.checked;
    }
    m_rows.clear();
    const QStringList tables = ToQt(m_model.tables);
    for (size_t i = 0; i < m_model.rows.size(); ++i) {
        const CListFieldRowNC& mr = m_model.rows[i];
        Row r{new QComboBox(m_ui->rowsWidget), new QComboBox(m_ui->rowsWidget),
              new QCheckBox(m_ui->rowsWidget)};
        r.table->addItems(tables);
        // mr.table and mr.field are indices into tables and fields, the same lists TakeRows reads
        // back from.
        r.table->setCurrentIndex(mr.table);
        AddLabelChoices(r.field, m_model.fields);
        r.field->setCurrentIndex(mr.field);
        r.field->setMaxVisibleItems(20);
        r.checked->setChecked(mr.checked);
        const int row = static_cast<int>(i);
        m_ui->rowsGrid->addWidget(r.table, row, 0);
        m_ui->rowsGrid->addWidget(r.field, row, 1);
        m_ui->rowsGrid->addWidget(r.checked, row, 2);
        m_rows.push_back(r);
    }
    // The field column takes the spare width.
    m_ui->rowsGrid->setColumnStretch(1, 1);
    // Add is enabled only below kMaxListFields rows and Remove only above one row, so the buttons
    // never empty the list or overfill it.
    m_ui->addField->setEnabled(m_model.rows.size() < static_cast<size_t>(kMaxListFields));
    m_ui->removeField->setEnabled(m_model.rows.size() > 1);
}

// Replaces the model's rows with the screen rows in grid order. std::max turns a box without a
// selection (-1) into index 0.
void CDialogListFields::TakeRows() {
    m_model.rows.clear();
    for (const Row& r : m_rows)
        m_model.rows.push_back({std::max(0, r.table->currentIndex()), std::max(0, r.field->currentIndex()),
                                r.checked->isChecked()});
}

// Also copies the case and the three flags, which the buttons' steps do not write back, apart from
// the case.
void CDialogListFields::accept() {
    TakeRows();
    m_model.predefinedCase = m_ui->cases->currentText().toStdString();
    m_model.preview = m_ui->preview->isChecked();
    m_model.distinct = m_ui->distinct->isChecked();
    m_model.frequency = m_ui->frequency->isChecked();
    QDialog::accept();
}

CDialogMissingEntries::CDialogMissingEntries(CMissingEntriesDialogModel& model,
                                             std::function<void(const QString&)> help, QWidget* parent)
    : QDialog(parent), m_model(model), m_ui(std::make_unique<Ui::CDialogMissingEntries>()) {
    m_ui->setupUi(this);
    // The field box lists labels, with the stored name in each tooltip.
    AddLabelChoices(m_ui->field, model.fields);
    m_ui->field->setCurrentIndex(model.field);
    m_ui->file->setText(QString::fromStdString(model.path));
    m_ui->preview->setChecked(model.preview);
    m_ui->sort->setChecked(model.sort);
    // The file dialog starts at the current path text. Cancelling answers an empty string, which
    // leaves the path as it was.
    connect(m_ui->browse, &QPushButton::clicked, this, [this] {
        const QString chosen =
            QFileDialog::getOpenFileName(this, QStringLiteral("List missing entries"), m_ui->file->text(),
                                         QStringLiteral("Text files (*.txt);;All files (*)"));
        if (!chosen.isEmpty()) m_ui->file->setText(chosen);
    });
    connect(m_ui->buttons, &QDialogButtonBox::helpRequested, this, [help] {
        if (help) help(QStringLiteral("ListMissingItems.htm"));
    });
}

CDialogMissingEntries::~CDialogMissingEntries() = default;

void CDialogMissingEntries::accept() {
    m_model.field = m_ui->field->currentIndex();
    // The path is trimmed of surrounding spaces; the field index is stored as is, -1 included,
    // unlike in TakeRows.
    m_model.path = m_ui->file->text().trimmed().toStdString();
    m_model.preview = m_ui->preview->isChecked();
    m_model.sort = m_ui->sort->isChecked();
    QDialog::accept();
}

} // namespace nc
