/*
 * Builds the About box as one vertical column: a picture, the title in the heading font, the
 * program and database version lines, a short description, one button for the web site and one
 * button per contact address. Each button hands its text to Open, which asks the desktop to open
 * it and reports through the interaction port when nothing takes it. The OK button accepts the
 * dialog.
 */
#include "gui/app/CAboutDialog.h"

#include "core/db/DBStructureFunctionsNC.h"
#include "core/port/CUserInteractionNC.h"
#include "gui/app/CDrawingObjectsNC.h"

#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

namespace nc {

CAboutDialog::CAboutDialog(CUserInteractionNC& port, QWidget* parent) : QDialog(parent), m_port(port) {
    setWindowTitle(QStringLiteral("Information about NerivoCollections"));
    auto* layout = new QVBoxLayout(this);
    auto* icon = new QLabel(this);
    icon->setPixmap(QPixmap(QStringLiteral(":/images/nerivocollections.png")));
    layout->addWidget(icon, 0, Qt::AlignHCenter);
    auto* title = new QLabel(QStringLiteral("NerivoCollections"), this);
    title->setFont(CDrawingObjectsNC::HeadingFont());
    layout->addWidget(title, 0, Qt::AlignHCenter);
    layout->addWidget(new QLabel(QStringLiteral("NerivoCollections Version: 31.10.2012 14:00"), this));
    layout->addWidget(new QLabel(
        QStringLiteral("Version of the database: ") + QString::fromLatin1(LatestStructureVersion), this));
    layout->addWidget(
        new QLabel(QStringLiteral("Specimen collections for field botanists and herbarium curators.\n"
                                  "Nerivolab 2012"),
                   this));
    auto* web = new QPushButton(QStringLiteral("&Web site: ") + WebSite, this);
    // The lambda captures this, so the button acts only while the dialog lives; the constant is
    // converted from Latin-1 again on each click.
    connect(web, &QPushButton::clicked, this, [this] { Open(QString::fromLatin1(WebSite)); });
    layout->addWidget(web);
    for (const char* address : Addresses) {
        auto* mail = new QPushButton(QStringLiteral("E-Mail: ") + address, this);
        // Converted once, outside the lambda, and captured by value, so each button keeps its own
        // address after the loop moves on.
        const QString a = QString::fromLatin1(address);
        connect(mail, &QPushButton::clicked, this, [this, a] { Open(MailText(a)); });
        layout->addWidget(mail);
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    layout->addWidget(buttons);
}

// The subject placeholder and the empty body are left for the mail program to fill in; no
// percent-encoding is done here, and the text goes to QUrl as it stands.
QString CAboutDialog::MailText(const QString& address) {
    return QStringLiteral("mailto:") + address + QStringLiteral("?subject=") +
           QStringLiteral("NerivoCollections: <please enter the subject>") + QStringLiteral("&body=");
}

// openUrl returns false when the desktop has no handler for the URL; only then does the user see a
// message.
void CAboutDialog::Open(const QString& what) {
    if (!QDesktopServices::openUrl(QUrl(what)))
        m_port.ShowMessage("No application associated with this file name extension");
}

} // namespace nc
