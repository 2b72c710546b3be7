#include "core/db/BackupCopies.h"

#include "core/engine/CDatabase.h"
#include "core/engine/CEngineError.h"
#include "core/engine/DatabaseBackup.h"
#include "core/port/CUserInteractionNC.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace nc {

namespace fs = std::filesystem;

namespace {

struct FileCloser {
    void operator()(std::FILE* f) const {
        if (f) std::fclose(f);
    }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

// The engine's consistent copy of a database; the reason it failed, or "" when it did not.
std::string CopyThroughEngine(const std::string& source, const std::string& target) {
    try {
        BackupDatabase(source, target);
    } catch (const CEngineError& e) {
        return e.Description();
    }
    return {};
}

// Byte copy in large blocks. Returns the errno of the failure, 0 on success.
int CopyBytes(std::FILE* in, const std::string& target) {
    FilePtr out(std::fopen(target.c_str(), "wb"));
    if (!out) return errno;
    std::vector<char> block(1 << 20);
    size_t n;
    while ((n = std::fread(block.data(), 1, block.size(), in)) > 0)
        if (std::fwrite(block.data(), 1, n, out.get()) != n) return errno ? errno : EIO;
    if (std::ferror(in)) return errno ? errno : EIO;
    if (std::fclose(out.release()) != 0) return errno ? errno : EIO;
    return 0;
}

// A name in the target's folder that no file has, for a copy that replaces the target at the end.
std::string TemporarySibling(const std::string& target) {
    for (int i = 0;; ++i) {
        std::string name = target + ".nc-copy" + std::to_string(i);
        std::error_code ec;
        if (!fs::exists(name, ec)) return name;
    }
}

// A name beside path for a copy in the making, created empty so that no other thread takes it too;
// the process id lets a later run tell a copy that a killed process left from one being written.
// Answers "" with the errno in err when no file can be created there.
std::string CopyInTheMaking(const std::string& path, int& err) {
    for (int i = 0;; ++i) {
        std::string name = path + kBackupCopyInfix + std::to_string(::getpid()) + "-" + std::to_string(i);
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            ::close(fd);
            return name;
        }
        if (errno != EEXIST) {
            err = errno;
            return {};
        }
    }
}

// Gives the complete copy the first free backup name, atomically, so that no other program can
// take the same name between the test and the rename. Answers the name, or "" with the errno in err.
std::string RenameToBackupName(const std::string& copy, const std::string& path, int& err) {
    for (int n = 1;; ++n) {
        std::string name = BackupNameWithNumber(path, n);
        err = RenameWithoutReplacing(copy, name);
        if (err == 0) return name;
        if (err != EEXIST) return {};
    }
}

bool ProcessHasEnded(const std::string& id) {
    if (id.empty() || id.size() > 9 ||
        !std::all_of(id.begin(), id.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    const long pid = std::stol(id);
    return pid > 0 && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

// How many open file descriptors of all processes we may look at refer to the file (Linux /proc);
// -1 where that cannot be seen. SQLite keeps no lock while a connection is idle, so an open
// connection shows only here.
int OpenHandleCount(const std::string& path) {
    struct stat target {};
    if (::stat(path.c_str(), &target) != 0) return -1;
    int count = 0;
    DIR* proc = ::access("/proc/self/fd", R_OK) == 0 ? ::opendir("/proc") : nullptr;
    if (!proc) return -1;
    while (const dirent* p = ::readdir(proc)) {
        if (p->d_name[0] < '0' || p->d_name[0] > '9') continue;
        const std::string fdDir = std::string("/proc/") + p->d_name + "/fd";
        DIR* fds = ::opendir(fdDir.c_str());
        if (!fds) continue; // another user's process, or gone meanwhile
        while (const dirent* f = ::readdir(fds)) {
            if (f->d_name[0] == '.') continue;
            struct stat st {};
            if (::stat((fdDir + "/" + f->d_name).c_str(), &st) == 0 && st.st_dev == target.st_dev &&
                st.st_ino == target.st_ino)
                ++count;
        }
        ::closedir(fds);
    }
    ::closedir(proc);
    return count;
}

// The free backup name that path was renamed to, or "" with the errno in err.
std::string RenameToFreeBackupName(const std::string& path, int& err) {
    for (int n = 1;; ++n) {
        std::string name = BackupNameWithNumber(path, n);
        std::error_code ec;
        if (fs::exists(name, ec)) continue;
        err = RenameWithoutReplacing(path, name);
        if (err == 0) return name;
        if (err != EEXIST) return {};
    }
}

std::string InUseText(const std::string& path) {
    return "The file '" + path +
           "' is open in another window or program.\n"
           "Close it there and try again. Nothing has been changed.";
}

// Moves a database file only while no other connection has it open and after a hot journal
// is rolled back: a connection that still writes to a moved file shares its journal name with
// whatever takes the old name, and a file moved without its hot journal stays damaged.
bool MoveDatabaseToBackup(CUserInteractionNC& port, const std::string& path, std::string& backupName) {
    if (OpenHandleCount(path) > 0) {
        port.ShowMessage(InUseText(path));
        return false;
    }
    CDatabase db;
    try {
        db.Open(path); // the first read of a writable connection rolls back a hot journal
        db.Execute("BEGIN EXCLUSIVE");
    } catch (const CEngineError& e) {
        port.ShowMessage(e.Number() == EngineErrorNo::Locked
                             ? InUseText(path)
                             : "Cannot move '" + path + "':\n" + e.Description());
        return false;
    }
    std::error_code ec;
    // Holding the exclusive lock, ours must be the only handle, and no journal may be left.
    const int handles = OpenHandleCount(path);
    if ((handles >= 0 && handles != 1) || fs::exists(path + "-journal", ec)) {
        port.ShowMessage(InUseText(path));
        return false;
    }
    int err = 0;
    backupName = RenameToFreeBackupName(path, err);
    if (backupName.empty()) {
        port.ShowMessage(FileErrorText(FileErrorCauseFromErrno(err)));
        return false;
    }
    return true; // the connection ends its empty transaction and closes here
}

} // namespace

int RenameWithoutReplacing(const std::string& from, const std::string& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS) return errno;
    // A file system without RENAME_NOREPLACE: a hard link fails as atomically on an existing name.
    if (::link(from.c_str(), to.c_str()) != 0) return errno;
    if (::unlink(from.c_str()) != 0) {
        const int err = errno;
        ::unlink(to.c_str());
        return err;
    }
    return 0;
}

std::string FileErrorText(FileErrorCause cause) {
    switch (cause) {
    case FileErrorCause::None:
        return "no error";
    case FileErrorCause::FileNotFound:
        return "file not found";
    case FileErrorCause::BadPath:
        return "bad path";
    case FileErrorCause::TooManyOpenFiles:
        return "to many open files";
    case FileErrorCause::AccessDenied:
        return "access dinied";
    case FileErrorCause::InvalidFile:
        return "invalid file";
    case FileErrorCause::RemoveCurrentDir:
        return "removeCurrentDir";
    case FileErrorCause::DirectoryFull:
        return "directoryFull";
    case FileErrorCause::BadSeek:
        return "badSeek";
    case FileErrorCause::HardIO:
        return "hardIO";
    case FileErrorCause::SharingViolation:
        return "sharingViolation";
    case FileErrorCause::LockViolation:
        return "lockViolation";
    case FileErrorCause::DiskFull:
        return "diskFull";
    case FileErrorCause::EndOfFile:
        return "endOfFile";
    case FileErrorCause::Generic:
        break;
    }
    return "unknown error";
}

FileErrorCause FileErrorCauseFromErrno(int err) {
    switch (err) {
    case 0:
        return FileErrorCause::None;
    case ENOENT:
        return FileErrorCause::FileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
    case EINVAL:
        return FileErrorCause::BadPath;
    case EMFILE:
    case ENFILE:
        return FileErrorCause::TooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
        return FileErrorCause::AccessDenied;
    case EBADF:
        return FileErrorCause::InvalidFile;
    case EMLINK:
        return FileErrorCause::DirectoryFull;
    case ESPIPE:
        return FileErrorCause::BadSeek;
    case EIO:
        return FileErrorCause::HardIO;
    case EBUSY:
    case ETXTBSY:
        return FileErrorCause::SharingViolation;
    case EDEADLK:
    case ENOLCK:
        return FileErrorCause::LockViolation;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
        return FileErrorCause::DiskFull;
    default:
        return FileErrorCause::Generic;
    }
}

std::string BackupNameWithNumber(const std::string& path, int n) {
    // The extension is looked for in the file name only: a "." in a folder name is no extension.
    const size_t slash = path.find_last_of('/');
    const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    const size_t dot = path.find_last_of('.');
    const bool hasExt = dot != std::string::npos && dot > nameStart;
    const std::string stem = hasExt ? path.substr(0, dot) : path;
    const std::string ext = hasExt ? path.substr(dot) : std::string();
    return stem + "Backup" + std::to_string(n) + ext;
}

std::string BackupName(const std::string& path) {
    for (int n = 1;; ++n) {
        std::string name = BackupNameWithNumber(path, n);
        std::error_code ec;
        if (!fs::exists(name, ec)) return name;
    }
}

void RemoveFilesOfEndedProcesses(const std::string& path, const std::string& infix) {
    const fs::path file(path);
    const std::string prefix = file.filename().string() + infix;
    const fs::path folder = file.parent_path().empty() ? fs::path(".") : file.parent_path();
    std::error_code ec;
    std::vector<fs::path> ended;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (!name.starts_with(prefix)) continue;
        const size_t dash = name.find('-', prefix.size());
        if (dash != std::string::npos && ProcessHasEnded(name.substr(prefix.size(), dash - prefix.size())))
            ended.push_back(it->path());
    }
    for (const fs::path& p : ended)
        fs::remove(p, ec);
}

bool MakeBackupCopy(CUserInteractionNC& port, const std::string& path, std::string& backupName) {
    backupName.clear();
    FilePtr in(std::fopen(path.c_str(), "rb"));
    if (!in) {
        port.ShowMessage(FileErrorText(FileErrorCauseFromErrno(errno)));
        return false;
    }
    RemoveFilesOfEndedProcesses(path, kBackupCopyInfix);
    int err = 0;
    const std::string copy = CopyInTheMaking(path, err);
    if (copy.empty()) {
        port.ShowMessage(FileErrorText(FileErrorCauseFromErrno(err)));
        return false;
    }
    std::error_code ec;
    if (IsDatabaseFile(path)) {
        in.reset();
        const std::string reason = CopyThroughEngine(path, copy);
        if (!reason.empty()) {
            fs::remove(copy, ec);
            fs::remove(copy + "-journal", ec);
            port.ShowMessage("Cannot copy '" + path + "' to '" + BackupName(path) + "':\n" + reason);
            return false;
        }
    } else if ((err = CopyBytes(in.get(), copy)) != 0) {
        fs::remove(copy, ec);
        port.ShowMessage(FileErrorText(FileErrorCauseFromErrno(err)));
        return false;
    }
    const std::string name = RenameToBackupName(copy, path, err);
    if (name.empty()) {
        fs::remove(copy, ec);
        port.ShowMessage(FileErrorText(FileErrorCauseFromErrno(err)));
        return false;
    }
    backupName = name;
    return true;
}

bool MoveToBackup(CUserInteractionNC& port, const std::string& path, std::string& backupName) {
    backupName.clear();
    std::error_code ec;
    if (fs::is_regular_file(path, ec) && IsDatabaseFile(path))
        return MoveDatabaseToBackup(port, path, backupName);
    int err = 0;
    backupName = RenameToFreeBackupName(path, err);
    if (backupName.empty()) {
        port.ShowMessage(FileErrorText(FileErrorCauseFromErrno(err)));
        return false;
    }
    return true;
}

bool CopyDatabaseFile(CUserInteractionNC& port, const std::string& source, const std::string& target) {
    FilePtr in(std::fopen(source.c_str(), "rb"));
    if (!in) {
        port.ShowMessage("Cannot open: '" + source + "'");
        return false;
    }
    std::error_code ec;
    if (fs::exists(target, ec) && fs::equivalent(source, target, ec)) {
        port.ShowMessage("Cannot copy: '" + source + "' onto itself.");
        return false;
    }
    CWaitCursor wait(port);
    // Copy beside the target first: a failed copy leaves an existing target as it was.
    const std::string temp = TemporarySibling(target);
    if (IsDatabaseFile(source)) {
        in.reset();
        const std::string reason = CopyThroughEngine(source, temp);
        if (!reason.empty()) {
            fs::remove(temp, ec);
            port.ShowMessage("Cannot copy '" + source + "' to '" + target + "':\n" + reason);
            return false;
        }
    } else if (int err = CopyBytes(in.get(), temp)) {
        fs::remove(temp, ec);
        port.ShowMessage(FileErrorText(FileErrorCauseFromErrno(err)));
        return false;
    }
    if (std::rename(temp.c_str(), target.c_str()) != 0) {
        const int err = errno;
        fs::remove(temp, ec);
        port.ShowMessage(FileErrorText(FileErrorCauseFromErrno(err)));
        return false;
    }
    return true;
}

} // namespace nc
