/*
 * Turns any exception that escapes an event handler into a warning box, so the program keeps
 * running. The constructor also pins the C library's numeric locale after Qt has set the user's
 * locale.
 */
#include "gui/app/CNerivoCollectionsApp.h"

#include "core/engine/CEngineError.h"

#include <QMessageBox>

#include <clocale>
#include <new>

namespace nc {

CNerivoCollectionsApp::CNerivoCollectionsApp(int& argc, char** argv) : QApplication(argc, argv) {
    // Qt has set the user's locale for the C library; numbers keep "." whatever it says.
    std::setlocale(LC_NUMERIC, "C");
}

bool CNerivoCollectionsApp::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const CEngineError& e) {
        QMessageBox::warning(activeWindow(), QStringLiteral("NerivoCollections"),
                             QStringLiteral("Error 000001: the database refused the operation.\n") +
                                 QString::fromStdString(e.Description()));
    } catch (const std::bad_alloc&) {
        // std::bad_alloc derives from std::exception, so its clause must stay before the generic
        // one, or the memory message would never show.
        QMessageBox::warning(activeWindow(), QStringLiteral("NerivoCollections"),
                             QStringLiteral("Error 000003: there is not enough memory for this command.\n"
                                            "It stopped, and what it was writing has not been kept."));
    } catch (const std::exception& e) {
        QMessageBox::warning(activeWindow(), QStringLiteral("NerivoCollections"),
                             QStringLiteral("Error 000002: the operation failed.\n") +
                                 QString::fromUtf8(e.what()));
    }
    // Reached only after a caught exception. The event then counts as not handled, and the event
    // loop goes on.
    return false;
}

} // namespace nc
