/*
 * Declares three dialogs that each keep a reference to a model they are handed, so the model must
 * outlive the dialog, and each overrides accept(). The generated forms are held in unique_ptr to
 * Ui types that are only forward-declared here. For that reason every destructor is declared here
 * and defined where the form class is complete. The confirmation dialog also takes a help callback
 * that receives a page name.
 */
#pragma once
// The sort dialog (rows of field and direction added at run time), the search
// dialog, and the confirmation dialog of the destructive commands.
#include "core/app/ConfirmationNC.h"
#include "core/filter/SortSearchNC.h"

#include <QDialog>
#include <functional>
#include <memory>

class QComboBox;

namespace Ui {
class CDialogSort;
class CDialogSearch;
class CDialogConfirm;
} // namespace Ui

namespace nc {

class CDialogSort : public QDialog {
    Q_OBJECT
public:
    explicit CDialogSort(CSortDialogModel& model, QWidget* parent = nullptr);
    // Defined out of line: destroying m_ui needs the complete Ui::CDialogSort type, which is only
    // forward-declared in this header.
    ~CDialogSort() override;
    void accept() override;
    int RowCount() const { return static_cast<int>(m_rows.size()); }
    void AddRow(int field, int direction);
    void RemoveRow();

private:
    void FitRows();

    CSortDialogModel& m_model;
    std::unique_ptr<Ui::CDialogSort> m_ui;
    // One entry per row on screen, holding the two combo boxes of that row; RowCount answers its
    // size.
    std::vector<std::pair<QComboBox*, QComboBox*>> m_rows;
};

class CDialogSearch : public QDialog {
    Q_OBJECT
public:
    explicit CDialogSearch(CSearchDialogModel& model, QWidget* parent = nullptr);
    ~CDialogSearch() override;
    void accept() override;

private:
    CSearchDialogModel& m_model;
    std::unique_ptr<Ui::CDialogSearch> m_ui;
};

class CDialogConfirm : public QDialog {
    Q_OBJECT
public:
    CDialogConfirm(CConfirmDialogModel& model, std::function<void(const QString&)> help,
                   QWidget* parent = nullptr);
    ~CDialogConfirm() override;
    void accept() override;

private:
    CConfirmDialogModel& m_model;
    std::unique_ptr<Ui::CDialogConfirm> m_ui;
};

} // namespace nc
