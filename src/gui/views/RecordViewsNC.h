#pragma once
// The record views of the program and their View-menu entries.
namespace nc {

class CMainFrame;

// Registers the Collections form and list, the Work names list, the combined
// Collections window, their View-menu entries and the start panel's button.
void RegisterRecordViews(CMainFrame& frame);

} // namespace nc
