#pragma once
// Darwin Core archives as people ship them: a zip or tar (also gzip-, bzip2- or xz-packed), a
// folder, or a single delimited text file with a header of terms. meta.xml is read with an XML
// parser; the core's files are read as streams, never extracted, converted to UTF-8 and split into
// records with their quoting, so that a separator or line break inside quotes stays in its value.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/port/CUserInteractionNC.h"

namespace nc {

// How the files of a core or an extension are laid out, as meta.xml describes them.
struct CDwcFileLayoutNC {
    std::string rowType;                // the class's IRI, http://rs.tdwg.org/dwc/terms/Occurrence
    std::vector<std::string> locations; // read one after the other, each with its header lines
    std::string encoding = "UTF-8";
    std::string fieldsTerminatedBy = ",";
    std::string linesTerminatedBy = "\n";
    std::string fieldsEnclosedBy = "\""; // empty: values are not enclosed
    int ignoreHeaderLines = 0;
    std::string dateFormat;
    std::optional<size_t> idIndex;                // <id> of the core, <coreid> of an extension
    std::map<size_t, std::string> terms;          // short term names by column
    std::map<size_t, std::string> columnDefaults; // the value of an empty cell, by column
    std::map<std::string, std::string> fixed;     // terms with a default value and no column
};

struct CDwcMetaNC {
    CDwcFileLayoutNC core;
    std::vector<CDwcFileLayoutNC> extensions;
};

// meta.xml read; none, with error saying why, when it cannot describe an archive.
std::optional<CDwcMetaNC> ParseDwcMeta(std::string_view xml, std::string& error);

// The short name of a term: "scientificName" of its IRI or of "dwc:scientificName".
std::string DwcTermName(std::string_view term);

// The records of an archive's core, one after the other, in a pass that holds no more than one
// record in memory.
class CDwcArchiveNC {
public:
    // coreKind: the class of the core's records the archive must hold (its row type's short name);
    // a file of them alone is named after it in lower case (occurrence.txt, taxon.txt).
    static constexpr const char* kOccurrence = "Occurrence";
    explicit CDwcArchiveNC(std::string coreKind = kOccurrence);
    ~CDwcArchiveNC();
    CDwcArchiveNC(const CDwcArchiveNC&) = delete;
    CDwcArchiveNC& operator=(const CDwcArchiveNC&) = delete;

    // Opens the archive, folder or text file, reads its description and counts the core's records
    // in a first pass, which meets every limit of the files before anything is imported. False, with
    // Error() set, when it holds no occurrences that can be read.
    // records: how many records the core holds when a pass before has counted them; -1 to count;
    // kUncounted not to count where the sizes of the core's files are known (the pass that reads
    // the records then meets the limits, and its progress goes by bytes).
    static constexpr int64_t kUncounted = -2;
    bool Open(const std::string& path, int64_t records = -1);

    // The core: from meta.xml, or a headed text file's separator and the terms of its header.
    const CDwcFileLayoutNC& Core() const { return m_core; }
    const std::vector<CDwcFileLayoutNC>& Extensions() const { return m_extensions; }

    // The cells of the next record, empty cells of a column with a default filled, and the
    // physical line of its file where the record begins. Lines of blanks and tabs are passed over.
    // False at the end, or when the record cannot be read (then Error() says why).
    bool Next(std::vector<std::string>& cells, int64_t& line);

    const std::string& Error() const { return m_error; }
    int64_t Records() const { return m_records; } // counted when opened; 0 when not
    int64_t RecordsRead() const { return m_recordsRead; }
    // The progress of the pass: in records where they are known, else in bytes of the core's files.
    ProgressUnit Unit() const { return m_coreBytes >= 0 ? ProgressUnit::Bytes : ProgressUnit::Records; }
    int64_t ProgressTotal() const;
    int64_t ProgressDone() const;

    class CSource;
    class CReader;

private:
    bool OpenCore(size_t file);
    bool CountRecords();
    bool TermsFromHeader();
    std::string CoreFileName() const;

    std::string m_coreKind;
    std::unique_ptr<CSource> m_source;
    std::unique_ptr<CReader> m_reader;
    std::string m_base; // the folder inside the archive that holds its files, "" or "dwca-xyz/"
    CDwcFileLayoutNC m_core;
    std::vector<CDwcFileLayoutNC> m_extensions;
    std::vector<std::string> m_coreFiles; // the archive's names of the core's locations
    size_t m_file = 0;                    // the core file being read
    bool m_termsFromHeader = false;       // meta.xml names no columns: the first line does
    std::string m_error;
    int64_t m_records = 0;
    int64_t m_recordsRead = 0;
    int64_t m_coreBytes = -1;  // opened uncounted: the bytes of the core's files
    int64_t m_bytesBefore = 0; // of the core's files read to their end
};

} // namespace nc
