// nerivocollections: the desktop program.
#include "gui/app/CMainFrame.h"
#include "gui/app/CQSettingsStoreNC.h"
#include "gui/app/CQtInteractionNC.h"
#include "gui/views/RecordViewsNC.h"

#include "gui/app/CNerivoCollectionsApp.h"

int main(int argc, char** argv) {
    nc::CNerivoCollectionsApp application(argc, argv); // the program takes no arguments of its own
    QCoreApplication::setOrganizationName(QStringLiteral("Kestrano"));
    QCoreApplication::setApplicationName(QStringLiteral("NerivoCollections"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/images/nerivocollections.png")));

    nc::CQSettingsStoreNC settings;
    nc::CQtInteractionNC port;
    nc::CAppContextNC context{port, settings, {}, QCoreApplication::applicationDirPath() + "/"};
    nc::CMainFrame frame(context);
    nc::RegisterRecordViews(frame);
    port.SetParent(&frame);
    port.showHelp = [&frame](const QString& topic) { frame.ShowHelpTopic(topic); };
    frame.StartUp();
    return QApplication::exec();
}
