#pragma once
// The service panels of the main window: check, update and merge.
#include "core/app/CViewNC.h"

namespace nc {

class CMainFrame;

// Registers the three panels as view kinds of the frame, with their Service tools entries.
void RegisterServicePanels(CMainFrame& frame);
// A Service tools entry: clears the current database path and opens the panel. When its window
// is gone and no other is left, the stored database becomes current again and the start panel opens.
void OpenServicePanel(CMainFrame& frame, ViewKind panel);

} // namespace nc
