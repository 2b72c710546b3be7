#pragma once
// The program's main window with a scripted port and an in-memory settings
// store, as the GUI tests drive it; the service panels registered as the program does.
#include "core/app/CMemorySettingsStoreNC.h"
#include "core/db/DBStructureFunctionsNC.h"
#include "core/engine/CDatabase.h"
#include "core/port/CScriptedInteractionNC.h"
#include "gui/app/CChildFrame.h"
#include "gui/app/CMainFrame.h"
#include "gui/service/ServicePanelsNC.h"
#include "gui/views/RecordViewsNC.h"

#include <QCoreApplication>
#include <QSize>
#include <QTemporaryDir>
#include <QtGlobal>
#include <string>
#include <vector>

namespace nc::test {

struct Shell {
    CScriptedInteractionNC port;
    CMemorySettingsStoreNC settings;
    CAppContextNC context{port, settings, {}, QCoreApplication::applicationDirPath() + "/"};
    CMainFrame frame{context};

    Shell() { RegisterServicePanels(frame); }

    // The first view of the given class in any window.
    template <class T> T* Find() const {
        for (CChildFrame* c : frame.Children())
            for (CViewNC* v : c->Views())
                if (auto* t = dynamic_cast<T*>(v)) return t;
        return nullptr;
    }
};

// The main window with the record views, started on the database db as the program starts.
struct DataShell : Shell {
    explicit DataShell(const std::string& db, QSize size = {1300, 900}) {
        RegisterRecordViews(frame);
        settings.WriteText("Database", "DBFilename", db);
        frame.resize(size);
        frame.StartUp();
    }
};

// A new database in dir (db1.mdb, db2.mdb, ... as count goes up) with the statements run on it.
inline std::string NewTestDatabase(const QTemporaryDir& dir, int& count,
                                   const std::vector<std::string>& statements) {
    const std::string path = dir.filePath(QStringLiteral("db%1.mdb").arg(++count)).toStdString();
    CScriptedInteractionNC quiet;
    if (!CreateDatabase(quiet, path, true)) qFatal("cannot create a database");
    CDatabase db;
    db.Open(path);
    for (const std::string& sql : statements)
        db.Execute(sql);
    return path;
}

} // namespace nc::test
