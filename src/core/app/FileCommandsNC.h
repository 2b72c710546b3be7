#pragma once
// The database work of File/New: free the chosen path (after asking, with a
// backup of the file that is there) and create a new database on it.
#include "core/port/COutcomeNC.h"

#include <string>

namespace nc {

class CUserInteractionNC;

struct NewDatabaseResult {
    // Refused and declined (no message): the user kept the existing file; Refused with a message:
    // the path is no file, or the file cannot be replaced or made (the reason has been shown).
    COutcomeNC outcome;
    std::string backupName; // where an existing file was moved, if one was
};

NewDatabaseResult NewDatabaseAt(CUserInteractionNC& port, const std::string& path);

} // namespace nc
