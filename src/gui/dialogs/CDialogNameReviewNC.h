#pragma once
// The review of the names checked against the checklist: one row per work name with its status,
// proposal, family and match; the user ticks proposals one by one or a whole group at once
// ("all exact synonym resolutions") and chooses whether the work names are replaced and the
// families set. Only what is ticked is accepted.
#include "core/app/CCommandContextNC.h"
#include "core/namecheck/NameCheckNC.h"

#include <QDialog>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QTableWidget;

namespace nc {

class CDialogNameReviewNC : public QDialog {
    Q_OBJECT
public:
    CDialogNameReviewNC(const CNameCheckResultNC& result, CNameAcceptanceNC& acceptance,
                        QWidget* parent = nullptr);
    void accept() override;

    // The table and the controls, for the tests.
    QTableWidget* Table() const { return m_table; }
    QComboBox* Groups() const { return m_groups; }
    QCheckBox* ReplaceNames() const { return m_replace; }
    QCheckBox* SetFamilies() const { return m_family; }
    // Ticks (or clears) every proposal of the group the combo box shows.
    void TickGroup(bool on);

private:
    void UpdateCount();

    const CNameCheckResultNC& m_result;
    CNameAcceptanceNC& m_acceptance;
    std::vector<std::size_t> m_rowMatch; // the match of each row
    QTableWidget* m_table = nullptr;
    QComboBox* m_groups = nullptr;
    QCheckBox* m_replace = nullptr;
    QCheckBox* m_family = nullptr;
    QLabel* m_count = nullptr;
};

class CRecordSet;

// "Check names against the checklist..." in a window: the core command, with this dialog as its review.
bool CheckNamesInWindow(const CCommandContextNC& ctx, CRecordSet& set, QWidget* parent);

} // namespace nc
