#pragma once
// The dialogs of the field-wide edits: set field entry, copy contents, calculate field
// entries, and the field choice of trim and change case.
#include "core/edits/FieldEditCommandsNC.h"

#include <QDialog>
#include <functional>
#include <memory>

namespace Ui {
class CDialogSetFieldEntryNC;
class CDialogCopyContentsNC;
class CDialogCalculateNC;
class CDialogFieldCaseNC;
} // namespace Ui

namespace nc {

class CDialogSetFieldEntryNC : public QDialog {
    Q_OBJECT
public:
    CDialogSetFieldEntryNC(CSetFieldEntryDialogModel& model, QWidget* parent = nullptr);
    ~CDialogSetFieldEntryNC() override;
    void accept() override;

private:
    // The value control, its texts and Append / Prepend follow the chosen field's kind.
    void ShowField(int index);
    CSetFieldEntryDialogModel& m_model;
    std::unique_ptr<Ui::CDialogSetFieldEntryNC> m_ui;
};

class CDialogCopyContentsNC : public QDialog {
    Q_OBJECT
public:
    CDialogCopyContentsNC(CCopyContentsDialogModel& model, QWidget* parent = nullptr);
    ~CDialogCopyContentsNC() override;
    void accept() override;

private:
    void ShowToField(int index);
    CCopyContentsDialogModel& m_model;
    std::unique_ptr<Ui::CDialogCopyContentsNC> m_ui;
};

class CDialogCalculateNC : public QDialog {
    Q_OBJECT
public:
    CDialogCalculateNC(CCalculateDialogModel& model, CUserInteractionNC& port,
                       std::function<void(const QString&)> help, QWidget* parent = nullptr);
    ~CDialogCalculateNC() override;
    void accept() override;

private:
    void FillFields(int selected);
    CCalculateDialogModel& m_model;
    CUserInteractionNC& m_port;
    std::unique_ptr<Ui::CDialogCalculateNC> m_ui;
    std::string m_constant; // the last accepted constant
};

class CDialogFieldCaseNC : public QDialog {
    Q_OBJECT
public:
    CDialogFieldCaseNC(CFieldCaseDialogModel& model, QWidget* parent = nullptr);
    ~CDialogFieldCaseNC() override;
    void accept() override;

private:
    CFieldCaseDialogModel& m_model;
    std::unique_ptr<Ui::CDialogFieldCaseNC> m_ui;
};

} // namespace nc
