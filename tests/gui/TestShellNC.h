#pragma once
// The program's main window with a scripted port and an in-memory settings
// store, as the GUI tests drive it.
#include "core/app/CMemorySettingsStoreNC.h"
#include "core/port/CScriptedInteractionNC.h"
#include "gui/app/CChildFrame.h"
#include "gui/app/CMainFrame.h"

#include <QCoreApplication>

namespace nc::test {

struct Shell {
    CScriptedInteractionNC port;
    CMemorySettingsStoreNC settings;
    CAppContextNC context{port, settings, {}, QCoreApplication::applicationDirPath() + "/"};
    CMainFrame frame{context};

    // The first view of the given class in any window.
    template <class T> T* Find() const {
        for (CChildFrame* c : frame.Children())
            for (CViewNC* v : c->Views())
                if (auto* t = dynamic_cast<T*>(v)) return t;
        return nullptr;
    }
};

} // namespace nc::test
