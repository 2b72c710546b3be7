// nerivocollections: the desktop program.
#include "core/app/CommandLineNC.h"
#include "core/app/JetOpeningNC.h"
#include "core/checklist/ChecklistStoreNC.h"
#include "core/service/StructureUpdateNC.h"
#include "gui/CQtInteractionNC.h"
#include "gui/app/CJetProcessConverterNC.h"
#include "gui/app/CMainFrame.h"
#include "gui/app/CQSettingsStoreNC.h"
#include "gui/lists/ListWindowsNC.h"
#include "gui/service/ServicePanelsNC.h"
#include "gui/views/RecordViewsNC.h"

#include "gui/app/CNerivoCollectionsApp.h"

#include <cstdio>
#include <filesystem>

namespace {

std::vector<std::string> Arguments(int argc, char** argv) {
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i)
        args.emplace_back(argv[i]);
    return args;
}

} // namespace

int main(int argc, char** argv) {
    const std::string program =
        std::filesystem::path(argc > 0 ? argv[0] : "nerivocollections").filename().string();
    // --help and --version answer before the toolkit starts: no display, no window.
    const nc::StartRequest early = nc::ParseStartArguments(Arguments(argc, argv));
    if (early.action == nc::StartAction::Help) {
        std::fputs(nc::HelpText(program).c_str(), stdout);
        return 0;
    }
    if (early.action == nc::StartAction::Version) {
        std::fputs(nc::VersionText(program).c_str(), stdout);
        return 0;
    }

    nc::CNerivoCollectionsApp application(argc, argv);
    // What is left once the toolkit has taken its own options (-platform, -style, ...).
    const nc::StartRequest request = nc::ParseStartArguments(Arguments(argc, argv));
    if (request.action == nc::StartAction::Error) {
        std::fprintf(stderr, "%s: %s\nTry '%s --help'.\n", program.c_str(), request.error.c_str(),
                     program.c_str());
        return 2;
    }
    QCoreApplication::setOrganizationName(QStringLiteral("Kestrano"));
    QCoreApplication::setApplicationName(QStringLiteral("NerivoCollections"));
    QCoreApplication::setApplicationVersion(QString::fromStdString(nc::ProgramVersion()));

    nc::CQSettingsStoreNC settings;
    // Once a checklist is loaded, the families of Split species name and the data checks come from it.
    nc::UseChecklistFamilies(nc::ChecklistPath(settings));
    nc::CQtInteractionNC port;
    // Jet files are read by the command-line tool in a process of its own.
    nc::CJetProcessConverterNC jetConverter(nc::CJetProcessConverterNC::DefaultToolPath());
    nc::SetJetConverter(&jetConverter);
    nc::SetStructureUpdateOffer(nc::OfferUpdateOfConverted);
    nc::CAppContextNC context{port, settings, {}, QCoreApplication::applicationDirPath() + "/"};
    nc::CMainFrame frame(context);
    QApplication::setWindowIcon(nc::CMainFrame::ProgramIcon());
    // The windows of the folders below the shell register themselves here, the only place that
    // knows them all.
    nc::RegisterRecordViews(frame);
    nc::RegisterListWindows(frame);
    nc::RegisterServicePanels(frame);
    port.SetParent(&frame);
    port.showHelp = [&frame](const QString& topic) { frame.ShowHelpTopic(topic); };
    port.showPreview = [&frame](const nc::CPreviewListNC& list) {
        return nc::ShowListInPreview(frame, list);
    };
    frame.StartUp(request.file);
    return QApplication::exec();
}
