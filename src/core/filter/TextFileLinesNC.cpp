#include "core/filter/TextFileLinesNC.h"

#include "core/db/TextFunctions.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace nc {

bool IsValidUtf8(std::string_view s) {
    size_t i = 0;
    while (i < s.size()) {
        // Plain ASCII eight bytes at a time.
        for (uint64_t word = 0; i + sizeof word <= s.size(); i += sizeof word) {
            std::memcpy(&word, s.data() + i, sizeof word);
            if (word & 0x8080808080808080ULL) break;
        }
        if (i == s.size()) break;
        const auto c = static_cast<unsigned char>(s[i]);
        const int len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
        if (len == 0 || i + static_cast<size_t>(len) > s.size()) return false;
        for (int k = 1; k < len; ++k)
            if ((static_cast<unsigned char>(s[i + static_cast<size_t>(k)]) & 0xC0) != 0x80) return false;
        i += static_cast<size_t>(len);
    }
    return true;
}

std::string Cp1252ToUtf8(std::string_view bytes) {
    // 0x80..0x9F differ from Latin-1; the rest of the upper half is Latin-1.
    static const char16_t high[32] = {0x20AC, 0x81,   0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                      0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x8D,   0x017D, 0x8F,
                                      0x90,   0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                      0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x9D,   0x017E, 0x0178};
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 4);
    for (char ch : bytes) {
        const auto b = static_cast<unsigned char>(ch);
        AppendUtf8(out, b < 0x80 ? b : (b < 0xA0 ? high[b - 0x80] : b));
    }
    return out;
}

std::string LineToUtf8(std::string_view bytes) {
    return IsValidUtf8(bytes) ? std::string(bytes) : Cp1252ToUtf8(bytes);
}

size_t Utf8Length(std::string_view text) {
    size_t n = 0;
    for (char c : text)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
    return n;
}

int64_t CountLines(const std::function<int64_t(char*, size_t)>& read) {
    std::vector<char> buffer(1 << 20);
    int64_t lines = 0;
    char last = '\n';
    for (int64_t n; (n = read(buffer.data(), buffer.size())) > 0;) {
        lines += std::count(buffer.data(), buffer.data() + n, '\n');
        last = buffer[static_cast<size_t>(n - 1)];
    }
    return lines + (last == '\n' ? 0 : 1);
}

int64_t CountFileLines(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return 0;
    return CountLines([&in](char* buffer, size_t n) -> int64_t {
        in.read(buffer, static_cast<std::streamsize>(n));
        return in.bad() ? -1 : in.gcount();
    });
}

TextFileRead CTextLineReader::Open(const std::string& path) {
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec)) return TextFileRead::IsDirectory;
    m_in.open(path, std::ios::binary);
    if (!m_in) return TextFileRead::CannotOpen;
    const auto size = std::filesystem::file_size(path, ec);
    m_size = ec ? 0 : size;
    m_first = true;
    m_read = 0;
    return TextFileRead::Ok;
}

bool CTextLineReader::Next(CTextLine& line) {
    if (!std::getline(m_in, m_raw)) return false;
    line.terminated = !m_in.eof();
    m_read += m_raw.size() + (line.terminated ? 1 : 0);
    std::string_view raw(m_raw);
    if (m_first && raw.starts_with("\xEF\xBB\xBF")) {
        raw.remove_prefix(3); // UTF-8 byte-order mark
        if (raw.empty() && !line.terminated) return false;
    }
    m_first = false;
    if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
    line.startsWithFF = !raw.empty() && static_cast<unsigned char>(raw[0]) == 0xFF;
    line.text = LineToUtf8(raw);
    return true;
}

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
