#pragma once
// The replace dialog: which work name to replace by which in every Collections record.
#include "core/app/RecordRoutinesNC.h"

#include <QDialog>
#include <memory>

namespace Ui {
class CErsetzenDialog;
}

namespace nc {

class CErsetzenDialog : public QDialog {
    Q_OBJECT
public:
    CErsetzenDialog(CErsetzenDialogModel& model, QWidget* parent = nullptr);
    ~CErsetzenDialog() override;
    void accept() override;

private:
    CErsetzenDialogModel& m_model;
    std::unique_ptr<Ui::CErsetzenDialog> m_ui;
};

} // namespace nc
