#pragma once
// The dialog of Check data: a check box per flag (its short name and sentence), All and None,
// and the earliest collection year.
#include "core/views/CheckDataCommandNC.h"

#include <QDialog>
#include <functional>
#include <memory>

namespace Ui {
class CDialogCheckDataNC;
}

namespace nc {

class CDialogCheckDataNC : public QDialog {
    Q_OBJECT
public:
    CDialogCheckDataNC(CCheckDataDialogModel& model, std::function<void(const QString&)> help,
                       QWidget* parent = nullptr);
    ~CDialogCheckDataNC() override;
    void accept() override;

private:
    void CheckAll(bool on);

    CCheckDataDialogModel& m_model;
    std::unique_ptr<Ui::CDialogCheckDataNC> m_ui;
};

} // namespace nc
