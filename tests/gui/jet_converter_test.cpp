// The program's Jet conversion in a child process: the command-line tool converts, reports
// progress on its pipe, is ended by Stop, and a file it cannot read ends only the child.
#include "core/app/IdentifyDatabase.h"
#include "core/port/CScriptedInteractionNC.h"
#include "gui/app/CJetProcessConverterNC.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QtTest>
#include <filesystem>

using namespace nc;

class JetConverterTest : public QObject {
    Q_OBJECT

    static std::string Fixture(const char* name) { return std::string(NC_JET_FIXTURES) + "/" + name; }
    std::string Target(const char* name) const { return m_dir.filePath(name).toStdString(); }
    int Files() const { return int(QDir(m_dir.path()).entryList(QDir::Files).size()); }

    // The most memory this process has held so far.
    static int64_t PeakKb() {
        QFile status("/proc/self/status");
        status.open(QIODevice::ReadOnly);
        for (const QByteArray& line : status.readAll().split('\n'))
            if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ').front().toLongLong();
        return 0;
    }

    // An executable shell script in the test folder that stands in for the tool.
    QString Script(const char* name, const char* body) const {
        const QString path = m_dir.filePath(name);
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(QByteArray("#!/bin/sh\n") + body);
        f.close();
        f.setPermissions(f.permissions() | QFileDevice::ExeOwner);
        return path;
    }

    QTemporaryDir m_dir;
    CJetProcessConverterNC m_converter{NC_CLI};

private slots:
    void init() {
        if (!std::filesystem::exists(Fixture("v20100114.mdb"))) QSKIP("no Jet fixtures");
        for (const QString& f : QDir(m_dir.path()).entryList(QDir::Files))
            QFile::remove(m_dir.filePath(f));
    }

    void convertsWithProgress() {
        CScriptedInteractionNC port;
        const auto r = m_converter.Convert(port, Fixture("large_20000_20100114.mdb"), Target("large.mdb"));
        QCOMPARE(int(r.kind), int(OutcomeKind::Done));
        // The file keeps the structure version of the Jet file; the update comes after.
        QCOMPARE(IdentifyDatabase(port, Target("large.mdb"), true), std::string("20100114"));
        // Stop is there before the child's first line; the bar then takes the file's total.
        QCOMPARE(port.progressStarts.size(), size_t(2));
        QCOMPARE(port.progressStarts.back().total, int64_t(20437));
        QCOMPARE(port.progressDone.back(), int64_t(20437));
        QCOMPARE(Files(), 1);
    }

    void aDamagedFileEndsOnlyTheChild() {
        CScriptedInteractionNC port;
        const auto r =
            m_converter.Convert(port, Fixture("damaged_truncated_v20100114.mdb"), Target("damaged.mdb"));
        QCOMPARE(int(r.kind), int(OutcomeKind::Refused));
        QVERIFY2(r.message.find("WorkNames") != std::string::npos, r.message.c_str());
        QCOMPARE(Files(), 0);
    }

    void stopEndsTheChildAndLeavesNothing() {
        CScriptedInteractionNC port;
        port.stopAtStep = 2;
        const auto r = m_converter.Convert(port, Fixture("large_20000_20100114.mdb"), Target("stopped.mdb"));
        QCOMPARE(int(r.kind), int(OutcomeKind::Stopped));
        QCOMPARE(Files(), 0);
    }

    // A tool that says nothing (a reader stuck before its first line) can still be stopped.
    void stopWorksBeforeTheFirstProgressLine() {
        const QString tool = Script("silent", "exec sleep 60\n");
        CScriptedInteractionNC port;
        port.stopAtStep = 3;
        CJetProcessConverterNC silent(tool);
        QElapsedTimer timer;
        timer.start();
        const auto r = silent.Convert(port, Fixture("v20100114.mdb"), Target("silent.mdb"));
        QCOMPARE(int(r.kind), int(OutcomeKind::Stopped));
        QVERIFY(timer.elapsed() < 20000);
        QCOMPARE(Files(), 1); // the script
    }

    // Whatever the child writes on stderr is read as it comes; its last line is the reason.
    void aFloodOnStderrIsReadAsItComesAndItsLastLineKept() {
        const QString tool = Script("chatty", "head -c 200000000 /dev/zero | tr '\\0' x >&2\n"
                                              "echo >&2\necho 'offset 2899968 is beyond EOF' >&2\nexit 1\n");
        CScriptedInteractionNC port;
        CJetProcessConverterNC chatty(tool);
        const int64_t peakBefore = PeakKb();
        const auto r = chatty.Convert(port, Fixture("v20100114.mdb"), Target("chatty.mdb"));
        QCOMPARE(int(r.kind), int(OutcomeKind::Refused));
        QCOMPARE(r.message, std::string("offset 2899968 is beyond EOF"));
        // 200 MB went through; the program kept only a tail of it (and what was in transit).
        QVERIFY2(PeakKb() - peakBefore < 80000, std::to_string(PeakKb() - peakBefore).c_str());
    }

    void aMissingToolIsAReasonNotACrash() {
        CScriptedInteractionNC port;
        CJetProcessConverterNC missing(m_dir.filePath("no-such-tool"));
        const auto r = missing.Convert(port, Fixture("v20100114.mdb"), Target("x.mdb"));
        QCOMPARE(int(r.kind), int(OutcomeKind::Refused));
        QVERIFY(!r.message.empty());
        QCOMPARE(Files(), 0);
    }
};

QTEST_MAIN(JetConverterTest)
#include "jet_converter_test.moc"
