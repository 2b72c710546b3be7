#pragma once
// Jet (.mdb) files among our databases: recognising one by its header, and replacing it
// by a converted database under the same name. The conversion itself runs behind
// CJetConverterNC (in the program a child process, so that a damaged file that crashes
// the reader ends only that process).
#include "core/port/COutcomeNC.h"

#include <string>

namespace nc {

class CUserInteractionNC;

// True when the file starts with the header of a Jet 3 or Jet 4 database.
bool IsJetFile(const std::string& path);

// Converts the Jet file jetPath into a new database at target (which does not exist yet),
// with progress and Stop through the port. Whatever the outcome, no file is left at target
// unless the outcome is Done.
class CJetConverterNC {
public:
    virtual ~CJetConverterNC() = default;
    virtual COutcomeNC Convert(CUserInteractionNC& port, const std::string& jetPath,
                               const std::string& target) = 0;
};

// The converter the program's commands use; none until the program or tool sets one.
void SetJetConverter(CJetConverterNC* converter);
CJetConverterNC* JetConverter();

inline constexpr const char* kJetUnreadableMessage = "The file could not be read as a Jet database";

struct JetReplaceResult {
    COutcomeNC outcome;     // Refused where the user declined or the file could not be read
    std::string backupName; // where the Jet file now is, when converted
};

// Asks, converts the Jet file at path beside it, keeps the Jet file under its backup name and
// gives the converted database the path. At every moment the path names either the untouched
// Jet file or the complete converted database. Failures are told to the user, a stop is not.
JetReplaceResult ReplaceJetByDatabase(CUserInteractionNC& port, CJetConverterNC& converter,
                                      const std::string& path);

// Where the conversion tool writes a database before it takes the target's name.
inline std::string PartialFile(const std::string& target) {
    return target + ".part";
}

// Removes a database file and the journal SQLite may have left beside it.
void RemoveDatabaseAndJournal(const std::string& path);

} // namespace nc
