/*
 * Builds a separate top-level help window around a text browser that reads HTML topics from the
 * :/help resource folder. A toolbar gives Back, Forward and Contents, and Back and Forward are
 * enabled only while the browser has history in that direction. ShowTopic finds a topic by its
 * case-insensitive name, then loads it or shows a note, and brings the window to the front.
 */
#include "gui/app/CHelpWindow.h"

#include <QAction>
#include <QDir>
#include <QTextBrowser>
#include <QToolBar>

namespace nc {

CHelpWindow::CHelpWindow(QWidget* parent) : QMainWindow(parent, Qt::Window) {
    setWindowTitle(QStringLiteral("NerivoCollections Help"));
    m_browser = new QTextBrowser(this);
    m_browser->setOpenExternalLinks(true);
    // Relative links inside topics, such as the note's introduction.htm link, resolve against this
    // folder.
    m_browser->setSearchPaths({QStringLiteral(":/help")});
    setCentralWidget(m_browser);
    QToolBar* bar = addToolBar(QStringLiteral("Navigation"));
    QAction* back = bar->addAction(QStringLiteral("Back"), m_browser, &QTextBrowser::backward);
    back->setShortcut(QKeySequence::Back);
    QAction* forward = bar->addAction(QStringLiteral("Forward"), m_browser, &QTextBrowser::forward);
    forward->setShortcut(QKeySequence::Forward);
    bar->addAction(QStringLiteral("Contents"), this,
                   [this] { ShowTopic(QStringLiteral("introduction.htm")); });
    // Esc and Ctrl W close it, as other help and document windows do.
    auto* closeAct = new QAction(QStringLiteral("Close"), this);
    closeAct->setObjectName(QStringLiteral("closeHelp"));
    closeAct->setShortcuts({QKeySequence(Qt::Key_Escape), QKeySequence(Qt::CTRL | Qt::Key_W)});
    closeAct->setShortcutContext(Qt::WindowShortcut);
    connect(closeAct, &QAction::triggered, this, &QWidget::close);
    addAction(closeAct);
    // The browser reports its history state through these signals, which keeps the enabled state
    // of the buttons in step.
    connect(m_browser, &QTextBrowser::backwardAvailable, back, &QAction::setEnabled);
    connect(m_browser, &QTextBrowser::forwardAvailable, forward, &QAction::setEnabled);
    resize(760, 620);
}

QString CHelpWindow::TopicResource(const QString& topic) {
    const QDir dir(QStringLiteral(":/help"));
    // A linear scan with a case-insensitive compare, so INTRODUCTION.HTM finds introduction.htm;
    // an empty result means no match.
    for (const QString& name : dir.entryList(QDir::Files))
        if (name.compare(topic, Qt::CaseInsensitive) == 0) return dir.filePath(name);
    return {};
}

bool CHelpWindow::ShowTopic(const QString& topic) {
    const QString resource = TopicResource(topic);
    if (resource.isEmpty()) {
        m_browser->setHtml(QStringLiteral("<h2>Help</h2><p>There is no help topic &quot;%1&quot;.</p>"
                                          "<p><a href=\"introduction.htm\">Contents</a></p>")
                               .arg(topic.toHtmlEscaped()));
    } else {
        // The resource path starts with ':', so the prefix gives qrc:/help/name, a URL from which
        // the browser can follow relative links.
        m_browser->setSource(QUrl(QStringLiteral("qrc") + resource));
    }
    // Shown and raised even when the topic is missing, so the user sees the note.
    show();
    raise();
    activateWindow();
    return !resource.isEmpty();
}

} // namespace nc
