#pragma once
// Lists written for other programs: comma-separated text (RFC 4180, UTF-8, CR LF, a header
// row) and spreadsheet workbooks (.xlsx, one sheet, the header row bold and frozen, numbers as
// numbers). A list arrives row by row, the header first, so that a long list never lies in
// memory twice. The program's own semicolon text is written by TableExportNC.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace nc {

enum class ListFileFormat {
    Text, // the program's own export lines, separated by ";"
    Csv,
    Xlsx,
};

// The format a file name asks for by its extension (any letter case); Text for any other.
ListFileFormat ListFileFormatOf(std::string_view path);
// The extension of the format's files, without the dot.
std::string ListFileExtension(ListFileFormat format);
// The file chooser's filter offering every format, the given one first.
std::string ListFileFilter(ListFileFormat first);

// The number a text stands for when it is written as the program writes numbers: an optional
// "-", digits, an optional "." with digits, in the shortest form that reads back as the same
// number ("007", "1.50", "1e3" and "+1" stay texts, as do digits too many for a double).
bool PlainNumber(std::string_view text, double& value);

class CListFileWriterNC {
public:
    virtual ~CListFileWriterNC() = default;
    // One row of the list; the first one is the header.
    virtual bool Row(const std::vector<std::string>& cells) = 0;
    // Completes the file; false when it could not be written. Error() says why.
    virtual bool Finish() = 0;
    const std::string& Error() const { return m_error; }

protected:
    std::string m_error;
};

// How a column's values go into a workbook: numbers as numbers where they are plain numbers,
// or every value as text (a text field holding "12" stays a text).
enum class ListColumnKind { Number, Text };

struct CListFileOptionsNC {
    // Per column; a column without an entry takes plain numbers as numbers.
    std::vector<ListColumnKind> columns;
};

// A writer of the format (Csv or Xlsx) into a new file at path; null, with error set, when the
// file cannot be created.
std::unique_ptr<CListFileWriterNC> OpenListFile(ListFileFormat format, const std::string& path,
                                                const CListFileOptionsNC& options, std::string& error);

} // namespace nc
