#pragma once
// The metadata of a Darwin Core Archive: the codes of the occurrence IDs and the dataset's
// title, publisher, contact and licence.
#include "core/darwincore/DarwinCoreNC.h"

#include <QDialog>
#include <memory>

namespace Ui {
class CDialogDarwinCoreNC;
}

namespace nc {

class CDialogDarwinCoreNCWidget : public QDialog {
    Q_OBJECT
public:
    CDialogDarwinCoreNCWidget(CDialogDarwinCoreNC& model, QWidget* parent = nullptr);
    ~CDialogDarwinCoreNCWidget() override;
    void accept() override;

private:
    CDialogDarwinCoreNC& m_model;
    std::unique_ptr<Ui::CDialogDarwinCoreNC> m_ui;
};

} // namespace nc
