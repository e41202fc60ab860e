// The three reports filled with 1, 9, 10 and 20 models, as a user sees them:
// the printed pages on a printer with a non-printing border, the preview
// dialog over them, the PDF file and the workbook.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QToolButton>
#include <map>

#include "ReportsFixture.h"
#include "pdf/PdfImages.h"
#include "components/Lang.h"
#include "platform/Numbers.h"
#include "platform/Office.h"
#include "platform/Printing.h"
#include "platform/QtTextMeasurer.h"
#include "platform/ShellOpen.h"
#include "report/ARPreviewForm.h"
#include "report/ARPrinter.h"
#include "tests/pdf/PdfTestSupport.h"
#include "tests/report/ViewTestUtil.h"
#include "tests/support/OfficeFixture.h"
#include "tests/support/ZipRead.h"

using namespace rtest;

namespace {

// Starts the program, waits up to 60000 ms for it, and returns its standard output followed by its
// standard error as one UTF-8 string, so callers search both streams at once. When code is given
// it receives the exit code, or -1 if the process did not end normally.
QString run(const QString& program, const QStringList& args, int* code = nullptr)
{
    QProcess p;
    p.start(program, args);
    // The result of the wait is not checked; only the exit status read below decides what code
    // holds.
    p.waitForFinished(60000);
    // A crash gives -1 rather than an exit code, so it can never pass as the 0 that callers
    // expect.
    if (code)
        *code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
}

using Builder = bool (*)(const TReportInputs&, TFormPrew&);
// Pairs a report's name, used in traces and output file names, with the builder that fills the
// form for that report.
struct Kind {
    const char* name;
    Builder build;
};
// Each test loops over these three reports in this order; the price test takes only the first two
// by index.
const Kind kKinds[] = {{"Rep1Vel", &reportUnaVelocita}, {"Rep9Col", &reportTreVelocita}, {"RepPann", &reportPannello}};
// Model counts that the loop tests fill the reports with, one build per count.
const int kCounts[] = {1, 9, 10, 20};

class QaOutput : public ReportsTest {
protected:
    // Registers the PDF classes before any test converts to PDF. It also sets accented reference
    // and version texts so that every output carries non-ASCII text, and turns on the list, net
    // and discount prices with a 10 discount.
    QaOutput()
    {
        fc::pdf::RegisterPdfClasses();
        in.Riferimento = QString::fromUtf8("Città Università");
        in.DescVersione = QString::fromUtf8("Verticale à vista, perché così");
        in.Prezzi.CheckListino = in.Prezzi.CheckNetto = in.Prezzi.CheckSconto = true;
        in.Prezzi.Sconto = true;
        in.Prezzi.Sconto1 = 10;
        // A printer that cannot print the outer 1/4 inch of the sheet.
        printer.metrics = fc::PrinterMetrics{600, 600, 150, 150, 4960, 7016};
    }
    // Clears the preview runner so that a lambda capturing a finished test's locals is never
    // called by a later test.
    ~QaOutput() override { TARPrinter::SetPreviewRunner(nullptr); }

    // The number of pages the filled report asks for by its page breaks.
    int breakPages()
    {
        // Page 1 is always counted. Each later band flagged as a page break adds one page, and a
        // flag on band 0 is ignored because that band opens page 1 anyway. For example, breaks on
        // bands 0, 5 and 12 give 3 pages.
        int pages = 1;
        for (int i = 0; i < rep().BandCount(); ++i)
            if ((rep().GetBand(i)->BandState & arbsPageBreak) && i > 0)
                ++pages;
        return pages;
    }

    // Printed from the preview dialog's Print button, as the user prints,
    // with the jobs of earlier prints cleared; look, when given, sees the
    // printer's pages first.
    void printFromThePreview(const std::function<void(TARPrinter&)>& look = {})
    {
        // Clearing the jobs first lets callers assert that exactly one job came from this print.
        printer.jobs.clear();
        // The runner is called with the printer when the report is previewed. look is captured by
        // copy, so the runner outlives this function, but whatever look captures by reference must
        // still exist when the runner runs. look runs before the dialog prints.
        TARPrinter::SetPreviewRunner([look](TARPrinter& pr) {
            if (look)
                look(pr);
            TARPreviewDialog dlg;
            dlg.SetPrinter(&pr);
            dlg.show();
            dlg.PrintBtn->click();
        });
        // Clicking Button3 is what calls the runner, as the first test counts.
        form.Button3->click();
    }

    // Removes any earlier file so that the checks that follow read this run's output. It queues
    // the name as the answer to the file dialog, then clicks ConvToRTF to write the PDF, and
    // returns the path.
    QString pdf(const QString& name)
    {
        const QString file = pf.file(name);
        QFile::remove(file);
        dialogs.answerFile(file);
        form.ConvToRTF->click();
        return file;
    }

    // The fake printer shared by the tests: its metrics are set in the constructor, its jobs
    // collect printed pages, and printAnswer is set by the tests that print.
    fc::ScopedFakePrinter printer;
};

// These overloads let inkOutside take either a QPicture printer page or a preview ar::Page; each
// draws with its top-left corner at (pad, pad).
void drawAt(QPainter& p, int pad, const QPicture& page) { p.drawPicture(pad, pad, page); }
void drawAt(QPainter& p, int pad, const ar::Page& page) { page.Play(p, pad, pad); }

// Non-white pixels of a page drawn outside its printable area.
template <class PageT>
int inkOutside(const PageT& page, const QSize& printable)
{
    // The 40-pixel white border catches ink that spills up to 40 pixels past any edge; ink farther
    // out falls off the image and is not counted. For example, a printable area of 4660 by 6716
    // gives an image of 4740 by 6796.
    const int pad = 40;
    QImage img(printable + QSize(2 * pad, 2 * pad), QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    drawAt(p, pad, page);
    p.end();
    const QRect inside(pad, pad, printable.width(), printable.height());
    int ink = 0;
    // Every pixel is visited. Only the non-white pixels outside the rectangle of the printable
    // area are counted, so a page drawn wholly inside it returns 0.
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (!inside.contains(x, y) && img.pixel(x, y) != qRgb(255, 255, 255))
                ++ink;
    return ink;
}

TEST_F(QaOutput, PrintedPagesStayInThePrintableAreaAndThePreviewWalksThemAll)
{
    for (const Kind& kind : kKinds) {
        for (int n : kCounts) {
            // Names the report and model count in any failure inside this iteration.
            SCOPED_TRACE(std::string(kind.name) + " x" + std::to_string(n));
            onlyModels(n);
            ASSERT_TRUE(kind.build(in, form));
            // Every page begins with the firm's heading.
            for (int i = 0; i < rep().BandCount(); ++i)
                if (i == 0 || (rep().GetBand(i)->BandState & arbsPageBreak)) {
                    EXPECT_EQ(rep().GetBand(i)->Name(), "Intestazione") << "band " << i;
                }
            const int expected = breakPages();

            // The runner captures these locals by reference; the fixture's destructor clears it
            // before they go away.
            int previews = 0;
            TARPrinter::SetPreviewRunner([&](TARPrinter& pr) {
                ++previews;
                EXPECT_EQ(pr.PageCount(), expected);
                // The printable size in the printer's own units, from its margins to its printable
                // right and bottom edges.
                const QSize printable(pr.PrintableRight() - pr.LeftMargin(), pr.PrintableBottom() - pr.TopMargin());
                for (int k = 1; k <= pr.PageCount(); ++k) {
                    ASSERT_NE(pr.Page(k), nullptr);
                    EXPECT_EQ(inkOutside(*pr.Page(k), printable), 0) << "page " << k;
                }
                TARPreviewDialog dlg;
                dlg.SetPrinter(&pr);
                dlg.resize(800, 600);
                dlg.show();
                EXPECT_EQ(dlg.Preview->PageCount(), expected);
                EXPECT_EQ(dlg.Preview->CurrPage(), 1);
                // Walks forward from page 1, one page per click, checking each page number in
                // turn.
                for (int k = 2; k <= expected; ++k) {
                    dlg.NextPageBtn->click();
                    EXPECT_EQ(dlg.Preview->CurrPage(), k);
                }
                // A click on the last page keeps the last page.
                dlg.NextPageBtn->click();
                EXPECT_EQ(dlg.Preview->CurrPage(), expected) << "no page after the last";
                dlg.FirstPageBtn->click();
                EXPECT_EQ(dlg.Preview->CurrPage(), 1);
                dlg.LastPageBtn->click();
                EXPECT_EQ(dlg.Preview->CurrPage(), expected);
                dlg.PriorPageBtn->click();
                // With a single page, Prior stays on page 1, so qMax keeps the expected page from
                // dropping to 0.
                EXPECT_EQ(dlg.Preview->CurrPage(), qMax(1, expected - 1));
                dlg.ZoomToWidthBtn->click();
                // The assertions bind mode 1 to zoom-to-width and mode 2 to zoom-to-fit. The fit
                // zoom is no larger than the width zoom, and the whole zoomed page fits the
                // viewport's height.
                EXPECT_EQ(dlg.Preview->ZoomMode(), 1);
                const int widthZoom = dlg.Preview->Zoom();
                dlg.ZoomToFitBtn->click();
                EXPECT_EQ(dlg.Preview->ZoomMode(), 2);
                EXPECT_LE(dlg.Preview->Zoom(), widthZoom);
                EXPECT_LE(dlg.Preview->ZoomedPageHeight(), dlg.Preview->viewport()->height());
                dlg.ZoomTo100Btn->click();
                EXPECT_EQ(dlg.Preview->Zoom(), 100);
                EXPECT_FALSE(dlg.Preview->Render().isNull());
                dlg.CloseButton->click();
            });
            form.Button3->click();
            // Exactly one preview per click of Button3.
            EXPECT_EQ(previews, 1);
        }
    }
}

// Printed from the preview dialog: one printer page per built page, all of
// it inside what the printer can print (printer pixels from its corner).
TEST_F(QaOutput, PrintFromThePreviewSendsEveryPageInsideThePrintableArea)
{
    models(20);
    printer.printAnswer = true;
    for (const Kind& kind : kKinds) {
        SCOPED_TRACE(kind.name);
        ASSERT_TRUE(kind.build(in, form));
        const int expected = breakPages();
        printFromThePreview();
        ASSERT_EQ(printer.jobs.size(), 1u);
        const auto& job = printer.jobs.front();
        EXPECT_TRUE(job.ended);
        ASSERT_EQ(int(job.pages.size()), expected);
        const fc::PrinterMetrics& m = printer.metrics;
        // The fixture's metrics give 4960 − 300 = 4660 by 7016 − 300 = 6716 printer pixels, an
        // offset of 150 taken off each side.
        const QSize printable(m.physicalWidth - 2 * m.offsetX, m.physicalHeight - 2 * m.offsetY);
        for (size_t k = 0; k < job.pages.size(); ++k) {
            // Checked at a sixth of the printer's resolution.
            QPicture scaled;
            QPainter p(&scaled);
            // Drawn at a sixth of the scale to keep the pixel scan small. QSize division rounds,
            // so printable / 6 is 777 by 1119 and the scanned image is 857 by 1199.
            p.scale(1.0 / 6, 1.0 / 6);
            p.drawPicture(0, 0, *job.pages[k]);
            p.end();
            EXPECT_EQ(inkOutside(scaled, printable / 6), 0) << "page " << k + 1;
        }
    }
}

// Text boxes of every word, in points from the top-left corner.
struct Word {
    // Page is 1-based, counted from the "<page " tags that precede the page's words; a word before
    // any tag would get page 0.
    int page;
    double xMin, xMax;
    QString text;
};
std::vector<Word> words(const QString& file)
{
    std::vector<Word> out;
    // The -bbox output holds one word element per line, each with its box in points. yMin and yMax
    // are matched but not kept.
    const QString html = run("pdftotext", {"-bbox", file, "-"});
    static const QRegularExpression pageRe(QStringLiteral("<page "));
    static const QRegularExpression wordRe(
        QStringLiteral("<word xMin=\"([0-9.]+)\" yMin=\"[0-9.]+\" xMax=\"([0-9.]+)\" yMax=\"[0-9.]+\">([^<]*)</word>"));
    int page = 0;
    for (const QString& line : html.split(u'\n')) {
        if (line.contains(pageRe))
            ++page;
        const auto m = wordRe.match(line);
        if (m.hasMatch())
            out.push_back({page, m.captured(1).toDouble(), m.captured(2).toDouble(), m.captured(3)});
    }
    return out;
}

TEST_F(QaOutput, PdfOfEveryReportHoldsAllModelsAndItsTexts)
{
    for (const Kind& kind : kKinds) {
        for (int n : kCounts) {
            SCOPED_TRACE(std::string(kind.name) + " x" + std::to_string(n));
            onlyModels(n);
            ASSERT_TRUE(kind.build(in, form));
            const int pages = breakPages();
            // For example, "Rep9Col-10.pdf" for the second report filled with 10 models.
            const QString file = pdf(QStringLiteral("%1-%2.pdf").arg(QLatin1String(kind.name)).arg(n));
            ASSERT_TRUE(QFile::exists(file));
            int code = 0;
            // qpdf --check exits with 0 only for a structurally valid file; its messages appear in
            // the failure output.
            const QString check = run("qpdf", {"--check", file}, &code);
            EXPECT_EQ(code, 0) << check.toStdString();
            const QString info = run("pdfinfo", {file});
            // The \b keeps an expected 1 from matching "Pages: 10".
            EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+%1\\b").arg(pages))))
                << info.toStdString() << " expected " << pages;
            const QString text = run("pdftotext", {"-layout", file, "-"});
            for (int k = 1; k <= n; ++k) {
                // Model names are zero-padded to two digits: k = 9 gives "FC-09" and k = 20 gives
                // "FC-20".
                const QString name = QStringLiteral("FC-%1").arg(k, 2, 10, QLatin1Char('0'));
                EXPECT_TRUE(text.contains(name)) << name.toStdString();
            }
            EXPECT_TRUE(text.contains(QString::fromUtf8("Città Università"))) << text.left(2000).toStdString();
            // Each page is extracted on its own, so every page needs its own heading text.
            for (int p = 1; p <= pages; ++p) {
                const QString pageText =
                    run("pdftotext", {"-f", QString::number(p), "-l", QString::number(p), "-layout", file, "-"});
                EXPECT_TRUE(pageText.contains("Ditta")) << "heading on page " << p;
            }
            // The variable is joined directly to the file name, so it must end with a path
            // separator to name a folder.
            if (qEnvironmentVariableIsSet("FC_REPORT_PDF_OUT"))
                QFile::copy(file, qEnvironmentVariable("FC_REPORT_PDF_OUT") + QFileInfo(file).fileName());
        }
    }
}

// A right-aligned number ends inside its cell: never on or past the cell's
// right frame line.
TEST_F(QaOutput, RightAlignedTextKeepsClearOfTheRightFrame)
{
    models(10);
    for (const Kind& kind : kKinds) {
        SCOPED_TRACE(kind.name);
        ASSERT_TRUE(kind.build(in, form));
        // The x of every right frame line of a right-aligned cell, per page.
        std::map<int, std::vector<std::pair<double, QString>>> frames;
        int page = 1;
        for (int i = 0; i < rep().BandCount(); ++i) {
            TARBand* b = rep().GetBand(i);
            if (i > 0 && (b->BandState & arbsPageBreak))
                ++page;
            for (int j = 0; j < b->CellCount(); ++j) {
                const TARCell* c = b->GetCell(j);
                // Only right-aligned, non-blank cells with a nonzero width on side 1 are checked.
                if (c->HAlign() == ahRight && !c->S().trimmed().isEmpty() && c->GetSideWidth(1) > 0)
                    frames[page].push_back({fc::Round(b->CellRight(j) * 0.76) + 20,
                                            c->S().trimmed().split(u' ', Qt::SkipEmptyParts).last()});
            }
        }
        ASSERT_FALSE(frames.empty()) << "the report has right-aligned framed cells";
        const QString file = pdf(QStringLiteral("%1.pdf").arg(QLatin1String(kind.name)));
        int touching = 0;
        QString first;
        for (const Word& w : words(file)) {
            // operator[] adds an empty list for pages with no frames, so their words match
            // nothing.
            for (const auto& [x, last] : frames[w.page]) {
                // The cell's last word near its frame; measured by advance
                // widths, a box ending within 0.5 pt of the line is ink on it.
                if (w.text == last && qAbs(w.xMax - x) < 3 && w.xMax > x - 0.5) {
                    // Only the first touching word is described, so the failure message stays
                    // short while the count still reports them all.
                    if (!touching++)
                        first = QStringLiteral("%1 %2..%3 frame %4").arg(w.text).arg(w.xMin).arg(w.xMax).arg(x);
                }
            }
        }
        EXPECT_EQ(touching, 0) << first.toStdString();
    }
}

TEST_F(QaOutput, FirstPagesRenderedForALook)
{
    // Produces pictures only; skipped unless the output folder variable is set.
    if (!qEnvironmentVariableIsSet("FC_REPORT_PDF_OUT"))
        GTEST_SKIP() << "pictures for a person to look at: set FC_REPORT_PDF_OUT to a folder to have them";
    const QString out = qEnvironmentVariable("FC_REPORT_PDF_OUT");
    models(10);
    for (const Kind& kind : kKinds) {
        ASSERT_TRUE(kind.build(in, form));
        const QString file = pdf(QStringLiteral("%1.pdf").arg(QLatin1String(kind.name)));
        int code = 0;
        // Renders page 1 only, at 110 dpi, into one PNG named after the report; pdftoppm adds the
        // .png extension to the prefix.
        run("pdftoppm", {"-r", "110", "-f", "1", "-l", "1", "-png", "-singlefile", file, out + QLatin1String(kind.name)},
            &code);
        EXPECT_EQ(code, 0);
    }
}

// The three reports printed through a real Qt printer writing PDF (1200
// dpi, Qt's PDF margins): page for page, every text where the preview
// page has it. With FC_REPORT_PDF_OUT set, the first printed page and its
// preview are saved as pictures.
TEST_F(QaOutput, PrintedThroughAQtPrinterMatchesThePreviewPageForPage)
{
    models(10);
    for (const Kind& kind : kKinds) {
        SCOPED_TRACE(kind.name);
        const QString file = pf.file(QStringLiteral("printed-%1.pdf").arg(QLatin1String(kind.name)));
        // The printer object lives for one iteration, so each report prints to its own file.
        viewtest::ScopedPdfFilePrinter qt(file);
        ASSERT_TRUE(kind.build(in, form));
        ASSERT_TRUE(form.UserRep->BuildPages(QStringLiteral("x")));
        TARPrinter& store = *form.UserRep->Printer();
        // The test's positions assume the 1200 dpi that this printer reports.
        ASSERT_EQ(store.ResolutionX(), 1200);
        store.PrintPages();
        const std::vector<Word> printed = words(file);
        ASSERT_FALSE(printed.empty());
        // The last printed word sits on the last page, so the PDF has as many pages as the
        // preview.
        EXPECT_EQ(printed.back().page, store.PageCount());
        // Converts preview units to points at 72/96: a left margin plus x of 100 gives 75 pt.
        const double pt = 72.0 / 96.0;
        int checked = 0;
        for (int p = 1; p <= store.PageCount(); ++p) {
            for (const viewtest::DrawnText& d : viewtest::TextsOf(*store.Page(p))) {
                // Only the first word is matched, since pdftotext splits a drawn text into words;
                // blank texts are skipped.
                const QString first = d.text.section(u' ', 0, 0, QString::SectionSkipEmpty);
                if (first.isEmpty())
                    continue;
                const double x = (store.LeftMargin() + d.pos.x()) * pt;
                const bool found = std::any_of(printed.begin(), printed.end(), [&](const Word& w) {
                    // A word matches on the same page when it starts with that first word and its
                    // left edge lies within 1.5 pt of the preview's position.
                    return w.page == p && w.text.startsWith(first) && std::abs(w.xMin - x) < 1.5;
                });
                EXPECT_TRUE(found) << "page " << p << ": " << d.text.toStdString() << " at " << x;
                ++checked;
            }
        }
        // Guards against passing with too few texts compared.
        EXPECT_GT(checked, 50);
        // Saves the printed first page and the preview at 100 % side by side at 96 dpi for a
        // person to compare.
        if (qEnvironmentVariableIsSet("FC_REPORT_PDF_OUT")) {
            const QString out = qEnvironmentVariable("FC_REPORT_PDF_OUT");
            run("pdftoppm", {"-r", "96", "-f", "1", "-l", "1", "-png", "-singlefile", file,
                             out + QStringLiteral("printed-%1").arg(QLatin1String(kind.name))});
            TARPreviewDialog dlg;
            dlg.SetPrinter(&store);
            dlg.resize(900, 1250);
            dlg.show();
            dlg.ZoomTo100Btn->click();
            dlg.Preview->Render().save(out + QStringLiteral("preview-%1.png").arg(QLatin1String(kind.name)));
        }
    }
}

TEST_F(QaOutput, WorkbookHoldsTheModelsAndTheirNumbers)
{
    // The scoped office and the enabled flag let Button1 write a workbook to the file answered in
    // the dialog.
    fc::test::ScopedFileOffice office;
    DatiGlobali.excelAbilitato = true;
    models(10);
    for (const Kind& kind : kKinds) {
        SCOPED_TRACE(kind.name);
        ASSERT_TRUE(kind.build(in, form));
        const QString file = pf.file(QStringLiteral("%1.xlsx").arg(QLatin1String(kind.name)));
        dialogs.answerFile(file);
        form.Button1->click();
        ASSERT_TRUE(QFileInfo::exists(file)) << file.toStdString();
        // An xlsx is a zip archive; the first sheet and the shared strings are read straight from
        // it.
        const QByteArray sheet = fc::test::ReadZipMember(file, "xl/worksheets/sheet1.xml");
        const QByteArray strings = fc::test::ReadZipMember(file, "xl/sharedStrings.xml");
        ASSERT_FALSE(sheet.isEmpty());
        for (int k = 1; k <= 10; ++k) {
            const QByteArray name = QStringLiteral("FC-%1").arg(k, 2, 10, QLatin1Char('0')).toUtf8();
            // A name may be stored as a shared string or inline in the sheet, so either one
            // passes.
            EXPECT_TRUE(strings.contains(name) || sheet.contains(name)) << name.constData();
        }
        EXPECT_TRUE(strings.contains(QString::fromUtf8("Città Università").toUtf8()));
        // Numbers arrive as numbers, not as texts.
        static const QRegularExpression number(QStringLiteral("<c r=\"[A-Z]+[0-9]+\"( s=\"[0-9]+\")?><v>[0-9.]+</v>"));
        EXPECT_TRUE(number.match(QString::fromUtf8(sheet)).hasMatch()) << sheet.left(3000).constData();
        if (qEnvironmentVariableIsSet("FC_REPORT_PDF_OUT"))
            QFile::copy(file, qEnvironmentVariable("FC_REPORT_PDF_OUT") + QFileInfo(file).fileName());
    }
}

// The water flow of model 4 is 1203 l/h, shown "1.203", "1,203", "1 203"
// (a no-break space, Polish) or "1’203" (Swiss) as the separators are; the
// workbook holds the number 1203 each way.
TEST_F(QaOutput, WorkbookNumbersKeepTheirValueUnderBothSeparators)
{
    fc::test::ScopedFileOffice office;
    DatiGlobali.excelAbilitato = true;
    models(4);
    // Four pairs of decimal and thousands separators, set one after another by ScopedSeparators
    // for the length of each iteration.
    struct Sep {
        char16_t decimal, thousands;
    } cases[] = {{u',', u'.'}, {u'.', u','}, {u',', u'\u00a0'}, {u'.', u'\u2019'}};
    int n = 0;
    for (const Sep& c : cases) {
        SCOPED_TRACE((QString(QChar(c.decimal)) + QChar(c.thousands)).toStdString());
        fc::test::ScopedSeparators sep(QChar(c.decimal), QChar(c.thousands));
        ASSERT_TRUE(reportTreVelocita(in, form));
        // A new file name for each case, sep1.xlsx to sep4.xlsx, so no case reads an earlier
        // workbook.
        const QString file = pf.file(QStringLiteral("sep%1.xlsx").arg(++n));
        dialogs.answerFile(file);
        form.Button1->click();
        const QByteArray sheet = fc::test::ReadZipMember(file, "xl/worksheets/sheet1.xml");
        ASSERT_FALSE(sheet.isEmpty());
        EXPECT_TRUE(sheet.contains("<v>1203</v>")) << "water flow of FC-04";
        // Rules out the thousands separator being read as a decimal point, which would store
        // 1.203.
        EXPECT_FALSE(sheet.contains("<v>1.203</v>"));
        EXPECT_TRUE(sheet.contains("<v>12.3</v>")) << "a temperature with its decimal";
    }
}

// With the English texts no Italian caption of the reports is left.
TEST_F(QaOutput, EnglishReportsLeaveNoItalianCaption)
{
    // The language file is copied into the temporary folder and loaded from there, then given to
    // both the inputs and the form.
    pf.write("English.lng", fc::test::readFile(sourceData("English.lng")));
    TLanguage lang;
    lang.SetLanguageFile(pf.file("English.lng"));
    in.Lingua = &lang;
    form.Lingua = &lang;
    in.DescVersione = QStringLiteral("Vertical");
    in.Riferimento = QStringLiteral("Hotel");
    models(2);
    model(1).NonCalcolatoFreddo[3] = true;
    for (int k = 1; k <= 2; ++k)
        model(k).Tipo = QStringLiteral("Range T");
    // Some entries are word stems; each one is matched between word boundaries.
    const char* italian[] = {"Altitudine", "Assorbimento", "Temperatura aria", "Temp.ingresso", "Temp.uscita",
                             "Caratteristiche", "Corrente assorbita", "Umidit", "Glicole", "Larghezza", "Lunghezza",
                             "Modello", "Portata", "Perdita di carico", "Pressione statica", "Livelli sonori", "Peso",
                             "Prezzo", "Resa", "Raffreddamento", "Riscaldamento", "Moltiplicatore", "Sconto",
                             "Spessore", "Velocit", "Versione", "non calc.", "Serie", "Tipo impianto", "Frig"};
    for (const Kind& kind : kKinds) {
        SCOPED_TRACE(kind.name);
        ASSERT_TRUE(kind.build(in, form));
        for (int i = 0; i < rep().BandCount(); ++i) {
            TARBand* b = rep().GetBand(i);
            for (int j = 0; j < b->CellCount(); ++j) {
                const QString t = b->GetCell(j)->S();
                for (const char* it : italian)
                    EXPECT_FALSE(t.contains(QRegularExpression(QStringLiteral("\\b%1\\b").arg(QRegularExpression::escape(QLatin1String(it)))))) << b->Name().toStdString() << ": " << t.toStdString();
            }
        }
    }
}

} // namespace

namespace {

// Where a painter draws its texts and the clip each is drawn under, both in
// the page's own coordinates: a device of a printer's resolution that a
// printed page is played on.
class TextBoxes : public QPaintDevice {
public:
    // A drawn text, its logical box built from the baseline and the font's ascent and descent, and
    // the bounding rectangle of the clip in force when it was drawn.
    struct Box {
        QString text;
        QRectF box;
        QRectF clip; // empty: none
    };
    std::vector<Box> boxes;
    // The same pixel size as the fixture printer's physical page.
    QSize size{4960, 7016};

    QPaintEngine* paintEngine() const override { return &engine_; }

protected:
    // Reports 600 dpi on both axes. Millimetres come from pixels × 254 / 6000 with integer
    // division: 4960 gives 209 and 7016 gives 297. Any metric not listed is 0.
    int metric(PaintDeviceMetric m) const override
    {
        switch (m) {
        case PdmWidth:
            return size.width();
        case PdmHeight:
            return size.height();
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return 600;
        case PdmDepth:
            return 32;
        case PdmWidthMM:
            return size.width() * 254 / 6000;
        case PdmHeightMM:
            return size.height() * 254 / 6000;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            return int(devicePixelRatioFScale());
        default:
            return 0;
        }
    }

private:
    class Engine : public QPaintEngine {
    public:
        // AllFeatures makes QPainter hand every operation to this engine rather than emulating it.
        explicit Engine(TextBoxes& d) : QPaintEngine(AllFeatures), d_(d) {}
        bool begin(QPaintDevice*) override { return true; }
        bool end() override { return true; }
        // Tracks only the clip. A region or path is reduced to its bounding rectangle, and a
        // NoClip operation or a disabled clip turns clipping off.
        void updateState(const QPaintEngineState& s) override
        {
            if (s.state() & DirtyClipEnabled)
                clipOn_ = s.isClipEnabled();
            if (s.state() & DirtyClipRegion) {
                clip_ = s.clipRegion().boundingRect();
                clipOn_ = s.clipOperation() != Qt::NoClip;
            }
            if (s.state() & DirtyClipPath) {
                clip_ = s.clipPath().boundingRect();
                clipOn_ = s.clipOperation() != Qt::NoClip;
            }
        }
        void drawTextItem(const QPointF& p, const QTextItem& ti) override
        {
            // The top is the baseline y minus the ascent. For example, a point of (100, 500) with
            // ascent 40, descent 10 and width 300 gives x from 100 to 400 and y from 460 to 510.
            const QRectF logical(p.x(), p.y() - ti.ascent(), ti.width(), ti.ascent() + ti.descent());
            d_.boxes.push_back({ti.text(), logical, clipOn_ ? clip_ : QRectF()});
        }
        // Pixmaps and polygons are ignored; only texts are recorded.
        void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
        void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
        Type type() const override { return User; }

    private:
        TextBoxes& d_;
        QRectF clip_;
        bool clipOn_ = false;
    };
    // Mutable so that the const paintEngine can return it; it writes into this device's boxes.
    mutable Engine engine_{*this};
};

} // namespace

// Prices at the largest settings the program accepts (the largest currency
// factor and number of decimals select.ini may give) and list prices up to
// the largest the catalogue lets through: each is one line, whole and inside
// its cell, in the PDF (its words' boxes between the cell's frame lines) and
// in the print (its text inside the cell's clip, nothing cut off).
TEST_F(QaOutput, PricesAtTheLargestAcceptedSettingsStayWholeInTheirCells)
{
    // Measured as the program measures, with the fonts it draws.
    fc::InstallQtTextMeasurer();
    // The old values are read when restore is built. The destructor puts them back, along with the
    // default measurer, even when an ASSERT leaves the test early.
    struct Restore {
        double rate = DatiGlobali.CambioEuro;
        int decimals = DatiGlobali.DecimaliValuta;
        ~Restore()
        {
            fc::SetTextMeasurer(nullptr);
            DatiGlobali.CambioEuro = rate;
            DatiGlobali.DecimaliValuta = decimals;
        }
    } restore;
    DatiGlobali.CambioEuro = kMaxCambio;
    DatiGlobali.DecimaliValuta = kMaxDecimaliValuta;
    // A discount of 0.5 keeps the net price close to the list price, so it is nearly as wide.
    in.Prezzi.Sconto1 = 0.5;
    ListaMacchine.Clear();
    ListaVersioni.Clear();
    in.ModelliSpuntati.clear();
    for (int k = 1; k <= 9; ++k) {
        auto m = makeModel(k);
        const QString name = m->Modello;
        // List prices fall by 111111.11 per model, from kMaxPrezzoListino for model 1 to
        // kMaxPrezzoListino − 888888.88 for model 9.
        ListaVersioni.Add(name, makeVersion(name, QStringLiteral("V1"), kMaxPrezzoListino - (k - 1) * 111111.11));
        ListaMacchine.Add(name, std::move(m));
        // Each entry is the model name padded to 19 characters, followed by the text "   120 Pa".
        in.ModelliSpuntati << name.leftJustified(19, u' ') + QStringLiteral("   120 Pa");
    }
    printer.printAnswer = true;
    // Only the first two reports are built here.
    for (const Kind& kind : {kKinds[0], kKinds[1]}) {
        SCOPED_TRACE(kind.name);
        ASSERT_TRUE(kind.build(in, form));
        // The price cells: their texts and their frames in PDF points.
        struct Price {
            QString text;
            double left, right;
        };
        std::vector<Price> prices;
        for (int i = 0; i < rep().BandCount(); ++i) {
            TARBand* b = rep().GetBand(i);
            // Only the list-price and net-price bands hold the prices checked here.
            if (b->Name() != QLatin1String("PrListino") && b->Name() != QLatin1String("PrNetto"))
                continue;
            for (int j = 0; j < b->CellCount(); ++j)
                if (b->GetCell(j)->HAlign() == ahRight && !b->GetCell(j)->S().isEmpty())
                    prices.push_back({b->GetCell(j)->S(), fc::Round(b->CellLeft(j) * 0.76) + 21.0,
                                      fc::Round(b->CellRight(j) * 0.76) + 21.0});
        }
        // 18 price cells are expected.
        ASSERT_EQ(prices.size(), 18u);
        // The widest price: the largest list price at the largest factor,
        // with every decimal.
        EXPECT_EQ(prices[0].text, fc::reports::Numero(kMaxPrezzoListino * kMaxCambio, kMaxDecimaliValuta));
        // That widest price is 22 characters long.
        EXPECT_EQ(prices[0].text.size(), 22) << prices[0].text.toStdString();

        const std::vector<Word> pdfWords = words(pdf(QStringLiteral("%1.pdf").arg(QLatin1String(kind.name))));
        for (const Price& p : prices) {
            int whole = 0;
            for (const Word& w : pdfWords)
                if (w.text == p.text && w.xMin >= p.left && w.xMax <= p.right)
                    ++whole;
            EXPECT_EQ(whole, 1) << p.text.toStdString() << " between " << p.left << " and " << p.right;
        }

        printFromThePreview();
        ASSERT_EQ(printer.jobs.size(), 1u);
        // The painter is closed at the end of the block, so every text is recorded before the
        // boxes are read.
        TextBoxes device;
        {
            QPainter painter(&device);
            painter.drawPicture(0, 0, *printer.jobs.front().pages[0]);
        }
        for (const Price& p : prices) {
            int drawn = 0;
            for (const TextBoxes::Box& b : device.boxes) {
                if (b.text != p.text)
                    continue;
                ++drawn;
                // Every price must be drawn under a clip; the 0.5 tolerance allows for rounding at
                // its edges.
                ASSERT_FALSE(b.clip.isEmpty());
                EXPECT_GE(b.box.left(), b.clip.left() - 0.5) << p.text.toStdString() << " cut on the left";
                EXPECT_LE(b.box.right(), b.clip.right() + 0.5) << p.text.toStdString() << " cut on the right";
            }
            EXPECT_EQ(drawn, 1) << p.text.toStdString();
        }
    }
}

// A character that no font of the program draws (an ideograph, an emoji) is
// one "?" at its place in every output of a report: the preview's page, the
// print and the PDF show the same line. Letters the fonts hold (Polish,
// Greek, Cyrillic, signs) are drawn as themselves in all three. The
// workbook, drawn by the spreadsheet's own fonts, keeps every character.
TEST_F(QaOutput, ACharacterNoFontOfTheProgramDrawsIsTheSameQuestionMarkInEveryOutput)
{
    fc::test::ScopedFileOffice office;
    DatiGlobali.excelAbilitato = true;
    const struct {
        QString reference, shown;
    } cases[] = {
        {QStringLiteral("Cantiere 水 Nord 😀 fine"), QStringLiteral("Cantiere ? Nord ? fine")},
        {QStringLiteral("東京😀 Łódź"), QStringLiteral("??? Łódź")},
        {QStringLiteral("Łódź ΔT ≥ 5 K – Αθήνα, Москва"), QStringLiteral("Łódź ΔT ≥ 5 K – Αθήνα, Москва")},
    };
    // The texts of a page in the order they are drawn, joined: a line drawn
    // in pieces (a script or a font each) reads whole.
    auto drawn = [](const std::vector<viewtest::DrawnText>& texts) {
        QString all;
        for (const viewtest::DrawnText& t : texts)
            all += t.text;
        return all;
    };
    onlyModels(3);
    printer.printAnswer = true;
    for (const Kind& kind : kKinds) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(kind.name) + " " + c.reference.toStdString());
            in.Riferimento = c.reference;
            ASSERT_TRUE(kind.build(in, form));
            // The expected line is the reference caption, one space, then the text as the fonts
            // can show it.
            const QString line = in.CaptionRif + u' ' + c.shown;

            // The PDF's rows of words, as a reader finds them.
            const QStringList rows =
                fc::test::PdfRowsOfFile(pdf(QStringLiteral("%1.pdf").arg(QLatin1String(kind.name))));
            // The exact row must appear among the PDF's rows; on failure, all the rows are printed
            // joined by "|".
            EXPECT_TRUE(rows.contains(line)) << rows.join(u'|').toStdString();

            QString previewed;
            // The preview's first page is read inside the runner, before the dialog prints it.
            printFromThePreview([&](TARPrinter& pr) {
                ASSERT_NE(pr.Page(1), nullptr);
                previewed = drawn(viewtest::TextsOf(*pr.Page(1)));
            });
            ASSERT_EQ(printer.jobs.size(), 1u);
            const QString printed = drawn(viewtest::TextsOf(*printer.jobs.front().pages[0]));
            EXPECT_TRUE(previewed.contains(line)) << previewed.toStdString();
            EXPECT_TRUE(printed.contains(line)) << printed.toStdString();

            const QString workbook = pf.file(QStringLiteral("%1.xlsx").arg(QLatin1String(kind.name)));
            // Removing the old workbook keeps a file from an earlier case from passing the check.
            QFile::remove(workbook);
            dialogs.answerFile(workbook);
            form.Button1->click();
            // The workbook must keep the original reference, characters that no font draws
            // included.
            EXPECT_TRUE(fc::test::ReadZipMember(workbook, "xl/sharedStrings.xml")
                            .contains((in.CaptionRif + u' ' + c.reference).toUtf8()));
        }
    }
}
