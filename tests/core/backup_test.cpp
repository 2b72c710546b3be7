// Backup names, backup copies and the file copy of Save as.
#include "TestSupport.h"
#include "core/db/BackupCopies.h"
#include "core/db/CForwardSet.h"

#include <cerrno>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>

namespace nc::test {

namespace {
// Writes the content as it is, replacing whatever the file held.
void Write(const std::string& path, const std::string& content) {
    std::ofstream(path, std::ios::binary) << content;
}
std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}
// Gathers the contents of every file whose name begins with stem followed by Backup; as a set,
// order plays no part and equal contents collapse.
std::set<std::string> BackupContents(const std::filesystem::path& dir, const std::string& stem) {
    std::set<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(dir))
        if (e.path().filename().string().rfind(stem + "Backup", 0) == 0) out.insert(Read(e.path().string()));
    return out;
}
// Opens the file read-only and gives the first column of the first row as a number.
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
    // With no backup yet, number 1 is taken and placed before the extension.
    EXPECT_EQ(BackupName(x), PathOf("xBackup1.mdb"));
    Write(PathOf("xBackup1.mdb"), "b");
    Write(PathOf("xBackup3.mdb"), "c");
    // With 1 and 3 taken, the free 2 is chosen rather than 4.
    EXPECT_EQ(BackupName(x), PathOf("xBackup2.mdb"));
    // Only the file name has an extension; a dot in a folder name is none.
    EXPECT_EQ(BackupNameWithNumber("/data.d/plants", 1), "/data.d/plantsBackup1");
    // Only the last dot of the file name counts: list.of.plants, then Backup4, then .txt.
    EXPECT_EQ(BackupNameWithNumber("/data/list.of.plants.txt", 4), "/data/list.of.plantsBackup4.txt");
}

TEST_F(TempDirTest, PlainFilesAreCopiedByteForByte) {
    const std::string empty = PathOf("empty.txt");
    // An empty file still gets a backup, of zero bytes.
    Write(empty, "");
    std::string name;
    ASSERT_TRUE(MakeBackupCopy(port, empty, name));
    EXPECT_EQ(name, PathOf("emptyBackup1.txt"));
    EXPECT_TRUE(std::filesystem::exists(name));
    EXPECT_EQ(std::filesystem::file_size(name), 0u);

    // Byte i is i*7 mod 251, so zero bytes occur and values change along the whole file; a
    // dropped, doubled or reordered block shows in the comparison.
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
    // For a missing source the backup calls show the file error text, while CopyDatabaseFile shows
    // its own Cannot open text.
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
    // Each errno's text is compared exactly; EXDEV is expected to give unknown error.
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
    // The open transaction keeps two inserts uncommitted while both copies are made, so each copy
    // must hold only the one committed record.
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
    // The port saw one wait over both copies, and its depth is back at zero, so every wait begun
    // was ended.
    EXPECT_EQ(port.waitCount, 1);
    EXPECT_EQ(port.waitDepth, 0);
}

TEST_F(TempDirTest, CopyDatabaseFileReplacesAnExistingTarget) {
    const std::string path = NewDatabase();
    const std::string target = PathOf("target.mdb");
    Write(target, "something that was there before");
    ASSERT_TRUE(CopyDatabaseFile(port, path, target));
    EXPECT_EQ(CountRows(target, "SELECT count(*) FROM [Settings]"), 2);
    // A copy onto its own path is refused, and the target stays readable with its two Settings
    // rows.
    EXPECT_FALSE(CopyDatabaseFile(port, target, target)); // never onto itself
    EXPECT_EQ(CountRows(target, "SELECT count(*) FROM [Settings]"), 2);
}

TEST_F(TempDirTest, RacingBackupsNeverTakeTheSameName) {
    constexpr int threads = 4, rounds = 40;
    // Copies: every copy of one file gets a name of its own.
    const std::string list = PathOf("list.txt");
    Write(list, "the list");
    std::vector<std::vector<std::string>> names(threads);
    {
        // The jthreads join at the end of this block, so names is read only after every copier has
        // finished.
        std::vector<std::jthread> copiers;
        for (int t = 0; t < threads; ++t)
            copiers.emplace_back([&, t] {
                CScriptedInteractionNC own;
                for (int i = 0; i < rounds; ++i)
                    if (std::string name; MakeBackupCopy(own, list, name)) names[t].push_back(name);
            });
    }
    std::set<std::string> distinct;
    for (const auto& n : names)
        distinct.insert(n.begin(), n.end());
    // 4 threads of 40 rounds give 160 copies, and 160 distinct names mean no two copies shared a
    // number.
    EXPECT_EQ(distinct.size(), size_t(threads * rounds));

    // Moves: each program puts its own file on the name and moves what is there; no file is lost.
    const std::string x = PathOf("x.txt");
    std::set<std::string> written;
    std::vector<std::jthread> movers;
    for (int t = 0; t < threads; ++t) {
        for (int i = 0; i < rounds; ++i)
            written.insert("file " + std::to_string(t) + "/" + std::to_string(i));
        movers.emplace_back([&, t] {
            CScriptedInteractionNC own;
            for (int i = 0; i < rounds; ++i) {
                const std::string mine = PathOf("own" + std::to_string(t));
                Write(mine, "file " + std::to_string(t) + "/" + std::to_string(i));
                // link fails while x exists, so a thread puts its file on x in one step and only
                // when the name is free, never over another file.
                while (link(mine.c_str(), x.c_str()) != 0) // wait until the name is free again
                    std::this_thread::yield();
                unlink(mine.c_str());
                std::string name;
                // The result is not checked: another thread may have moved x first, and then this
                // content sits in that thread's backup.
                MoveToBackup(own, x, name); // may find the name already moved by another
            }
        });
    }
    // Clearing joins every mover before x and the backups are checked.
    movers.clear();
    EXPECT_FALSE(std::filesystem::exists(x));
    // The 160 contents written must be exactly the contents of the backups, so each file placed on
    // x was moved and none was lost.
    EXPECT_EQ(BackupContents(dir, "x"), written);
}

TEST_F(TempDirTest, ADatabaseInUseIsNotMoved) {
    const std::string path = NewDatabase();
    {
        CDatabase db;
        db.Open(path);
        AddSpecimen(db, "Kept");
    }
    const std::string before = Read(path);
    const std::string inUse =
        "The file '" + path +
        "' is open in another window or program.\nClose it there and try again. Nothing "
        "has been changed.";
    struct Case {
        const char* what;
        std::function<std::function<void()>()> holdOpen; // answers what ends the holding
    };
    const Case cases[] = {
        {"an idle connection of this program",
         [&] {
             auto db = std::make_shared<CDatabase>();
             db->Open(path);
             return [db] { db->Close(); };
         }},
        {"a reading connection of this program",
         [&] {
             auto db = std::make_shared<CDatabase>();
             db->Open(path, {.readOnly = true});
             // The read transaction with one stepped query holds the file for reading until it is
             // reset.
             auto read = std::make_shared<CReadTransaction>(*db);
             CStatement(*db, "SELECT count(*) FROM [Collections]").Step();
             return [db, read]() mutable {
                 read.reset();
                 db->Close();
             };
         }},
        {"another program that has it open",
         [&] {
             // Opened in another process; static so the connection outlives the work and stays
             // open until the kill.
             auto child = std::make_shared<KilledChild>([&] {
                 static CDatabase db; // stays open until the child is killed
                 db.Open(path);
             });
             EXPECT_TRUE(child->Ready());
             return [child] { child->Kill(); };
         }},
    };
    for (const auto& c : cases) {
        // Each case is released before the next, so holders do not pile up and the final move
        // finds the file free.
        auto release = c.holdOpen();
        CScriptedInteractionNC p;
        std::string name = "stale";
        EXPECT_FALSE(MoveToBackup(p, path, name)) << c.what;
        // name is cleared on refusal, so the caller's stale value does not remain.
        EXPECT_EQ(name, "");
        EXPECT_EQ(p.LastText(), inUse) << c.what;
        EXPECT_EQ(Read(path), before) << c.what;
        EXPECT_FALSE(std::filesystem::exists(PathOf("testBackup1.mdb"))) << c.what;
        release();
    }
    std::string name;
    ASSERT_TRUE(MoveToBackup(port, path, name)) << port.LastText();
    EXPECT_EQ(Read(name), before);
}

TEST_F(TempDirTest, AMoveAfterACrashRollsTheJournalBackFirst) {
    const std::string path = NewDatabase();
    {
        CDatabase db;
        db.Open(path);
        AddSpecimen(db, "Before the crash");
    }
    // Leaves a hot journal beside the file after 800 uncommitted inserts.
    DieWhileWriting(path);
    std::string name;
    ASSERT_TRUE(MoveToBackup(port, path, name)) << port.LastText();
    EXPECT_FALSE(std::filesystem::exists(path + "-journal"));
    EXPECT_FALSE(std::filesystem::exists(name + "-journal"));
    // Only the record from before the crash remains, so the journal was rolled back before the
    // move, and no journal remains at either name.
    EXPECT_EQ(CountRows(name, "SELECT count(*) FROM [Collections]"), 1);
    CDatabase db;
    db.Open(name, {.readOnly = true});
    CStatement check(db, "PRAGMA integrity_check");
    ASSERT_TRUE(check.Step());
    EXPECT_EQ(check.ColumnText(0), "ok");
}

} // namespace nc::test
