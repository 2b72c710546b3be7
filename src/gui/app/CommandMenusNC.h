#pragma once
// The menus of a data window's commands: each view action names its menu in this property,
// and the main frame lists the active window's actions under those titles.

namespace nc {

inline constexpr const char* kRecordsMenu = "&Records";
inline constexpr const char* kToDoMenu = "&To Do";
inline constexpr const char* kListsMenu = "&Lists";
inline constexpr const char* kPrintExportMenu = "Print / Export";
inline constexpr const char* kMergeMenu = "&Merge";
inline constexpr const char* kAddMenu = "&Add";
inline constexpr const char* kViewMenuProperty = "viewMenu";

} // namespace nc
