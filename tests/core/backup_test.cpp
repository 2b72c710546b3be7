// Backup names, backup copies and the file copy of Save as.
#include "TestSupport.h"
#include "core/db/BackupCopies.h"
#include "core/db/CForwardSet.h"

#include <cerrno>
#include <fstream>
#include <sstream>

namespace nc::test {

namespace {
void Write(const std::string& path, const std::string& content) {
    std::ofstream(path, std::ios::binary) << content;
}
std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}
int64_t CountRows(const std::string& path, const std::string& sql) {
    CDatabase db;
    db.Open(path, {.readOnly = true});
    CForwardSet s;
    s.Open(db, sql);
    return s.GetFieldValue(0).AsInt();
}
} // namespace

TEST_F(TempDirTest, BackupNameTakesTheSmallestFreeNumber) {
    const std::string x = PathOf("x.mdb");
    Write(x, "a");
    EXPECT_EQ(BackupName(x), PathOf("xBackup1.mdb"));
    Write(PathOf("xBackup1.mdb"), "b");
    Write(PathOf("xBackup3.mdb"), "c");
    EXPECT_EQ(BackupName(x), PathOf("xBackup2.mdb"));
    // Only the file name has an extension; a dot in a folder name is none.
    EXPECT_EQ(BackupNameWithNumber("/data.d/plants", 1), "/data.d/plantsBackup1");
    EXPECT_EQ(BackupNameWithNumber("/data/list.of.plants.txt", 4), "/data/list.of.plantsBackup4.txt");
}

TEST_F(TempDirTest, PlainFilesAreCopiedByteForByte) {
    const std::string empty = PathOf("empty.txt");
    Write(empty, "");
    std::string name;
    ASSERT_TRUE(MakeBackupCopy(port, empty, name));
    EXPECT_EQ(name, PathOf("emptyBackup1.txt"));
    EXPECT_TRUE(std::filesystem::exists(name));
    EXPECT_EQ(std::filesystem::file_size(name), 0u);

    std::string big(3 * 1024 * 1024 + 17, '\0');
    for (size_t i = 0; i < big.size(); ++i)
        big[i] = static_cast<char>(i * 7 % 251);
    const std::string file = PathOf("filter.txt");
    Write(file, big);
    ASSERT_TRUE(MakeBackupCopy(port, file, name));
    EXPECT_EQ(Read(name), big);
    EXPECT_TRUE(port.shown.empty());
}

TEST_F(TempDirTest, FailuresShowTheFileErrorText) {
    std::string name;
    EXPECT_FALSE(MakeBackupCopy(port, PathOf("missing.mdb"), name));
    EXPECT_EQ(port.LastText(), "file not found");
    EXPECT_FALSE(CopyDatabaseFile(port, PathOf("missing.mdb"), PathOf("copy.mdb")));
    EXPECT_EQ(port.LastText(), "Cannot open: '" + PathOf("missing.mdb") + "'");
    EXPECT_FALSE(MoveToBackup(port, PathOf("missing.mdb"), name));
    EXPECT_EQ(port.LastText(), "file not found");

    struct Case {
        int err;
        const char* text;
    };
    const Case cases[] = {{0, "no error"},           {ENOENT, "file not found"},
                          {ENOTDIR, "bad path"},     {EMFILE, "to many open files"},
                          {EACCES, "access dinied"}, {ENOSPC, "diskFull"},
                          {EIO, "hardIO"},           {EBADF, "invalid file"},
                          {EXDEV, "unknown error"}};
    for (const auto& c : cases)
        EXPECT_EQ(FileErrorText(FileErrorCauseFromErrno(c.err)), c.text) << c.err;
}

TEST_F(TempDirTest, MoveToBackupFreesThePath) {
    const std::string x = PathOf("x.mdb");
    Write(x, "old");
    std::string name;
    ASSERT_TRUE(MoveToBackup(port, x, name));
    EXPECT_FALSE(std::filesystem::exists(x));
    EXPECT_EQ(Read(PathOf("xBackup1.mdb")), "old");
}

TEST_F(TempDirTest, DatabaseBackupHoldsOnlyCommittedData) {
    const std::string path = NewDatabase();
    {
        CDatabase db;
        db.Open(path);
        AddSpecimen(db, "Committed");
    }
    CDatabase writer;
    writer.Open(path);
    CTransaction open(writer);
    AddSpecimen(writer, "Uncommitted");
    AddSpecimen(writer, "Uncommitted too");

    std::string name;
    ASSERT_TRUE(MakeBackupCopy(port, path, name)) << port.LastText();
    EXPECT_EQ(CountRows(name, "SELECT count(*) FROM [Collections]"), 1);
    EXPECT_EQ(CountRows(name, "SELECT count(*) FROM [WorkNames] WHERE [Name] LIKE 'Uncommitted*'"), 0);
    const std::string copy = PathOf("saved as.mdb");
    ASSERT_TRUE(CopyDatabaseFile(port, path, copy)) << port.LastText();
    EXPECT_EQ(CountRows(copy, "SELECT count(*) FROM [Collections]"), 1);
    EXPECT_EQ(port.waitCount, 1);
    EXPECT_EQ(port.waitDepth, 0);
}

TEST_F(TempDirTest, CopyDatabaseFileReplacesAnExistingTarget) {
    const std::string path = NewDatabase();
    const std::string target = PathOf("target.mdb");
    Write(target, "something that was there before");
    ASSERT_TRUE(CopyDatabaseFile(port, path, target));
    EXPECT_EQ(CountRows(target, "SELECT count(*) FROM [Settings]"), 2);
    EXPECT_FALSE(CopyDatabaseFile(port, target, target)); // never onto itself
    EXPECT_EQ(CountRows(target, "SELECT count(*) FROM [Settings]"), 2);
}

} // namespace nc::test
