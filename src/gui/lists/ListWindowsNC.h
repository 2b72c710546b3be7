#pragma once
// The preview window among the main frame's windows, and the way a finished list reaches it.
#include "core/port/CUserInteractionNC.h"

namespace nc {

class CMainFrame;

// Registers the preview as a window of a document's group.
void RegisterListWindows(CMainFrame& frame);
// Opens the document's preview when it has none, hands it the list and brings it to the front.
bool ShowListInPreview(CMainFrame& frame, const CPreviewListNC& list);

} // namespace nc
