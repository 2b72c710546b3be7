#pragma once
// The dialogs of the merge panel: the two databases of a merge, and the decision on one
// parked record of control merging.
#include "core/service/MergeDatabasesNC.h"

#include <QDialog>
#include <memory>

namespace Ui {
class CDialogOpenTwoDatabasesNC;
class CDialogMergeControl;
} // namespace Ui

namespace nc {

class CDialogOpenTwoDatabasesNC : public QDialog {
    Q_OBJECT
public:
    CDialogOpenTwoDatabasesNC(CDialogOpenTwoDatabasesModel& model, QWidget* parent = nullptr);
    ~CDialogOpenTwoDatabasesNC() override;
    void accept() override;

private:
    CDialogOpenTwoDatabasesModel& m_model;
    std::unique_ptr<Ui::CDialogOpenTwoDatabasesNC> m_ui;
};

// Each decision button closes the dialog with its code; Cancel rejects it.
class CDialogMergeControl : public QDialog {
    Q_OBJECT
public:
    CDialogMergeControl(CDialogMergeControlModel& model, QWidget* parent = nullptr);
    ~CDialogMergeControl() override;

private:
    CDialogMergeControlModel& m_model;
    std::unique_ptr<Ui::CDialogMergeControl> m_ui;
};

} // namespace nc
