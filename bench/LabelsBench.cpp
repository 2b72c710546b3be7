// Labels into a PDF: 10,000 herbarium sheet labels drawn page by page, timed against reading the
// same records with plain SQLite, and the peak memory of the run in a fresh process.
#include "BenchSupport.h"

#include "core/engine/CDatabase.h"
#include "core/labels/LabelRunNC.h"
#include "core/port/CScriptedInteractionNC.h"
#include "render/LabelOutputNC.h"

#include <sqlite3.h>

#include <QGuiApplication>

#include <cstdio>
#include <filesystem>
#include <fstream>

namespace nc::bench {

namespace {

// The number of labels each run draws; it bounds the record filter, the number of copies, and the
// record count the memory child accepts.
constexpr int kLabels = 10000;

// As many records as make the labels: the first ones, with enough copies of each when there are fewer.
CLabelRunOptionsNC Options(int64_t records) {
    CLabelRunOptionsNC o;
    o.perDuplicates = false;
    // Copies are a ceiling division, so records times copies reaches kLabels: 3,000 records give
    // (10,000 + 2,999) / 3,000 = 4 copies, so 12,000 labels; 10,000 or more records give 1 copy.
    o.copies = records >= kLabels ? 1 : static_cast<int>((kLabels + records - 1) / records);
    o.filter = "[ID]<=" + std::to_string(kLabels);
    return o;
}

// Opens the database read-only and shared, loads the herbarium-a4 template and writes the PDF. A
// QGuiApplication must already exist, so both callers make a CGuiRun first.
bool WritePdf(const std::string& dbPath, const std::string& pdf, int64_t records) {
    CScriptedInteractionNC port;
    CDatabase db;
    db.Open(dbPath, {.exclusive = false, .readOnly = true});
    const auto read = LoadLabelTemplate("herbarium-a4");
    CLabelRunStatsNC stats;
    const COutcomeNC outcome = WriteLabelPdf(port, db, *read.labelTemplate, Options(records), pdf, stats);
    if (!outcome.IsDone()) std::fprintf(stderr, "labels failed: %s\n", outcome.message.c_str());
    return outcome.IsDone();
}

// The application object the drawing needs, on the offscreen platform.
int& Offscreen(int& argc) {
    // Called from CGuiRun's initializer list, so the platform is set before QGuiApplication is
    // built. argc is passed through because that constructor takes it by reference.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    return argc;
}

// Members are built in declaration order, so argc, name and argv exist before app does and live as
// long as it.
struct CGuiRun {
    CGuiRun() : app(Offscreen(argc), argv) {}
    int argc = 1;
    char name[16] = "bench";
    char* argv[2] = {name, nullptr};
    QGuiApplication app;
};

void LabelsPdf(Context& c) {
    const std::string pdf = c.dir + "/labels.pdf";
    const int64_t records = std::min<int64_t>(c.data.records, kLabels);
    const std::string childOut = c.dir + "/labels-child.pdf";
    double ours = 0, plain = 0;
    {
        // The application lives only inside this block, so it is gone before the report and the
        // child process run.
        CGuiRun gui;
        // Each side is timed once, not best of several runs.
        ours = Seconds([&] { WritePdf(c.data.path, pdf, records); });
        plain = Seconds([&] {
            CPlainConnection db(c.data.path, true);
            sqlite3_stmt* st = nullptr;
            sqlite3_prepare_v2(db.Handle(),
                               ("SELECT * FROM [Collections] WHERE [ID]<=" + std::to_string(kLabels)).c_str(),
                               -1, &st, nullptr);
            int64_t bytes = 0;
            while (sqlite3_step(st) == SQLITE_ROW)
                for (int i = 0; i < sqlite3_column_count(st); ++i)
                    bytes += sqlite3_column_bytes(st, i);
            sqlite3_finalize(st);
            // The summed byte count is tested so that the reading loop has a result that is used.
            if (bytes < 0) std::puts("");
        });
    }
    Report("labels_pdf", ours, plain,
           "10,000 herbarium sheet labels (four to an A4 page) into a PDF, against reading the same records "
           "with plain SQLite");
    // Pages are kLabels over four, rounded up: (10,000 + 3) / 4 = 2,500.
    std::printf("labels_pdf_seconds: %.1f s  (%d labels, %lld pages, a %.1f MB PDF; target at most 60 s)\n",
                ours, kLabels, static_cast<long long>((kLabels + 3) / 4),
                static_cast<double>(std::filesystem::file_size(pdf)) / (1024.0 * 1024.0));
    // The child, started with --labels-pdf-memory-child, prints its rise in kB. A negative value
    // is not reported.
    const long rise =
        FreshProcessNumber(c, {"--labels-pdf-memory-child", c.data.path, childOut, std::to_string(records)});
    if (rise >= 0)
        std::printf(
            "labels_pdf_memory: %.1f MB  (peak memory of the run above the program before it; target at "
            "most 150 MB)\n",
            rise / 1024.0);
    std::fflush(stdout);
    std::filesystem::remove(pdf);
    std::filesystem::remove(childOut);
}

} // namespace

int LabelsPdfMemoryChild(const std::vector<std::string>& args) {
    // Exit code 64 for wrong arguments: exactly a database, a PDF path and a record count are
    // expected.
    if (args.size() != 3) return 64;
    // The count must be 1 to kLabels, which keeps the division in Options away from zero.
    const std::optional<int64_t> records = ParseCount(args[2], 1, kLabels);
    if (!records) return 64;
    CGuiRun gui;
    std::ofstream("/proc/self/clear_refs") << "5"; // the peak from here on: the start-up's own is not counted
    const long before = PeakKb();
    if (!WritePdf(args[0], args[1], *records)) return 1;
    // The peak rise in kB, the one line this process prints on success.
    std::printf("%ld\n", PeakKb() - before);
    return 0;
}

void AddLabelBenchmarks(BenchmarkTable& table) {
    table.insert({"labels_pdf", LabelsPdf});
}

} // namespace nc::bench
