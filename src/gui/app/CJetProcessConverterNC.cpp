#include "gui/app/CJetProcessConverterNC.h"

#include "core/db/CProgressNC.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <filesystem>
#include <memory>

namespace nc {

namespace {

constexpr int kPollMs = 50;
// What the child says on stderr is kept only to name the reason of an abnormal end: its tail.
constexpr qsizetype kStderrKept = 64 * 1024;

// The last line the reader wrote on stderr: what mdbtools said before it gave up.
QString LastLine(const QByteArray& text) {
    const QList<QByteArray> lines = text.trimmed().split('\n');
    return lines.isEmpty() ? QString() : QString::fromUtf8(lines.back().trimmed());
}

} // namespace

QString CJetProcessConverterNC::DefaultToolPath() {
    const QString dir = QCoreApplication::applicationDirPath();
    for (const QString& candidate : {dir + "/nerivocollections-cli", dir + "/../cli/nerivocollections-cli"})
        if (QFileInfo(candidate).isExecutable()) return QFileInfo(candidate).canonicalFilePath();
    return QStandardPaths::findExecutable(QStringLiteral("nerivocollections-cli"));
}

COutcomeNC CJetProcessConverterNC::Convert(CUserInteractionNC& port, const std::string& jetPath,
                                           const std::string& target) {
    COutcomeNC r = RunChild(port, jetPath, target);
    // A child that was stopped or crashed leaves its unfinished file behind.
    if (!r.IsDone()) RemoveDatabaseAndJournal(PartialFile(target));
    return r;
}

COutcomeNC CJetProcessConverterNC::RunChild(CUserInteractionNC& port, const std::string& jetPath,
                                            const std::string& target) {
    if (m_tool.isEmpty())
        return COutcomeNC::Of(OutcomeKind::Refused, "The conversion tool nerivocollections-cli is missing.");
    QProcess child;
    child.start(m_tool, {QStringLiteral("convert"), QString::fromStdString(jetPath),
                         QString::fromStdString(target), QStringLiteral("--report-progress")});
    if (!child.waitForStarted())
        return COutcomeNC::Of(OutcomeKind::Refused,
                              "The conversion tool cannot be started: " + child.errorString().toStdString());
    const std::string file = std::filesystem::path(jetPath).filename().string();
    // The bar, and with it Stop, is there from the start: a damaged file may keep the reader
    // busy before its first progress line. Its total comes with that line.
    auto bar = std::make_unique<CProgressNC>(port, "Convert database", file, 0);
    bool haveTotal = false;
    int64_t done = 0;
    std::string error;
    std::string note;
    QByteArray said; // the tail of stderr, read as it comes so that the child never blocks on it
    auto readErrors = [&] {
        said += child.readAllStandardError();
        if (said.size() > kStderrKept) said = said.right(kStderrKept);
    };
    auto readLines = [&] {
        while (child.canReadLine()) {
            const QByteArray line = child.readLine().trimmed();
            if (line.startsWith("progress ")) {
                const QList<QByteArray> parts = line.split(' ');
                if (parts.size() != 3) continue;
                done = parts[1].toLongLong();
                if (!haveTotal) {
                    haveTotal = true;
                    bar.reset();
                    bar =
                        std::make_unique<CProgressNC>(port, "Convert database", file, parts[2].toLongLong());
                }
            } else if (line.startsWith("error ")) {
                error = line.mid(6).toStdString();
            } else if (line.startsWith("note ")) {
                note = line.mid(5).toStdString();
            }
        }
    };
    while (child.state() != QProcess::NotRunning) {
        child.waitForReadyRead(kPollMs);
        readLines();
        readErrors();
        // Asked even without news from the child, so that Stop also ends a reader that hangs.
        if (!bar->Step(done)) {
            child.kill();
            child.waitForFinished();
            return COutcomeNC::Of(OutcomeKind::Stopped);
        }
    }
    readLines();
    readErrors();
    if (child.exitStatus() == QProcess::CrashExit) {
        const QString last = LastLine(said);
        return COutcomeNC::Of(OutcomeKind::Refused,
                              "The reading of the file ended abnormally." +
                                  (last.isEmpty() ? std::string() : " " + last.toStdString()));
    }
    switch (child.exitCode()) {
    case 0: {
        COutcomeNC r = COutcomeNC::Done();
        r.message = note;
        return r;
    }
    case 130:
        return COutcomeNC::Of(OutcomeKind::Stopped);
    case 2:
        return COutcomeNC::Of(OutcomeKind::Failed, error);
    default:
        if (error.empty()) error = LastLine(said).toStdString();
        return COutcomeNC::Of(OutcomeKind::Refused, error);
    }
}

} // namespace nc
