#pragma once
// The help window: our own HTML topics, built into the program, shown by topic file name.
#include <QMainWindow>

class QTextBrowser;

namespace nc {

class CHelpWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit CHelpWindow(QWidget* parent = nullptr);
    // Shows the topic ("introduction.htm"); letter case of the name does not matter.
    // Returns false (and shows a note) when there is no such topic.
    bool ShowTopic(const QString& topic);
    static QString TopicResource(const QString& topic);
    QTextBrowser* Browser() const { return m_browser; }

private:
    QTextBrowser* m_browser;
};

} // namespace nc
