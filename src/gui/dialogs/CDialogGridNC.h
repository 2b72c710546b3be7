#pragma once
// The dialog of the grid-reference and co-ordinate commands: their text, the grid
// resolution where one is chosen, the notation or point check box and the backup box.
#include "core/batch/GridReferenceCommandsNC.h"

#include <QDialog>
#include <functional>
#include <memory>

namespace Ui {
class CDialogGridNC;
}

namespace nc {

class CDialogGridNC : public QDialog {
    Q_OBJECT
public:
    CDialogGridNC(CGridDialogModel& model, std::function<void(const QString&)> help,
                  QWidget* parent = nullptr);
    ~CDialogGridNC() override;
    void accept() override;

private:
    CGridDialogModel& m_model;
    std::unique_ptr<Ui::CDialogGridNC> m_ui;
};

} // namespace nc
