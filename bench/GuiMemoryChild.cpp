// The program's main window with the combined Collections window open, for the memory benchmark.
#include "core/app/CMemorySettingsStoreNC.h"
#include "core/port/CScriptedInteractionNC.h"
#include "gui/app/CMainFrame.h"
#include "gui/views/RecordViewsNC.h"

#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <string>

// Points the database setting at db before StartUp and starts the main window offscreen at 1400 ×
// 1000. It sets combined mode before opening the Collections form, lets 20 rounds of events run,
// and prints the value returned by peak() as one line.
int GuiMemoryChild(const std::string& db, long (*peak)()) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    int argc = 1;
    char name[] = "nerivocollections-bench";
    char* argv[] = {name, nullptr};
    QApplication app(argc, argv);
    nc::CScriptedInteractionNC port;
    nc::CMemorySettingsStoreNC settings;
    settings.WriteText("Database", "DBFilename", db);
    nc::CAppContextNC context{port, settings, {}, QCoreApplication::applicationDirPath() + "/"};
    nc::CMainFrame frame(context);
    nc::RegisterRecordViews(frame);
    frame.resize(1400, 1000);
    frame.StartUp();
    frame.m_combinedCollections = true;
    frame.OpenView(nc::ViewKind::CollectionsForm);
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents();
    std::printf("%ld\n", peak());
    return 0;
}
