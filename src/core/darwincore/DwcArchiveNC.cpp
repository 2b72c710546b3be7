// The reading half of Darwin Core archives: the archive's files, meta.xml, and the core's records.
#include "core/darwincore/DwcArchiveNC.h"
#include "core/db/AsciiTextNC.h"

#include "core/db/NumberConversions.h"
#include "core/filter/TextFileLinesNC.h"

#include <archive.h>
#include <archive_entry.h>
#include <iconv.h>
#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/tree.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>

namespace nc {

namespace {

// Limits no publisher's archive comes near: an archive made to fill the memory or to keep the
// program busy for hours is refused before it does.
// Deflate packs plain text to a third or a tenth of its size, and even columns that are nearly all
// empty stay far below this; a zip bomb lies near the format's ceiling of about 1000.
constexpr uint64_t kDensestPacking = 250;
// An entry that unpacks to no more than this is never too dense: small files of blank lines are harmless.
constexpr uint64_t kAlwaysUnpackable = uint64_t{16} << 20;
// meta.xml describes columns: a few kB, a few hundred kB with many extensions.
constexpr size_t kLargestMeta = size_t{4} << 20;
// Separators, enclosures and line ends longer than this are no text guide's.
constexpr size_t kLongestToken = 16;
// The block size of every read: raw bytes that libarchive fetches from the archive file, raw bytes
// that CDecoder takes from a stream, decoded text that CReader::Fill appends, and the pieces of
// meta.xml.
constexpr size_t kBlock = size_t{1} << 16;

// Whole megabytes, cut down by the shift: kLargestMeta (4 << 20) gives "4 MB", and any size below
// one megabyte gives "0 MB".
std::string MegabytesText(uint64_t bytes) {
    return std::to_string(bytes >> 20) + " MB";
}

// Appended to a refusal met while skipping header lines, so that the message names where the bad
// line begins; the blank line sets it apart from the sentence before.
std::string LineSuffix(int64_t line) {
    return "\n\nLine " + std::to_string(line) + " of the file.";
}

// Lengths are compared first, so names of different length never reach the loop; the cast to
// unsigned char keeps bytes above 0x7F valid arguments of tolower.
bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// A file's name inside an archive, as "/"-separated parts without "./".
std::string NormalName(std::string name) {
    // Backslashes become "/" so that names compare with the "/"-separated names of meta.xml:
    // ".\\data\\occurrence.txt" becomes "./data/occurrence.txt" and then, after the loop below,
    // "data/occurrence.txt".
    std::replace(name.begin(), name.end(), '\\', '/');
    // A loop, since several "./" may lead: "././a" becomes "a"; leading slashes are removed only
    // after this loop.
    while (name.starts_with("./"))
        name.erase(0, 2);
    while (name.starts_with("/"))
        name.erase(0, 1);
    return name;
}

// Whether the first bytes of a file can start a text: a NUL in its first line, or control
// characters scattered through it, belong to pictures and programs, not to a text of records.
bool LooksLikeText(std::string_view head) {
    // Only the first line, up to the first CR or LF (the whole head when there is none), is
    // searched for NUL; UTF-16 text, whose NULs would fail here, is accepted by its byte-order
    // mark before Open calls this.
    const std::string_view first = head.substr(0, head.find_first_of("\r\n"));
    if (first.find('\0') != std::string_view::npos) return false;
    // Control bytes are counted over the whole head; tab, line feed, carriage return and form feed
    // do not count.
    const auto controls = std::count_if(head.begin(), head.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return u < 0x20 && c != '\t' && c != '\n' && c != '\r' && c != '\f';
    });
    // Up to 8 stray control bytes are tolerated: a 512-byte head with 8 of them passes, one with 9
    // is refused.
    return controls <= 8;
}

// ---------------------------------------------------------------------------------------------
// meta.xml

std::string Utf8Of(const xmlChar* text) {
    // libxml hands out UTF-8; a null pointer gives an empty string, so callers need not test for
    // it.
    return text ? std::string(reinterpret_cast<const char*>(text)) : std::string();
}

// xmlGetProp returns a copy the caller owns, freed right after it is copied; an absent attribute
// gives nullopt, which keeps it apart from one written as "".
std::optional<std::string> AttributeOf(xmlNode* node, const char* name) {
    xmlChar* value = xmlGetProp(node, reinterpret_cast<const xmlChar*>(name));
    if (!value) return std::nullopt;
    std::string text = Utf8Of(value);
    xmlFree(value);
    return text;
}

// The text of the node and of all its descendants, joined; the library's copy is freed once
// copied.
std::string ContentOf(xmlNode* node) {
    xmlChar* value = xmlNodeGetContent(node);
    std::string text = Utf8Of(value);
    xmlFree(value);
    return text;
}

// Only element nodes match, so the text and comment nodes between elements are passed over by
// every loop over children.
bool Named(const xmlNode* node, const char* name) {
    return node->type == XML_ELEMENT_NODE &&
           xmlStrcmp(node->name, reinterpret_cast<const xmlChar*>(name)) == 0;
}

// Blanks, tabs and line ends are cut from both ends: "  a b\n" gives "a b"; a text of nothing else
// gives an empty string.
std::string Trimmed(std::string_view s) {
    const size_t a = s.find_first_not_of(" \t\r\n");
    if (a == std::string_view::npos) return {};
    return std::string(s.substr(a, s.find_last_not_of(" \t\r\n") - a + 1));
}

// A separator as the text guide writes it: \t, \n, \r and \\ stand for their characters.
std::string Unescaped(std::string_view text) {
    // Each backslash pairs with the character after it; a backslash at the very end has none and
    // is kept as it is.
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size()) {
            const char next = text[i + 1];
            // Any other escape gives 0, and then both characters are kept: "\x" stays "\x", while
            // "\t" becomes a tab.
            const char plain = next == 't'    ? '\t'
                               : next == 'n'  ? '\n'
                               : next == 'r'  ? '\r'
                               : next == '\\' ? '\\'
                                              : 0;
            if (plain) {
                out += plain;
                ++i;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

// More columns than any occurrence file has: a default far out would make every record that large.
constexpr int32_t kMostColumns = 100000;

// An index must read as an integer in [0, kMostColumns); Next later resizes a record to column + 1
// for a default, so this bound limits that growth.
bool ReadColumn(const std::string& text, size_t& column) {
    int32_t value = 0;
    if (ReadInteger(text, value) != NumberRead::Ok || value < 0 || value >= kMostColumns) return false;
    column = static_cast<size_t>(value);
    return true;
}

// The layout of a <core> or <extension> element.
bool ReadFileLayout(xmlNode* node, CDwcFileLayoutNC& layout, std::string& error) {
    // The element's own name, "core" or "extension", names it in the messages; "core" stands in
    // for a node without a name.
    const std::string what = node->name ? Utf8Of(node->name) : "core";
    // rowType may be absent, leaving it empty; Open then checks no kind at all.
    layout.rowType = Trimmed(AttributeOf(node, "rowType").value_or(""));
    // An absent attribute leaves the layout's field as it already was; separators are unescaped,
    // the encoding trimmed, and dateFormat kept exactly as written.
    if (auto v = AttributeOf(node, "encoding")) layout.encoding = Trimmed(*v);
    if (auto v = AttributeOf(node, "fieldsTerminatedBy")) layout.fieldsTerminatedBy = Unescaped(*v);
    if (auto v = AttributeOf(node, "linesTerminatedBy")) layout.linesTerminatedBy = Unescaped(*v);
    if (auto v = AttributeOf(node, "fieldsEnclosedBy")) layout.fieldsEnclosedBy = Unescaped(*v);
    if (auto v = AttributeOf(node, "dateFormat")) layout.dateFormat = *v;
    if (auto v = AttributeOf(node, "ignoreHeaderLines")) {
        int32_t lines = 0;
        // The count is trimmed and must be a non-negative integer: "2" is taken, "-1" or "two"
        // refuses the whole meta.xml.
        if (ReadInteger(Trimmed(*v), lines) != NumberRead::Ok || lines < 0) {
            error = "meta.xml: ignoreHeaderLines=\"" + *v + "\" is not a number of lines.";
            return false;
        }
        layout.ignoreHeaderLines = lines;
    }
    // A missing or empty line end becomes "\n", so every layout splits records at line feeds at
    // least.
    if (layout.linesTerminatedBy.empty()) layout.linesTerminatedBy = "\n";
    // Checked after unescaping; the limit matters because CReader::Fill keeps only 2 *
    // kLongestToken + 1 bytes ahead, which is what At needs to see a token or a doubled enclosure
    // whole.
    for (const std::string* token :
         {&layout.fieldsTerminatedBy, &layout.linesTerminatedBy, &layout.fieldsEnclosedBy})
        if (token->size() > kLongestToken) {
            error = "meta.xml: the separator \"" + *token + "\" of the " + what + " is longer than " +
                    std::to_string(kLongestToken) + " characters.";
            return false;
        }
    // Children are taken in document order; with several id or coreid elements the last one's
    // index is kept.
    for (xmlNode* child = node->children; child; child = child->next) {
        // Each non-blank location is added in order, and the core files are read one after another
        // in that order.
        if (Named(child, "files")) {
            for (xmlNode* location = child->children; location; location = location->next)
                if (Named(location, "location")) {
                    const std::string name = Trimmed(ContentOf(location));
                    if (!name.empty()) layout.locations.push_back(name);
                }
        } else if (Named(child, "id") || Named(child, "coreid")) {
            size_t column = 0;
            const std::string index = AttributeOf(child, "index").value_or("");
            if (!ReadColumn(index, column)) {
                error = "meta.xml: the id's index=\"" + index + "\" is not a column.";
                return false;
            }
            layout.idIndex = column;
        } else if (Named(child, "field")) {
            // The term is cut to its last segment by DwcTermName; a field whose term gives nothing
            // is passed over, even with a default.
            const std::string term = DwcTermName(AttributeOf(child, "term").value_or(""));
            if (term.empty()) continue;
            const auto index = AttributeOf(child, "index");
            const auto value = AttributeOf(child, "default");
            // With an index the field maps that column to its term, and a default fills the column
            // wherever a record leaves it empty (see Next); without an index a default is a fixed
            // value of the term for every record.
            if (index) {
                size_t column = 0;
                if (!ReadColumn(Trimmed(*index), column)) {
                    error = "meta.xml: the field " + term + " has index=\"" + *index +
                            "\", which is not a column.";
                    return false;
                }
                layout.terms.emplace(column, term);
                if (value) layout.columnDefaults.emplace(column, *value);
            } else if (value) {
                layout.fixed.emplace(term, *value);
            }
        }
    }
    // A layout must name at least one file; Open looks up each of them.
    if (layout.locations.empty()) {
        error = "meta.xml: the " + what + " names no file.";
        return false;
    }
    return true;
}

// Entities declared in a DTD could make a small meta.xml expand without end; no archive needs them.
void RefuseEntity(void* context, const xmlChar*, int, const xmlChar*, const xmlChar*, xmlChar*) {
    // Installed as the SAX entityDecl handler; the context is the parser, whose _private points to
    // ParseDwcMeta's flag, and parsing stops at the first declaration so the flag, not a later
    // error, explains the refusal.
    auto* parser = static_cast<xmlParserCtxtPtr>(context);
    *static_cast<bool*>(parser->_private) = true;
    xmlStopParser(parser);
}

// Deleter for std::unique_ptr, so the parsed document is freed on every return of ParseDwcMeta.
struct CDocFree {
    void operator()(xmlDoc* d) const { xmlFreeDoc(d); }
};
// Deleter for the parser context, freed on every return of ParseDwcMeta as well.
struct CParserFree {
    void operator()(xmlParserCtxt* c) const { xmlFreeParserCtxt(c); }
};

// ---------------------------------------------------------------------------------------------
// Files of an archive or folder, read as streams

// Bytes of one file: a read gives their number, 0 at the end, -1 on a failure or a limit (Error() says).
class CByteStream {
public:
    virtual ~CByteStream() = default;
    // Up to n bytes per call; each subclass adds what it returns to m_consumed, which progress
    // reads through Consumed (for an archive entry that is its unpacked bytes).
    virtual int64_t Read(char* buffer, size_t n) = 0;
    const std::string& Error() const { return m_error; }
    // The bytes read so far.
    int64_t Consumed() const { return m_consumed; }

protected:
    // Set once on the first failure; callers test it to tell a failed -1 from the end.
    std::string m_error;
    int64_t m_consumed = 0;
};

class CDiskFileStream : public CByteStream {
public:
    // Binary mode hands every byte, line ends included, unchanged to the decoder.
    explicit CDiskFileStream(const std::filesystem::path& path) : m_in(path, std::ios::binary) {}
    bool IsOpen() const { return m_in.is_open(); }
    // A short last read sets eofbit and failbit together, so only bad() counts as a failure;
    // gcount gives the bytes got, and 0 once the file is done.
    int64_t Read(char* buffer, size_t n) override {
        m_in.read(buffer, static_cast<std::streamsize>(n));
        if (m_in.bad()) {
            m_error = "Error 861313: The file cannot be read further.";
            return -1;
        }
        m_consumed += m_in.gcount();
        return m_in.gcount();
    }

private:
    std::ifstream m_in;
};

// archive_read_free closes the reader and frees it, so an archive is closed with its owner.
struct CArchiveFree {
    void operator()(archive* a) const { archive_read_free(a); }
};

// A zip or tar file through libarchive: nothing is extracted, an entry is found by walking the
// entries and read as a stream. Entries are read far beyond what real archives pack no further.
class CArchiveFile {
public:
    // A fresh reader for each call: libarchive reads entries one after another, so List and each
    // Open walk the archive from its first entry.
    static std::unique_ptr<archive, CArchiveFree> OpenArchive(const std::string& path, std::string& error) {
        std::unique_ptr<archive, CArchiveFree> a(archive_read_new());
        // Only formats and packings read inside the library: none calls an outside program.
        archive_read_support_format_zip(a.get());
        archive_read_support_format_tar(a.get());
        archive_read_support_filter_gzip(a.get());
        archive_read_support_filter_bzip2(a.get());
        archive_read_support_filter_xz(a.get());
        // On failure the message carries libarchive's reason, and the unique_ptr frees the
        // half-made reader as it returns null.
        if (archive_read_open_filename(a.get(), path.c_str(), kBlock) != ARCHIVE_OK) {
            error = "Error 861314: The archive " + path + " cannot be opened: " + ErrorOf(a.get());
            return nullptr;
        }
        return a;
    }
    // archive_error_string may give null when no reason was recorded.
    static std::string ErrorOf(archive* a) {
        const char* text = archive_error_string(a);
        return text ? text : "unknown reason";
    }
};

class CArchiveEntryStream : public CByteStream {
public:
    // Takes over the archive reader, already positioned at this entry's header, so the data reads
    // continue from there.
    CArchiveEntryStream(std::unique_ptr<archive, CArchiveFree> a, std::string name, archive_entry* entry,
                        uint64_t archiveBytes)
        : m_archive(std::move(a)), m_name(std::move(name)) {
        // A stated size counts only when the header sets one and it is not negative; unknown sizes
        // skip both stated-size checks.
        m_statedKnown = archive_entry_size_is_set(entry) != 0 && archive_entry_size(entry) >= 0;
        m_stated = m_statedKnown ? static_cast<uint64_t>(archive_entry_size(entry)) : 0;
        // With index -1 libarchive counts the bytes read from the archive file itself; the count
        // at the start lets Read measure the packed bytes of this entry alone.
        m_consumedAtStart = archive_filter_bytes(m_archive.get(), -1);
        // The packed bytes lie in the archive file: an entry stated to unpack to more than the
        // densest packing of the whole file allows is not read at all.
        const uint64_t densest = std::max(kAlwaysUnpackable, archiveBytes > UINT64_MAX / kDensestPacking
                                                                 ? UINT64_MAX
                                                                 : archiveBytes * kDensestPacking);
        // The bound is the archive's size times kDensestPacking, at least kAlwaysUnpackable, and
        // UINT64_MAX where the product would overflow: a 1 MB archive allows 250 MB, a 10 kB one
        // still 16 MB; an error set here makes CArchiveSource::Open refuse the entry.
        if (m_statedKnown && m_stated > densest) m_error = TooDense();
    }

    int64_t Read(char* buffer, size_t n) override {
        // Once any error is set, every later read fails at once.
        if (!m_error.empty()) return -1;
        // One byte beyond the stated size is enough to know the entry breaks it.
        size_t wanted = n;
        // When fewer than n stated bytes remain, remaining + 1 are asked for: stated 100, unpacked
        // 90 gives 11; at exactly the stated size 1 is asked, and a return of 0 confirms the end.
        if (m_statedKnown && m_stated - std::min(m_stated, m_unpacked) < n)
            wanted = static_cast<size_t>(m_stated - std::min(m_stated, m_unpacked)) + 1;
        // archive_read_data gives 0 at the entry's end and a negative value on a failure.
        const la_ssize_t got = archive_read_data(m_archive.get(), buffer, wanted);
        if (got < 0) {
            m_error = "Error 861313: The file " + m_name +
                      " cannot be read further: " + CArchiveFile::ErrorOf(m_archive.get());
            return -1;
        }
        m_unpacked += static_cast<uint64_t>(got);
        m_consumed += got;
        // One byte past the stated size is enough to refuse the entry.
        if (m_statedKnown && m_unpacked > m_stated) {
            m_error = "Error 861318: The archive's entry " + m_name +
                      " unpacks to more than the archive's directory states; the archive is damaged or made "
                      "to mislead.";
            return -1;
        }
        // The packed bytes consumed since this entry began; taken as 1 when none are counted yet,
        // so the ratio test below still has a bound.
        const int64_t consumed = archive_filter_bytes(m_archive.get(), -1) - m_consumedAtStart;
        const uint64_t packed = consumed > 0 ? static_cast<uint64_t>(consumed) : 1;
        // Only past 16 MB of unpacked bytes: 20 MB from 50 kB packed gives 20 MB / 250 = 83886
        // bytes, more than 51200, so the entry is refused.
        if (m_unpacked > kAlwaysUnpackable && m_unpacked / kDensestPacking > packed) {
            m_error = TooDense();
            return -1;
        }
        return got;
    }

private:
    // The same message serves the stated-size test of the constructor and the measured ratio in
    // Read.
    std::string TooDense() const {
        return "Error 861319: The archive's entry " + m_name + " would unpack to more than " +
               std::to_string(kDensestPacking) +
               " times its packed size. No real archive packs so densely; this one is not read.";
    }

    // Owned here, so the archive stays open for exactly as long as the entry is read.
    std::unique_ptr<archive, CArchiveFree> m_archive;
    std::string m_name;
    // Valid only when m_statedKnown is set.
    uint64_t m_stated = 0;
    // Unpacked bytes handed out so far, compared with m_stated and with the packed bytes.
    uint64_t m_unpacked = 0;
    int64_t m_consumedAtStart = 0;
    bool m_statedKnown = false;
};

} // namespace

// The files an archive, a folder or a lone text file holds.
class CDwcArchiveNC::CSource {
public:
    // Open takes only names that List gave (CSingleFileSource ignores the name), so List comes
    // first; SizeOf gives -1 where the size is unknown.
    virtual ~CSource() = default;
    // The names of its files, "/"-separated; false with error when it cannot be listed.
    virtual bool List(std::vector<std::string>& names, std::string& error) = 0;
    // A file of List's names; none with error when it cannot be opened.
    virtual std::unique_ptr<CByteStream> Open(const std::string& name, std::string& error) = 0;
    // The bytes a file of List's names holds, where known before it is read; -1 when not.
    virtual int64_t SizeOf(const std::string& name) const = 0;
};

namespace {

// -1 when the size cannot be read or exceeds int64_t, the value callers take for unknown.
int64_t FileSize(const std::filesystem::path& path) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    return ec || size > static_cast<uintmax_t>(INT64_MAX) ? -1 : static_cast<int64_t>(size);
}

} // namespace

namespace {

class CArchiveSource : public CDwcArchiveNC::CSource {
public:
    // The archive's size on disk is the base of the densest-packing bound; 0 when it cannot be
    // read, and then each entry is bounded by kAlwaysUnpackable alone.
    explicit CArchiveSource(std::string path) : m_path(std::move(path)) {
        std::error_code ec;
        m_bytes = std::filesystem::file_size(m_path, ec);
        if (ec) m_bytes = 0;
    }

    // Walks every header without reading any data; directories, links and other entries that are
    // not regular files are passed over, and warnings are tolerated, since only results below
    // ARCHIVE_WARN refuse.
    bool List(std::vector<std::string>& names, std::string& error) override {
        auto a = CArchiveFile::OpenArchive(m_path, error);
        if (!a) return false;
        archive_entry* entry = nullptr;
        for (;;) {
            const int r = archive_read_next_header(a.get(), &entry);
            if (r == ARCHIVE_EOF) return true;
            if (r < ARCHIVE_WARN) {
                error = "Error 861314: The archive " + m_path +
                        " cannot be read: " + CArchiveFile::ErrorOf(a.get());
                return false;
            }
            if (archive_entry_filetype(entry) != AE_IFREG) continue;
            names.push_back(NormalName(EntryName(entry)));
            // Sizes are kept under the normalised name, -1 where the header states none.
            m_sizes[names.back()] = archive_entry_size_is_set(entry) != 0 ? archive_entry_size(entry) : -1;
        }
    }

    // -1 for a name never listed or of unstated size, which makes Open count records instead of
    // summing sizes.
    int64_t SizeOf(const std::string& name) const override {
        const auto size = m_sizes.find(name);
        return size == m_sizes.end() || size->second < 0 ? -1 : size->second;
    }

    // Reopens the archive and walks it to the first regular entry whose normalised name matches;
    // the stream then owns the reader, and messages show only the last part of the name.
    std::unique_ptr<CByteStream> Open(const std::string& name, std::string& error) override {
        auto a = CArchiveFile::OpenArchive(m_path, error);
        if (!a) return nullptr;
        archive_entry* entry = nullptr;
        for (;;) {
            const int r = archive_read_next_header(a.get(), &entry);
            if (r == ARCHIVE_EOF) break;
            if (r < ARCHIVE_WARN) {
                error = "Error 861314: The archive " + m_path +
                        " cannot be read: " + CArchiveFile::ErrorOf(a.get());
                return nullptr;
            }
            if (archive_entry_filetype(entry) == AE_IFREG && NormalName(EntryName(entry)) == name) {
                const std::string shown = name.substr(name.find_last_of('/') + 1);
                auto stream = std::make_unique<CArchiveEntryStream>(std::move(a), shown, entry, m_bytes);
                // The constructor may already have refused the entry for its stated size; that
                // refusal becomes Open's.
                if (!stream->Error().empty()) {
                    error = stream->Error();
                    return nullptr;
                }
                return stream;
            }
        }
        // The walk reached the end without a matching entry.
        error = "Error 861316: The archive holds no file " + name + ".";
        return nullptr;
    }

private:
    // The UTF-8 path is preferred, the raw one used where none is given, and an empty name where
    // neither is.
    static std::string EntryName(archive_entry* entry) {
        const char* name = archive_entry_pathname_utf8(entry);
        if (!name) name = archive_entry_pathname(entry);
        return name ? name : "";
    }

    std::string m_path;
    uint64_t m_bytes = 0;
    // Filled by List; SizeOf reads it, so sizes are known only after List.
    std::map<std::string, int64_t> m_sizes; // stated by the entries' headers; -1 where not
};

// A folder: its files and those of its folders one level down. Only names found in the folder
// are opened, never a name that meta.xml gives.
class CFolderSource : public CDwcArchiveNC::CSource {
public:
    explicit CFolderSource(std::string path) : m_path(std::move(path)) {}

    // The iterator starts in the folder but does not descend below the first level of subfolders;
    // names are relative and "/"-separated, and an entry whose type cannot be read is passed over.
    bool List(std::vector<std::string>& names, std::string& error) override {
        std::error_code ec;
        for (auto it = std::filesystem::recursive_directory_iterator(m_path, ec);
             !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
            // Entries at depth 1 lie in a subfolder; their own subfolders are not entered.
            if (it.depth() >= 1) it.disable_recursion_pending();
            std::error_code fileEc;
            if (!it->is_regular_file(fileEc)) continue;
            names.push_back(std::filesystem::relative(it->path(), m_path, fileEc).generic_string());
        }
        // A failure of the iteration stops it and refuses the whole listing.
        if (ec) {
            error = "Error 861311: Something wrong with folder " + m_path + ": " + ec.message();
            return false;
        }
        // The listed names become the only ones Open accepts.
        m_names.insert(names.begin(), names.end());
        return true;
    }

    std::unique_ptr<CByteStream> Open(const std::string& name, std::string& error) override {
        // Before List has run m_names is empty, so every name is refused.
        if (!m_names.count(name)) {
            error = "Error 861316: The folder holds no file " + name + ".";
            return nullptr;
        }
        // The relative name is joined to the folder's path, giving the file on disk.
        auto stream = std::make_unique<CDiskFileStream>(std::filesystem::path(m_path) / name);
        if (!stream->IsOpen()) {
            error = "Error 861311: Something wrong with file " + name;
            return nullptr;
        }
        return stream;
    }

    int64_t SizeOf(const std::string& name) const override {
        // The size comes from the disk at the time of asking; -1 for a name not listed.
        return m_names.count(name) ? FileSize(std::filesystem::path(m_path) / name) : -1;
    }

private:
    std::string m_path;
    std::set<std::string> m_names;
};

// A text file alone: the archive of one file.
class CSingleFileSource : public CDwcArchiveNC::CSource {
public:
    explicit CSingleFileSource(std::string path) : m_path(std::move(path)) {}
    // The one name is the file's name without its folder; List never fails.
    bool List(std::vector<std::string>& names, std::string&) override {
        names.push_back(Name());
        return true;
    }
    // The name is ignored, and each call reopens the file from its start, so the separator probe,
    // the header read and the records each get their own stream.
    std::unique_ptr<CByteStream> Open(const std::string&, std::string& error) override {
        auto stream = std::make_unique<CDiskFileStream>(m_path);
        if (!stream->IsOpen()) {
            error = "Error 861311: Something wrong with file " + m_path;
            return nullptr;
        }
        return stream;
    }
    std::string Name() const { return std::filesystem::path(m_path).filename().string(); }
    // The file's own size on disk, whatever name is asked.
    int64_t SizeOf(const std::string&) const override { return FileSize(m_path); }

private:
    std::string m_path;
};

// ---------------------------------------------------------------------------------------------
// Text: bytes in the file's encoding into UTF-8

struct CIconvClose {
    // Deleter that lets a unique_ptr of void hold an iconv_t and close it.
    void operator()(void* cd) const { iconv_close(static_cast<iconv_t>(cd)); }
};

class CDecoder {
public:
    // encoding as meta.xml names it; a byte-order mark at the start of the file outweighs it.
    CDecoder(CByteStream& in, std::string encoding, std::string fileName)
        : m_in(in), m_encoding(std::move(encoding)), m_fileName(std::move(fileName)) {}

    // UTF-8 bytes; 0 at the end, -1 on a failure (Error() says).
    int64_t Read(char* out, size_t n) {
        // Start runs on the first Read only, and looks for a byte-order mark before any byte is
        // handed out.
        if (!m_started && !Start()) return -1;
        // Without a converter the text is taken as UTF-8: bytes Start kept after the mark come
        // first, then the stream is read straight into out.
        if (!m_cd) {
            if (m_pos < m_end) { // the bytes read while looking for a byte-order mark
                const size_t k = std::min(n, m_end - m_pos);
                std::memcpy(out, m_raw.data() + m_pos, k);
                m_pos += k;
                return static_cast<int64_t>(k);
            }
            const int64_t got = m_in.Read(out, n);
            if (got < 0) m_error = m_in.Error();
            return got;
        }
        // With a converter the buffered bytes are converted, and the loop returns as soon as any
        // output is made.
        for (;;) {
            if (m_pos < m_end) {
                char* inPtr = m_raw.data() + m_pos;
                size_t inLeft = m_end - m_pos;
                char* outPtr = out;
                size_t outLeft = n;
                // iconv moves the pointers past what it used; m_pos follows inPtr, and errno is
                // saved at once before anything can change it.
                const size_t r = iconv(static_cast<iconv_t>(m_cd.get()), &inPtr, &inLeft, &outPtr, &outLeft);
                const int err = errno;
                m_pos = static_cast<size_t>(inPtr - m_raw.data());
                const size_t made = n - outLeft;
                // An invalid byte: the text converted before it is returned first, and the next
                // call meets the same byte with nothing made and fails.
                if (r == static_cast<size_t>(-1) && err == EILSEQ) {
                    if (made > 0) return static_cast<int64_t>(made); // the text before it first
                    m_error = "Error 861344: The file " + m_fileName + " is not " + m_encoding +
                              " text, as meta.xml says: it holds bytes that are no character of it.";
                    return -1;
                }
                if (made > 0) return static_cast<int64_t>(made);
                // E2BIG with nothing made means out cannot hold even one converted character.
                if (r == static_cast<size_t>(-1) && err == E2BIG) {
                    m_error = "Error 861344: The file " + m_fileName + " cannot be converted from " +
                              m_encoding + ".";
                    return -1;
                }
                // EINVAL: a character continues in the next block.
            }
            // Keep an unfinished character and read on.
            std::memmove(m_raw.data(), m_raw.data() + m_pos, m_end - m_pos);
            // Moves the unconverted tail, such as a character cut at the block's end (EINVAL), to
            // the front, and fills the rest of m_raw after it.
            m_end -= m_pos;
            m_pos = 0;
            const int64_t got = m_in.Read(m_raw.data() + m_end, m_raw.size() - m_end);
            if (got < 0) {
                m_error = m_in.Error();
                return -1;
            }
            // At the stream's end, an empty buffer is a clean end; bytes left over are a character
            // the file never finished.
            if (got == 0) {
                if (m_end == 0) return 0;
                m_error = "Error 861344: The file " + m_fileName + " ends inside a character of " +
                          m_encoding + ".";
                return -1;
            }
            m_end += static_cast<size_t>(got);
        }
    }

    const std::string& Error() const { return m_error; }
    // Whether the text was valid UTF-8 is left to the reader: bytes from a UTF-8 file pass unchanged.
    bool Converts() const { return m_cd != nullptr; }

private:
    // Reads until at least 3 bytes are held or the stream ends, so a file shorter than that is
    // examined as it is.
    bool Start() {
        m_started = true;
        m_raw.resize(kBlock);
        // Enough bytes for a byte-order mark.
        while (m_end < 3) {
            const int64_t got = m_in.Read(m_raw.data() + m_end, m_raw.size() - m_end);
            if (got < 0) {
                m_error = m_in.Error();
                return false;
            }
            if (got == 0) break;
            m_end += static_cast<size_t>(got);
        }
        const std::string_view head(m_raw.data(), m_end);
        std::string from;
        // A UTF-8 mark is skipped and needs no converter; m_encoding is replaced so that later
        // messages name what the mark says.
        if (head.starts_with("\xEF\xBB\xBF")) {
            m_pos = 3;
            m_encoding = "UTF-8";
        } else if (head.starts_with("\xFF\xFE")) {
            m_pos = 2;
            from = "UTF-16LE";
            m_encoding = "UTF-16";
        } else if (head.starts_with("\xFE\xFF")) {
            m_pos = 2;
            from = "UTF-16BE";
            m_encoding = "UTF-16";
        } else {
            // meta.xml's name is compared in lower case; an empty name, or one of UTF-8 and ASCII,
            // needs no converter.
            const std::string name = LowerAscii(m_encoding);
            if (name.empty() || name == "utf-8" || name == "utf8" || name == "us-ascii" || name == "ascii")
                return true;
            // "utf-16" without a mark is read big-endian; windows-1252 and cp1252 become iconv's
            // CP1252; any other name goes to iconv_open as written.
            from = name == "utf-16"                             ? "UTF-16BE"
                   : name == "windows-1252" || name == "cp1252" ? "CP1252"
                                                                : m_encoding;
        }
        // Only the UTF-8 mark leaves from empty here.
        if (from.empty()) return true;
        // iconv_open returns (iconv_t)-1 for an encoding it does not know, and then the file is
        // refused naming that encoding.
        const iconv_t cd = iconv_open("UTF-8", from.c_str());
        if (cd == reinterpret_cast<iconv_t>(-1)) {
            m_error = "Error 861343: meta.xml names the encoding " + m_encoding + " for " + m_fileName +
                      ", which cannot be read.";
            return false;
        }
        m_cd.reset(cd);
        return true;
    }

    // The stream is owned by CReader; the decoder only refers to it.
    CByteStream& m_in;
    std::string m_encoding;
    std::string m_fileName;
    std::unique_ptr<void, CIconvClose> m_cd;
    // Raw bytes of the file; those from m_pos to m_end are not yet converted.
    std::vector<char> m_raw;
    size_t m_pos = 0;
    size_t m_end = 0;
    bool m_started = false;
    std::string m_error;
};

} // namespace

// ---------------------------------------------------------------------------------------------
// Records: the decoded text split at separators and line ends, with the enclosure applied while
// splitting, so that both stay in a value inside it.

class CDwcArchiveNC::CReader {
public:
    // m_decoder is made from *m_in, so m_in must stay declared before m_decoder; the initialiser
    // order follows declaration order.
    CReader(std::unique_ptr<CByteStream> in, const CDwcFileLayoutNC& layout, const std::string& fileName)
        : m_in(std::move(in)), m_decoder(*m_in, layout.encoding, fileName), m_sep(layout.fieldsTerminatedBy),
          m_enc(layout.fieldsEnclosedBy), m_term(layout.linesTerminatedBy) {
        // The three usual line ends are all accepted when the layout names one of them; any other
        // terminator must match exactly.
        m_plainLineEnd = m_term == "\n" || m_term == "\r\n" || m_term == "\r";
        // Bytes that can start a token, plus CR and LF, are marked; runs of unmarked bytes are
        // copied without any test.
        for (const std::string* t : {&m_sep, &m_enc})
            if (!t->empty()) m_special[static_cast<unsigned char>((*t)[0])] = true;
        if (!m_term.empty()) m_special[static_cast<unsigned char>(m_term[0])] = true;
        m_special[static_cast<unsigned char>('\n')] = true;
        m_special[static_cast<unsigned char>('\r')] = true;
        // Inside an enclosure only the enclosure and line breaks are marked; line breaks only to
        // be counted.
        if (!m_enc.empty()) m_specialQuoted[static_cast<unsigned char>(m_enc[0])] = true;
        m_specialQuoted[static_cast<unsigned char>('\n')] = true;
        m_specialQuoted[static_cast<unsigned char>('\r')] = true;
    }

    // Record, the end of all the text, or a failure with Error() set.
    enum class Got { Record, End, Failed };
    // The bytes of the file read so far.
    int64_t Consumed() const { return m_in->Consumed(); }
    struct CRecord {
        // The line on which the record starts, counted from 1.
        int64_t line = 0;  // where it begins
        // Cleared by any byte other than a blank or tab, by an opened quote and by a separator
        // that is not blanks alone.
        bool blank = true; // nothing but blanks and tabs
        // Set once the record passes kLongestLineBytes; the bytes after are dropped.
        bool cut = false;  // longer than a line may be
        // Set when a NUL byte is found in a record's text.
        bool nul = false;
    };

    // The next record; with cells null it is only counted.
    Got Next(std::vector<std::string>* cells, CRecord& record) {
        // Every field is reset, and the record starts on the current line.
        record = {};
        record.line = m_line;
        size_t bytes = 0;
        size_t fields = 0;
        std::string* cell = nullptr;
        // Reuses the caller's strings to keep their capacity; with cells null no cell is made, but
        // bytes are still counted.
        auto nextCell = [&] {
            if (!cells) return;
            if (fields < cells->size())
                (*cells)[fields].clear();
            else
                cells->emplace_back();
            cell = &(*cells)[fields];
        };
        // Counts the whole record's bytes, stored or not; past kLongestLineBytes it drops the
        // rest, while reading goes on to the record's end so the next record starts in its place.
        auto append = [&](const char* p, size_t k) {
            bytes += k;
            if (bytes > kLongestLineBytes) {
                record.cut = true;
                return;
            }
            if (cell) cell->append(p, k);
        };
        nextCell();
        bool fieldStart = true;
        bool quoted = false;
        bool any = false;
        for (;;) {
            // Fill keeps enough bytes ahead for At to see any token whole.
            if (!Fill()) return Got::Failed;
            // The text's end: inside a quote it fails, naming the line where the quote began;
            // before any byte it is the end; after some bytes it closes a last record without a
            // terminator.
            if (m_pos >= m_buf.size()) { // the end of the file
                if (quoted) {
                    m_error = "Error 861342: The quoted value that begins on line " +
                              std::to_string(m_quoteLine) + " is never closed.";
                    return Got::Failed;
                }
                if (!any) return Got::End;
                break;
            }
            // Set by any byte, so a lone line end gives a blank record, not End.
            any = true;
            const char c = m_buf[m_pos];
            if (quoted) {
                // A run of ordinary bytes inside a quote is copied in one step.
                if (!m_specialQuoted[static_cast<unsigned char>(c)]) {
                    size_t end = m_pos + 1;
                    while (end < m_buf.size() && !m_specialQuoted[static_cast<unsigned char>(m_buf[end])])
                        ++end;
                    Plain(record, m_buf.data() + m_pos, end - m_pos, append);
                    m_pos = end;
                    continue;
                }
                // A doubled enclosure gives one literal enclosure, a single one closes the quote:
                // with enclosure ", the text "a""b" gives a"b.
                if (At(m_enc)) {
                    if (At(m_enc, m_enc.size())) { // doubled: one enclosure character in the value
                        append(m_enc.data(), m_enc.size());
                        m_pos += 2 * m_enc.size();
                    } else {
                        quoted = false;
                        m_pos += m_enc.size();
                    }
                    continue;
                }
                // A line break inside a quote stays in the value and still counts as a line.
                LineBreakInValue(c);
                append(&c, 1);
                ++m_pos;
                continue;
            }
            // The same run copy outside quotes; any byte of it means the field no longer starts.
            if (!m_special[static_cast<unsigned char>(c)]) {
                size_t end = m_pos + 1;
                while (end < m_buf.size() && !m_special[static_cast<unsigned char>(m_buf[end])])
                    ++end;
                Plain(record, m_buf.data() + m_pos, end - m_pos, append);
                fieldStart = false;
                m_pos = end;
                continue;
            }
            // An enclosure opens a quote only at a field's start: ab"c stays ab"c, and "" makes an
            // empty but not blank cell.
            if (fieldStart && !m_enc.empty() && At(m_enc)) {
                quoted = true;
                record.blank = false;
                m_quoteLine = m_line;
                fieldStart = false;
                m_pos += m_enc.size();
                continue;
            }
            // A separator ends the cell; one of blanks and tabs only keeps the record blank, so a
            // line of nothing but tabs is blank and Next skips it.
            if (!m_sep.empty() && At(m_sep)) {
                if (m_sep.find_first_not_of(" \t") != std::string::npos) record.blank = false;
                ++fields;
                nextCell();
                fieldStart = true;
                m_pos += m_sep.size();
                continue;
            }
            // With a usual line end CRLF is taken as one; a custom terminator is matched exactly,
            // and each line break in it is counted with the byte after it.
            if (m_plainLineEnd ? (c == '\n' || c == '\r') : At(m_term)) {
                if (m_plainLineEnd) {
                    ++m_pos;
                    if (c == '\r' && m_pos < m_buf.size() && m_buf[m_pos] == '\n') ++m_pos;
                    ++m_line;
                } else {
                    for (size_t i = 0; i < m_term.size(); ++i)
                        LineBreakInValue(m_term[i],
                                         i + 1 < m_term.size() ? m_term[i + 1] : Peek(m_term.size()));
                    m_pos += m_term.size();
                }
                break;
            }
            // A marked byte that began no token is plain text: the first byte of a token that did
            // not match, or a CR or LF where the terminator is custom, which still counts a line.
            LineBreakInValue(c);
            Plain(record, &c, 1, append);
            fieldStart = false;
            ++m_pos;
        }
        if (cells) cells->resize(fields + 1);
        return Got::Record;
    }

    const std::string& Error() const { return m_error; }
    // The current line, one past the last line end read.
    int64_t Line() const { return m_line; }

private:
    // The blank test stops at the first other byte; the NUL test runs over the whole run.
    template <class Append> static void Plain(CRecord& record, const char* p, size_t k, Append& append) {
        for (size_t i = 0; i < k && record.blank; ++i)
            if (p[i] != ' ' && p[i] != '\t') record.blank = false;
        if (std::memchr(p, '\0', k)) record.nul = true;
        append(p, k);
    }

    // A line break that belongs to a value still counts among the file's lines: "\r\n" once.
    void LineBreakInValue(char c) { LineBreakInValue(c, Peek(1)); }
    // LF counts, and CR only when no LF follows, so CRLF counts once, by its LF.
    void LineBreakInValue(char c, char next) {
        if (c == '\n' || (c == '\r' && next != '\n')) ++m_line;
    }

    // '\0' beyond the buffer, where nothing decides a CR.
    char Peek(size_t ahead) const { return m_pos + ahead < m_buf.size() ? m_buf[m_pos + ahead] : '\0'; }

    // A token counts only when all its bytes are in the buffer at m_pos plus offset; an empty
    // token never matches.
    bool At(const std::string& token, size_t offset = 0) const {
        return !token.empty() && m_pos + offset + token.size() <= m_buf.size() &&
               std::memcmp(m_buf.data() + m_pos + offset, token.data(), token.size()) == 0;
    }

    // Keeps at least two tokens' length of bytes ahead while the file has more.
    bool Fill() {
        // Nothing is read while 2 * kLongestToken + 1 bytes lie ahead or the end was seen;
        // otherwise the used bytes are dropped and up to kBlock decoded bytes appended, so the
        // buffer never holds more than what was left plus one block.
        if (m_atEnd || m_buf.size() - m_pos >= 2 * kLongestToken + 1) return true;
        m_buf.erase(0, m_pos);
        m_pos = 0;
        const size_t had = m_buf.size();
        m_buf.resize(had + kBlock);
        const int64_t got = m_decoder.Read(m_buf.data() + had, kBlock);
        // On failure the buffer is left as before and the decoder's message kept.
        if (got < 0) {
            m_buf.resize(had);
            m_error = m_decoder.Error();
            return false;
        }
        m_buf.resize(had + static_cast<size_t>(got));
        // 0 decoded bytes marks the end; later calls then return at once.
        if (got == 0) m_atEnd = true;
        return true;
    }

    // Declared before m_decoder, which refers to it.
    std::unique_ptr<CByteStream> m_in;
    CDecoder m_decoder;
    std::string m_sep, m_enc, m_term;
    bool m_plainLineEnd = true;
    std::array<bool, 256> m_special{};
    std::array<bool, 256> m_specialQuoted{};
    std::string m_buf;
    size_t m_pos = 0;
    bool m_atEnd = false;
    // Lines are counted from 1.
    int64_t m_line = 1;
    // The line where the open quote began, for the message when it never closes.
    int64_t m_quoteLine = 0;
    std::string m_error;
};

// ---------------------------------------------------------------------------------------------

std::string DwcTermName(std::string_view term) {
    // The term is cut after the last "/", ":" or "#", then blanks and double quotes are cut from
    // both ends: "dwc:scientificName" gives scientificName, "\"catalogNumber\"" gives
    // catalogNumber, a text of quotes only gives nothing.
    const size_t cut = term.find_last_of("/:#");
    if (cut != std::string_view::npos) term.remove_prefix(cut + 1);
    const size_t a = term.find_first_not_of(" \"");
    if (a == std::string_view::npos) return {};
    return std::string(term.substr(a, term.find_last_not_of(" \"") - a + 1));
}

std::optional<CDwcMetaNC> ParseDwcMeta(std::string_view xml, std::string& error) {
    // xmlCreateMemoryParserCtxt takes the length as int, so a larger text is refused first.
    if (xml.size() > static_cast<size_t>(INT32_MAX)) {
        error = "meta.xml is too large.";
        return std::nullopt;
    }
    std::unique_ptr<xmlParserCtxt, CParserFree> parser(
        xmlCreateMemoryParserCtxt(xml.data(), static_cast<int>(xml.size())));
    if (!parser) {
        error = "meta.xml cannot be read.";
        return std::nullopt;
    }
    // RefuseEntity reaches this flag through the context's _private.
    bool entities = false;
    parser->_private = &entities;
    // Replaces only the entity-declaration callback of the context's SAX table.
    parser->sax->entityDecl = RefuseEntity;
    // No network, no DTD loaded from anywhere, no entities substituted; errors are kept, not printed.
    xmlCtxtUseOptions(parser.get(), XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    // The parse's return is not used; the flag, wellFormed and the document decide.
    xmlParseDocument(parser.get());
    // The document passes to the unique_ptr, and myDoc is cleared so it has one owner.
    std::unique_ptr<xmlDoc, CDocFree> doc(parser->myDoc);
    parser->myDoc = nullptr;
    // Tested before well-formedness, since a stopped parse also leaves the document incomplete.
    if (entities) {
        error = "meta.xml declares entities in a DTD, which no archive needs and which could make it expand "
                "without end; it is not read.";
        return std::nullopt;
    }
    if (!parser->wellFormed || !doc) {
        // The last error's line and message are added when libxml recorded them.
        const xmlError* e = xmlCtxtGetLastError(parser.get());
        error = "meta.xml is not well-formed XML";
        if (e && e->message) {
            std::string message = Trimmed(e->message);
            error += " (line " + std::to_string(e->line) + ": " + message + ")";
        }
        error += ".";
        return std::nullopt;
    }
    xmlNode* root = xmlDocGetRootElement(doc.get());
    // The root element must be <archive>; anything else is refused.
    if (!root || !Named(root, "archive")) {
        error = "meta.xml holds no <archive>.";
        return std::nullopt;
    }
    CDwcMetaNC meta;
    int cores = 0;
    // Every <core> is counted but only the first is read, so extra cores are refused after the
    // loop; an error in any extension refuses the whole meta.xml.
    for (xmlNode* child = root->children; child; child = child->next) {
        if (Named(child, "core")) {
            if (++cores > 1) continue;
            if (!ReadFileLayout(child, meta.core, error)) return std::nullopt;
        } else if (Named(child, "extension")) {
            CDwcFileLayoutNC extension;
            if (!ReadFileLayout(child, extension, error)) return std::nullopt;
            meta.extensions.push_back(std::move(extension));
        }
    }
    // Exactly one core: none gives nothing to import, two or more leave unclear which records to
    // read.
    if (cores != 1) {
        error = cores == 0 ? "meta.xml describes no core, so the archive has no records to import."
                           : "meta.xml describes " + std::to_string(cores) +
                                 " cores; an archive has exactly one, so which records it holds is unclear.";
        return std::nullopt;
    }
    return meta;
}

// coreKind is compared with the row type's last segment and gives CoreFileName's fallback name.
CDwcArchiveNC::CDwcArchiveNC(std::string coreKind) : m_coreKind(std::move(coreKind)) {}
CDwcArchiveNC::~CDwcArchiveNC() = default;

// Picks the source, finds the core files, their layout and terms, sets up progress by bytes or by
// a count, and leaves the first core file open past its headers; records takes kUncounted, a known
// count, or a negative value for counting.
bool CDwcArchiveNC::Open(const std::string& path, int64_t records) {
    std::error_code ec;
    // With the error code kept, a missing path is neither folder nor file and is refused below.
    const auto status = std::filesystem::status(path, ec);
    const bool folder = std::filesystem::is_directory(status);
    if (!folder && !std::filesystem::is_regular_file(status)) {
        m_error = "Error 861310: File " + path + " does not exist!";
        return false;
    }
    bool loneFile = false;
    if (folder) {
        m_source = std::make_unique<CFolderSource>(path);
    } else {
        std::ifstream probe(path, std::ios::binary);
        if (!probe) {
            m_error = "Error 861311: Something wrong with file " + path;
            return false;
        }
        // 512 bytes reach the tar mark at offset 257 and hold enough for LooksLikeText.
        std::string head(512, '\0');
        probe.read(head.data(), static_cast<std::streamsize>(head.size()));
        head.resize(static_cast<size_t>(probe.gcount()));
        if (head.empty()) {
            m_error = "Error 861340: The file " + path + " is empty.";
            return false;
        }
        // The head is compared with the opening bytes of the formats OpenArchive supports, and
        // with tar's mark at 257.
        const bool archive = head.starts_with("PK\x03\x04") || head.starts_with("PK\x05\x06") ||
                             head.starts_with("\x1F\x8B") || head.starts_with("BZh") ||
                             head.starts_with(std::string_view("\xFD"
                                                               "7zXZ\0",
                                                               6)) ||
                             (head.size() >= 262 && head.compare(257, 5, "ustar") == 0);
        // UTF-16 text carries NULs that LooksLikeText would refuse, so its marks are accepted
        // first.
        const bool utf16 = head.starts_with("\xFF\xFE") || head.starts_with("\xFE\xFF");
        if (archive) {
            m_source = std::make_unique<CArchiveSource>(path);
        } else if (utf16 || LooksLikeText(head)) {
            m_source = std::make_unique<CSingleFileSource>(path);
            loneFile = true;
        } else {
            m_error =
                "Error 861341: The file " + path +
                " is neither a zip or tar archive nor a text file; it holds no Darwin Core occurrences.";
            return false;
        }
    }
    std::vector<std::string> names;
    // A failed listing leaves its message in m_error.
    if (!m_source->List(names, m_error)) return false;
    // Files of the system that packed the archive, not of the archive.
    std::erase_if(names, [](const std::string& n) {
        // Files the packing system adds (a __MACOSX folder, "._" companions, .DS_Store) are
        // dropped before any search.
        const std::string last = n.substr(n.find_last_of('/') + 1);
        return n.starts_with("__MACOSX/") || last.starts_with("._") || last == ".DS_Store";
    });
    // Names a folder or an archive in the messages below.
    const std::string where = folder ? "The folder " + path : "The archive " + path;
    if (names.empty()) {
        m_error = "Error 861345: " + where + " holds no files.";
        return false;
    }
    // An exact name wins; otherwise the first name equal but for case is returned as listed, so
    // Open gets the name exactly: "Meta.XML" is found for "meta.xml".
    auto find = [&names](const std::string& name) -> std::optional<std::string> {
        for (const std::string& n : names)
            if (n == name) return n;
        for (const std::string& n : names)
            if (EqualsIgnoringCase(n, name)) return n;
        return std::nullopt;
    };
    // Files one folder deep: every file in the same folder.
    if (!loneFile && !find("meta.xml") && !find(CoreFileName())) {
        // The first name's folder with its slash, empty for a name without one; m_base is set only
        // when every name shares it: "dwca/meta.xml" and "dwca/occurrence.txt" give "dwca/".
        const std::string first = names.front().substr(0, names.front().find('/') + 1);
        if (!first.empty() && std::all_of(names.begin(), names.end(),
                                          [&first](const std::string& n) { return n.starts_with(first); }))
            m_base = first;
    }
    // A lone file never has a meta.xml.
    std::optional<std::string> metaName = loneFile ? std::nullopt : find(m_base + "meta.xml");
    if (metaName) {
        std::string xml;
        auto stream = m_source->Open(*metaName, m_error);
        if (!stream) return false;
        std::vector<char> block(kBlock);
        // Read block by block; a block that would pass kLargestMeta refuses the file, and the line
        // count in the message covers what was read before that block.
        for (int64_t n; (n = stream->Read(block.data(), block.size())) > 0;) {
            if (xml.size() + static_cast<size_t>(n) > kLargestMeta) {
                const int64_t lines = std::count(xml.begin(), xml.end(), '\n') + 1;
                m_error = "Error 861320: meta.xml is larger than " + MegabytesText(kLargestMeta) + " (line " +
                          std::to_string(lines) +
                          " reaches the limit); no archive needs such a description of its files.";
                return false;
            }
            xml.append(block.data(), static_cast<size_t>(n));
        }
        // A read that ended with -1 rather than 0 refuses with the stream's message.
        if (!stream->Error().empty()) {
            m_error = stream->Error();
            return false;
        }
        std::string why;
        auto meta = ParseDwcMeta(xml, why);
        if (!meta) {
            m_error = "Error 861315: " + why;
            return false;
        }
        m_core = std::move(meta->core);
        m_extensions = std::move(meta->extensions);
        // Only a stated rowType is checked: one whose last segment differs from the core kind is
        // refused, with a message fitting occurrence cores or any other kind.
        const std::string kind = DwcTermName(m_core.rowType);
        if (!m_core.rowType.empty() && kind != m_coreKind) {
            m_error = "Error 861346: The core of the archive holds " + kind + " records; " +
                      (m_coreKind == kOccurrence ? std::string("only occurrence cores are imported.")
                                                 : "this needs a " + m_coreKind + " core.");
            return false;
        }
        // Each location is normalised, looked up under m_base and may differ in case; a single
        // missing one refuses the archive.
        for (const std::string& location : m_core.locations) {
            const auto name = find(m_base + NormalName(location));
            if (!name) {
                m_error = "Error 861316: " + where + " holds no file " + location +
                          ", which meta.xml names as its core.";
                return false;
            }
            m_coreFiles.push_back(*name);
        }
    } else {
        // Without meta.xml: the lone file itself, else the core file's name under m_base, else the
        // only file there is.
        std::optional<std::string> text =
            loneFile ? std::optional(names.front()) : find(m_base + CoreFileName());
        if (!text && names.size() == 1) text = names.front();
        if (!text) {
            m_error = "Error 861347: " + where + " holds neither meta.xml nor " +
                      (m_coreKind == kOccurrence ? "an occurrence" : "a " + LowerAscii(m_coreKind)) +
                      " file (" + CoreFileName() + "), so nothing says which of its files holds the records.";
            return false;
        }
        m_coreFiles.push_back(*text);
        m_core.locations.push_back(*text);
        // Without meta.xml the first line is taken as the header.
        m_core.ignoreHeaderLines = 1;
        // The header's separator: a tab where it holds one, else a semicolon where it holds one (as
        // people write lists), else a comma; values in quotes but with tabs.
        auto stream = m_source->Open(*text, m_error);
        if (!stream) return false;
        // The probe layout has no separator and no enclosure, so the first line reaches cells[0]
        // whole.
        CDwcFileLayoutNC probe;
        probe.fieldsTerminatedBy.clear();
        probe.fieldsEnclosedBy.clear();
        CReader header(std::move(stream), probe, *text);
        std::vector<std::string> cells;
        CReader::CRecord record;
        if (header.Next(&cells, record) == CReader::Got::Failed) {
            m_error = header.Error();
            return false;
        }
        // Tab before semicolon before comma: "id;scientificName,year" gives ";"; double quotes
        // enclose values only where tabs do not separate.
        const bool tab = !cells.empty() && cells[0].find('\t') != std::string::npos;
        const bool semicolon = !tab && !cells.empty() && cells[0].find(';') != std::string::npos;
        m_core.fieldsTerminatedBy = tab ? "\t" : semicolon ? ";" : ",";
        m_core.fieldsEnclosedBy = tab ? "" : "\"";
    }
    // Terms come from the header only where meta.xml mapped no column.
    m_termsFromHeader = m_core.terms.empty();
    if (m_termsFromHeader && !TermsFromHeader()) return false;
    // For kUncounted the core files' sizes are summed as the progress total; an unknown size, or a
    // sum that would pass INT64_MAX, counts the records instead.
    if (records == kUncounted) {
        int64_t bytes = 0;
        for (const std::string& file : m_coreFiles) {
            const int64_t size = m_source->SizeOf(file);
            if (size < 0 || bytes > INT64_MAX - size) return CountRecords();
            bytes += size;
        }
        // ProgressTotal and ProgressDone take bytes once this is set.
        m_coreBytes = bytes;
        m_records = 0;
        m_file = 0;
        return OpenCore(0);
    }
    // Any other negative value counts; a count given by the caller is taken as the progress total
    // as it is.
    if (records < 0) return CountRecords();
    m_records = records;
    m_file = 0;
    return OpenCore(0);
}

// Releases the previous reader first, then skips the header lines: the larger of ignoreHeaderLines
// and 1 when terms came from the header, so 0 skips 1 and 2 skips 2 there.
bool CDwcArchiveNC::OpenCore(size_t file) {
    m_reader.reset();
    auto stream = m_source->Open(m_coreFiles.at(file), m_error);
    if (!stream) return false;
    m_reader = std::make_unique<CReader>(std::move(stream), m_core, m_coreFiles[file]);
    const int headers = std::max(m_core.ignoreHeaderLines, m_termsFromHeader ? 1 : 0);
    std::vector<std::string> cells;
    CReader::CRecord record;
    for (int i = 0; i < headers; ++i) {
        const CReader::Got got = m_reader->Next(&cells, record);
        // A file shorter than its headers is no failure; the next read meets its end.
        if (got == CReader::Got::End) break;
        if (got == CReader::Got::Failed) {
            m_error = m_reader->Error();
            return false;
        }
        // A header line too long or holding NUL refuses the file, naming the line where it begins.
        if (record.cut || record.nul) {
            m_error = record.cut
                          ? "Error 861321: The line is longer than " + MegabytesText(kLongestLineBytes) +
                                "; no occurrence file holds such lines."
                          : "Error 861322: The line holds a NUL character, which is no text.";
            m_error += LineSuffix(record.line);
            return false;
        }
    }
    return true;
}

// The terms of the columns named by the first file's header line.
bool CDwcArchiveNC::TermsFromHeader() {
    // A reader of its own on the first core file reads the header; OpenCore later skips that line
    // again.
    auto stream = m_source->Open(m_coreFiles.front(), m_error);
    if (!stream) return false;
    CReader reader(std::move(stream), m_core, m_coreFiles.front());
    std::vector<std::string> cells;
    CReader::CRecord record;
    const CReader::Got got = reader.Next(&cells, record);
    if (got == CReader::Got::Failed) {
        m_error = reader.Error();
        return false;
    }
    // An empty file has no header, and so no terms.
    if (got == CReader::Got::End) {
        m_error =
            "Error 861312: The file " + m_coreFiles.front() + " has no header line of Darwin Core terms.";
        return false;
    }
    if (record.cut || record.nul) {
        m_error = record.cut ? "Error 861321: The line is longer than " + MegabytesText(kLongestLineBytes) +
                                   "; no occurrence file holds such lines."
                             : "Error 861322: The line holds a NUL character, which is no text.";
        m_error += LineSuffix(record.line);
        return false;
    }
    // Each cell's term maps to its column index; a cell that gives no name leaves its column
    // unmapped.
    for (size_t i = 0; i < cells.size(); ++i) {
        const std::string term = DwcTermName(LineToUtf8(cells[i]));
        if (!term.empty()) m_core.terms.emplace(i, term);
    }
    return true;
}

// A first pass over every core file counts its records, for the progress, and meets every limit of
// the files before anything is imported.
bool CDwcArchiveNC::CountRecords() {
    // Records are counted without storing cells; blank ones are left out, as Next leaves them out,
    // and a failure of any file refuses before the import.
    m_records = 0;
    for (size_t f = 0; f < m_coreFiles.size(); ++f) {
        if (!OpenCore(f)) return false;
        CReader::CRecord record;
        for (;;) {
            const CReader::Got got = m_reader->Next(nullptr, record);
            if (got == CReader::Got::End) break;
            if (got == CReader::Got::Failed) {
                m_error = m_reader->Error();
                return false;
            }
            if (!record.blank) ++m_records;
        }
    }
    // Counting leaves the last file at its end, so the first is opened again for Next.
    m_file = 0;
    return OpenCore(0);
}

// Returns the next record that is not blank, moving from file to file; line is where the record
// begins in its own file, and 0 once all files are done.
bool CDwcArchiveNC::Next(std::vector<std::string>& cells, int64_t& line) {
    for (;;) {
        if (!m_reader) {
            line = 0;
            return false;
        }
        CReader::CRecord record;
        const CReader::Got got = m_reader->Next(&cells, record);
        line = record.line;
        if (got == CReader::Got::Failed) {
            m_error = m_reader->Error();
            return false;
        }
        // A finished file's bytes are added to m_bytesBefore before the next file opens; after the
        // last, the reader is released so later calls return false at once.
        if (got == CReader::Got::End) {
            m_bytesBefore += m_reader->Consumed();
            if (++m_file >= m_coreFiles.size()) {
                m_reader.reset();
                return false;
            }
            if (!OpenCore(m_file)) return false;
            continue;
        }
        // A too-long or NUL record stops the reading; the caller reports it with line.
        if (record.cut) {
            m_error = "Error 861321: The line is longer than " + MegabytesText(kLongestLineBytes) +
                      "; no occurrence file holds such lines.";
            return false;
        }
        if (record.nul) {
            m_error = "Error 861322: The line holds a NUL character, which is no text.";
            return false;
        }
        if (record.blank) continue;
        // Counts records handed out, the progress unit when sizes are unknown.
        ++m_recordsRead;
        // Cells not valid UTF-8 pass through LineToUtf8.
        for (std::string& cell : cells)
            if (!IsValidUtf8(cell)) cell = LineToUtf8(cell);
        // A default for a column beyond the record grows it: column 5 on a 3-cell record makes 6
        // cells, the last holding the default; only empty cells are filled.
        for (const auto& [column, value] : m_core.columnDefaults) {
            if (column >= cells.size()) cells.resize(column + 1);
            if (cells[column].empty()) cells[column] = value;
        }
        return true;
    }
}

} // namespace nc

namespace nc {

// Bytes when the files' sizes were summed, else records; ProgressDone uses the same unit.
int64_t CDwcArchiveNC::ProgressTotal() const {
    return m_coreBytes >= 0 ? m_coreBytes : m_records;
}

// Bytes of the finished files plus those the current reader has consumed, or the records read when
// progress goes by records.
int64_t CDwcArchiveNC::ProgressDone() const {
    if (m_coreBytes < 0) return m_recordsRead;
    return m_bytesBefore + (m_reader ? m_reader->Consumed() : 0);
}

} // namespace nc

namespace nc {

// The core kind in lower case plus ".txt": a kind "Event" gives "event.txt".
std::string CDwcArchiveNC::CoreFileName() const {
    return LowerAscii(m_coreKind) + ".txt";
}

} // namespace nc
