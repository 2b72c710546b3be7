/*
 * Shows the result of a name check as a read-only table, one row per match, and records which
 * proposals the user accepts. Table row r shows report row r+1, the header being row 0, and stands
 * for match r. m_rowMatch keeps that mapping for the group ticking and for accept(). Only the
 * first cell of a match with a proposal can be ticked. The group buttons tick or clear every row
 * whose match ProposalsOf returns. Any tick change updates the count label. CheckNamesInWindow
 * hands the dialog to CheckNamesCommand as its review step.
 */
#include "gui/dialogs/CDialogNameReviewNC.h"

#include "core/namecheck/NameCheckCommandsNC.h"
#include "core/port/CountTextNC.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace nc {
namespace {

QString Q(const std::string& s) {
    return QString::fromStdString(s);
}

// "exact-synonym" as the combo box shows it: "exact synonym resolutions".
QString GroupLabel(const std::string& group) {
    // The text before the first dash is the kind and the text after it is the status. For example,
    // "exact-synonym" gives "exact synonym resolutions", and any status other than "synonym" gives
    // "… matches of accepted names".
    const auto dash = group.find('-');
    const std::string kind = group.substr(0, dash), status = group.substr(dash + 1);
    return Q(kind + (status == "synonym" ? " synonym resolutions" : " matches of accepted names"));
}

} // namespace

CDialogNameReviewNC::CDialogNameReviewNC(const CNameCheckResultNC& result, CNameAcceptanceNC& acceptance,
                                         QWidget* parent)
    : QDialog(parent), m_result(result), m_acceptance(acceptance) {
    setWindowTitle(tr("Review name proposals"));
    auto* layout = new QVBoxLayout(this);
    auto* intro =
        new QLabel(Q("Checklist loaded on " + result.checklist.loaded + " from " + result.checklist.source +
                     ".\nTick the proposals to accept; nothing changes a record before OK."),
                   this);
    intro->setWordWrap(true);
    layout->addWidget(intro);

    m_table = new QTableWidget(this);
    CTableau report;
    // NameCheckReport's return value counts the header row too, so one is taken off for the
    // table's rows.
    const int rows = NameCheckReport(result, report) - 1; // the header aside
    m_table->setColumnCount(kNameCheckColumns);
    m_table->setRowCount(rows);
    QStringList headers;
    for (int c = 0; c < kNameCheckColumns; ++c)
        headers << Q(report.GetText(0, c));
    m_table->setHorizontalHeaderLabels(headers);
    for (int r = 0; r < rows; ++r) {
        const CNameMatchNC& m = result.matches[static_cast<std::size_t>(r)];
        // The mapping is the identity here, but TickGroup and accept() go through it rather than
        // using the row number directly.
        m_rowMatch.push_back(static_cast<std::size_t>(r));
        for (int c = 0; c < kNameCheckColumns; ++c) {
            auto* item = new QTableWidgetItem(Q(report.GetText(r + 1, c)));
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
            // Only the first column takes the check box, and only for a match with a proposal.
            // UpdateCount and accept() read this cell.
            if (c == 0 && m.HasProposal()) {
                item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
                item->setCheckState(Qt::Unchecked);
            }
            if (!m.note.empty()) item->setToolTip(Q(m.note));
            m_table->setItem(r, c, item);
        }
    }
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->horizontalHeader()->setStretchLastSection(true);
    m_table->resizeColumnsToContents();
    layout->addWidget(m_table, 1);

    auto* groupRow = new QHBoxLayout;
    groupRow->addWidget(new QLabel(tr("Group:"), this));
    m_groups = new QComboBox(this);
    for (const std::string& g : ProposalGroups())
        m_groups->addItem(GroupLabel(g), Q(g));
    // The last entry, with data "all", stands for every proposal and comes after the groups
    // ProposalsOf knows.
    m_groups->addItem(tr("every proposal"), QStringLiteral("all"));
    groupRow->addWidget(m_groups, 1);
    auto* tick = new QPushButton(tr("&Tick the group"), this);
    auto* clear = new QPushButton(tr("C&lear the group"), this);
    groupRow->addWidget(tick);
    groupRow->addWidget(clear);
    layout->addLayout(groupRow);
    connect(tick, &QPushButton::clicked, this, [this] { TickGroup(true); });
    connect(clear, &QPushButton::clicked, this, [this] { TickGroup(false); });

    m_replace = new QCheckBox(
        tr("&Replace the work names by the accepted names (undoable; never for cf. and aff.)"), this);
    m_family = new QCheckBox(tr("Set the &family of the records to the checklist's"), this);
    layout->addWidget(m_replace);
    layout->addWidget(m_family);
    m_count = new QLabel(this);
    layout->addWidget(m_count);
    // itemChanged fires on each check-state change, including those made by TickGroup, so the
    // count stays current.
    connect(m_table, &QTableWidget::itemChanged, this, [this] { UpdateCount(); });

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(tr("&Accept the ticked proposals"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    UpdateCount();
    resize(1100, 600);
}

void CDialogNameReviewNC::TickGroup(bool on) {
    const std::string group = m_groups->currentData().toString().toStdString();
    // ProposalsOf returns match indexes, which are compared with each row's match through
    // m_rowMatch.
    const std::vector<std::size_t> members = ProposalsOf(m_result, {group});
    for (int r = 0; r < m_table->rowCount(); ++r)
        if (std::find(members.begin(), members.end(), m_rowMatch[static_cast<std::size_t>(r)]) !=
            members.end())
            m_table->item(r, 0)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
}

void CDialogNameReviewNC::UpdateCount() {
    int ticked = 0;
    for (int r = 0; r < m_table->rowCount(); ++r)
        if (m_table->item(r, 0) && m_table->item(r, 0)->checkState() == Qt::Checked) ++ticked;
    m_count->setText(Q(CountText(ticked, "proposal", "proposals") + " ticked."));
}

void CDialogNameReviewNC::accept() {
    // The list is rebuilt from scratch in table order, so it holds only what is ticked at OK.
    m_acceptance.accepted.clear();
    for (int r = 0; r < m_table->rowCount(); ++r)
        if (m_table->item(r, 0)->checkState() == Qt::Checked)
            m_acceptance.accepted.push_back(m_rowMatch[static_cast<std::size_t>(r)]);
    m_acceptance.replaceWorkNames = m_replace->isChecked();
    m_acceptance.setFamily = m_family->isChecked();
    QDialog::accept();
}

bool CheckNamesInWindow(const CCommandContextNC& ctx, CRecordSet& set, QWidget* parent) {
    return CheckNamesCommand(ctx, set,
                             [parent](const CNameCheckResultNC& result, CNameAcceptanceNC& acceptance) {
                                 CDialogNameReviewNC dialog(result, acceptance, parent);
                                 // OK with nothing ticked counts the same as Cancel, so the
                                 // command is told there is nothing to apply.
                                 return dialog.exec() == QDialog::Accepted && !acceptance.accepted.empty();
                             });
}

} // namespace nc
