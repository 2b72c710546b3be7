// The preview window, its printing and export, the list dialogs, and the lists run from
// the record views' menus.
#include "TestShellNC.h"
#include "core/db/DBStructureFunctionsNC.h"
#include "core/engine/CDatabase.h"
#include "core/lists/TableExportNC.h"
#include "core/views/ListsNC.h"
#include "gui/app/CommandMenusNC.h"
#include "gui/lists/CDialogsListsNC.h"
#include "gui/lists/CPreview.h"
#include "gui/lists/ListWindowsNC.h"
#include "gui/views/CListViewNC.h"
#include "gui/views/RecordViewsNC.h"
#include "ui_CDialogListFields.h"

#include <QPrinter>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QtTest>

using namespace nc;

namespace {

// Reports whatever kind it was built with and ignores every update, so a test can send a list to
// the preview as if it came from that view. The preview takes lists from the collections form but
// not from the start panel.
struct Sender : CViewNC {
    explicit Sender(ViewKind k) : kind(k) {}
    void OnUpdate(CViewNC*, int, const CZelle&) override {}
    ViewKind Kind() const override { return kind; }
    ViewKind kind;
};

// A list of the given columns of 330 units and rows, header in row 0.
CTableau WideList(int columns, int rows) {
    // Column c starts at 330 * c and is 330 wide, so three columns span 990 units. Row 0 holds the
    // labels "Field c". Every other cell reads "R<r>; & more", which carries a semicolon and an
    // ampersand through painting and printing.
    CTableau t;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c)
            LayOutListCell(t, r, c, 330 * c, 330,
                           r == 0 ? "Field " + std::to_string(c) : "R" + std::to_string(r) + "; & more");
    return t;
}

// Counts page objects by their "/Type /Page" entries. The lookahead leaves out "/Pages", the page
// tree node. Latin-1 keeps each byte as one character, so binary streams cannot break the text.
// The result is -1 when the file cannot be read.
int PdfPages(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return -1;
    const QByteArray pdf = f.readAll();
    return static_cast<int>(
        QString::fromLatin1(pdf).count(QRegularExpression(QStringLiteral("/Type\\s*/Page(?!s)"))));
}

} // namespace

class ListsTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

    // Members are built in declaration order: port and settings come before context, and context
    // comes before view, because each one is handed references to the ones above it. The fixed 600
    // x 400 size gives the pixel and scroll-bar checks a known viewport.
    struct Preview {
        CScriptedInteractionNC port;
        CMemorySettingsStoreNC settings;
        CAppContextNC context{port, settings, {}, {}};
        CNerivoCollectionsDoc doc;
        CPreview view{context, doc};
        Sender form{ViewKind::CollectionsForm};
        Preview() {
            doc.AddView(&view);
            doc.AddView(&form);
            view.resize(600, 400);
        }
        void Show(const CTableau& t, int columns, int rows, CViewNC* sender = nullptr) {
            CZelle hint;
            hint.table = const_cast<CTableau*>(&t);
            hint.columns = columns;
            hint.rows = rows;
            // The hint carries only a pointer to t, so t must live through the call; the
            // const_cast only fits the hint's field. Without a sender, the list comes from the
            // collections form.
            doc.UpdateAllViews(sender ? sender : &form, Notice::ListToPreview, hint);
        }
    };

private slots:
    void TakesListsOnlyFromTheRecordViews() {
        Preview p;
        // With no list sent yet, the preview holds no table.
        QVERIFY(!p.view.Table().HasTable());
        const CTableau t = WideList(2, 5);
        Sender panel(ViewKind::StartPanel);
        p.doc.AddView(&panel);
        // Sent from the start panel, the list is ignored and the table stays empty.
        p.Show(t, 2, 5, &panel);
        QVERIFY(!p.view.Table().HasTable());
        p.Show(t, 2, 5);
        QCOMPARE(p.view.Table().Rows(), 5);
        QCOMPARE(std::string(p.view.Table().Text(4, 1)), std::string("R4; & more"));
        QCOMPARE(p.view.windowTitle(), QStringLiteral("Analyse"));
        // A later list replaces the earlier one.
        p.Show(WideList(1, 2), 1, 2);
        QCOMPARE(p.view.Table().Columns(), 1);
        QCOMPARE(p.view.Table().Rows(), 2);
        // The panel is declared after p and dies first, so it is taken out of the document while
        // the document still points at it.
        p.doc.RemoveView(&panel);
    }

    void PaintsTheCellsInView() {
        Preview p;
        const CTableau t = WideList(3, 200);
        p.Show(t, 3, 200);
        QImage shot(p.view.viewport()->size(), QImage::Format_RGB32);
        // The gray fill tells unpainted areas apart from the white cells.
        shot.fill(Qt::gray);
        p.view.viewport()->render(&shot);
        // White cells with black text where the list is; the view scrolls over the whole list.
        QCOMPARE(shot.pixelColor(500, 300), QColor(Qt::white));
        bool dark = false;
        // With rows 16 pixels high, y = 24 lies in row 1, the first record; its text must darken a
        // pixel within the first 80 pixels.
        for (int x = 0; x < 80 && !dark; ++x)
            dark = shot.pixelColor(x, 24).lightness() < 100;
        QVERIFY(dark);
        // 200 rows of 16 pixels give 3200 pixels, and the scroll range is that minus the viewport
        // height. Across, 3 × 330 = 990 units scroll one pixel per unit.
        QCOMPARE(p.view.verticalScrollBar()->maximum(), 200 * 16 - p.view.viewport()->height());
        QCOMPARE(p.view.horizontalScrollBar()->maximum(), 990 - p.view.viewport()->width());
    }

    void PrintsPagesAcrossThenDown() {
        struct Case {
            int columns, rows, pages;
        };
        // A4 portrait with the printer's margins: about 190 x 277 mm, one unit a quarter millimetre.
        const Case cases[] = {{2, 20, 1}, {4, 20, 2}, {4, 150, 2 * 3}};
        for (const auto& c : cases) {
            Preview p;
            const CTableau t = WideList(c.columns, c.rows);
            p.Show(t, c.columns, c.rows);
            const QString pdf = m_dir.filePath(QStringLiteral("print%1.pdf").arg(c.pages));
            QPrinter printer(QPrinter::HighResolution);
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(pdf);
            printer.setPageSize(QPageSize(QPageSize::A4));
            const QRectF area = printer.pageLayout().paintRect(QPageLayout::Millimeter);
            // The grid is worked out apart from printing. The test requires that this grid, the
            // page count PrintOn returns and the page objects in the PDF all agree.
            const CPageGrid grid = PrintPages(p.view.Table().Extent(), area.width(), area.height());
            QCOMPARE(grid.Pages(), c.pages);
            QCOMPARE(p.view.PrintOn(printer), c.pages);
            QCOMPARE(PdfPages(pdf), c.pages);
        }
    }

    void ExportsToTheStoredFile() {
        Preview p;
        CTableau t;
        LayOutListCell(t, 0, 0, 0, 100, "Species name");
        LayOutListCell(t, 0, 1, 100, 100, "Locality");
        LayOutListCell(t, 1, 0, 0, 100, "Abrus");
        LayOutListCell(t, 1, 1, 100, 100, "Farm \"Ost\"; Nähe\nFluss");
        p.Show(t, 2, 2);
        const QString file = m_dir.filePath(QStringLiteral("export.txt"));
        // The scripted port answers the file dialog with this path.
        p.port.files.push_back(file.toStdString());
        p.view.ExportInFile();
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // Each field is followed by a semicolon. A field holding a semicolon, a quote or a newline
        // is wrapped in quotes, with its own quotes doubled. Plain "Abrus" stays bare.
        QCOMPARE(QString::fromUtf8(f.readAll()),
                 QStringLiteral(";;\nSpecies name;Locality;\nAbrus;\"Farm \"\"Ost\"\"; Nähe\nFluss\";\n"));
        QCOMPARE(p.settings.GetText("Analyse", "ExportFileName", ""), file.toStdString());
        QCOMPARE(p.port.LastText(), "Exported 2 rows to " + file.toStdString());
        QCOMPARE(p.port.shown.back().caption, std::string("Export"));
        QCOMPARE(p.port.shown.back().caption, std::string("Export"));
        // The next export starts from the name used last.
        p.port.files.push_back(std::nullopt);
        p.view.ExportInFile();
        QCOMPARE(p.port.fileRequests.back().initialName, file.toStdString());
    }

    void FieldsDialogAddsAtMostFiftyRows() {
        CListFieldsDialogModel m;
        m.tables = {"Collections"};
        m.fields = {"ID", "Species name", "Latitude"};
        m.rows = {{0, 1, true}};
        m.cases = {"Species name"};
        CDialogListFields d(m, {});
        // 55 clicks, but the dialog stops at 50 rows and then disables its add button.
        for (int i = 0; i < 55; ++i)
            d.Form().addField->click();
        QCOMPARE(d.RowCount(), 50);
        QVERIFY(!d.Form().addField->isEnabled());
        // Removing one leaves 49. After accept, the model's first row is still the one it came
        // with.
        d.Form().removeField->click();
        d.Form().frequency->setChecked(true);
        d.accept();
        QCOMPARE(m.rows.size(), size_t{49});
        QCOMPARE(m.rows[0], (CListFieldRowNC{0, 1, true}));
        QVERIFY(m.frequency);
    }

    void ListFromTheFormGoesToOnePreviewWindow() {
        // Two work names and three records, two of them Abrus. The frequency list therefore has a
        // header and two rows: Abrus with 2, then Acacia.
        const std::string path = m_dir.filePath(QStringLiteral("lists.mdb")).toStdString();
        {
            CScriptedInteractionNC quiet;
            QVERIFY(CreateDatabase(quiet, path, true));
            CDatabase db;
            db.Open(path);
            db.Execute("INSERT INTO [WorkNames]([Name]) VALUES ('Abrus'),('Acacia')");
            db.Execute("INSERT INTO [Collections]([SpeciesName],[SpNameOriginal]) VALUES "
                       "('Abrus','Abrus'),('Acacia','Acacia'),('Abrus','Abrus')");
        }
        nc::test::Shell s;
        RegisterRecordViews(s.frame);
        RegisterListWindows(s.frame);
        // The file name is stored before StartUp so that startup opens this database.
        s.settings.WriteText("Database", "DBFilename", path);
        s.frame.resize(1200, 800);
        s.frame.StartUp();
        s.frame.OpenView(ViewKind::CollectionsList);
        auto* list = s.Find<CListViewNC>();
        QVERIFY(list);
        QAction* listFields = nullptr;
        for (QAction* a : list->ViewActions())
            if (a->text() == QStringLiteral("List selected fields...")) listFields = a;
        QVERIFY(listFields);
        QCOMPARE(listFields->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_L));
        QCOMPARE(listFields->property(kViewMenuProperty).toString(), QString::fromUtf8(kListsMenu));
        QCOMPARE(listFields->statusTip(), QStringLiteral("The function lists up to 50 specified fields."));
        for (int run = 0; run < 2; ++run) {
            // Each run queues one scripted answer before the trigger. The answer picks the
            // predefined case, applies it through go, and asks for frequency and a preview.
            s.port.dialogs.push_back([](CDialogModel& m) {
                auto& d = dynamic_cast<CListFieldsDialogModel&>(m);
                d.predefinedCase = "Species name";
                d.go(d);
                d.frequency = true;
                d.preview = true;
                return true;
            });
            listFields->trigger();
        }
        // The scripted port keeps the lists; hand them to the windows as the program's port does.
        QCOMPARE(s.port.previews.size(), size_t{2});
        CChildFrame* listFrame = s.frame.ActiveChild();
        for (const auto& shown : s.port.previews)
            QVERIFY(ShowListInPreview(
                s.frame, {&shown.table, shown.columns, shown.rows, &listFrame->Document(), list}));
        int previews = 0;
        for (CChildFrame* c : s.frame.Children())
            previews += c->HasView(ViewKind::Preview) ? 1 : 0;
        QCOMPARE(previews, 1);
        auto* preview = s.Find<CPreview>();
        QCOMPARE(s.frame.ActiveChild()->View(), static_cast<CViewNC*>(preview));
        QCOMPARE(preview->Table().Rows(), 3);
        // Row 1, column 1 is the frequency of Abrus, which occurs in two records.
        QCOMPARE(std::string(preview->Table().Text(1, 1)), std::string("2"));
        QCOMPARE(std::string(preview->Table().Text(2, 0)), std::string("Acacia"));
    }
};

QTEST_MAIN(ListsTest)
#include "lists_test.moc"
