/*
 * Implements four field-edit dialogs, each bound to a model passed by reference. Each constructor
 * fills its controls from the model and each accept() writes the controls back before closing, so
 * Cancel leaves the model as it was. The anonymous helpers fill field and separator lists and link
 * each Append or Prepend box to its separator list. Set field entry and copy contents also show or
 * hide their controls according to the chosen field. The calculate dialog keeps the last accepted
 * constant so that a non-number can be replaced by it.
 */
#include "gui/dialogs/CDialogsFieldEditsNC.h"

#include "gui/dialogs/FieldChoicesNC.h"
#include "ui_CDialogCalculateNC.h"
#include "ui_CDialogCopyContentsNC.h"
#include "ui_CDialogFieldCaseNC.h"
#include "ui_CDialogSetFieldEntryNC.h"

#include <QPushButton>

namespace nc {

namespace {

QString Q(const std::string& s) {
    return QString::fromStdString(s);
}

// The field list is filled by AddFieldChoices, then the model's index is selected.
void FillFieldList(QComboBox* box, const std::vector<CFieldDescriptor>& fields, int selected) {
    AddFieldChoices(box, fields);
    box->setCurrentIndex(selected);
}

// A separator list whose first entry stands for no choice at all when the model says -1.
void FillSeparators(QComboBox* box, const std::vector<std::string>& list, int selected) {
    for (const auto& s : list)
        box->addItem(Q(s));
    // A model value of -1 shows the first separator. Because accept() writes back currentIndex,
    // that value returns as 0 when the list has entries.
    box->setCurrentIndex(std::max(selected, 0));
}

// Each separator list shows while its box is ticked.
void LinkSeparator(QCheckBox* check, QLabel* label, QComboBox* box) {
    // The label and the list are visible while the box is ticked. The connection has the list as
    // its context and ends with it.
    auto show = [=](bool on) {
        label->setVisible(on);
        box->setVisible(on);
    };
    QObject::connect(check, &QCheckBox::toggled, box, show);
    // Toggled fires only on a change, so the current tick is applied once here.
    show(check->isChecked());
}

} // namespace

CDialogSetFieldEntryNC::CDialogSetFieldEntryNC(CSetFieldEntryDialogModel& model, QWidget* parent)
    : QDialog(parent), m_model(model), m_ui(std::make_unique<Ui::CDialogSetFieldEntryNC>()) {
    m_ui->setupUi(this);
    setWindowTitle(Q(model.title));
    m_ui->information->setText(Q(model.information));
    m_ui->boolValue->addItems({QStringLiteral("true"), QStringLiteral("false")});
    // Index 0 is "true" and index 1 is "false", in the order the items were added just above.
    m_ui->boolValue->setCurrentIndex(model.booleanTerm);
    m_ui->textValue->setText(Q(model.value));
    m_ui->append->setChecked(model.append);
    m_ui->prepend->setChecked(model.prepend);
    FillSeparators(m_ui->appendSeparator, model.separators, model.appendSeparator);
    FillSeparators(m_ui->prependSeparator, model.separators, model.prependSeparator);
    // The links are made before ShowField runs, and ShowField's own visibility settings then
    // override them for a field that is not text.
    LinkSeparator(m_ui->append, m_ui->appendSeparatorLabel, m_ui->appendSeparator);
    LinkSeparator(m_ui->prepend, m_ui->prependSeparatorLabel, m_ui->prependSeparator);
    FillFieldList(m_ui->field, model.fields, model.fieldIndex);
    connect(m_ui->field, &QComboBox::currentIndexChanged, this, &CDialogSetFieldEntryNC::ShowField);
    // This call is needed because the connection is made after the list's index was set.
    ShowField(m_ui->field->currentIndex());
}

CDialogSetFieldEntryNC::~CDialogSetFieldEntryNC() = default;

void CDialogSetFieldEntryNC::ShowField(int index) {
    // A field list with no selection gives -1, and this guard leaves the controls as they are.
    if (index < 0 || index >= static_cast<int>(m_model.fields.size())) return;
    const CFieldDescriptor& f = m_model.fields[static_cast<size_t>(index)];
    const bool boolean = f.type == FieldType::Boolean;
    const bool text = f.valueKind == ValueKind::Text;
    m_ui->valueLabel->setText(Q(SetEntryValueLabel(f)));
    // The label's shortcut moves the focus to whichever value control is visible.
    m_ui->valueLabel->setBuddy(boolean ? static_cast<QWidget*>(m_ui->boolValue) : m_ui->textValue);
    m_ui->boolValue->setVisible(boolean);
    m_ui->textValue->setVisible(!boolean);
    m_ui->explanation->setText(Q(SetEntryExplanation(f)));
    for (QWidget* w : {static_cast<QWidget*>(m_ui->append), static_cast<QWidget*>(m_ui->prepend)})
        w->setVisible(text);
    // A separator list shows only for a text field whose box is ticked.
    m_ui->appendSeparatorLabel->setVisible(text && m_ui->append->isChecked());
    m_ui->appendSeparator->setVisible(text && m_ui->append->isChecked());
    m_ui->prependSeparatorLabel->setVisible(text && m_ui->prepend->isChecked());
    m_ui->prependSeparator->setVisible(text && m_ui->prepend->isChecked());
}

// Both the text value and the boolean term are stored whatever the field's kind.
void CDialogSetFieldEntryNC::accept() {
    m_model.fieldIndex = m_ui->field->currentIndex();
    m_model.value = m_ui->textValue->text().toStdString();
    m_model.booleanTerm = m_ui->boolValue->currentIndex();
    m_model.append = m_ui->append->isChecked();
    m_model.prepend = m_ui->prepend->isChecked();
    m_model.appendSeparator = m_ui->appendSeparator->currentIndex();
    m_model.prependSeparator = m_ui->prependSeparator->currentIndex();
    QDialog::accept();
}

CDialogCopyContentsNC::CDialogCopyContentsNC(CCopyContentsDialogModel& model, QWidget* parent)
    : QDialog(parent), m_model(model), m_ui(std::make_unique<Ui::CDialogCopyContentsNC>()) {
    m_ui->setupUi(this);
    setWindowTitle(Q(model.title));
    m_ui->information->setText(Q(model.information));
    FillFieldList(m_ui->fromField, model.fields, model.fromIndex);
    FillFieldList(m_ui->toField, model.fields, model.toIndex);
    m_ui->append->setChecked(model.append);
    m_ui->prepend->setChecked(model.prepend);
    FillSeparators(m_ui->appendSeparator, model.separators, model.appendSeparator);
    FillSeparators(m_ui->prependSeparator, model.separators, model.prependSeparator);
    LinkSeparator(m_ui->append, m_ui->appendSeparatorLabel, m_ui->appendSeparator);
    LinkSeparator(m_ui->prepend, m_ui->prependSeparatorLabel, m_ui->prependSeparator);
    m_ui->backup->setChecked(model.backup);
    connect(m_ui->toField, &QComboBox::currentIndexChanged, this, &CDialogCopyContentsNC::ShowToField);
    ShowToField(m_ui->toField->currentIndex());
}

CDialogCopyContentsNC::~CDialogCopyContentsNC() = default;

void CDialogCopyContentsNC::ShowToField(int index) {
    if (index < 0 || index >= static_cast<int>(m_model.fields.size())) return;
    // Joining makes sense only in a text: for another to-field the boxes are cleared and hidden.
    const bool joins = OffersJoining(m_model.fields[static_cast<size_t>(index)]);
    // Clearing a box fires toggled, which also hides its separator list through LinkSeparator.
    for (QCheckBox* c : {m_ui->append, m_ui->prepend}) {
        if (!joins) c->setChecked(false);
        c->setVisible(joins);
    }
}

void CDialogCopyContentsNC::accept() {
    m_model.fromIndex = m_ui->fromField->currentIndex();
    m_model.toIndex = m_ui->toField->currentIndex();
    m_model.append = m_ui->append->isChecked();
    m_model.prepend = m_ui->prepend->isChecked();
    m_model.appendSeparator = m_ui->appendSeparator->currentIndex();
    m_model.prependSeparator = m_ui->prependSeparator->currentIndex();
    m_model.backup = m_ui->backup->isChecked();
    QDialog::accept();
}

CDialogCalculateNC::CDialogCalculateNC(CCalculateDialogModel& model, CUserInteractionNC& port,
                                       std::function<void(const QString&)> help, QWidget* parent)
    : QDialog(parent), m_model(model), m_port(port), m_ui(std::make_unique<Ui::CDialogCalculateNC>()),
      m_constant(model.constant) {
    m_ui->setupUi(this);
    setWindowTitle(Q(model.title));
    m_ui->information->setText(Q(model.information));
    for (const auto& o : model.operations)
        m_ui->operation->addItem(Q(o));
    m_ui->operation->setCurrentIndex(model.operation);
    m_ui->constant->setText(Q(model.constant));
    m_ui->alphabetical->setChecked(model.alphabetical);
    FillFields(model.fieldIndex);
    connect(m_ui->alphabetical, &QCheckBox::toggled, this, [this](bool on) {
        // The item data holds the model's field index, not the list position, so the chosen field
        // survives the reorder.
        const int selected = m_ui->field->currentData().toInt();
        // The flag is stored before the refill because CalculateFieldOrder is given the model.
        m_model.alphabetical = on;
        FillFields(selected);
    });
    // A constant that is no number is replaced by the last one when the box is left.
    connect(m_ui->constant, &QLineEdit::editingFinished, this, [this] {
        // CheckedConstant gets the port, the typed text and the last accepted constant, and its
        // result is shown back in the box.
        m_constant = CheckedConstant(m_port, m_ui->constant->text().toStdString(), m_constant);
        m_ui->constant->setText(Q(m_constant));
    });
    const QString topic = Q(model.helpTopic);
    connect(m_ui->buttons, &QDialogButtonBox::helpRequested, this, [help, topic] {
        if (help) help(topic);
    });
}

CDialogCalculateNC::~CDialogCalculateNC() = default;

void CDialogCalculateNC::FillFields(int selected) {
    // The refill does not restore a selection by itself; if selected is not among the fields, the
    // first added entry stays current.
    m_ui->field->clear();
    for (int i : CalculateFieldOrder(m_model)) {
        const CFieldDescriptor& f = m_model.fields[static_cast<size_t>(i)];
        m_ui->field->addItem(Q(f.label), i);
        m_ui->field->setItemData(m_ui->field->count() - 1, Q(f.PlainName()), Qt::ToolTipRole);
        // The list position differs from i whenever CalculateFieldOrder changes the order, so the
        // entry is matched by its field index.
        if (i == selected) m_ui->field->setCurrentIndex(m_ui->field->count() - 1);
    }
}

void CDialogCalculateNC::accept() {
    // The field index is read from the item data, not from the list position.
    m_model.fieldIndex = m_ui->field->currentData().toInt();
    m_model.operation = m_ui->operation->currentIndex();
    // The constant is checked again on OK, with the last accepted one as the fallback.
    m_model.constant = CheckedConstant(m_port, m_ui->constant->text().toStdString(), m_constant);
    m_model.alphabetical = m_ui->alphabetical->isChecked();
    QDialog::accept();
}

CDialogFieldCaseNC::CDialogFieldCaseNC(CFieldCaseDialogModel& model, QWidget* parent)
    : QDialog(parent), m_model(model), m_ui(std::make_unique<Ui::CDialogFieldCaseNC>()) {
    m_ui->setupUi(this);
    setWindowTitle(Q(model.title));
    m_ui->information->setText(Q(model.information));
    m_ui->prompt->setText(Q(model.prompt));
    // The prompt is hidden when the model has none.
    m_ui->prompt->setVisible(!model.prompt.empty());
    FillFieldList(m_ui->field, model.fields, model.fieldIndex);
    m_ui->upper->setChecked(model.upper);
    m_ui->firstUpper->setChecked(model.firstUpper);
    // The case boxes show only when the model offers a case choice, but their states are written
    // back on OK either way.
    m_ui->upper->setVisible(model.offerCase);
    m_ui->firstUpper->setVisible(model.offerCase);
}

CDialogFieldCaseNC::~CDialogFieldCaseNC() = default;

void CDialogFieldCaseNC::accept() {
    m_model.fieldIndex = m_ui->field->currentIndex();
    m_model.upper = m_ui->upper->isChecked();
    m_model.firstUpper = m_ui->firstUpper->isChecked();
    QDialog::accept();
}

} // namespace nc
