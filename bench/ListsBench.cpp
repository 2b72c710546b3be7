// The lists on generated data: a frequency list and a three-field list into a file, each against
// the plain SQLite statement and loop that give the same lines, and the memory of a preview that
// shows a long list, read in fresh processes.
#include "BenchSupport.h"

#include "core/app/CMemorySettingsStoreNC.h"
#include "core/app/CNerivoCollectionsDoc.h"
#include "core/db/NumberConversions.h"
#include "core/engine/CDatabase.h"
#include "core/engine/CStatement.h"
#include "core/lists/TableExportNC.h"
#include "core/port/CScriptedInteractionNC.h"
#include "core/views/ListsNC.h"
#include "gui/app/CAppContextNC.h"
#include "gui/lists/CPreview.h"

#include <QApplication>
#include <QImage>
#include <QScrollBar>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sqlite3.h>
#include <string>

namespace nc::bench {

namespace {

// A port as the windows use it: progress reported a few times a second, never stopped.
class QuietPort : public CScriptedInteractionNC {
public:
    void ProgressStart(const std::string&, const std::string&, int64_t, ProgressUnit) override {}
    bool ProgressStep(int64_t) override { return true; }
    int ProgressIntervalMs() const override { return 50; }
};

// Looks up the Collections field descriptors and keeps those whose plain name is asked for. They
// come in the order of plainNames because that loop is the outer one. A name with no matching
// field is left out without notice.
CFieldListRequestNC Request(const std::vector<std::string>& plainNames, bool frequency) {
    QuietPort port;
    CFieldListRequestNC request;
    FieldDescriptors(port, "Collections", 0, request.tableFields);
    for (const auto& n : plainNames)
        for (const auto& f : request.tableFields)
            if (f.PlainName() == n) request.fields.push_back(f);
    request.frequency = frequency;
    return request;
}

void OurList(CDatabase& db, const CFieldListRequestNC& request, const std::string& path) {
    QuietPort port;
    // Truncated on each call, so each run leaves only its own list in the file that is compared
    // afterwards.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    CExportListSinkNC sink(out);
    if (!RunFieldList(port, db, request, sink).IsDone())
        std::fprintf(stderr, "%s\n", port.LastText().c_str());
}

// The same lines from a plain statement: each value as the program writes it.
void PlainList(const CPlainConnection& db, const std::string& sql, const std::vector<std::string>& header,
               const std::string& path) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    // The header has to match what the program's export sink writes, or SameFile reports a
    // difference. It is a first line of one semicolon per column (two for the frequency list),
    // then the column titles.
    out << std::string(header.size(), ';') << '\n' << ExportLine(header);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db.Handle(), sql.c_str(), -1, &st, nullptr);
    std::string line;
    const int n = sqlite3_column_count(st);
    while (sqlite3_step(st) == SQLITE_ROW) {
        line.clear();
        for (int i = 0; i < n; ++i) {
            // Each cell is turned into text as the program writes it: NULL as an empty cell,
            // integers in decimal, floats through DoubleText, and everything else as the column's
            // text.
            switch (sqlite3_column_type(st, i)) {
            case SQLITE_NULL:
                AppendExportCell(line, "");
                break;
            case SQLITE_INTEGER:
                AppendExportCell(line, std::to_string(sqlite3_column_int64(st, i)));
                break;
            case SQLITE_FLOAT:
                AppendExportCell(line, DoubleText(sqlite3_column_double(st, i)));
                break;
            default:
                AppendExportCell(line, reinterpret_cast<const char*>(sqlite3_column_text(st, i)));
            }
        }
        // The line is built in one reused string and written once per row.
        line += '\n';
        out << line;
    }
    sqlite3_finalize(st);
}

// Reads both files whole into memory and compares them byte for byte.
bool SameFile(const std::string& a, const std::string& b) {
    std::ifstream x(a, std::ios::binary), y(b, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(x), {}) ==
           std::string(std::istreambuf_iterator<char>(y), {});
}

void Compare(Context& c, const std::string& name, const std::vector<std::string>& fields, bool frequency,
             const std::string& plainSql, const std::vector<std::string>& header, const std::string& what) {
    CDatabase db;
    // Both connections and the request are made before timing, so opening and the field lookup are
    // not counted.
    db.Open(c.data.path);
    const CPlainConnection plainDb(c.data.path);
    const CFieldListRequestNC request = Request(fields, frequency);
    const std::string ours = c.dir + "/ours.txt", plain = c.dir + "/plain.txt";
    auto [a, b] = BestOf(
        3, [&] { OurList(db, request, ours); }, [&] { PlainList(plainDb, plainSql, header, plain); });
    // A difference is only warned about; the times are reported either way.
    if (!SameFile(ours, plain)) std::fprintf(stderr, "%s: the two files differ\n", name.c_str());
    Report(name, a, b, what);
}

void FrequencyList(Context& c) {
    // The plain side sorts by the listed fields so its lines can come in the same order as the
    // program's; the files are compared for that.
    Compare(c, "list_frequency_file", {"SpeciesName"}, true,
            "SELECT [SpeciesName],COUNT(*) FROM [Collections] GROUP BY [SpeciesName] ORDER BY [SpeciesName]",
            {"Species name", "Frequency"},
            "frequency list of the species names of all records into a file, against GROUP BY and the same "
            "writing; target at most 1.5");
}

void ThreeFieldList(Context& c) {
    Compare(c, "list_three_fields_file", {"SpeciesName", "Locality", "Latitude"}, false,
            "SELECT [SpeciesName],[Locality],[Latitude] FROM [Collections] ORDER BY "
            "[SpeciesName],[Locality],[Latitude]",
            {"Species name", "Locality", "Latitude"},
            "three fields of all records into a file, against SELECT and a plain loop writing the same "
            "lines; target at most 2");
}

// The order matters: PreviewMemory reads peak[0], peak[1] and peak[2] as empty, built and shown.
const char* const kPreviewCases[] = {"empty", "built", "shown"};

// A preview window, empty or showing the list of rows records (three fields), scrolled from top to
// bottom; prints its peak memory in kB. The list is built (and kept until the end) also when it is
// not shown, so that the difference is the preview's own.
int PreviewPeak(const std::string& db, int rows, const std::string& what) {
    // Set before QApplication is constructed, so the window needs no display.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    int argc = 1;
    char name[] = "nerivocollections-bench";
    char* argv[] = {name, nullptr};
    QApplication app(argc, argv);
    QuietPort port;
    CMemorySettingsStoreNC settings;
    CAppContextNC context{port, settings, {}, {}};
    CNerivoCollectionsDoc doc;
    CPreview preview(context, doc);
    preview.resize(1200, 900);
    preview.show();
    // A view of the form kind that ignores updates. It is the sender of the notice that hands the
    // list to the preview.
    struct Form : CViewNC {
        void OnUpdate(CViewNC*, int, const CZelle&) override {}
        ViewKind Kind() const override { return ViewKind::CollectionsForm; }
    } form;
    doc.AddView(&preview);
    doc.AddView(&form);
    // Processes the events of showing the window before any list is built.
    QCoreApplication::processEvents();
    // Declared outside the if, so the built list stays in memory until the peak is read, in the
    // built case as well as the shown one.
    CTableListSinkNC sink;
    if (what != "empty") {
        CDatabase database;
        database.Open(db);
        CFieldListRequestNC request = Request({"SpeciesName", "Locality", "Latitude"}, false);
        // Only IDs up to rows enter the list, so it holds at most rows records.
        request.filter = "[ID]<=" + std::to_string(rows);
        if (!RunFieldList(port, database, request, sink).IsDone()) {
            std::fprintf(stderr, "%s\n", port.LastText().c_str());
            return 1;
        }
    }
    if (what == "shown") {
        CZelle hint;
        // The hint points into the sink's table, so the sink must outlive the preview's use of it.
        hint.table = &sink.table;
        hint.columns = sink.columns;
        hint.rows = sink.rows;
        doc.UpdateAllViews(&form, Notice::ListToPreview, hint);
    }
    QImage shot(preview.viewport()->size(), QImage::Format_RGB32);
    QScrollBar* bar = preview.verticalScrollBar();
    // About 200 scroll positions from top to bottom: a maximum of 10,000 gives steps of 50, and a
    // maximum below 200 gives steps of 1. Each position is rendered into shot so the rows are
    // painted.
    for (int v = 0; v <= bar->maximum(); v += std::max(1, bar->maximum() / 200)) {
        bar->setValue(v);
        preview.viewport()->render(&shot);
    }
    std::printf("%ld\n", PeakKb());
    return 0;
}

void PreviewMemory(Context& c) {
    constexpr double kTargetMb = 64;
    // At most 100,000 rows, fewer when the data has fewer records.
    const int rows = static_cast<int>(std::min<int64_t>(100000, c.data.records));
    long peak[3];
    for (int k = 0; k < 3; ++k)
        peak[k] = FreshProcessNumber(
            c, {"--preview-memory-child", c.data.path, std::to_string(rows), kPreviewCases[k]});
    const long empty = peak[0], built = peak[1], shown = peak[2];
    // If any child gave no number, nothing is printed.
    if (empty < 0 || built < 0 || shown < 0) return;
    // shown minus built is the preview's own share, and shown minus empty adds the list. For
    // example, 230,000 kB against 200,000 kB gives 29.3 MB.
    const double preview = (shown - built) / 1024.0, withList = (shown - empty) / 1024.0;
    std::printf("preview_memory: %.1f MB  (peak memory of a preview showing a %d-row list of three fields, "
                "scrolled from top to bottom, above an empty preview beside the same list, each in a "
                "fresh process; %ld kB against %ld kB; target at most %.0f MB, %.1f MB to spare)\n",
                preview, rows, shown, built, kTargetMb, kTargetMb - preview);
    std::printf("list_and_preview_memory: %.1f MB  (the same with the building of the list in its table "
                "counted, above an empty preview alone; %ld kB against %ld kB; target at most %.0f MB, "
                "%.1f MB to spare)\n",
                withList, shown, empty, kTargetMb, kTargetMb - withList);
    std::fflush(stdout);
}

} // namespace

int PreviewMemoryChild(const std::vector<std::string>& args) {
    // With fewer or more than three arguments, rows is empty, so the || stops before args[2] is
    // read. rows may be 0 to INT_MAX.
    const std::optional<int64_t> rows = args.size() == 3 ? ParseCount(args[1], 0, INT_MAX) : std::nullopt;
    if (!rows ||
        std::find(std::begin(kPreviewCases), std::end(kPreviewCases), args[2]) == std::end(kPreviewCases))
        return 64;
    return PreviewPeak(args[0], static_cast<int>(*rows), args[2]);
}

void AddListBenchmarks(BenchmarkTable& table) {
    table.insert({{"list_frequency_file", FrequencyList},
                  {"list_three_fields_file", ThreeFieldList},
                  {"preview_memory", PreviewMemory}});
}

} // namespace nc::bench
