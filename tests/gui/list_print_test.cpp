// A list printed to PDF as a reader finds it on paper: read back with pdftotext, every row stands
// whole on one page, the header heads every page, each page says which of how many it is, and
// nothing is printed closer to the paper's edge than the margins allow.
#include "core/app/CMemorySettingsStoreNC.h"
#include "core/app/CNerivoCollectionsDoc.h"
#include "core/lists/TableExportNC.h"
#include "core/port/CScriptedInteractionNC.h"
#include "gui/app/CAppContextNC.h"
#include "gui/lists/CPreview.h"

#include <QPrinter>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

using namespace nc;

namespace {

struct Former : CViewNC {
    void OnUpdate(CViewNC*, int, const CZelle&) override {}
    ViewKind Kind() const override { return ViewKind::CollectionsForm; }
};

QString SpeciesOf(int row) {
    return QStringLiteral("Abrus %1 precatorius").arg(row, 4, 10, QLatin1Char('0'));
}
QString LocalityOf(int row) {
    return QStringLiteral("Farm %1 Ost").arg(row, 4, 10, QLatin1Char('0'));
}

// The header in row 0 and rows - 1 records below it, two columns of 75 mm.
CTableau SpeciesList(int rows) {
    CTableau t;
    LayOutListCell(t, 0, 0, 0, 300, "Species name");
    LayOutListCell(t, 0, 1, 300, 300, "Locality");
    for (int r = 1; r < rows; ++r) {
        LayOutListCell(t, r, 0, 0, 300, SpeciesOf(r).toStdString());
        LayOutListCell(t, r, 1, 300, 300, LocalityOf(r).toStdString());
    }
    return t;
}

// The text of each page of the PDF, as pdftotext lays it out.
QStringList PdfPageTexts(const QString& pdf) {
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    if (!p.waitForFinished(60000) || p.exitCode() != 0) return {};
    QStringList pages = QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\f'));
    if (!pages.isEmpty() && pages.back().trimmed().isEmpty()) pages.pop_back();
    return pages;
}

} // namespace

class ListPrintTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

    struct Preview {
        CScriptedInteractionNC port;
        CMemorySettingsStoreNC settings;
        CAppContextNC context{port, settings, {}, {}};
        CNerivoCollectionsDoc doc;
        CPreview view{context, doc};
        Former form;
        Preview() {
            doc.AddView(&view);
            doc.AddView(&form);
        }
        void Show(const CTableau& t, int columns, int rows) {
            CZelle hint;
            hint.table = const_cast<CTableau*>(&t);
            hint.columns = columns;
            hint.rows = rows;
            doc.UpdateAllViews(&form, Notice::ListToPreview, hint);
        }
    };

    static void PdfPrinter(QPrinter& printer, const QString& path) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(path);
        printer.setPageSize(QPageSize(QPageSize::A4));
    }

private slots:
    void EveryPageHasTheHeaderWholeRowsAndItsNumber() {
        Preview p;
        // 160 records: about 66 a page on A4, so the list takes three pages.
        const int rows = 161;
        const CTableau t = SpeciesList(rows);
        p.Show(t, 2, rows);
        const QString pdf = m_dir.filePath(QStringLiteral("list.pdf"));
        QPrinter printer(QPrinter::HighResolution);
        PdfPrinter(printer, pdf);
        QCOMPARE(p.view.PrintOn(printer), 3);

        const QStringList pages = PdfPageTexts(pdf);
        QCOMPARE(pages.size(), 3);
        int next = 1; // the records come in order, each whole, each once
        for (int n = 0; n < pages.size(); ++n) {
            const QStringList lines = pages[n].split(QLatin1Char('\n'));
            int headers = 0, footers = 0;
            for (const QString& line : lines) {
                headers += line.contains(QStringLiteral("Species name")) ? 1 : 0;
                footers += line.contains(QStringLiteral("Page %1 of 3").arg(n + 1)) ? 1 : 0;
            }
            QVERIFY2(headers == 1,
                     qPrintable(QStringLiteral("header on page %1: %2").arg(n + 1).arg(headers)));
            QVERIFY2(footers == 1, qPrintable(QStringLiteral("page number on page %1").arg(n + 1)));
            int onPage = 0;
            for (const QString& line : lines) {
                if (!line.contains(QStringLiteral("Abrus")) && !line.contains(QStringLiteral("Farm")))
                    continue;
                QVERIFY2(
                    line.contains(SpeciesOf(next)) && line.contains(LocalityOf(next)),
                    qPrintable(
                        QStringLiteral("page %1, record %2 not whole: '%3'").arg(n + 1).arg(next).arg(line)));
                ++next;
                ++onPage;
            }
            QVERIFY(onPage > 0);
        }
        QCOMPARE(next, rows);
    }

    void KeepsTheMarginsOfThePrinterAndTenMillimetresForPdf() {
        struct Case {
            double set;   // margins the printer was given, mm
            double least; // the margins printed with at least, mm
        };
        const Case cases[] = {{4, 10}, {0, 10}, {25, 25}};
        for (const auto& c : cases) {
            Preview p;
            const CTableau t = SpeciesList(3);
            p.Show(t, 2, 3);
            QPrinter printer(QPrinter::HighResolution);
            PdfPrinter(printer, m_dir.filePath(QStringLiteral("margins.pdf")));
            printer.setPageMargins(QMarginsF(c.set, c.set, c.set, c.set), QPageLayout::Millimeter);
            QCOMPARE(p.view.PrintOn(printer), 1);
            const QMarginsF m = printer.pageLayout().margins(QPageLayout::Millimeter);
            for (const double side : {m.left(), m.top(), m.right(), m.bottom()})
                QVERIFY2(side >= c.least - 0.01,
                         qPrintable(QStringLiteral("%1 mm, set %2").arg(side).arg(c.set)));
        }
    }
};

QTEST_MAIN(ListPrintTest)
#include "list_print_test.moc"
