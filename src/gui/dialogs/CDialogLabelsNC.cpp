/*
 * Builds the "Print labels" dialog from the stored label choices and writes them back only when OK
 * passes its checks. The template list holds built-in templates first, then the files in the
 * user's template folder, then a stored or browsed file that is not yet listed. Each entry carries
 * its choice string as item data. Each change of template reloads it through LoadLabelTemplate and
 * sets the text under the list and the range of the first-label place. accept() refuses a refused
 * template or an empty PDF path, so Cancel or a refusal leaves the choices untouched.
 */
#include "gui/dialogs/CDialogLabelsNC.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>

namespace nc {

namespace {

// Turns a standard string into a QString for the widgets.
QString Q(const std::string& s) {
    return QString::fromStdString(s);
}

} // namespace

CDialogLabelsNC::CDialogLabelsNC(CLabelChoicesNC& choices, const QString& templateFolder,
                                 std::function<void(const QString&)> help, QWidget* parent)
    : QDialog(parent), m_choices(choices) {
    setWindowTitle(QStringLiteral("Print labels"));
    auto* layout = new QVBoxLayout(this);

    auto* templateBox = new QGroupBox(QStringLiteral("&Template"), this);
    auto* templateLayout = new QVBoxLayout(templateBox);
    auto* row = new QHBoxLayout;
    m_templates = new QComboBox(templateBox);
    m_templates->setMinimumContentsLength(40);
    for (const auto& b : BuiltInLabelTemplates())
        AddTemplate(QString::fromUtf8(b.title), QString::fromUtf8(b.name));
    for (const auto& file : TemplateFilesIn(templateFolder.toStdString()))
        AddTemplate(QFileInfo(Q(file)).completeBaseName() + QStringLiteral(" (your template)"), Q(file));
    // A stored choice that is not listed but exists as a file is added under its file name, so it
    // can be selected again.
    if (m_templates->findData(Q(choices.templateChoice)) < 0 && QFileInfo::exists(Q(choices.templateChoice)))
        AddTemplate(QFileInfo(Q(choices.templateChoice)).fileName(), Q(choices.templateChoice));
    // When the stored choice is not listed, findData gives -1 and std::max selects entry 0, the
    // first built-in template.
    m_templates->setCurrentIndex(std::max(0, m_templates->findData(Q(choices.templateChoice))));
    auto* other = new QPushButton(QStringLiteral("&File..."), templateBox);
    other->setToolTip(
        QStringLiteral("A template file (JSON) of your own. Your templates in %1 are listed here.")
            .arg(templateFolder));
    row->addWidget(m_templates, 1);
    row->addWidget(other);
    templateLayout->addLayout(row);
    m_templateInfo = new QLabel(templateBox);
    m_templateInfo->setWordWrap(true);
    templateLayout->addWidget(m_templateInfo);
    layout->addWidget(templateBox);

    auto* copiesBox = new QGroupBox(QStringLiteral("Copies"), this);
    auto* copiesLayout = new QFormLayout(copiesBox);
    m_perDuplicates =
        new QRadioButton(QStringLiteral("One per &duplicate sheet (the Duplicates field)"), copiesBox);
    m_fixed = new QRadioButton(QStringLiteral("The same &number of each record:"), copiesBox);
    m_copies = new QSpinBox(copiesBox);
    m_copies->setRange(1, kMaxLabelCopies);
    m_copies->setValue(choices.copies);
    (choices.perDuplicates ? m_perDuplicates : m_fixed)->setChecked(true);
    copiesLayout->addRow(m_perDuplicates);
    copiesLayout->addRow(m_fixed, m_copies);
    m_start = new QSpinBox(copiesBox);
    // The range stays 1 to 1 until TemplateChanged sets it from the template.
    m_start->setRange(1, 1);
    m_start->setToolTip(
        QStringLiteral("To use up a sheet of labels: the place of the first label, row by row."));
    copiesLayout->addRow(QStringLiteral("First label at &place:"), m_start);
    layout->addWidget(copiesBox);

    auto* outputBox = new QGroupBox(QStringLiteral("Output"), this);
    auto* outputLayout = new QGridLayout(outputBox);
    m_preview = new QRadioButton(QStringLiteral("Pre&view"), outputBox);
    m_printer = new QRadioButton(QStringLiteral("P&rinter"), outputBox);
    m_pdf = new QRadioButton(QStringLiteral("PDF &file:"), outputBox);
    m_pdfPath = new QLineEdit(Q(choices.pdfPath), outputBox);
    auto* browse = new QPushButton(QStringLiteral("&Browse..."), outputBox);
    outputLayout->addWidget(m_preview, 0, 0);
    outputLayout->addWidget(m_printer, 1, 0);
    outputLayout->addWidget(m_pdf, 2, 0);
    outputLayout->addWidget(m_pdfPath, 2, 1);
    outputLayout->addWidget(browse, 2, 2);
    (choices.output == LabelOutput::Printer ? m_printer
     : choices.output == LabelOutput::Pdf   ? m_pdf
                                            : m_preview)
        ->setChecked(true);
    layout->addWidget(outputBox);

    auto* buttons =
        new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Help, this);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(buttons, &QDialogButtonBox::helpRequested, this, [help] {
        if (help) help(QStringLiteral("Labels.htm"));
    });
    connect(other, &QPushButton::clicked, this, &CDialogLabelsNC::ChooseTemplateFile);
    connect(browse, &QPushButton::clicked, this, &CDialogLabelsNC::ChoosePdfFile);
    // This is connected after the list is filled and its index set, so no reload runs during
    // construction; the explicit call further down does the first one.
    connect(m_templates, &QComboBox::currentIndexChanged, this, &CDialogLabelsNC::TemplateChanged);
    // Toggled fires only on a change, so the initial enabled states are set just below from the
    // buttons as they are checked now.
    connect(m_fixed, &QRadioButton::toggled, m_copies, &QWidget::setEnabled);
    connect(m_pdf, &QRadioButton::toggled, m_pdfPath, &QWidget::setEnabled);
    connect(m_pdf, &QRadioButton::toggled, browse, &QWidget::setEnabled);
    m_copies->setEnabled(m_fixed->isChecked());
    m_pdfPath->setEnabled(m_pdf->isChecked());
    browse->setEnabled(m_pdf->isChecked());
    // TemplateChanged must run before the place is set, because it sets the place's range. For
    // example, a stored place of 30 with a maximum of 21 is clamped to 21.
    TemplateChanged();
    m_start->setValue(std::clamp(choices.start, 1, m_start->maximum()));
}

void CDialogLabelsNC::AddTemplate(const QString& title, const QString& choice) {
    m_templates->addItem(title, choice);
}

// A cancelled file dialog returns an empty string and changes nothing. A file already listed is
// not added twice and is only selected again.
void CDialogLabelsNC::ChooseTemplateFile() {
    const QString file =
        QFileDialog::getOpenFileName(this, QStringLiteral("Label template"), {},
                                     QStringLiteral("Label templates (*.json);;All files (*)"));
    if (file.isEmpty()) return;
    if (m_templates->findData(file) < 0) AddTemplate(QFileInfo(file).fileName(), file);
    // The selection reloads the template through the currentIndexChanged connection whenever the
    // index actually changes.
    m_templates->setCurrentIndex(m_templates->findData(file));
}

void CDialogLabelsNC::ChoosePdfFile() {
    const QString file = QFileDialog::getSaveFileName(this, QStringLiteral("Labels into a PDF file"),
                                                      m_pdfPath->text(), QStringLiteral("PDF files (*.pdf)"));
    if (file.isEmpty()) return;
    // The suffix is added only when it is missing, ignoring case: "out" becomes "out.pdf" and
    // "A.PDF" stays as it is.
    m_pdfPath->setText(file.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive) ? file : file + ".pdf");
    // Ticking PDF also enables the path and Browse through their toggled connections.
    m_pdf->setChecked(true);
}

void CDialogLabelsNC::TemplateChanged() {
    // The template is read again from its choice string each time. A failed read leaves the
    // optional empty, which accept() then refuses.
    const CLabelTemplateReadNC read = LoadLabelTemplate(m_templates->currentData().toString().toStdString());
    m_template = read.labelTemplate;
    if (!m_template) {
        m_templateInfo->setText(QStringLiteral("This template is refused. ") + Q(read.Message()));
        // A refused template allows only place 1.
        m_start->setRange(1, 1);
        return;
    }
    const CLabelTemplateNC& t = *m_template;
    // Sizes are shown with up to four significant digits; for example, 63.5 stays "63.5".
    const auto mm = [](double v) { return QString::number(v, 'g', 4); };
    m_templateInfo->setText(
        QStringLiteral("%1 \u00d7 %2 mm, %3 to a page of %4 \u00d7 %5 mm (%6 rows, %7 columns).")
            .arg(mm(t.labelWidth), mm(t.labelHeight))
            .arg(t.LabelsPerPage())
            .arg(mm(t.pageWidth), mm(t.pageHeight))
            .arg(t.rows)
            .arg(t.columns));
    // A place past the last label of a page cannot be chosen.
    m_start->setRange(1, t.LabelsPerPage());
}

void CDialogLabelsNC::accept() {
    if (!m_template) {
        // The warning repeats the refusal text shown under the list.
        QMessageBox::warning(this, windowTitle(), m_templateInfo->text());
        return;
    }
    // A path of spaces counts as empty. The path is stored trimmed below.
    if (m_pdf->isChecked() && m_pdfPath->text().trimmed().isEmpty()) {
        QMessageBox::warning(this, windowTitle(), QStringLiteral("Give the PDF file the labels go into."));
        return;
    }
    m_choices.templateChoice = m_templates->currentData().toString().toStdString();
    m_choices.perDuplicates = m_perDuplicates->isChecked();
    m_choices.copies = m_copies->value();
    m_choices.start = m_start->value();
    m_choices.output = m_printer->isChecked() ? LabelOutput::Printer
                       : m_pdf->isChecked()   ? LabelOutput::Pdf
                                              : LabelOutput::Preview;
    m_choices.pdfPath = m_pdfPath->text().trimmed().toStdString();
    QDialog::accept();
}

} // namespace nc
