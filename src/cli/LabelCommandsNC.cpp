// Labels from the command line: the records of a filter as labels of a template in a PDF file.
// The drawing is the program's own rendering library, run on Qt's offscreen platform, so the
// tool needs no display.
#include "cli/CliCommandsNC.h"
#include "core/db/NumberConversions.h"
#include "core/engine/CDatabase.h"
#include "core/labels/LabelRunNC.h"
#include "render/LabelOutputNC.h"

#include <QGuiApplication>

#include <clocale>
#include <cstdlib>
#include <iostream>
#include <memory>

namespace nc {
namespace {

// The application object the drawing needs while the command runs; none when there is one.
std::unique_ptr<QGuiApplication> GuiApplication() {
    if (QGuiApplication::instance()) return nullptr;
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt's notes about the desktop session (no runtime folder, no session bus) are no concern of a
    // command that writes a file; only its errors reach standard error.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
        if (type == QtCriticalMsg || type == QtFatalMsg) std::cerr << text.toStdString() << "\n";
    });
    static int argc = 1;
    static char name[] = "nerivocollections-cli";
    static char* argv[] = {name, nullptr};
    auto app = std::make_unique<QGuiApplication>(argc, argv);
    // Qt takes the user's locale on start; the numbers of the core keep their point.
    std::setlocale(LC_NUMERIC, "C");
    return app;
}

bool ReadCount(const std::optional<std::string>& text, const char* option, int most, int& out) {
    if (!text) return true;
    int32_t n = 0;
    if (ReadInteger(*text, n) != NumberRead::Ok || n < 1 || n > most) {
        std::cerr << option << " takes a whole number from 1 to " << most << ".\n";
        return false;
    }
    out = n;
    return true;
}

int RunLabels(const std::vector<std::string>& args) {
    const auto a = ParseCliArgs(args, {"--template", "--pdf", "--copies", "--start", "--filter", "--sort"},
                                {"--duplicates"});
    if (!a || a->positional.size() != 1 || !a->Value("--template") || !a->Value("--pdf")) return ExitUsage;
    if (a->Has("--duplicates") && a->Value("--copies")) {
        std::cerr << "--copies and --duplicates exclude each other.\n";
        return ExitUsage;
    }
    CLabelRunOptionsNC options;
    options.perDuplicates = a->Has("--duplicates");
    options.filter = a->Value("--filter").value_or("");
    options.sort = a->Value("--sort").value_or("");
    if (!ReadCount(a->Value("--copies"), "--copies", kMaxLabelCopies, options.copies)) return ExitUsage;
    if (!ReadCount(a->Value("--start"), "--start", 10000, options.start)) return ExitUsage;

    const CLabelTemplateReadNC read = LoadLabelTemplate(*a->Value("--template"));
    if (!read.labelTemplate) {
        std::cerr << "The template " << *a->Value("--template") << " is refused. " << read.Message() << "\n";
        return ExitRefused;
    }
    const CLabelTemplateNC& t = *read.labelTemplate;
    if (const std::string fault = LabelOptionsFault(options, t); !fault.empty()) {
        std::cerr << fault << "\n";
        return ExitUsage;
    }
    const auto app = GuiApplication();
    CCliInteractionNC port;
    CDatabase db;
    db.Open(a->positional[0], {.exclusive = false, .readOnly = true});
    const std::string pdf = *a->Value("--pdf");
    CLabelRunStatsNC stats;
    const COutcomeNC outcome = WriteLabelPdf(port, db, t, options, pdf, stats);
    if (!outcome.IsDone() && !outcome.message.empty() && outcome.kind != OutcomeKind::Empty)
        std::cerr << outcome.message << "\n";
    if (!stats.cutIds.empty() && outcome.IsDone()) std::cerr << CutLabelsWarning(stats.cutIds) << "\n";
    const auto count = [](int64_t n, const char* one, const char* many) {
        return std::to_string(n) + " " + (n == 1 ? one : many);
    };
    return FinishCommand(outcome,
                         count(stats.labels, "label", "labels") + " of " +
                             count(stats.records, "record", "records") + " on " +
                             count(stats.pages, "page", "pages") + " written to " + pdf + ".",
                         "No record in filter!");
}

} // namespace

void AddLabelCommands(CCliCommandTableNC& table) {
    table["labels"] = {
        "labels FILE --template NAME|PATH --pdf OUT [--copies N|--duplicates] [--start K] [--filter WHERE] "
        "[--sort ORDER]",
        "Writes the labels of the Collections records of the filter, in the sort order (the order the\n"
        "records were entered without one), into the PDF file OUT. --template names a built-in template\n"
        "(herbarium-a4, herbarium-letter, packet, determination, barcode) or a template file (.json).\n"
        "--copies prints N labels of each record, --duplicates one per duplicate sheet (the Duplicates\n"
        "field); one each by default. --start puts the first label on place K of the first sheet (row\n"
        "by row), to use up a sheet of labels. Text that does not fit even at the template's smallest\n"
        "size is cut with an ellipsis and the records are named on standard error. A template with a\n"
        "fault is refused with its line and reason (exit 1), and nothing is written; a stopped run\n"
        "leaves no file.",
        RunLabels};
}

} // namespace nc
