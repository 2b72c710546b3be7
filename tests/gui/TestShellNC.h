#pragma once
// The program's main window with a scripted port and an in-memory settings
// store, as the GUI tests drive it; the service panels registered as the program does.
#include "core/app/CMemorySettingsStoreNC.h"
#include "core/port/CScriptedInteractionNC.h"
#include "gui/app/CChildFrame.h"
#include "gui/app/CMainFrame.h"
#include "gui/service/ServicePanelsNC.h"

#include <QCoreApplication>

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

} // namespace nc::test
