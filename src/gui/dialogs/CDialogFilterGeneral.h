#pragma once
// The filter dialog of the standard and the extended filter: two criteria, each
// typed or read from a file, with NOT, and their connection.
#include "core/filter/FilterCommandsNC.h"
#include "core/filter/FilterDialogSettingsNC.h"

#include <QDialog>
#include <functional>
#include <memory>

namespace Ui {
class CDialogFilterGeneral;
class CDialogFilterFile;
} // namespace Ui

namespace nc {

class CDialogFilterGeneral : public QDialog {
    Q_OBJECT
public:
    CDialogFilterGeneral(CFilterDialogModel& model, std::function<void(const QString&)> help,
                         QWidget* parent = nullptr);
    ~CDialogFilterGeneral() override;
    void accept() override;
    Ui::CDialogFilterGeneral& Form() { return *m_ui; }

private:
    void UpdateEnabling();
    CFilterDialogModel& m_model;
    std::unique_ptr<Ui::CDialogFilterGeneral> m_ui;
};

class CDialogFilterFile : public QDialog {
    Q_OBJECT
public:
    CDialogFilterFile(CFilterFileDialogModel& model, std::function<void(const QString&)> help,
                      QWidget* parent = nullptr);
    ~CDialogFilterFile() override;
    void accept() override;

private:
    CFilterFileDialogModel& m_model;
    std::unique_ptr<Ui::CDialogFilterFile> m_ui;
};

} // namespace nc
