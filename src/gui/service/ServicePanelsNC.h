#pragma once
// The service panels of the main window: check, update and merge.
#include <string>

namespace nc {

class CMainFrame;

// Registers the three panels as view classes of the frame.
void RegisterServicePanels(CMainFrame& frame);
// A Service tools entry: clears the current database path and opens the panel. When its window
// is gone and no other is left, the stored database becomes current again and the start panel opens.
void OpenServicePanel(CMainFrame& frame, const std::string& viewClass);

} // namespace nc
