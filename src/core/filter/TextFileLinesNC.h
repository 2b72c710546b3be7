#pragma once
// Reading lines of the text files users give the program (filter and entry files, CSV and
// occurrence files): valid UTF-8 is taken as it is, anything else as code page 1252. A line ends
// at "\n", "\r\n" or a lone "\r" alike.
#include <cstdint>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace nc {

// Strict UTF-8: no overlong forms, no surrogates, nothing beyond U+10FFFF.
bool IsValidUtf8(std::string_view bytes);
std::string Cp1252ToUtf8(std::string_view bytes);
// A line's bytes as UTF-8 text.
std::string LineToUtf8(std::string_view bytes);
// Characters (code points) of a UTF-8 text.
size_t Utf8Length(std::string_view text);

// The longest line the readers gather, in bytes: no text file of records comes near it, and a
// longer one is cut there instead of filling the memory.
inline constexpr size_t kLongestLineBytes = size_t{4} << 20;

// Splits bytes that read delivers block by block into lines, at "\n", "\r\n" or a lone "\r".
// read puts bytes into the buffer and gives their number, 0 at the end, -1 on a failure.
class CLineSplitterNC {
public:
    using Reader = std::function<int64_t(char*, size_t)>;
    explicit CLineSplitterNC(Reader read, size_t longest = kLongestLineBytes);

    // The next line without its line end; false at the end (or after a read failure). A line
    // longer than the longest comes cut to that many bytes, with Cut() true; its rest is skipped.
    bool Next(std::string& line);
    bool Terminated() const { return m_terminated; } // a line end closed the last line
    bool Cut() const { return m_cut; }
    bool Failed() const { return m_failed; }
    uint64_t BytesRead() const { return m_bytes; }

private:
    Reader m_read;
    size_t m_longest;
    std::vector<char> m_buffer;
    size_t m_pos = 0;
    size_t m_end = 0;
    uint64_t m_bytes = 0;
    bool m_atEnd = false;
    bool m_failed = false;
    bool m_afterCr = false; // a "\n" that follows is the rest of a "\r\n"
    bool m_terminated = false;
    bool m_cut = false;
};

// One line of a text file: its text as UTF-8 (without the line end), whether a line end
// closed it, whether its first byte was 0xFF (a file in UTF-16, which the program refuses),
// and whether it was longer than kLongestLineBytes (then text holds its start).
struct CTextLine {
    std::string text;
    bool terminated = false;
    bool startsWithFF = false;
    bool cut = false;
};

enum class TextFileRead { Ok, IsDirectory, CannotOpen };

// Reads a text file one line at a time, so that a file of any size takes the memory of its
// longest line (at most kLongestLineBytes); a UTF-8 byte-order mark is skipped.
class CTextLineReader {
public:
    TextFileRead Open(const std::string& path);
    // The next line; false at the end of the file.
    bool Next(CTextLine& line);
    // Bytes of the file read so far, and its size: the progress of a long read.
    uint64_t BytesRead() const { return m_lines ? m_lines->BytesRead() : 0; }
    uint64_t FileSize() const { return m_size; }

private:
    std::unique_ptr<std::ifstream> m_in;
    std::unique_ptr<CLineSplitterNC> m_lines;
    std::string m_raw;
    bool m_first = true;
    uint64_t m_size = 0;
};

// The lines of a text read block by block, as CLineSplitterNC reads them: read puts bytes into the
// buffer and gives their number, 0 at the end, -1 on a failure. A last line without a line end
// counts too.
int64_t CountLines(const std::function<int64_t(char*, size_t)>& read);
// The lines of a file; 0 where it cannot be read.
int64_t CountFileLines(const std::string& path);

// Reads a whole text file as lines.
TextFileRead ReadTextFileLines(const std::string& path, std::vector<CTextLine>& lines);

} // namespace nc
