#pragma once
// The dialog of "Print labels...": the template (built in, from the user's template folder, or any
// file), the copies (one per duplicate sheet or a fixed number), the place of the first label on
// the first sheet, and the output (preview, printer or PDF file). A template with a fault is
// refused here, with its line and reason, before anything is printed.
#include "core/labels/LabelChoicesNC.h"

#include <QDialog>
#include <functional>
#include <optional>

class QComboBox;
class QLineEdit;
class QRadioButton;
class QSpinBox;
class QLabel;

namespace nc {

class CDialogLabelsNC : public QDialog {
    Q_OBJECT
public:
    // templateFolder: where the user's own templates live (created on demand by the user).
    CDialogLabelsNC(CLabelChoicesNC& choices, const QString& templateFolder,
                    std::function<void(const QString&)> help, QWidget* parent = nullptr);
    void accept() override;

    // The template the dialog stands on (read anew when the choice changes).
    const CLabelTemplateNC* Template() const { return m_template ? &*m_template : nullptr; }

    QComboBox* templates() const { return m_templates; }
    QSpinBox* copies() const { return m_copies; }
    QSpinBox* start() const { return m_start; }
    QRadioButton* perDuplicates() const { return m_perDuplicates; }
    QRadioButton* fixedCopies() const { return m_fixed; }
    QRadioButton* toPreview() const { return m_preview; }
    QRadioButton* toPrinter() const { return m_printer; }
    QRadioButton* toPdf() const { return m_pdf; }
    QLineEdit* pdfPath() const { return m_pdfPath; }

private:
    void AddTemplate(const QString& title, const QString& choice);
    void ChooseTemplateFile();
    void ChoosePdfFile();
    void TemplateChanged();

    CLabelChoicesNC& m_choices;
    std::optional<CLabelTemplateNC> m_template;
    QComboBox* m_templates = nullptr;
    QLabel* m_templateInfo = nullptr;
    QRadioButton* m_perDuplicates = nullptr;
    QRadioButton* m_fixed = nullptr;
    QSpinBox* m_copies = nullptr;
    QSpinBox* m_start = nullptr;
    QRadioButton* m_preview = nullptr;
    QRadioButton* m_printer = nullptr;
    QRadioButton* m_pdf = nullptr;
    QLineEdit* m_pdfPath = nullptr;
};

} // namespace nc
