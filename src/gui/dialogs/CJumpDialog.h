#pragma once
// The jump dialog: the distance to jump by, in records.
#include "core/app/RecordRoutinesNC.h"

#include <QDialog>
#include <memory>

namespace Ui {
class CJumpDialog;
}

namespace nc {

class CJumpDialog : public QDialog {
    Q_OBJECT
public:
    CJumpDialog(CJumpDialogModel& model, QWidget* parent = nullptr);
    ~CJumpDialog() override;
    void accept() override;

private:
    CJumpDialogModel& m_model;
    std::unique_ptr<Ui::CJumpDialog> m_ui;
};

} // namespace nc
