#pragma once
// The main window: menus, toolbar, status bar and the area of child windows;
// the File commands, Reset settings, the window-opening rules and help.
#include "core/app/CViewNC.h"
#include "gui/app/CAppContextNC.h"

#include <QMainWindow>
#include <QPointer>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

class QLabel;
class QLineEdit;
class QMdiArea;

namespace nc {

class CChildFrame;
class CHelpWindow;
class CQuickFindTargetNC;
class CNerivoCollectionsDoc;

class CMainFrame : public QMainWindow {
    Q_OBJECT
public:
    // Closes every window but the start panel; false (nothing closed) while a form holds unsaved edits.
    bool CloseDataWindowsForOpen();
    // How a view's window opens: the start panel once, a data view in the group of the active
    // window, a panel in a small window of its own.
    enum class OpenRule { StartPanel, DataView, Panel };
    // Makes the view widget of a registered view kind for a document.
    using ViewFactory = std::function<QWidget*(CAppContextNC&, CNerivoCollectionsDoc&)>;

    explicit CMainFrame(CAppContextNC& context);
    ~CMainFrame() override;

    // Start-up: show maximised, decide the current database, set the title, open the start panel;
    // then open the file given on the command line, as File/Open would.
    void StartUp(const std::optional<std::string>& file = std::nullopt);
    // File/Open of a file chosen elsewhere (command line, drop, recent list).
    void OpenDatabasePath(const std::string& path);
    // The program's icon in all its sizes.
    static QIcon ProgramIcon();
    // The record count, filter and sort of the active data window, in the status bar.
    QString RecordStatusText() const;
    Q_INVOKABLE void RefreshRecordStatus();
    // The find box of the toolbar (Ctrl+F in a data window): Enter finds the next record of the
    // active window showing its text, Shift+Enter the previous one, Escape goes back to the window.
    QLineEdit* QuickFindBox() const { return m_quickFind; }
    Q_INVOKABLE void FocusQuickFind();
    void RunQuickFind(bool backwards);
    void UpdateTitle();

    // The window-opening rule and the factory of a view kind; the views register themselves.
    void RegisterView(ViewKind kind, OpenRule rule, ViewFactory factory);
    CChildFrame* OpenView(ViewKind kind);
    CChildFrame* FindStartPanel() const;
    CChildFrame* ActiveChild() const;
    QList<CChildFrame*> Children() const;
    QMdiArea* MdiArea() const { return m_mdi; }
    // Menus that the views fill when they are built.
    QMenu* ViewMenu();
    // A button of the start panel's "Choose view" group.
    void AddStartPanelButton(const QString& text, std::function<void()> action);
    // An entry of the Service tools menu, above Reset settings.
    QAction* AddServiceTool(const QString& text, const QString& tip, std::function<void()> action);
    CAppContextNC& Context() { return m_context; }

    // Combined-window flags, read by a child window when it is created.
    bool m_combinedCollections = false;
    bool m_combinedWorkNames = false;

public slots:
    void OnFileNew();
    void OnFileOpen();
    void OnFileSaveAs();
    void OnResetSettings();
    void OnCloseAllWindows();
    void OnHelp();
    void OnAbout();
    void ShowHelpTopic(const QString& topic);

protected:
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void CreateMenusAndToolbar();
    void UpdateRecordsMenu();
    void CreateStatusBar();
    // The view of the active window the find box works on: its list, else its form.
    CQuickFindTargetNC* QuickFindTarget() const;
    void NotifyStartPanel(int code);
    // After an open: the Collections window of a Jet file that was converted on the way.
    void ShowConvertedRecords(int64_t conversionsBefore);
    void EnsureStartPanel();
    void FillRecentMenu();
    QMenu* CommandMenu(const QString& title);
    // Each window's open form edits saved or discarded as the user answers; false on Cancel or
    // a refused save, with the edit kept.
    bool SaveOrDiscardAllEdits();
    CChildFrame* AddChild(std::shared_ptr<CNerivoCollectionsDoc> doc, QWidget* view);
    QWidget* MakeView(const ViewFactory& factory, CNerivoCollectionsDoc& doc);

    struct Registration {
        OpenRule rule;
        ViewFactory factory;
    };
    CAppContextNC& m_context;
    QMdiArea* m_mdi;
    CHelpWindow* m_help = nullptr;
    bool m_closing = false;
    QMenu* m_viewMenu = nullptr;
    std::vector<QPointer<QMenu>> m_commandMenus; // the menus of the active window's commands
    QAction* m_toolsMenuAction = nullptr;
    QAction* m_resetSettingsAction = nullptr;
    std::vector<std::pair<QString, std::function<void()>>> m_startButtons;
    std::map<ViewKind, Registration> m_views;
    QMenu* m_recentMenu = nullptr;
    QLabel* m_recordStatus = nullptr;
    QLineEdit* m_quickFind = nullptr;
    // What the total count was read for: the table is counted again only when the set changed.
    struct StatusKey {
        const void* set = nullptr;
        int64_t count = -1, keys = -1;
        bool operator==(const StatusKey&) const = default;
    } m_statusKey;
    int64_t m_statusTotal = 0;
    QLabel* m_caps = nullptr;
    QLabel* m_num = nullptr;
    QLabel* m_scroll = nullptr;
    bool m_capsOn = false, m_numOn = false, m_scrollOn = false;
};

} // namespace nc
