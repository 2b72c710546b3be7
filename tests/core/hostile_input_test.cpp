// Files that no careful program writes: text that only looks like UTF-8, NUL bytes, old line ends,
// endless lines; and the files a killed process leaves behind.
#include "TestSupport.h"

#include "core/darwincore/DarwinCoreNC.h"
#include "core/db/BackupCopies.h"
#include "core/db/JetFilesNC.h"
#include "core/engine/CStatement.h"
#include "core/filter/TextFileLinesNC.h"
#include "core/history/RecordedRunNC.h"
#include "core/import/CsvImportNC.h"

#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sys/stat.h>
#include <thread>

namespace nc::test {
namespace {

namespace fs = std::filesystem;

// Each case pairs bytes with the answer IsValidUtf8 must give. The accepted cases sit at the edges
// of the ranges: just below and just above the surrogates, the first four-byte character and the
// last character. The refused ones are overlong forms of "/", surrogates, leads above F4, and
// sequences cut short or broken. The last case puts the bad pair after eight ASCII bytes, so the
// refusal must still be found after a run of plain ASCII.
TEST(StrictUtf8, OnlyTheShortestFormOfACharacterIsUtf8) {
    const struct {
        const char* bytes;
        bool valid;
    } cases[] = {
        {"Abrus precatorius", true},
        {"\xC3\xA9", true},          // é
        {"\xE2\x82\xAC", true},      // €
        {"\xED\x9F\xBF", true},      // U+D7FF, just below the surrogates
        {"\xEE\x80\x80", true},      // U+E000, just above them
        {"\xF0\x90\x80\x80", true},  // U+10000
        {"\xF4\x8F\xBF\xBF", true},  // U+10FFFF, the last character
        {"\xC0\xAF", false},         // "/" in two bytes
        {"\xC1\xBF", false},         // overlong
        {"\xE0\x80\xAF", false},     // "/" in three bytes
        {"\xF0\x80\x80\xAF", false}, // "/" in four bytes
        {"\xED\xA0\x80", false},     // a surrogate
        {"\xED\xBF\xBF", false},     // the last surrogate
        {"\xF4\x90\x80\x80", false}, // beyond U+10FFFF
        {"\xF5\x80\x80\x80", false}, // F5 to FF lead nothing
        {"\xFF", false},
        {"ab\xC3", false}, // cut short
        {"\xE2\x82", false},
        {"\xC3\x28", false},         // no continuation
        {"12345678\xC0\xAF", false}, // after a run of ASCII
    };
    // Streaming c.bytes names the failing case in the test output.
    for (const auto& c : cases)
        EXPECT_EQ(IsValidUtf8(c.bytes), c.valid) << c.bytes;
    // Such bytes are then read as code page 1252, character by character.
    EXPECT_EQ(LineToUtf8("\xC0\xAF"), "\xC3\x80\xC2\xAF");
    // The three surrogate bytes become three characters. The middle byte 0x80 is the euro sign in
    // code page 1252, which gives the same three-byte form as the € case above.
    EXPECT_EQ(LineToUtf8("\xED\xA0\x80"), "\xC3\xAD\xC2\xA0\xE2\x82\xAC");
}

// The lines a splitter gives, each with "|" when a line end closed it, fed `block` bytes at a time.
std::vector<std::string> SplitLines(const std::string& text, size_t block,
                                    size_t longest = kLongestLineBytes) {
    // at is the read position in text. The reader lambda shares it by reference, so it persists
    // across calls to the reader.
    size_t at = 0;
    // The reader callback fills buffer with at most n bytes and returns how many it gave. longest
    // caps how many bytes of one line are kept.
    CLineSplitterNC lines(
        [&](char* buffer, size_t n) -> int64_t {
            // No more than block bytes per call means the splitter sees the text in pieces. Once
            // at reaches the end of text, give is 0.
            const size_t give = std::min({n, block, text.size() - at});
            std::memcpy(buffer, text.data() + at, give);
            at += give;
            return static_cast<int64_t>(give);
        },
        longest);
    std::vector<std::string> out;
    std::string line;
    // A line shortened to longest bytes gets "~" and a line closed by a line end gets "|". For
    // example, "a\rb" gives "a|" and then "b".
    while (lines.Next(line))
        out.push_back(line + (lines.Cut() ? "~" : "") + (lines.Terminated() ? "|" : ""));
    return out;
}

// Each text is split in blocks of 1, 2 and 65536 bytes. At 1 and 2 bytes a CR and its LF arrive in
// separate reads, and "a\r\n\r\nb" must still give exactly one empty line. CountLines must agree
// with the splitter: a last line without an end still counts, and empty text counts zero.
TEST(LineEnds, CrLfAndCrLfEndLinesAlike) {
    using Lines = std::vector<std::string>;
    const struct {
        const char* text;
        Lines lines;
    } cases[] = {
        {"a\nb\n", {"a|", "b|"}},
        {"a\r\nb\r\n", {"a|", "b|"}},
        {"a\rb\r", {"a|", "b|"}},
        {"a\rb", {"a|", "b"}},
        {"a\r\rb", {"a|", "|", "b"}},
        {"a\n\rb", {"a|", "|", "b"}},     // LF then CR: two line ends
        {"a\r\n\r\nb", {"a|", "|", "b"}}, // two CR LF
        {"", {}},
        {"\n", {"|"}},
        {"\r", {"|"}},
    };
    // Whole, and one byte at a time, so that a CR LF split between two reads stays one line end.
    for (size_t block : {size_t{1}, size_t{2}, size_t{1} << 16})
        for (const auto& c : cases) {
            EXPECT_EQ(SplitLines(c.text, block), c.lines) << c.text << " in blocks of " << block;
            // The reader position is reset to 0, so CountLines reads the same text from its start.
            size_t at = 0;
            const std::string text = c.text;
            // CountLines takes the same kind of reader callback as the splitter and returns the
            // number of lines.
            const int64_t counted = CountLines([&](char* buffer, size_t n) -> int64_t {
                const size_t give = std::min({n, block, text.size() - at});
                std::memcpy(buffer, text.data() + at, give);
                at += give;
                return static_cast<int64_t>(give);
            });
            // "a\rb" counts 2 and "" counts 0, just as the splitter's line lists have.
            EXPECT_EQ(counted, static_cast<int64_t>(c.lines.size())) << c.text << " in blocks of " << block;
        }
}

TEST(LineEnds, ALineBeyondTheLongestIsCutAndItsRestSkipped) {
    // With longest 4, "abcdefgh" keeps "abcd" marked as cut and drops "efgh" up to the LF. That LF
    // still ends the line, so "xy" comes out whole. Blocks of 3 bytes spread the overlong line
    // over several reads.
    EXPECT_EQ(SplitLines("abcdefgh\nxy\n", 3, 4), (std::vector<std::string>{"abcd~|", "xy|"}));
    // A line of exactly 4 bytes is not cut.
    EXPECT_EQ(SplitLines("abcd\rxy", 2, 4), (std::vector<std::string>{"abcd|", "xy"}));
    // A cut line that runs to the end of the text carries "~" but no "|".
    EXPECT_EQ(SplitLines("abcdefgh", 100, 4), (std::vector<std::string>{"abcd~"}));
}

// Each test gets a new database in its temporary folder, open as db, and writes its input files
// into the same folder.
class HostileImportTest : public TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        path = NewDatabase();
        db.Open(path);
    }
    std::string Write(const std::string& name, const std::string& content) {
        const std::string file = PathOf(name);
        // Binary mode writes every byte as given, CR and NUL included.
        std::ofstream(file, std::ios::binary) << content;
        return file;
    }
    int64_t Count(const std::string& sql) {
        CStatement s(db, sql);
        // Count returns the first column of the first row, or -1 when the query yields no row.
        return s.Step() ? s.ColumnInt(0) : -1;
    }
    std::string path;
    CDatabase db;
};

// The same three lines are written with LF, CR LF and CR line ends. The doubled end puts an empty
// line between the two records.
TEST_F(HostileImportTest, CsvLinesEndInCrLfOrCrAlike) {
    for (const char* end : {"\n", "\r\n", "\r"}) {
        SCOPED_TRACE(testing::PrintToString(end));
        const std::string e = end;
        const std::string file =
            Write("ends.txt", "Species name;Locality" + e + "Abrus precatorius;Windhoek" + e + e +
                                  "Acacia erioloba;Rehoboth" + e);
        // Clearing shown makes LastText refer to this import only.
        port.shown.clear();
        const COutcomeNC r = ImportCsvFile(port, db, DataSet::Collections, file);
        ASSERT_EQ(r.kind, OutcomeKind::Done) << port.LastText();
        // Two records are expected, so the empty line adds none.
        EXPECT_EQ(r.changed, 2);
        EXPECT_EQ(Count("SELECT count(*) FROM [Collections] WHERE [SpeciesName]='Abrus precatorius' AND "
                        "[Locality]='Windhoek'"),
                  1);
        // Emptying Collections lets the next line-end variant count from zero.
        db.Execute("DELETE FROM [Collections]");
    }
}

TEST_F(HostileImportTest, ANulIsRefusedWithItsLineAndNothingIsWritten) {
    using namespace std::string_literals;
    const struct {
        const char* name;
        std::string content;
        std::string message;
    } cases[] = {
        {"CSV value", "Species name;Locality\nAcacia erioloba;Rehoboth\nAbrus\0precatorius;Windhoek\n"s,
         "Error 239391: The file holds a NUL character, which is no text.\nPlease check your input file."
         "\n\nLine 3 of the file. Nothing of the file was imported."},
        {"CSV header", "Species name;Loca\0lity\nAcacia erioloba;Rehoboth\n"s,
         "Error 239391: The file holds a NUL character, which is no text.\nPlease check your input file."
         "\n\nLine 1 of the file. Nothing of the file was imported."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        port.shown.clear();
        const COutcomeNC r = ImportCsvFile(port, db, DataSet::Collections, Write("nul.txt", c.content));
        EXPECT_EQ(r.kind, OutcomeKind::Refused);
        EXPECT_EQ(port.LastText(), c.message);
        EXPECT_EQ(Count("SELECT count(*) FROM [Collections]"), 0);
        // No work name for Abrus is left behind.
        EXPECT_EQ(Count("SELECT count(*) FROM [WorkNames] WHERE [Name] LIKE 'Abrus*'"), 0);
    }
}

// These are tab-separated occurrence files. A NUL, an empty scientificName and one made only of
// spaces each refuse the file, naming the line. The third case also puts scientificName in the
// second column and ends its lines in CR LF.
TEST_F(HostileImportTest, DarwinCoreRowsThatCannotBeOccurrencesAreRefusedByTheirLine) {
    using namespace std::string_literals;
    const struct {
        const char* name;
        std::string content;
        std::string message;
    } cases[] = {
        {"NUL", "scientificName\tlocality\nAcacia erioloba\tRehoboth\nAbrus\0precatorius\tWindhoek\n"s,
         "Error 861322: The line holds a NUL character, which is no text.\n\nLine 3 of the file. Nothing of "
         "the file was imported."},
        {"no name", "scientificName\tlocality\nAcacia erioloba\tRehoboth\n\tWindhoek\n"s,
         "Error 861323: The row has no scientificName; every occurrence needs the name of its taxon.\n\nLine "
         "3 "
         "of the file. Nothing of the file was imported."},
        {"blank name", "locality\tscientificName\nRehoboth\tAcacia erioloba\r\nWindhoek\t  \r\n"s,
         "Error 861323: The row has no scientificName; every occurrence needs the name of its taxon.\n\nLine "
         "3 "
         "of the file. Nothing of the file was imported."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        port.shown.clear();
        // One Ok answer is scripted for the run. Clearing it afterwards keeps an unused answer
        // from carrying over into the next case.
        port.answers = {Answer::Ok};
        const COutcomeNC r = ImportDarwinCoreFile(port, db, Write("occurrence.txt", c.content));
        EXPECT_EQ(r.kind, OutcomeKind::Refused);
        EXPECT_EQ(port.LastText(), c.message);
        EXPECT_EQ(Count("SELECT count(*) FROM [Collections]"), 0);
        port.answers.clear();
    }
}

// This mirrors the CSV test for occurrence files. "Abrus precatorius L." must be stored with
// SpeciesName 'Abrus precatorius', so the trailing "L." is not part of that field.
TEST_F(HostileImportTest, DarwinCoreLinesEndInCrLfOrCrAlike) {
    for (const char* end : {"\n", "\r\n", "\r"}) {
        SCOPED_TRACE(testing::PrintToString(end));
        const std::string e = end;
        port.answers = {Answer::Ok};
        const COutcomeNC r = ImportDarwinCoreFile(
            port, db,
            Write("occurrence.txt", "scientificName\tlocality" + e + "Abrus precatorius L.\tWindhoek" + e +
                                        "Acacia erioloba\tRehoboth" + e));
        ASSERT_EQ(r.kind, OutcomeKind::Done) << port.LastText();
        EXPECT_EQ(r.changed, 2);
        EXPECT_EQ(Count("SELECT count(*) FROM [Collections] WHERE [SpeciesName]='Abrus precatorius' AND "
                        "[Locality]='Windhoek'"),
                  1);
        db.Execute("DELETE FROM [Collections]");
    }
}

// The work adds a specimen and then throws std::bad_alloc. RunRecorded must report Failed with the
// memory message, and both the specimen and its work name must be gone: what the work wrote is
// undone.
TEST_F(HostileImportTest, ACommandOutOfMemoryKeepsNothingAndSaysSo) {
    const COutcomeNC r = RunRecorded(port, db, CRecordedRunNC("Set field entries", "Collections"),
                                     [&](CRecordedWorkNC&) -> int64_t {
                                         AddSpecimen(db, "Abrus precatorius");
                                         throw std::bad_alloc();
                                     });
    EXPECT_EQ(r.kind, OutcomeKind::Failed);
    EXPECT_EQ(port.LastText(), "Not enough memory for this command: it stopped, and nothing was changed.");
    EXPECT_EQ(Count("SELECT count(*) FROM [Collections]"), 0);
    EXPECT_EQ(Count("SELECT count(*) FROM [WorkNames] WHERE [Name]='Abrus precatorius'"), 0);
}

// Files named source + infix + pid + "-0" (and its journal), for the process ids given.
void LeaveFilesOf(const std::string& source, const std::string& infix, const std::vector<pid_t>& pids) {
    // For pid 42 and infix ".converting-", a source "plants.mdb" gets "plants.mdb.converting-42-0"
    // and "plants.mdb.converting-42-0-journal", both holding "half".
    for (pid_t pid : pids) {
        const std::string name = source + infix + std::to_string(pid) + "-0";
        std::ofstream(name) << "half";
        std::ofstream(name + "-journal") << "half";
    }
}

// The id of a process that has ended.
pid_t EndedProcess() {
    // The child exits at once and waitpid reaps it, so the returned pid names no running process.
    const pid_t pid = fork();
    if (pid == 0) _exit(0);
    waitpid(pid, nullptr, 0);
    return pid;
}

std::vector<std::string> FileNames(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir))
        names.push_back(e.path().filename().string());
    // Sorting lets tests compare against a fixed list, whatever order the directory gives.
    std::sort(names.begin(), names.end());
    return names;
}

TEST_F(TempDirTest, ABackupKilledWhileCopyingLeavesNoBackupName) {
    // The copy reads from a pipe that never ends, so that the process is surely killed mid-copy.
    const std::string source = PathOf("src.txt");
    // The source is a FIFO. The child's copy reads what the parent writes and then waits for more,
    // because the write end stays open.
    ASSERT_EQ(mkfifo(source.c_str(), 0600), 0);
    const pid_t child = fork();
    // The child runs MakeBackupCopy on its own scripted interaction. _exit ends it without running
    // the test framework's teardown in the child.
    if (child == 0) {
        CScriptedInteractionNC quiet;
        std::string name;
        MakeBackupCopy(quiet, source, name);
        _exit(0);
    }
    // Opening a FIFO for writing waits until the child has opened it for reading.
    const int writer = ::open(source.c_str(), O_WRONLY);
    ASSERT_GE(writer, 0);
    ASSERT_EQ(::write(writer, "0123456789abcdefghij", 20), 20);
    // The copy has begun once its file is there.
    for (int i = 0; i < 500 && FileNames(dir).size() < 2; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // Up to 500 tries of 10 ms wait for a second name beside the FIFO. A further 50 ms lets the
    // copy take in the 20 bytes before SIGKILL stops it mid-copy.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    ::close(writer);
    // Whatever the killed copy left in the folder, none of its names contains "Backup".
    for (const std::string& name : FileNames(dir))
        EXPECT_EQ(name.find("Backup"), std::string::npos) << name;

    // The next backup takes the first number and clears what the killed one left.
    fs::remove(source);
    // The FIFO is replaced by a regular file so that this copy can finish.
    std::ofstream(source, std::ios::binary) << "the whole file";
    LeaveFilesOf(source, kBackupCopyInfix, {getpid()}); // a copy another thread of ours is writing
    std::string name;
    ASSERT_TRUE(MakeBackupCopy(port, source, name)) << port.LastText();
    // Number 1 is still free, and it goes before the extension.
    EXPECT_EQ(name, PathOf("srcBackup1.txt"));
    std::ifstream copy(name, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(copy), {}), "the whole file");
    // These files of this process's pid stay, while the killed child's leftovers are gone from the
    // list.
    const std::string own = "src.txt" + std::string(kBackupCopyInfix) + std::to_string(getpid()) + "-0";
    EXPECT_EQ(FileNames(dir), (std::vector<std::string>{"src.txt", own, own + "-journal", "srcBackup1.txt"}));
}

// After the copy only the source and the backup are in the folder, with no temporary or journal
// file. The copy opens as a database and passes the integrity check.
TEST_F(TempDirTest, ADatabaseBackupAppearsOnlyComplete) {
    const std::string source = NewDatabase();
    std::string name;
    ASSERT_TRUE(MakeBackupCopy(port, source, name)) << port.LastText();
    EXPECT_EQ(name, PathOf("testBackup1.mdb"));
    EXPECT_EQ(FileNames(dir), (std::vector<std::string>{"test.mdb", "testBackup1.mdb"}));
    CDatabase copy;
    copy.Open(name);
    CStatement check(copy, "PRAGMA integrity_check");
    ASSERT_TRUE(check.Step());
    EXPECT_EQ(check.ColumnText(0), "ok");
}

// Converts nothing: the user declines.
class CUnusedConverter : public CJetConverterNC {
public:
    // Any call to Convert fails the test. With Cancel scripted, ReplaceJetByDatabase clears
    // leftovers without converting.
    COutcomeNC Convert(CUserInteractionNC&, const std::string&, const std::string&) override {
        ADD_FAILURE() << "no conversion was asked for";
        return {};
    }
};

TEST_F(TempDirTest, AConversionClearsTheFilesOfKilledConversions) {
    const std::string jet = PathOf("plants.mdb");
    std::ofstream(jet) << "a Jet file";
    const pid_t ended = EndedProcess();
    // Leftovers of the ended process and of this one are written for plants.mdb. The ended process
    // also gets a leftover for other.mdb.
    LeaveFilesOf(jet, ".converting-", {ended, getpid()});
    std::ofstream(PathOf("other.mdb.converting-" + std::to_string(ended) + "-0")) << "another file's";
    CUnusedConverter converter;
    port.answers = {Answer::Cancel};
    // After the cancelled replacement, only the ended process's plants.mdb files are gone. This
    // process's files stay, and so does other.mdb's leftover, which belongs to another file.
    ReplaceJetByDatabase(port, converter, jet);
    const std::string own = "plants.mdb.converting-" + std::to_string(getpid()) + "-0";
    EXPECT_EQ(FileNames(dir),
              (std::vector<std::string>{"other.mdb.converting-" + std::to_string(ended) + "-0", "plants.mdb",
                                        own, own + "-journal"}));
}

TEST_F(TempDirTest, SuperJournalsGoOnceTheJournalsTheyNameAreGone) {
    using namespace std::string_literals;
    const std::string path = NewDatabase();
    const std::string held = PathOf("companion-journal");
    std::ofstream(held) << "a hot journal";
    // Writes a file named path + suffix holding content, and returns that name.
    const auto superJournal = [&](const std::string& suffix, const std::string& content) {
        std::ofstream(path + suffix, std::ios::binary) << content;
        return path + suffix;
    };
    std::string stale, empty, needed, notOurs;
    // Not while another connection may be committing, nor through a read-only look.
    {
        CDatabase writer;
        writer.Open(path);
        // BEGIN IMMEDIATE keeps a write transaction open on writer while the other connections
        // open the file.
        writer.Execute("BEGIN IMMEDIATE");
        // Lists two journals by full path, each followed by a NUL. Neither of those files exists.
        stale = superJournal("-mj0A1B2C93F",
                             PathOf("test.mdb-journal") + "\0"s + PathOf("test.mdb-history-journal") + "\0"s);
        empty = superJournal("-mj0000009FF", "");
        // Names held, which does exist, so this super-journal must stay.
        needed = superJournal("-mj1234569AB", PathOf("test.mdb-journal") + "\0"s + held + "\0"s);
        // Its suffix is not made of hex digits, so it is not treated as a super-journal and stays
        // throughout.
        notOurs = superJournal("-mjNOTHEX912", "");
        CDatabase other;
        other.Open(path);
        CDatabase reader;
        reader.Open(path, {.exclusive = false, .readOnly = true});
        // While writer's transaction is open, and with a read-only connection besides, even the
        // stale super-journal is kept.
        EXPECT_TRUE(fs::exists(stale));
    }
    CDatabase db;
    // This first open with no other connection removes both the stale and the empty super-journal.
    db.Open(path);
    EXPECT_FALSE(fs::exists(stale));
    EXPECT_FALSE(fs::exists(empty));
    EXPECT_TRUE(fs::exists(needed));
    EXPECT_TRUE(fs::exists(notOurs));
    db.Close();
    fs::remove(held);
    // Once held is gone, the next open clears the needed super-journal too.
    db.Open(path);
    EXPECT_FALSE(fs::exists(needed));
}

} // namespace
} // namespace nc::test
