#pragma once
// The dialogs of the lists: the fields of "List selected fields" and the entry file of
// "List all missing entries".
#include "core/views/ListsNC.h"

#include <QDialog>
#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;

namespace Ui {
class CDialogListFields;
class CDialogMissingEntries;
} // namespace Ui

namespace nc {

class CDialogListFields : public QDialog {
    Q_OBJECT
public:
    CDialogListFields(CListFieldsDialogModel& model, std::function<void(const QString&)> help,
                      QWidget* parent = nullptr);
    ~CDialogListFields() override;
    void accept() override;
    Ui::CDialogListFields& Form() { return *m_ui; }
    int RowCount() const { return static_cast<int>(m_rows.size()); }

private:
    // The rows on the screen from the model's, and back.
    void ShowRows();
    void TakeRows();

    struct Row {
        QComboBox* table;
        QComboBox* field;
        QCheckBox* checked;
    };
    CListFieldsDialogModel& m_model;
    std::unique_ptr<Ui::CDialogListFields> m_ui;
    std::vector<Row> m_rows;
};

class CDialogMissingEntries : public QDialog {
    Q_OBJECT
public:
    CDialogMissingEntries(CMissingEntriesDialogModel& model, std::function<void(const QString&)> help,
                          QWidget* parent = nullptr);
    ~CDialogMissingEntries() override;
    void accept() override;
    Ui::CDialogMissingEntries& Form() { return *m_ui; }

private:
    CMissingEntriesDialogModel& m_model;
    std::unique_ptr<Ui::CDialogMissingEntries> m_ui;
};

} // namespace nc
