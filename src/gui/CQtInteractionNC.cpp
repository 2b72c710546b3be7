#include "gui/CQtInteractionNC.h"

#include "core/filter/RecordStatusLineNC.h"
#include "core/port/CountTextNC.h"
#include "gui/dialogs/CDialogCheckDataNC.h"
#include "gui/dialogs/CDialogDarwinCoreNC.h"
#include "gui/dialogs/CDialogFilterGeneral.h"
#include "gui/dialogs/CDialogGridNC.h"
#include "gui/dialogs/CDialogsFieldEditsNC.h"
#include "gui/dialogs/CDialogsSortSearch.h"
#include "gui/dialogs/CErsetzenDialog.h"
#include "gui/dialogs/CJumpDialog.h"
#include "gui/dialogs/DialogTextFitNC.h"
#include "gui/lists/CDialogsListsNC.h"
#include "gui/service/CServiceDialogsNC.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>
#include <limits>

namespace nc {

namespace {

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

QString Caption(const std::string& caption) {
    return caption.empty() ? QStringLiteral("NerivoCollections") : QString::fromStdString(caption);
}

// A text of more lines than a message box shows on a small screen, as a preview of a file lists
// its columns: it scrolls, so that the buttons stay on the screen.
bool IsTall(const QString& text) {
    constexpr int kLines = 30;
    return text.count(QLatin1Char('\n')) >= kLines || text.size() > kLines * 80;
}

// A message box whose text scrolls: the same icon, text and buttons; Escape or closing the window
// answers Cancel where there is one, else No, else the only button.
QMessageBox::StandardButton ExecScrollingMessage(QMessageBox::Icon icon, const QString& caption,
                                                 const QString& text, QMessageBox::StandardButtons buttons,
                                                 QWidget* owner) {
    QDialog dialog(owner);
    dialog.setWindowTitle(caption);
    auto* layout = new QVBoxLayout(&dialog);
    auto* row = new QHBoxLayout;
    if (icon != QMessageBox::NoIcon) {
        auto* picture = new QLabel;
        const QStyle::StandardPixmap kind = icon == QMessageBox::Information
                                                ? QStyle::SP_MessageBoxInformation
                                            : icon == QMessageBox::Warning  ? QStyle::SP_MessageBoxWarning
                                            : icon == QMessageBox::Critical ? QStyle::SP_MessageBoxCritical
                                                                            : QStyle::SP_MessageBoxQuestion;
        const int size = dialog.style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, &dialog);
        picture->setPixmap(dialog.style()->standardIcon(kind, nullptr, &dialog).pixmap(size, size));
        picture->setAlignment(Qt::AlignTop);
        row->addWidget(picture);
    }
    auto* area = new QScrollArea;
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    auto* label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    area->setWidget(label);
    row->addWidget(area, 1);
    layout->addLayout(row);
    auto* box = new QDialogButtonBox(QDialogButtonBox::StandardButtons(buttons.toInt()));
    layout->addWidget(box);
    QMessageBox::StandardButton answer = buttons.testFlag(QMessageBox::Cancel) ? QMessageBox::Cancel
                                         : buttons.testFlag(QMessageBox::No)   ? QMessageBox::No
                                                                               : QMessageBox::Ok;
    QObject::connect(box, &QDialogButtonBox::clicked, &dialog, [&](QAbstractButton* clicked) {
        answer = static_cast<QMessageBox::StandardButton>(box->standardButton(clicked));
        dialog.accept();
    });
    // The button that goes on answers Enter, as in a message box.
    for (QAbstractButton* b : box->buttons()) {
        const QDialogButtonBox::StandardButton which = box->standardButton(b);
        auto* push = qobject_cast<QPushButton*>(b);
        if (push && (which == QDialogButtonBox::Ok || which == QDialogButtonBox::Yes ||
                     which == QDialogButtonBox::Save)) {
            push->setDefault(true);
            push->setFocus();
            break;
        }
    }
    FitDialogToText(dialog, *area, *label);
    dialog.exec();
    return answer;
}

template <class Dialog> bool Run(Dialog& dialog) {
    return dialog.exec() == QDialog::Accepted;
}

// Shows the dialog of each model. A model without a Visit here leaves the class abstract, and
// RunDialog below does not compile.
class CDialogRunnerNC final : public CDialogModelVisitorNC {
public:
    using Help = std::function<void(const QString&)>;
    CDialogRunnerNC(CUserInteractionNC& port, const Help& help, QWidget* parent)
        : m_port(port), m_help(help), m_parent(parent) {}

    bool Visit(CCalculateDialogModel& m) override { return Show<CDialogCalculateNC>(m, m_port, m_help); }
    bool Visit(CCheckDataDialogModel& m) override { return Show<CDialogCheckDataNC>(m, m_help); }
    bool Visit(CConfirmDialogModel& m) override { return Show<CDialogConfirm>(m, m_help); }
    bool Visit(CCopyContentsDialogModel& m) override { return Show<CDialogCopyContentsNC>(m); }
    bool Visit(CDialogDarwinCoreNC& m) override { return Show<CDialogDarwinCoreNCWidget>(m); }
    bool Visit(CDialogMergeControlModel& m) override { return Show<CDialogMergeControl>(m); }
    bool Visit(CDialogOpenTwoDatabasesModel& m) override { return Show<CDialogOpenTwoDatabasesNC>(m); }
    bool Visit(CErsetzenDialogModel& m) override { return Show<CErsetzenDialog>(m); }
    bool Visit(CFieldCaseDialogModel& m) override { return Show<CDialogFieldCaseNC>(m); }
    bool Visit(CFilterDialogModel& m) override { return Show<CDialogFilterGeneral>(m, m_help); }
    bool Visit(CFilterFileDialogModel& m) override { return Show<CDialogFilterFile>(m, m_help); }
    bool Visit(CGridDialogModel& m) override { return Show<CDialogGridNC>(m, m_help); }
    bool Visit(CJumpDialogModel& m) override { return Show<CJumpDialog>(m); }
    bool Visit(CListFieldsDialogModel& m) override { return Show<CDialogListFields>(m, m_help); }
    bool Visit(CMissingEntriesDialogModel& m) override { return Show<CDialogMissingEntries>(m, m_help); }
    bool Visit(CSearchDialogModel& m) override { return Show<CDialogSearch>(m); }
    bool Visit(CSetFieldEntryDialogModel& m) override { return Show<CDialogSetFieldEntryNC>(m); }
    bool Visit(CSortDialogModel& m) override { return Show<CDialogSort>(m); }

private:
    // The dialog of a model, made with the model, then any further arguments, then the parent.
    template <class Dialog, class Model, class... Args> bool Show(Model& m, Args&... args) {
        Dialog d(m, args..., m_parent);
        return Run(d);
    }

    CUserInteractionNC& m_port;
    const Help& m_help;
    QWidget* m_parent;
};

} // namespace

QWidget* CQtInteractionNC::Owner() const {
    if (m_progress && m_progress->isVisible()) return m_progress.get();
    return m_parent;
}

void CQtInteractionNC::ShowMessage(const std::string& text, const std::string& caption, MessageIcon icon) {
    const QString message = QString::fromStdString(text);
    if (IsTall(message)) {
        ExecScrollingMessage(ToQt(icon), Caption(caption), message, QMessageBox::Ok, Owner());
        return;
    }
    QMessageBox box(ToQt(icon), Caption(caption), message, QMessageBox::Ok, Owner());
    box.exec();
}

Answer CQtInteractionNC::Ask(const std::string& text, const std::string& caption, Buttons buttons,
                             MessageIcon icon) {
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
    case Buttons::SaveDiscardCancel:
        qb = QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel;
        break;
    }
    const QString message = QString::fromStdString(text);
    int answer = 0;
    if (IsTall(message)) {
        answer = ExecScrollingMessage(ToQt(icon), Caption(caption), message, qb, Owner());
    } else {
        QMessageBox box(ToQt(icon), Caption(caption), message, qb, Owner());
        answer = box.exec();
    }
    switch (answer) {
    case QMessageBox::Ok:
        return Answer::Ok;
    case QMessageBox::Yes:
        return Answer::Yes;
    case QMessageBox::No:
        return Answer::No;
    case QMessageBox::Save:
        return Answer::Save;
    case QMessageBox::Discard:
        return Answer::Discard;
    default:
        return Answer::Cancel;
    }
}

std::optional<std::string> CQtInteractionNC::ChooseFile(const FileDialogRequest& r) {
    QFileDialog dialog(Owner(), QString::fromStdString(r.title));
    dialog.setAcceptMode(r.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(r.mustExist ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    if (!r.filter.empty()) {
        // Several file types come as one text, separated by ";;".
        QStringList filters =
            QString::fromStdString(r.filter).split(QStringLiteral(";;"), Qt::SkipEmptyParts);
        filters << QStringLiteral("All files (*)");
        dialog.setNameFilters(filters);
    }
    dialog.setDefaultSuffix(QString::fromStdString(r.defaultExtension));
    // A name typed without an extension takes the one of the file type chosen.
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, [&dialog](const QString& filter) {
        static const QRegularExpression pattern(QStringLiteral("\\(\\*\\.(\\w+)\\)"));
        const QRegularExpressionMatch m = pattern.match(filter);
        if (m.hasMatch()) dialog.setDefaultSuffix(m.captured(1));
    });
    // File/New asks its own question about an existing file; Save as lets the dialog ask.
    if (r.save && !r.confirmOverwrite) dialog.setOption(QFileDialog::DontConfirmOverwrite);
    const QString initial = QString::fromStdString(r.initialName);
    if (!initial.isEmpty() && !initial.contains('*')) dialog.selectFile(initial);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return dialog.selectedFiles().first().toStdString();
}

bool CQtInteractionNC::RunDialog(CDialogModel& model) {
    CDialogRunnerNC runner(*this, showHelp, Owner());
    return model.Accept(runner);
}

void CQtInteractionNC::BeginWait() {
    QApplication::setOverrideCursor(Qt::WaitCursor);
}
void CQtInteractionNC::EndWait() {
    QApplication::restoreOverrideCursor();
}

void CQtInteractionNC::ProgressStart(const std::string& caption, const std::string& table, int64_t total,
                                     ProgressUnit unit) {
    m_progressTable = QStringLiteral("Database table: ") + QString::fromStdString(table);
    m_progressCount =
        unit == ProgressUnit::Bytes
            ? QString::number(static_cast<double>(total) / (1024.0 * 1024.0), 'f', 1) + QStringLiteral(" MB")
            : QString::fromStdString(GroupedCount(total) + " " +
                                     std::string(CountWord(total, "record", "records")));
    // Owned here alone (no Qt parent, which could delete it first); modal for the whole program.
    m_progress = std::make_unique<QProgressDialog>(m_progressTable + '\n' + m_progressCount + '\n',
                                                   QStringLiteral("Stop"), 0, 1000);
    m_progress->setWindowTitle(QString::fromStdString(caption));
    m_progress->setWindowModality(Qt::ApplicationModal);
    m_progress->setAutoReset(false);
    m_progress->setAutoClose(false);
    // The window shows from ProgressStep alone, never from the dialog's own timer: that timer
    // fires inside the event loop of a message box too, and the window would cover the message
    // and take its input.
    m_progress->setMinimumDuration(std::numeric_limits<int>::max());
    m_progress->setValue(0);
    m_progress->setProperty("total", static_cast<qlonglong>(std::max<int64_t>(total, 1)));
    m_progressClock.start();
    m_modalAtStart = QApplication::activeModalWidget();
}

bool CQtInteractionNC::ProgressStep(int64_t done) {
    if (!m_progress) return true;
    // The bar counts in thousandths: a count of records may pass the range of int.
    const auto total = m_progress->property("total").toLongLong();
    m_progress->setValue(static_cast<int>(std::clamp<int64_t>(done * 1000 / total, 0, 1000)));
    // Short work never shows the window, and it shows only while no other modal window is open.
    constexpr qint64 kShowAfterMs = 500;
    if (!m_progress->isVisible() && !m_progress->wasCanceled() && m_progressClock.elapsed() >= kShowAfterMs &&
        QApplication::activeModalWidget() == m_modalAtStart.data())
        m_progress->show();
    // Until the window shows, and with it its modality, the user's input waits: no command may
    // start inside the running one.
    QApplication::processEvents(m_progress->isVisible() ? QEventLoop::AllEvents
                                                        : QEventLoop::ExcludeUserInputEvents);
    return !m_progress->wasCanceled();
}

void CQtInteractionNC::ProgressRemaining(const std::string& text) {
    if (m_progress)
        m_progress->setLabelText(m_progressTable + '\n' + m_progressCount + '\n' +
                                 QString::fromStdString(text));
}

void CQtInteractionNC::ProgressEnd() {
    m_progress.reset();
    m_modalAtStart = nullptr;
}

} // namespace nc
