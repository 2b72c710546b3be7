#pragma once
// The database work of File/New: free the chosen path (after asking, with a
// backup of the file that is there) and create a new database on it.
#include <string>

namespace nc {

class CUserInteractionNC;

enum class NewDatabaseOutcome { Created, Cancelled, Failed };

struct NewDatabaseResult {
    NewDatabaseOutcome outcome = NewDatabaseOutcome::Failed;
    std::string backupName; // where an existing file was moved, if one was
};

NewDatabaseResult NewDatabaseAt(CUserInteractionNC& port, const std::string& path);

} // namespace nc
