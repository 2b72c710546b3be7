#pragma once
// The About box: versions, the web site and the contact addresses.
#include <QDialog>

namespace nc {

class CUserInteractionNC;

class CAboutDialog : public QDialog {
    Q_OBJECT
public:
    static constexpr const char* WebSite = "https://nerivolab.example/nerivocollections";
    static constexpr const char* Addresses[2] = {"support@nerivolab.example", "data@nerivolab.example"};

    CAboutDialog(CUserInteractionNC& port, QWidget* parent = nullptr);
    // The text handed to the system to start a message to address.
    static QString MailText(const QString& address);

private:
    void Open(const QString& what);
    CUserInteractionNC& m_port;
};

} // namespace nc
