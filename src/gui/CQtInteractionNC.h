#pragma once
// The interaction port of the windows: message boxes, questions, file dialogs,
// the wait cursor, a progress dialog, and one dialog class per dialog model. It knows
// every dialog of every folder, so it stands beside main(), above them all.
#include "core/port/CUserInteractionNC.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QProgressDialog>
#include <QWidget>
#include <functional>
#include <memory>

namespace nc {

class CQtInteractionNC : public CUserInteractionNC {
public:
    void SetParent(QWidget* parent) { m_parent = parent; }
    // Shows a help topic (the dialogs' Help buttons).
    std::function<void(const QString&)> showHelp;
    // Hands a finished list to its document's preview window.
    std::function<bool(const CPreviewListNC&)> showPreview;

    void ShowMessage(const std::string& text, const std::string& caption, MessageIcon icon) override;
    Answer Ask(const std::string& text, const std::string& caption, Buttons buttons,
               MessageIcon icon) override;
    std::optional<std::string> ChooseFile(const FileDialogRequest& request) override;
    bool RunDialog(CDialogModel& model) override;
    bool ShowInPreview(const CPreviewListNC& list) override { return showPreview && showPreview(list); }
    void BeginWait() override;
    void EndWait() override;
    void ProgressStart(const std::string& caption, const std::string& table, int64_t total,
                       ProgressUnit unit) override;
    bool ProgressStep(int64_t done) override;
    void ProgressEnd() override;
    void ProgressRemaining(const std::string& text) override;

private:
    // The window a message, question or dialog opens over: the progress window while it shows,
    // so that nothing the user must answer is ever behind it; else the main window.
    QWidget* Owner() const;

    QPointer<QWidget> m_parent;
    std::unique_ptr<QProgressDialog> m_progress;
    // Since the progress started; the window shows once short work is plainly over.
    QElapsedTimer m_progressClock;
    // The modal window open when the progress started (a dialog the command runs from), if any.
    QPointer<QWidget> m_modalAtStart;
    QString m_progressTable;
    QString m_progressCount;
};

} // namespace nc
