#pragma once
// A command of a view: an action with its key, active while the view (or a
// control in it) has the focus, and listed in the menu it names ("&Records" unless
// said otherwise) while the view's window is the active one.
#include "gui/app/CommandMenusNC.h"

#include <QAction>
#include <QKeySequence>
#include <QWidget>
#include <functional>
#include <vector>

namespace nc {

inline QAction* AddViewAction(QWidget* view, QList<QAction*>& list, const QString& text,
                              const QKeySequence& key, std::function<void()> f,
                              const char* menu = kRecordsMenu) {
    auto* a = new QAction(text, view);
    a->setProperty(kViewMenuProperty, QString::fromUtf8(menu));
    if (!key.isEmpty()) a->setShortcut(key);
    a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    QObject::connect(a, &QAction::triggered, view, std::move(f));
    view->addAction(a);
    list.push_back(a);
    return a;
}

// One row of a view's command table: the menu label, the key, and the core command it runs.
struct CViewCommandNC {
    QString label;
    QKeySequence key;
    std::function<void()> run;
    const char* menu = kRecordsMenu;
};

// Builds the view's actions from its command table, in the table's order; after (if any)
// runs behind every command, to repaint.
inline std::vector<QAction*> AddViewCommands(QWidget* view, QList<QAction*>& list,
                                             const std::vector<CViewCommandNC>& table,
                                             const std::function<void()>& after = {}) {
    std::vector<QAction*> out;
    for (const auto& c : table)
        out.push_back(AddViewAction(
            view, list, c.label, c.key,
            [run = c.run, after] {
                run();
                if (after) after();
            },
            c.menu));
    return out;
}

} // namespace nc
