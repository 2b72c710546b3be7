/*
 * Implements the user-interaction interface with Qt widgets parented to m_parent. It covers
 * message boxes and questions, file choosers, a dispatcher that picks the dialog widget for each
 * dialog model by its dynamic type, the wait cursor and a progress window. The progress calls go
 * in order: ProgressStart, then ProgressStep and ProgressRemaining while the work runs, then
 * ProgressEnd. ProgressStep also keeps the event loop running and reports whether Stop was
 * pressed.
 */
#include "gui/app/CQtInteractionNC.h"

#include "core/filter/RecordStatusLineNC.h"
#include "gui/dialogs/CDialogDarwinCoreNC.h"
#include "gui/dialogs/CDialogFilterGeneral.h"
#include "gui/dialogs/CDialogGridNC.h"
#include "gui/dialogs/CDialogsFieldEditsNC.h"
#include "gui/dialogs/CDialogsSortSearch.h"
#include "gui/dialogs/CErsetzenDialog.h"
#include "gui/dialogs/CJumpDialog.h"
#include "gui/lists/CDialogsListsNC.h"
#include "gui/service/CServiceDialogsNC.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>

#include <algorithm>

namespace nc {

namespace {

// Error maps to Qt's Critical icon. None, and any value outside the listed cases, leaves the
// switch and gives NoIcon.
QMessageBox::Icon ToQt(MessageIcon icon) {
    switch (icon) {
    case MessageIcon::Information:
        return QMessageBox::Information;
    case MessageIcon::Warning:
        return QMessageBox::Warning;
    case MessageIcon::Error:
        return QMessageBox::Critical;
    case MessageIcon::Question:
        return QMessageBox::Question;
    case MessageIcon::None:
        break;
    }
    return QMessageBox::NoIcon;
}

// An empty caption gives the program's name as the window title.
QString Caption(const std::string& caption) {
    return caption.empty() ? QStringLiteral("NerivoCollections") : QString::fromStdString(caption);
}

} // namespace

void CQtInteractionNC::ShowMessage(const std::string& text, const std::string& caption, MessageIcon icon) {
    QMessageBox box(ToQt(icon), Caption(caption), QString::fromStdString(text), QMessageBox::Ok, m_parent);
    box.exec();
}

Answer CQtInteractionNC::Ask(const std::string& text, const std::string& caption, Buttons buttons,
                             MessageIcon icon) {
    // Starts as Ok, so a Buttons value not listed below still shows one button.
    QMessageBox::StandardButtons qb = QMessageBox::Ok;
    switch (buttons) {
    case Buttons::Ok:
        qb = QMessageBox::Ok;
        break;
    case Buttons::OkCancel:
        qb = QMessageBox::Ok | QMessageBox::Cancel;
        break;
    case Buttons::YesNo:
        qb = QMessageBox::Yes | QMessageBox::No;
        break;
    case Buttons::YesNoCancel:
        qb = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
        break;
    }
    QMessageBox box(ToQt(icon), Caption(caption), QString::fromStdString(text), qb, m_parent);
    // exec returns the standard button that was pressed. Any result other than Ok, Yes or No
    // counts as Cancel.
    switch (box.exec()) {
    case QMessageBox::Ok:
        return Answer::Ok;
    case QMessageBox::Yes:
        return Answer::Yes;
    case QMessageBox::No:
        return Answer::No;
    default:
        return Answer::Cancel;
    }
}

std::optional<std::string> CQtInteractionNC::ChooseFile(const FileDialogRequest& r) {
    QFileDialog dialog(m_parent, QString::fromStdString(r.title));
    dialog.setAcceptMode(r.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(r.mustExist ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    // A non-empty filter is offered together with an all-files choice. With an empty filter, the
    // dialog keeps its default.
    if (!r.filter.empty())
        dialog.setNameFilters({QString::fromStdString(r.filter), QStringLiteral("All files (*)")});
    dialog.setDefaultSuffix(QString::fromStdString(r.defaultExtension));
    // File/New asks its own question about an existing file; Save as lets the dialog ask.
    if (r.save && !r.confirmOverwrite) dialog.setOption(QFileDialog::DontConfirmOverwrite);
    const QString initial = QString::fromStdString(r.initialName);
    // An initial name containing a wildcard is a pattern, not a file, so it is not preselected.
    if (!initial.isEmpty() && !initial.contains('*')) dialog.selectFile(initial);
    // Cancel, or acceptance with no file, gives nullopt. Otherwise the first selected file is
    // returned.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return dialog.selectedFiles().first().toStdString();
}

// Tries each known model type in turn with dynamic_cast and runs the matching modal dialog over
// it. The dialog fills in the model, and the return says whether the user accepted. The first
// match wins, so the order counts only where one model type derives from another. A model of no
// listed type shows an error and returns false.
bool CQtInteractionNC::RunDialog(CDialogModel& model) {
    if (auto* jump = dynamic_cast<CJumpDialogModel*>(&model)) {
        CJumpDialog dialog(*jump, m_parent);
        return dialog.exec() == QDialog::Accepted;
    }
    if (auto* darwinCore = dynamic_cast<CDialogDarwinCoreNC*>(&model)) {
        CDialogDarwinCoreNCWidget dialog(*darwinCore, m_parent);
        return dialog.exec() == QDialog::Accepted;
    }
    if (auto* replace = dynamic_cast<CErsetzenDialogModel*>(&model)) {
        CErsetzenDialog dialog(*replace, m_parent);
        return dialog.exec() == QDialog::Accepted;
    }
    if (auto* sort = dynamic_cast<CSortDialogModel*>(&model)) {
        CDialogSort dialog(*sort, m_parent);
        return dialog.exec() == QDialog::Accepted;
    }
    if (auto* search = dynamic_cast<CSearchDialogModel*>(&model)) {
        CDialogSearch dialog(*search, m_parent);
        return dialog.exec() == QDialog::Accepted;
    }
    if (auto* confirm = dynamic_cast<CConfirmDialogModel*>(&model)) {
        // Dialogs that take showHelp can open a help topic from within themselves.
        CDialogConfirm dialog(*confirm, showHelp, m_parent);
        return dialog.exec() == QDialog::Accepted;
    }
    if (auto* filter = dynamic_cast<CFilterDialogModel*>(&model)) {
        CDialogFilterGeneral dialog(*filter, showHelp, m_parent);
        return dialog.exec() == QDialog::Accepted;
    }
    if (auto* file = dynamic_cast<CFilterFileDialogModel*>(&model)) {
        CDialogFilterFile dialog(*file, showHelp, m_parent);
        return dialog.exec() == QDialog::Accepted;
    }
    if (auto* grid = dynamic_cast<CGridDialogModel*>(&model)) {
        CDialogGridNC dialog(*grid, showHelp, m_parent);
        return dialog.exec() == QDialog::Accepted;
    }
    if (auto* set = dynamic_cast<CSetFieldEntryDialogModel*>(&model)) {
        CDialogSetFieldEntryNC dialog(*set, m_parent);
        return dialog.exec() == QDialog::Accepted;
    }
    if (auto* copy = dynamic_cast<CCopyContentsDialogModel*>(&model)) {
        CDialogCopyContentsNC dialog(*copy, m_parent);
        return dialog.exec() == QDialog::Accepted;
    }
    if (auto* calculate = dynamic_cast<CCalculateDialogModel*>(&model)) {
        // The calculate dialog is also given this interaction object itself.
        CDialogCalculateNC dialog(*calculate, *this, showHelp, m_parent);
        return dialog.exec() == QDialog::Accepted;
    }
    if (auto* field = dynamic_cast<CFieldCaseDialogModel*>(&model)) {
        CDialogFieldCaseNC dialog(*field, m_parent);
        return dialog.exec() == QDialog::Accepted;
    }
    if (auto* fields = dynamic_cast<CListFieldsDialogModel*>(&model)) {
        CDialogListFields dialog(*fields, showHelp, m_parent);
        return dialog.exec() == QDialog::Accepted;
    }
    if (auto* missing = dynamic_cast<CMissingEntriesDialogModel*>(&model)) {
        CDialogMissingEntries dialog(*missing, showHelp, m_parent);
        return dialog.exec() == QDialog::Accepted;
    }
    if (auto* two = dynamic_cast<CDialogOpenTwoDatabasesModel*>(&model)) {
        CDialogOpenTwoDatabasesNC dialog(*two, m_parent);
        return dialog.exec() == QDialog::Accepted;
    }
    if (auto* control = dynamic_cast<CDialogMergeControlModel*>(&model)) {
        CDialogMergeControl dialog(*control, m_parent);
        return dialog.exec() == QDialog::Accepted;
    }
    ShowMessage("Error 534200: impossible case", {}, MessageIcon::Error);
    return false;
}

void CQtInteractionNC::BeginWait() {
    // Qt keeps override cursors on a stack, so each BeginWait needs exactly one EndWait to bring
    // back the previous cursor.
    QApplication::setOverrideCursor(Qt::WaitCursor);
}
void CQtInteractionNC::EndWait() {
    QApplication::restoreOverrideCursor();
}

void CQtInteractionNC::ProgressStart(const std::string& caption, const std::string& table, int64_t total) {
    m_progressTable = QStringLiteral("Database table: ") + QString::fromStdString(table);
    // The table and count lines stay the same for the whole run; ProgressRemaining replaces only
    // the third line.
    m_progressCount = QString::fromStdString(GroupedCount(total)) + QStringLiteral(" records");
    // Owned here alone (no Qt parent, which could delete it first); modal for the whole program.
    m_progress = std::make_unique<QProgressDialog>(m_progressTable + '\n' + m_progressCount + '\n',
                                                   QStringLiteral("Stop"), 0, 1000);
    m_progress->setWindowTitle(QString::fromStdString(caption));
    m_progress->setWindowModality(Qt::ApplicationModal);
    // Neither auto reset nor auto close, so reaching the maximum leaves the window up until
    // ProgressEnd.
    m_progress->setAutoReset(false);
    m_progress->setAutoClose(false);
    // Short work never shows the window.
    m_progress->setMinimumDuration(500);
    m_progress->setValue(0);
    // The total is stored on the dialog for ProgressStep to divide by. Clamping it to at least 1
    // means an empty table cannot cause a division by zero.
    m_progress->setProperty("total", static_cast<qlonglong>(std::max<int64_t>(total, 1)));
}

bool CQtInteractionNC::ProgressStep(int64_t done) {
    // Without a running progress window, each step reports that the work may go on.
    if (!m_progress) return true;
    // The bar counts in thousandths: a count of records may pass the range of int.
    const auto total = m_progress->property("total").toLongLong();
    // Example: 250 of 2,000 records gives 250 * 1000 / 2000 = 125, an eighth of the bar. A done
    // count above the total is clamped to 1000.
    m_progress->setValue(static_cast<int>(std::clamp<int64_t>(done * 1000 / total, 0, 1000)));
    // Until the window shows, and with it its modality, the user's input waits: no command may
    // start inside the running one.
    QApplication::processEvents(m_progress->isVisible() ? QEventLoop::AllEvents
                                                        : QEventLoop::ExcludeUserInputEvents);
    // Returns false once Stop has been pressed, which tells the caller to end its work.
    return !m_progress->wasCanceled();
}

void CQtInteractionNC::ProgressRemaining(const std::string& text) {
    if (m_progress)
        m_progress->setLabelText(m_progressTable + '\n' + m_progressCount + '\n' +
                                 QString::fromStdString(text));
}

void CQtInteractionNC::ProgressEnd() {
    // Destroying the dialog closes it; later steps find no window and return true.
    m_progress.reset();
}

} // namespace nc
