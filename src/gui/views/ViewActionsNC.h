#pragma once
// A command of a view: an action with its key, active while the view (or a
// control in it) has the focus, and listed in the Records menu.
#include <QAction>
#include <QKeySequence>
#include <QWidget>
#include <functional>

namespace nc {

inline QAction* AddViewAction(QWidget* view, QList<QAction*>& list, const QString& text,
                              const QKeySequence& key, std::function<void()> f) {
    auto* a = new QAction(text, view);
    if (!key.isEmpty()) a->setShortcut(key);
    a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    QObject::connect(a, &QAction::triggered, view, std::move(f));
    view->addAction(a);
    list.push_back(a);
    return a;
}

} // namespace nc
