#include "core/namecheck/ChecklistLoadNC.h"
#include "core/checklist/ChecklistStoreNC.h"
#include "core/darwincore/DwcArchiveNC.h"
#include "core/db/CProgressNC.h"
#include "core/engine/CDatabase.h"
#include "core/engine/CEngineError.h"
#include "core/engine/CStatement.h"
#include "core/history/RecordedRunNC.h"
#include "core/namecheck/NameKeysNC.h"
#include "core/port/CUserInteractionNC.h"

#include <archive.h>
#include <archive_entry.h>
#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <sstream>

namespace nc {
namespace {

namespace fs = std::filesystem;

// The bytes of one file of the source, read in blocks.
class CByteSourceNC {
public:
    virtual ~CByteSourceNC() = default;
    // Up to n bytes into buffer; 0 at the end. Throws CRefusalNC when the file cannot be read.
    virtual std::size_t Read(char* buffer, std::size_t n) = 0;
};

class CFileSourceNC : public CByteSourceNC {
public:
    explicit CFileSourceNC(const std::string& path) : m_file(std::fopen(path.c_str(), "rb")) {
        if (!m_file) throw CRefusalNC{"The file " + path + " cannot be read."};
    }
    ~CFileSourceNC() override { std::fclose(m_file); }
    std::size_t Read(char* buffer, std::size_t n) override { return std::fread(buffer, 1, n, m_file); }

private:
    std::FILE* m_file;
};

struct CArchiveFree {
    void operator()(archive* a) const { archive_read_free(a); }
};
using CArchivePtr = std::unique_ptr<archive, CArchiveFree>;

CArchivePtr OpenArchive(const std::string& path) {
    CArchivePtr a(archive_read_new());
    archive_read_support_filter_all(a.get());
    archive_read_support_format_zip(a.get());
    archive_read_support_format_tar(a.get());
    if (archive_read_open_filename(a.get(), path.c_str(), 1 << 16) != ARCHIVE_OK)
        throw CRefusalNC{"The archive " + path + " cannot be read: " + archive_error_string(a.get())};
    return a;
}

// One entry of an archive, read where the archive stands.
class CEntrySourceNC : public CByteSourceNC {
public:
    CEntrySourceNC(CArchivePtr a, std::string name) : m_archive(std::move(a)), m_name(std::move(name)) {}
    std::size_t Read(char* buffer, std::size_t n) override {
        const la_ssize_t got = archive_read_data(m_archive.get(), buffer, n);
        if (got < 0)
            throw CRefusalNC{"The archive's file " + m_name +
                             " cannot be read: " + archive_error_string(m_archive.get())};
        return static_cast<std::size_t>(got);
    }

private:
    CArchivePtr m_archive;
    std::string m_name;
};

// Records of a delimited text: a one-character separator, values in an enclosure where it is set
// (a doubled enclosure is the character itself, separators and line ends inside stay in the value).
class CRecordReaderNC {
public:
    CRecordReaderNC(CByteSourceNC& source, char separator, int enclosure)
        : m_source(source), m_sep(separator), m_quote(enclosure) {}

    bool Next(std::vector<std::string>& cells) {
        cells.clear();
        int c = Get();
        if (c < 0) return false;
        std::string cell;
        bool quoted = false;
        for (;; c = Get()) {
            if (c < 0) break;
            if (quoted) {
                if (c == m_quote) {
                    if (Peek() == m_quote) {
                        cell += static_cast<char>(Get());
                        continue;
                    }
                    quoted = false;
                    continue;
                }
                cell += static_cast<char>(c);
                continue;
            }
            if (c == m_quote && cell.empty()) {
                quoted = true;
                continue;
            }
            if (c == m_sep) {
                cells.push_back(std::move(cell));
                cell.clear();
                continue;
            }
            if (c == '\n') break;
            cell += static_cast<char>(c);
        }
        if (!cell.empty() && cell.back() == '\r') cell.pop_back();
        cells.push_back(std::move(cell));
        return true;
    }
    int64_t BytesRead() const { return m_bytes; }

private:
    int Get() {
        if (m_at == m_end && !Fill()) return -1;
        ++m_bytes;
        return static_cast<unsigned char>(m_buffer[m_at++]);
    }
    int Peek() {
        if (m_at == m_end && !Fill()) return -1;
        return static_cast<unsigned char>(m_buffer[m_at]);
    }
    bool Fill() {
        m_at = 0;
        m_end = m_source.Read(m_buffer.data(), m_buffer.size());
        return m_end > 0;
    }

    CByteSourceNC& m_source;
    const int m_sep;
    const int m_quote;
    std::array<char, 1 << 16> m_buffer{};
    std::size_t m_at = 0, m_end = 0;
    int64_t m_bytes = 0;
};

bool IsArchive(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::array<unsigned char, 512> head{};
    in.read(reinterpret_cast<char*>(head.data()), head.size());
    const auto n = static_cast<std::size_t>(in.gcount());
    auto starts = [&](std::initializer_list<unsigned char> magic) {
        if (n < magic.size()) return false;
        std::size_t i = 0;
        for (const unsigned char m : magic)
            if (head[i++] != m) return false;
        return true;
    };
    return starts({'P', 'K', 3, 4}) || starts({0x1f, 0x8b}) || starts({'B', 'Z', 'h'}) ||
           starts({0xfd, '7', 'z', 'X', 'Z', 0}) ||
           (n >= 262 && std::string_view(reinterpret_cast<const char*>(head.data()) + 257, 5) == "ustar");
}

// What is read, and how: the core's layout and its files in the source.
struct CCoreNC {
    CDwcFileLayoutNC layout;
    bool header = false; // no meta.xml: the first line names the terms and its separator is guessed
    std::vector<std::string> files;
    int64_t bytes = 0; // the sizes of the files, for the progress
};

void TakeMeta(CCoreNC& core, const std::string& xml, const std::string& where) {
    std::string why;
    auto meta = ParseDwcMeta(xml, why);
    if (!meta) throw CRefusalNC{"The description of " + where + " (meta.xml) cannot be read: " + why};
    const std::string kind = DwcTermName(meta->core.rowType);
    if (!meta->core.rowType.empty() && kind != "Taxon")
        throw CRefusalNC{"The core of " + where + " holds " + kind +
                         " records; a checklist is loaded from a Taxon core."};
    core.layout = std::move(meta->core);
    if (core.layout.fieldsTerminatedBy.size() != 1 || core.layout.fieldsEnclosedBy.size() > 1)
        throw CRefusalNC{"The files of " + where + " are separated in a way the checklist is not read in."};
}

std::string ParentOf(const std::string& entry) {
    const auto slash = entry.rfind('/');
    return slash == std::string::npos ? std::string() : entry.substr(0, slash + 1);
}

CCoreNC FindCore(const std::string& source, bool archive) {
    CCoreNC core;
    std::error_code ec;
    if (fs::is_directory(source, ec)) {
        const fs::path dir(source);
        if (fs::exists(dir / "meta.xml")) {
            std::ifstream in(dir / "meta.xml", std::ios::binary);
            std::stringstream xml;
            xml << in.rdbuf();
            TakeMeta(core, xml.str(), source);
            for (const auto& location : core.layout.locations)
                core.files.push_back((dir / location).string());
        } else if (fs::exists(dir / "taxon.txt")) {
            core.header = true;
            core.files.push_back((dir / "taxon.txt").string());
        } else {
            throw CRefusalNC{"The folder " + source + " holds neither meta.xml nor taxon.txt."};
        }
        for (const auto& f : core.files)
            core.bytes += static_cast<int64_t>(fs::file_size(f, ec));
        return core;
    }
    if (!archive) {
        core.header = true;
        core.files.push_back(source);
        core.bytes = static_cast<int64_t>(fs::file_size(source, ec));
        return core;
    }
    // A first pass over the entries' headers finds meta.xml wherever the archive keeps it.
    CArchivePtr a = OpenArchive(source);
    std::map<std::string, int64_t> sizes;
    std::optional<std::string> metaName, xml;
    archive_entry* entry = nullptr;
    while (archive_read_next_header(a.get(), &entry) == ARCHIVE_OK) {
        if (archive_entry_filetype(entry) != AE_IFREG) continue;
        const std::string name = archive_entry_pathname(entry);
        sizes[name] = archive_entry_size(entry);
        if ((name == "meta.xml" || name.ends_with("/meta.xml")) &&
            (!metaName || name.size() < metaName->size())) {
            metaName = name;
            std::string text;
            std::array<char, 1 << 14> block{};
            for (la_ssize_t got; (got = archive_read_data(a.get(), block.data(), block.size())) > 0;)
                text.append(block.data(), static_cast<std::size_t>(got));
            xml = std::move(text);
        }
    }
    std::string base;
    if (xml) {
        TakeMeta(core, *xml, source);
        base = ParentOf(*metaName);
        for (const auto& location : core.layout.locations)
            core.files.push_back(base + location);
    } else {
        core.header = true;
        for (const auto& [name, size] : sizes)
            if (name == "taxon.txt" || name.ends_with("/taxon.txt")) core.files = {name};
        if (core.files.empty() && sizes.size() == 1) core.files = {sizes.begin()->first};
        if (core.files.empty())
            throw CRefusalNC{"The archive " + source + " holds neither meta.xml nor taxon.txt."};
    }
    for (const auto& f : core.files) {
        const auto it = sizes.find(f);
        if (it == sizes.end()) throw CRefusalNC{"The archive " + source + " holds no file " + f + "."};
        core.bytes += std::max<int64_t>(it->second, 0);
    }
    return core;
}

// The source of one file of the core.
std::unique_ptr<CByteSourceNC> OpenCoreFile(const std::string& source, bool archive,
                                            const std::string& file) {
    if (!archive) return std::make_unique<CFileSourceNC>(file);
    CArchivePtr a = OpenArchive(source);
    archive_entry* entry = nullptr;
    while (archive_read_next_header(a.get(), &entry) == ARCHIVE_OK)
        if (archive_entry_pathname(entry) == file)
            return std::make_unique<CEntrySourceNC>(std::move(a), file);
    throw CRefusalNC{"The archive " + source + " holds no file " + file + "."};
}

std::string Trimmed(std::string s) {
    const auto b = s.find_first_not_of(" \t");
    if (b == std::string::npos) return {};
    const auto e = s.find_last_not_of(" \t\r");
    return s.substr(b, e - b + 1);
}

// The checklist's word for a taxonomic status: accepted, synonym, or the file's own in lower case.
std::string StatusWord(const std::string& status) {
    std::string l;
    for (const char c : status)
        l += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    if (l == "accepted" || l == "valid") return "accepted";
    if (l.find("synonym") != std::string::npos) return "synonym";
    return l;
}

// Reads the core's records into the insert; answers the names loaded.
int64_t ReadNames(const std::string& source, bool archive, const CCoreNC& core, CStatement& insert,
                  CProgressNC& progress) {
    constexpr std::size_t kColumns = std::size(kChecklistTerms);
    int64_t names = 0, bytesBefore = 0;
    std::vector<std::string> cells;
    for (const std::string& file : core.files) {
        auto bytes = OpenCoreFile(source, archive, file);
        // The column of each term; -1 where none holds it.
        std::array<int, kColumns> column{};
        column.fill(-1);
        std::array<std::string, kColumns> fixed{};
        char sep = core.layout.fieldsTerminatedBy.empty() ? '\t' : core.layout.fieldsTerminatedBy[0];
        int quote = core.layout.fieldsEnclosedBy.empty()
                        ? -1
                        : static_cast<unsigned char>(core.layout.fieldsEnclosedBy[0]);
        std::vector<std::string> header;
        if (core.header) {
            // The separator of a header line: a semicolon or a tab where it holds one, else a comma.
            CRecordReaderNC probe(*bytes, '\n', -1);
            std::vector<std::string> line;
            if (!probe.Next(line) || line.empty()) continue;
            std::string first = line[0];
            if (first.starts_with("\xEF\xBB\xBF")) first.erase(0, 3);
            sep = first.find(';') != std::string::npos    ? ';'
                  : first.find('\t') != std::string::npos ? '\t'
                                                          : ',';
            quote = sep == '\t' ? -1 : '"';
            std::string cell;
            for (const char c : first + sep) {
                if (c == sep) {
                    header.push_back(DwcTermName(Trimmed(cell)));
                    cell.clear();
                } else if (c != '"' && c != '\r') {
                    cell += c;
                }
            }
            for (std::size_t t = 0; t < kColumns; ++t)
                for (std::size_t c = 0; c < header.size(); ++c)
                    if (header[c] == kChecklistTerms[t]) column[t] = static_cast<int>(c);
            bytes = OpenCoreFile(source, archive, file); // read again from its first line
        }
        if (!core.header) {
            for (const auto& [c, term] : core.layout.terms)
                for (std::size_t t = 0; t < kColumns; ++t)
                    if (term == kChecklistTerms[t]) column[t] = static_cast<int>(c);
            for (const auto& [term, value] : core.layout.fixed)
                for (std::size_t t = 0; t < kColumns; ++t)
                    if (term == kChecklistTerms[t]) fixed[t] = value;
            if (column[0] < 0 && core.layout.idIndex) column[0] = static_cast<int>(*core.layout.idIndex);
        }
        if (column[1] < 0 && column[7] < 0)
            throw CRefusalNC{"The file " + file + " of " + source + " has no column scientificName."};
        CRecordReaderNC reader(*bytes, sep, quote);
        for (int skip = core.header ? 1 : core.layout.ignoreHeaderLines; skip > 0; --skip)
            if (!reader.Next(cells)) break;
        std::array<std::string, kColumns> v;
        while (reader.Next(cells)) {
            if (cells.size() == 1 && Trimmed(cells[0]).empty()) continue;
            for (std::size_t t = 0; t < kColumns; ++t)
                v[t] = column[t] >= 0 && static_cast<std::size_t>(column[t]) < cells.size()
                           ? Trimmed(cells[static_cast<std::size_t>(column[t])])
                           : fixed[t];
            std::string& name = v[1];
            if (name.empty()) {
                // A name given only in its parts.
                for (const std::size_t t : {std::size_t{7}, std::size_t{8}, std::size_t{9}})
                    if (!v[t].empty()) name += (name.empty() ? "" : " ") + v[t];
                if (name.empty()) continue;
            }
            const CNameKeyNC key = NameKeyOf(name, v[2], DwcRankOf(v[3]));
            v[4] = StatusWord(v[4]);
            for (std::size_t t = 0; t < kColumns; ++t)
                insert.BindTextNoCopy(static_cast<int>(t) + 1, v[t]);
            insert.BindTextNoCopy(11, key.key);
            insert.BindTextNoCopy(12, key.genusKey);
            insert.Step();
            insert.Reset();
            if (++names % 4096 == 0) progress.StepOrStop(bytesBefore + reader.BytesRead());
        }
        bytesBefore += reader.BytesRead();
    }
    return names;
}

} // namespace

std::string TodayText() {
    const auto days = std::chrono::floor<std::chrono::days>(std::chrono::system_clock::now());
    const std::chrono::year_month_day ymd(days);
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(ymd.year()),
                  static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()));
    return text;
}

COutcomeNC LoadChecklist(CUserInteractionNC& port, const std::string& source,
                         const std::string& checklistPath, const std::string& loadedOn) {
    const std::string loading = checklistPath + ".loading";
    std::error_code ec;
    try {
        std::error_code exists;
        if (!fs::exists(source, exists)) throw CRefusalNC{"There is no file " + source + "."};
        const bool archive = !fs::is_directory(source, exists) && IsArchive(source);
        const CCoreNC core = FindCore(source, archive);
        if (const fs::path parent = fs::path(checklistPath).parent_path(); !parent.empty())
            fs::create_directories(parent, ec);
        fs::remove(loading, ec);
        int64_t names = 0;
        {
            CDatabase db;
            db.Create(loading);
            // A file nobody else sees until it is complete: no journal, no syncs while it fills.
            db.Execute("PRAGMA journal_mode=OFF");
            db.Execute("PRAGMA synchronous=OFF");
            db.Execute("PRAGMA cache_size=-65536");
            CProgressNC progress(port, kLoadChecklistCaption, "names", std::max<int64_t>(core.bytes, 1));
            CTransaction transaction(db);
            CreateChecklistTables(db);
            CStatement insert(db,
                              "INSERT INTO [names]([taxonID],[scientificName],[authorship],[rank],[status],"
                              "[acceptedID],[family],[genus],[epithet],[infraspecificEpithet],[nameKey],"
                              "[genusKey]) VALUES (?1,?2,?3,?4,?5,?6,?7,?8,?9,?10,?11,?12)");
            names = ReadNames(source, archive, core, insert, progress);
            if (names == 0) throw CRefusalNC{"The file " + source + " holds no taxon names."};
            {
                CSqlProgressNC indexing(db, progress);
                CreateChecklistIndexes(db);
                indexing.End();
            }
            WriteChecklistInfo(db, {loadedOn.empty() ? TodayText() : loadedOn, source, names});
            transaction.Commit();
            progress.Finish();
        }
        fs::rename(loading, checklistPath, ec);
        if (ec) throw CRefusalNC{"The checklist " + checklistPath + " cannot be replaced: " + ec.message()};
        if (ChecklistFamiliesPath() == checklistPath) UseChecklistFamilies(checklistPath);
        return COutcomeNC::Done(names);
    } catch (const CRefusalNC& r) {
        fs::remove(loading, ec);
        port.ShowMessage(r.message, kLoadChecklistCaption);
        return COutcomeNC::Of(OutcomeKind::Refused, r.message);
    } catch (const CEngineError& e) {
        fs::remove(loading, ec);
        return FailureOutcome(port, e, e.Description());
    }
}

} // namespace nc
