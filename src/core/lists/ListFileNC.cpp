/*
 * Writes lists row by row into comma-separated or workbook files, and answers the questions around
 * them: a path's format, its extension, the chooser filter and whether a text is a plain number.
 * OpenListFile returns a writer only when its file opened. The caller then gives Row the header
 * and each row in order and ends with Finish; a failure leaves its reason in Error. The workbook
 * writer switches to the C numeric locale while writing rows and closing.
 */
#include "core/lists/ListFileNC.h"

#include "core/lists/CsvText.h"

#include <xlsxwriter.h>

#include <array>
#include <charconv>
#include <clocale>
#include <cstdio>
#include <fstream>
#include <locale.h>

namespace nc {

namespace {

// Only text is lowered, and only ASCII letters, so end must be given in lower case; "LIST.CSV"
// matches ".csv".
bool EndsWithNoCase(std::string_view text, std::string_view end) {
    if (text.size() < end.size()) return false;
    text.remove_prefix(text.size() - end.size());
    for (size_t i = 0; i < end.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != end[i]) return false;
    }
    return true;
}

class CCsvListFileNC : public CListFileWriterNC {
public:
    // Binary mode keeps the CR LF that CsvRow ends each record with unchanged, and trunc empties a
    // file already there.
    explicit CCsvListFileNC(const std::string& path) : m_out(path, std::ios::binary | std::ios::trunc) {}
    bool IsOpen() const { return m_out.is_open(); }
    bool Row(const std::vector<std::string>& cells) override {
        m_out << CsvRow(cells);
        // A failed write leaves the stream failed, so every later Row and Finish answer false too.
        return static_cast<bool>(m_out);
    }
    bool Finish() override {
        m_out.close();
        if (m_out) return true;
        m_error = "The file cannot be written.";
        return false;
    }

private:
    std::ofstream m_out;
};

// libxlsxwriter prints numbers with the C library, which follows the numeric locale of the
// thread: the file must hold "1.5" under a German locale too.
class CNumericCLocale {
public:
    CNumericCLocale() {
        // uselocale changes only the calling thread, so other threads keep their own number
        // formatting meanwhile.
        m_c = newlocale(LC_NUMERIC_MASK, "C", static_cast<locale_t>(nullptr));
        if (m_c) m_before = uselocale(m_c);
    }
    ~CNumericCLocale() {
        if (!m_c) return;
        // The previous locale comes back before the C one is freed, since a locale still in use
        // must not be freed.
        uselocale(m_before);
        freelocale(m_c);
    }
    CNumericCLocale(const CNumericCLocale&) = delete;
    CNumericCLocale& operator=(const CNumericCLocale&) = delete;

private:
    locale_t m_c = static_cast<locale_t>(nullptr);
    locale_t m_before = static_cast<locale_t>(nullptr);
};

// One sheet written row by row with constant memory: each finished row goes to a temporary file.
class CXlsxListFileNC : public CListFileWriterNC {
public:
    CXlsxListFileNC(const std::string& path, const CListFileOptionsNC& options) : m_options(options) {
        lxw_workbook_options o{};
        // In constant-memory mode a row is flushed once a later one starts, so rows must come in
        // order and none can be revisited.
        o.constant_memory = LXW_TRUE;
        m_book = workbook_new_opt(path.c_str(), &o);
        if (!m_book) return;
        m_sheet = workbook_add_worksheet(m_book, "List");
        m_bold = workbook_add_format(m_book);
        if (m_bold) format_set_bold(m_bold);
        if (m_sheet) worksheet_freeze_panes(m_sheet, 1, 0);
    }
    ~CXlsxListFileNC() override {
        if (m_book) {
            // Not finished: the workbook is closed all the same, so that its memory goes.
            CNumericCLocale c;
            workbook_close(m_book);
        }
    }
    bool IsOpen() const { return m_book && m_sheet; }

    bool Row(const std::vector<std::string>& cells) override {
        // An earlier failure sticks: no row is written once m_error is set.
        if (!m_error.empty()) return false;
        if (m_row >= LXW_ROW_MAX) {
            m_error = "A workbook sheet holds at most 1,048,576 rows.";
            return false;
        }
        CNumericCLocale c;
        const auto row = static_cast<lxw_row_t>(m_row);
        for (size_t i = 0; i < cells.size() && i < LXW_COL_MAX; ++i) {
            const std::string& text = cells[i];
            const auto col = static_cast<lxw_col_t>(i);
            lxw_error e = LXW_NO_ERROR;
            double number = 0;
            // Row 0 is the header: each cell a bold text, even one that looks like a number.
            if (m_row == 0) {
                e = worksheet_write_string(m_sheet, row, col, text.c_str(), m_bold);
            } else if (text.empty()) {
                // An empty value leaves its cell blank.
                continue;
            } else if (TakesNumbers(i) && PlainNumber(text, number)) {
                e = worksheet_write_number(m_sheet, row, col, number, nullptr);
            } else {
                e = worksheet_write_string(m_sheet, row, col, text.c_str(), nullptr);
            }
            if (e == LXW_ERROR_MAX_STRING_LENGTH_EXCEEDED) {
                m_error = "Row " + std::to_string(m_row) +
                          " holds a value longer than the 32,767 characters " + "a workbook cell can take.";
                return false;
            }
            if (e != LXW_NO_ERROR) {
                m_error = lxw_strerror(e);
                return false;
            }
        }
        ++m_row;
        return true;
    }

    bool Finish() override {
        if (!m_book) return m_error.empty();
        CNumericCLocale c;
        const lxw_error e = workbook_close(m_book);
        // Clearing m_book keeps the destructor from closing the workbook again.
        m_book = nullptr;
        // A row that failed earlier decides the answer even when closing succeeded.
        if (!m_error.empty()) return false;
        if (e == LXW_NO_ERROR) return true;
        m_error = lxw_strerror(e);
        return false;
    }

private:
    bool TakesNumbers(size_t column) const {
        // Example: with options {Text}, column 0 takes only texts and columns 1 onward take
        // numbers.
        return column >= m_options.columns.size() || m_options.columns[column] == ListColumnKind::Number;
    }

    CListFileOptionsNC m_options;
    lxw_workbook* m_book = nullptr;
    lxw_worksheet* m_sheet = nullptr;
    lxw_format* m_bold = nullptr;
    int64_t m_row = 0;
};

} // namespace

ListFileFormat ListFileFormatOf(std::string_view path) {
    if (EndsWithNoCase(path, ".csv")) return ListFileFormat::Csv;
    if (EndsWithNoCase(path, ".xlsx")) return ListFileFormat::Xlsx;
    return ListFileFormat::Text;
}

std::string ListFileExtension(ListFileFormat format) {
    switch (format) {
    case ListFileFormat::Csv:
        return "csv";
    case ListFileFormat::Xlsx:
        return "xlsx";
    case ListFileFormat::Text:
        break;
    }
    return "txt";
}

std::string ListFileFilter(ListFileFormat first) {
    const std::array<std::pair<ListFileFormat, const char*>, 3> all{{
        {ListFileFormat::Text, "Text files (*.txt)"},
        {ListFileFormat::Csv, "Comma-separated values (*.csv)"},
        {ListFileFormat::Xlsx, "Excel workbooks (*.xlsx)"},
    }};
    std::string filter;
    // Example: Csv first gives "Comma-separated values (*.csv);;Text files (*.txt);;Excel
    // workbooks (*.xlsx)".
    for (const auto& [format, text] : all)
        if (format == first) filter = text;
    for (const auto& [format, text] : all)
        if (format != first) filter += std::string(";;") + text;
    return filter;
}

bool PlainNumber(std::string_view text, double& value) {
    if (text.empty() || text.size() > 40) return false;
    size_t i = text[0] == '-' ? 1 : 0;
    // After an optional "-" the text must start with a digit and hold only digits and ".", so
    // "1e3", ".5" and "inf" are texts before from_chars is asked.
    if (i >= text.size() || text[i] < '0' || text[i] > '9') return false;
    for (size_t j = i; j < text.size(); ++j)
        if ((text[j] < '0' || text[j] > '9') && text[j] != '.') return false;
    double v = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    // The parse must cover the whole text: "1.2.3" stops after "1.2" and is refused.
    if (ec != std::errc() || end != text.data() + text.size()) return false;
    // Only the shortest form: "007" and "1.50" are written as someone wrote them, so they are texts.
    std::array<char, 400> buffer{};
    // Fixed form without a precision gives the shortest digits that read back as v: "12.25" prints
    // as "12.25" and is a number, while "1.50" prints as "1.5" and stays a text.
    const auto [out, oec] =
        std::to_chars(buffer.data(), buffer.data() + buffer.size(), v, std::chars_format::fixed);
    if (oec != std::errc() ||
        std::string_view(buffer.data(), static_cast<size_t>(out - buffer.data())) != text)
        return false;
    value = v;
    return true;
}

std::unique_ptr<CListFileWriterNC> OpenListFile(ListFileFormat format, const std::string& path,
                                                const CListFileOptionsNC& options, std::string& error) {
    // A format other than Csv or Xlsx ends, like a writer whose file did not open, in the null
    // answer below.
    error.clear();
    if (format == ListFileFormat::Csv) {
        auto csv = std::make_unique<CCsvListFileNC>(path);
        if (csv->IsOpen()) return csv;
    } else if (format == ListFileFormat::Xlsx) {
        auto xlsx = std::make_unique<CXlsxListFileNC>(path, options);
        if (xlsx->IsOpen()) return xlsx;
    }
    error = "The file " + path + " cannot be created.";
    return nullptr;
}

} // namespace nc
