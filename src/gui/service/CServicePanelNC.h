#pragma once
// What the three service panels share: a row of buttons over a large information text, the
// database the panel works on, and its window title. The panels work outside any data document.
#include "core/app/CViewNC.h"

#include <QWidget>
#include <optional>
#include <string>

class QHBoxLayout;
class QPlainTextEdit;
class QPushButton;

namespace nc {

struct CAppContextNC;

class CServicePanelNC : public QWidget, public CViewNC {
    Q_OBJECT
public:
    CServicePanelNC(CAppContextNC& context, const char* title, ViewKind kind, QWidget* parent = nullptr);
    void OnUpdate(CViewNC*, int, const CZelle&) override {}
    ViewKind Kind() const override { return m_kind; }
    QString Info() const;
    QPushButton* Button(const QString& text) const;

protected:
    QPushButton* AddButton(const QString& text, const std::function<void()>& onClick);
    // Shows the text at once, also while a long command keeps the event loop busy.
    void SetInfo(const std::string& text);
    // The file-open dialog; the chosen file becomes the current database and names the window.
    std::optional<std::string> ChooseDatabase();
    void SetPanelTitle(const std::string& path);

    CAppContextNC& m_context;
    QPlainTextEdit* m_info;

private:
    const char* m_title;
    ViewKind m_kind;
    QHBoxLayout* m_buttons;
};

// The check panel: Open database, Information, Check database.
class CCheckPanelFormViewNC : public CServicePanelNC {
    Q_OBJECT
public:
    explicit CCheckPanelFormViewNC(CAppContextNC& context, QWidget* parent = nullptr);

private:
    std::string m_path;
    QPushButton* m_check;
};

// The update panel: Open database, Update database, Information.
class CUpdatePanelFormViewNC : public CServicePanelNC {
    Q_OBJECT
public:
    explicit CUpdatePanelFormViewNC(CAppContextNC& context, QWidget* parent = nullptr);

private:
    std::string m_path;
    QPushButton* m_update;
};

// The merge panel: Open databases, Merge databases, Control merging, and the Merge and Add menus.
class CMergePanelFormViewNC : public CServicePanelNC {
    Q_OBJECT
public:
    explicit CMergePanelFormViewNC(CAppContextNC& context, QWidget* parent = nullptr);

private:
    bool OpenDatabases();
    // The two paths, asking for them first when none are chosen yet.
    bool HaveDatabases();
    void ShowPaths(const std::string& result);

    std::string m_source, m_goal;
    QPushButton* m_merge;
    QPushButton* m_control;
};

} // namespace nc
