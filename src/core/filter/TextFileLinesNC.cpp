/*
 * Reads text files line by line as UTF-8. CLineSplitterNC pulls bytes through a reader callback
 * into a 64 KiB buffer and splits them on LF, CR or CRLF, cutting each line at a length limit.
 * CTextLineReader feeds the splitter from a binary file stream, strips a UTF-8 byte-order mark
 * from the first line, and passes each line that is not valid UTF-8 through Cp1252ToUtf8.
 * CountLines counts lines with the same line-end rules, and ReadTextFileLines gathers all the
 * lines of a file.
 */
#include "core/filter/TextFileLinesNC.h"

#include "core/db/TextFunctions.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace nc {

// Checks the text byte by byte, with a fast path that skips runs of plain ASCII, and returns false
// at the first invalid sequence.
bool IsValidUtf8(std::string_view s) {
    size_t i = 0;
    while (i < s.size()) {
        // Plain ASCII eight bytes at a time.
        for (uint64_t word = 0; i + sizeof word <= s.size(); i += sizeof word) {
            std::memcpy(&word, s.data() + i, sizeof word);
            if (word & 0x8080808080808080ULL) break;
        }
        // Input that is all ASCII, or that ends in one, is done here.
        if (i == s.size()) break;
        const auto c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            ++i;
            continue;
        }
        // The lead byte gives the length and the range of the second byte: narrower ranges
        // after E0 and F0 keep out overlong forms, after ED the surrogates, after F4 what lies
        // beyond U+10FFFF. C0, C1 and F5 to FF lead nothing.
        size_t len = 0;
        unsigned char low = 0x80, high = 0xBF;
        if (c >= 0xC2 && c <= 0xDF) {
            len = 2;
        } else if (c >= 0xE0 && c <= 0xEF) {
            len = 3;
            if (c == 0xE0) low = 0xA0;
            if (c == 0xED) high = 0x9F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            len = 4;
            if (c == 0xF0) low = 0x90;
            if (c == 0xF4) high = 0x8F;
        } else {
            return false;
        }
        // A sequence cut short by the end of the text is refused before any byte past the end is
        // read.
        if (i + len > s.size()) return false;
        // For example, E0 80 80 is refused because after E0 the second byte must be A0..BF, and ED
        // A0 80 is refused because after ED it may be at most 9F.
        const auto second = static_cast<unsigned char>(s[i + 1]);
        if (second < low || second > high) return false;
        // The third and fourth bytes must be continuation bytes, 80..BF.
        for (size_t k = 2; k < len; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
        i += len;
    }
    return true;
}

// Each byte becomes exactly one code point: bytes below 0x80 and bytes from 0xA0 up keep their
// value, and 0x80..0x9F are looked up in the table. AppendUtf8 then writes that code point's
// encoding.
std::string Cp1252ToUtf8(std::string_view bytes) {
    // 0x80..0x9F differ from Latin-1; the rest of the upper half is Latin-1.
    static const char16_t high[32] = {0x20AC, 0x81,   0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                      0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x8D,   0x017D, 0x8F,
                                      0x90,   0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                      0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x9D,   0x017E, 0x0178};
    std::string out;
    // A quarter extra is reserved, because upper-half bytes grow to two or three bytes in UTF-8.
    out.reserve(bytes.size() + bytes.size() / 4);
    for (char ch : bytes) {
        const auto b = static_cast<unsigned char>(ch);
        AppendUtf8(out, b < 0x80 ? b : (b < 0xA0 ? high[b - 0x80] : b));
    }
    return out;
}

// A valid line is kept byte for byte. Otherwise the whole line is converted, so a single invalid
// byte makes every upper-half byte in that line be read through the table.
std::string LineToUtf8(std::string_view bytes) {
    return IsValidUtf8(bytes) ? std::string(bytes) : Cp1252ToUtf8(bytes);
}

// Counts every byte that is not a continuation byte, which for valid UTF-8 is the number of code
// points. For example, C3 A9 counts as 1.
size_t Utf8Length(std::string_view text) {
    size_t n = 0;
    for (char c : text)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
    return n;
}

CLineSplitterNC::CLineSplitterNC(Reader read, size_t longest)
    : m_read(std::move(read)), m_longest(longest), m_buffer(size_t{1} << 16) {}

// m_pos and m_end mark the unread part of the buffer. m_afterCr carries a CR line end across calls
// and refills, so that an LF arriving next is swallowed instead of giving an empty line. The
// method returns false only at end of input when nothing was read in this call. A negative read
// sets m_failed and then ends like end of file.
bool CLineSplitterNC::Next(std::string& line) {
    line.clear();
    m_terminated = false;
    m_cut = false;
    bool any = false;
    for (;;) {
        if (m_pos == m_end) {
            if (m_atEnd) return any;
            const int64_t n = m_read(m_buffer.data(), m_buffer.size());
            if (n < 0) m_failed = true;
            if (n <= 0) {
                m_atEnd = true;
                continue;
            }
            m_pos = 0;
            m_end = static_cast<size_t>(n);
            m_bytes += static_cast<uint64_t>(n);
        }
        if (m_afterCr) {
            m_afterCr = false;
            if (m_buffer[m_pos] == '\n') {
                ++m_pos;
                continue;
            }
        }
        const char* from = m_buffer.data() + m_pos;
        const char* to = m_buffer.data() + m_end;
        const char* end = std::find_if(from, to, [](char c) { return c == '\n' || c == '\r'; });
        // any is set even when no bytes are added, so "\n\n" gives a second, empty line.
        any = true;
        const size_t n = static_cast<size_t>(end - from);
        // line never grows past m_longest, so room cannot underflow. The bytes beyond room are
        // still passed over, so the rest of an over-long line is dropped and Cut reports it.
        const size_t room = m_longest - line.size();
        line.append(from, std::min(n, room));
        if (n > room) m_cut = true;
        m_pos += n;
        // If no line end is found in the buffer, the loop refills it and keeps appending to the
        // same line.
        if (end == to) continue;
        ++m_pos;
        m_afterCr = *end == '\r';
        m_terminated = true;
        return true;
    }
}

// A CR, a lone LF, or a CRLF pair each end one line, and a last line without a line end counts
// too. For example, "a\r\nb" counts 2. last starts as '\n', so empty input counts 0. Reading stops
// at the first read that returns 0 or less.
int64_t CountLines(const std::function<int64_t(char*, size_t)>& read) {
    std::vector<char> buffer(1 << 20);
    int64_t lines = 0;
    char last = '\n';
    for (int64_t n; (n = read(buffer.data(), buffer.size())) > 0;) {
        for (const char c : std::string_view(buffer.data(), static_cast<size_t>(n))) {
            if (c == '\r' || (c == '\n' && last != '\r')) ++lines;
            last = c;
        }
    }
    return lines + (last == '\n' || last == '\r' ? 0 : 1);
}

int64_t CountFileLines(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened counts 0 lines.
    if (!in) return 0;
    return CountLines([&in](char* buffer, size_t n) -> int64_t {
        in.read(buffer, static_cast<std::streamsize>(n));
        return in.bad() ? -1 : in.gcount();
    });
}

// A directory is refused before anything is opened. The old splitter is released before the stream
// is replaced, because the splitter's reader holds a raw pointer to that stream.
TextFileRead CTextLineReader::Open(const std::string& path) {
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec)) return TextFileRead::IsDirectory;
    m_lines.reset();
    m_in = std::make_unique<std::ifstream>(path, std::ios::binary);
    if (!*m_in) return TextFileRead::CannotOpen;
    const auto size = std::filesystem::file_size(path, ec);
    // m_size is 0 when the file's size cannot be read.
    m_size = ec ? 0 : size;
    m_first = true;
    m_lines = std::make_unique<CLineSplitterNC>([in = m_in.get()](char* buffer, size_t n) -> int64_t {
        in->read(buffer, static_cast<std::streamsize>(n));
        return in->bad() ? -1 : in->gcount();
    });
    return TextFileRead::Ok;
}

bool CTextLineReader::Next(CTextLine& line) {
    if (!m_lines || !m_lines->Next(m_raw)) return false;
    line.terminated = m_lines->Terminated();
    line.cut = m_lines->Cut();
    std::string_view raw(m_raw);
    // The byte-order mark is removed only from the first line. A file that holds only the mark,
    // with no line end, gives no lines at all.
    if (m_first && raw.starts_with("\xEF\xBB\xBF")) {
        raw.remove_prefix(3); // UTF-8 byte-order mark
        if (raw.empty() && !line.terminated) return false;
    }
    m_first = false;
    // startsWithFF is checked on the raw bytes, before the line is converted.
    line.startsWithFF = !raw.empty() && static_cast<unsigned char>(raw[0]) == 0xFF;
    line.text = LineToUtf8(raw);
    return true;
}

// Appends to lines without clearing them. An open failure returns before any line is added.
TextFileRead ReadTextFileLines(const std::string& path, std::vector<CTextLine>& lines) {
    CTextLineReader reader;
    const TextFileRead opened = reader.Open(path);
    if (opened != TextFileRead::Ok) return opened;
    CTextLine line;
    while (reader.Next(line))
        lines.push_back(line);
    return TextFileRead::Ok;
}

} // namespace nc
