#pragma once
// The application object. An engine error that reaches the event loop (a file
// changed or damaged behind the program's back) is reported, and the program goes on.
#include <QApplication>

namespace nc {

class CNerivoCollectionsApp : public QApplication {
public:
    CNerivoCollectionsApp(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

} // namespace nc
