/*
 * Describes each shared record command as a menu entry: a label with its mnemonic, a shortcut, the
 * core function, whether other views follow, the menu it joins (the records menu by default) and a
 * status tip. FilterSortSearchCommands builds the list anew on each call; each form turns the
 * entries into actions on its own record set.
 */
#pragma once
// The commands the record forms share on the records of their filter: filters, sort, search
// and the selection marks. Each form adds its own rows and runs them on its record set.
#include "core/app/CCommandContextNC.h"
#include "core/db/CRecordSet.h"
#include "core/filter/FilterCommandsNC.h"
#include "core/filter/SortSearchNC.h"
#include "core/views/SelectionDeletionNC.h"
#include "gui/app/CommandMenusNC.h"

#include <QKeySequence>
#include <QString>
#include <functional>
#include <vector>

namespace nc {

struct CFormCommandNC {
    QString label;
    QKeySequence key;
    std::function<bool(const CCommandContextNC&, CRecordSet&)> run;
    // Has no default, so every entry must state it.
    bool moves; // the other views follow to the record found
    const char* menu = kRecordsMenu;
    QString tip = {}; // the status-bar prompt
};

inline std::vector<CFormCommandNC> FilterSortSearchCommands() {
    auto search = [](SearchMode mode) {
        return
            [mode](const CCommandContextNC& ctx, CRecordSet& set) { return SearchCommand(ctx, set, mode); };
    };
    auto select = [](SelectionChange change) {
        return [change](const CCommandContextNC& ctx, CRecordSet& set) {
            return SelectRecordsCommand(ctx, set, change);
        };
    };
    // Shortcuts pair by modifier: F10 sets a standard filter, Shift+F10 clears it and Ctrl+F10
    // sets an extended filter; F3 searches next and Shift+F3 previous; F8 selects and Ctrl+F8
    // selects at random. Only No filter, Recover and the three searches move other views.
    return {
        {QStringLiteral("Set a standard &filter..."), QKeySequence(Qt::Key_F10), StandardFilterCommand,
         false},
        {QStringLiteral("&No filter"), QKeySequence(Qt::SHIFT | Qt::Key_F10), NoFilterCommand, true},
        {QStringLiteral("Set an &extended filter..."), QKeySequence(Qt::CTRL | Qt::Key_F10),
         ExtendedFilterCommand, false},
        {QStringLiteral("&Recover last extended filter"), {}, RecoverExtendedFilterCommand, true},
        {QStringLiteral("&Create a file for filter..."), {}, CreateFilterFileCommand, false},
        {QStringLiteral("&Sort..."), QKeySequence(Qt::Key_F11), SortCommand, false},
        {QStringLiteral("Searc&h..."), QKeySequence(Qt::CTRL | Qt::Key_F), search(SearchMode::First), true},
        {QStringLiteral("Search ne&xt"), QKeySequence(Qt::Key_F3), search(SearchMode::Next), true},
        {QStringLiteral("Search pre&vious"), QKeySequence(Qt::SHIFT | Qt::Key_F3),
         search(SearchMode::Previous), true},
        {QStringLiteral("Select records"), QKeySequence(Qt::Key_F8), select(SelectionChange::Select), false},
        {QStringLiteral("Deselect records"), QKeySequence(Qt::Key_F9), select(SelectionChange::Deselect),
         false},
        {QStringLiteral("Random select..."), QKeySequence(Qt::CTRL | Qt::Key_F8),
         [](const CCommandContextNC& ctx, CRecordSet& set) { return RandomSelectCommand(ctx, set); }, false},
    };
}

} // namespace nc
