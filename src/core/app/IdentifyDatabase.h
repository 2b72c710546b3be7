#pragma once
// Decides what a database file is: "current" (this product, latest structure),
// a structure version text (this product, another structure), or "unknown".
#include <string>

namespace nc {

class CUserInteractionNC;

// The file name of the first backup copy of path, as the backup naming makes it.
std::string FirstBackupFileName(const std::string& path);

// quiet: show nothing; otherwise every finding is shown in one message box.
std::string IdentifyDatabase(CUserInteractionNC& port, const std::string& path, bool quiet);

} // namespace nc
