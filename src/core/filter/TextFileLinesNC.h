#pragma once
// Reading lines of the text files users give the program (filter and entry files,
// later CSV files): valid UTF-8 is taken as it is, anything else as code page 1252.
#include <cstdint>
#include <fstream>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace nc {

bool IsValidUtf8(std::string_view bytes);
std::string Cp1252ToUtf8(std::string_view bytes);
// A line's bytes as UTF-8 text.
std::string LineToUtf8(std::string_view bytes);
// Characters (code points) of a UTF-8 text.
size_t Utf8Length(std::string_view text);

// One line of a text file: its text as UTF-8 (without the line end), whether a line end
// closed it, and whether its first byte was 0xFF (a file in UTF-16, which the program refuses).
struct CTextLine {
    std::string text;
    bool terminated = false;
    bool startsWithFF = false;
};

enum class TextFileRead { Ok, IsDirectory, CannotOpen };

// Reads a text file one line at a time ("\n" or "\r\n"), so that a file of any size takes
// the memory of its longest line; a UTF-8 byte-order mark is skipped.
class CTextLineReader {
public:
    TextFileRead Open(const std::string& path);
    // The next line; false at the end of the file.
    bool Next(CTextLine& line);
    // Bytes of the file read so far, and its size: the progress of a long read.
    uint64_t BytesRead() const { return m_read; }
    uint64_t FileSize() const { return m_size; }

private:
    std::ifstream m_in;
    std::string m_raw;
    bool m_first = true;
    uint64_t m_read = 0;
    uint64_t m_size = 0;
};

// The lines of a text read block by block: read puts bytes into the buffer and gives their number,
// 0 at the end, -1 on a failure. A last line without a line end counts too.
int64_t CountLines(const std::function<int64_t(char*, size_t)>& read);
// The lines of a file; 0 where it cannot be read.
int64_t CountFileLines(const std::string& path);

// Reads a whole text file as lines.
TextFileRead ReadTextFileLines(const std::string& path, std::vector<CTextLine>& lines);

} // namespace nc
