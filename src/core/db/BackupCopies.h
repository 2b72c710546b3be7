#pragma once
// Backup copies of files: the next free backup name beside a file, a copy of it
// under that name, moving a file out of the way, and the plain file copy behind
// Save as. Databases are copied by the engine (BackupDatabase), so that a copy made
// while another connection writes holds only committed data.
#include "core/engine/DatabaseBackup.h"

#include <string>

namespace nc {

class CUserInteractionNC;

enum class FileErrorCause {
    None,
    Generic,
    FileNotFound,
    BadPath,
    TooManyOpenFiles,
    AccessDenied,
    InvalidFile,
    RemoveCurrentDir,
    DirectoryFull,
    BadSeek,
    HardIO,
    SharingViolation,
    LockViolation,
    DiskFull,
    EndOfFile
};

// The text shown for a cause ("file not found", "access dinied", ...).
std::string FileErrorText(FileErrorCause cause);
// The cause behind a system error number (errno).
FileErrorCause FileErrorCauseFromErrno(int err);

// stem + "Backup" + n + "." + extension, the stem and extension taken from the file name.
std::string BackupNameWithNumber(const std::string& path, int n);
// The backup name with the smallest n from 1 for which no file exists.
std::string BackupName(const std::string& path);
// IsDatabaseFile, whether a file starts as a database does, is the engine's.

// Renames from to to unless to exists, in one step; answers 0 or the errno.
int RenameWithoutReplacing(const std::string& from, const std::string& to);

// Copies path to its backup name; shows the file error and answers false on failure. The copy is
// written under a temporary name and takes the backup name only when complete, claimed atomically,
// so that a backup name never shows a part of a copy and two programs never take the same name.
bool MakeBackupCopy(CUserInteractionNC& port, const std::string& path, std::string& backupName);
// Renames path to its backup name, so that the path is free for a new file; the name is set
// only when the move happened. A database is moved only when no other connection has it open
// and after a journal left by a crash is rolled back; otherwise nothing changes.
bool MoveToBackup(CUserInteractionNC& port, const std::string& path, std::string& backupName);
// Removes the files beside path named path + infix + the id of a process + "-" + anything (a journal
// of such a file included) whose process has ended: what a killed process left while it wrote.
// Files of running processes stay.
void RemoveFilesOfEndedProcesses(const std::string& path, const std::string& infix);
// The infix of the temporary copies MakeBackupCopy writes beside a file.
inline constexpr const char* kBackupCopyInfix = ".copying-";

// Copies a whole file; an existing target is replaced.
bool CopyDatabaseFile(CUserInteractionNC& port, const std::string& source, const std::string& target);

} // namespace nc
