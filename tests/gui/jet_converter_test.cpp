// The program's Jet conversion in a child process: the command-line tool converts, reports
// progress on its pipe, is ended by Stop, and a file it cannot read ends only the child.
#include "core/app/IdentifyDatabase.h"
#include "core/port/CScriptedInteractionNC.h"
#include "gui/app/CJetProcessConverterNC.h"

#include <QTemporaryDir>
#include <QtTest>
#include <filesystem>

using namespace nc;

class JetConverterTest : public QObject {
    Q_OBJECT

    static std::string Fixture(const char* name) { return std::string(NC_JET_FIXTURES) + "/" + name; }
    std::string Target(const char* name) const { return m_dir.filePath(name).toStdString(); }
    int Files() const { return int(QDir(m_dir.path()).entryList(QDir::Files).size()); }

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
        QCOMPARE(IdentifyDatabase(port, Target("large.mdb"), true), std::string("current"));
        QVERIFY(!port.progressStarts.empty());
        QCOMPARE(port.progressStarts.front().total, int64_t(20437));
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
