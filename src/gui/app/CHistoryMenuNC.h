#pragma once
// The Edit menu's undo and redo of the commands that changed many records, and the History window.
class QMenu;

namespace nc {

class CMainFrame;

// Fills edit with Undo, Redo, History and Clear history; their texts follow the history of the
// database of the active window each time the menu opens.
void AddHistoryMenu(CMainFrame& frame, QMenu* edit);

} // namespace nc
