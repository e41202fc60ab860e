// The preview window: its buttons, the PDF file name and overwrite
// question, and a filled report written as a PDF file.
#include <QApplication>
#include <algorithm>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QProcessEnvironment>
#include <QScreen>
#include <QTemporaryDir>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <functional>
#include <QTimer>
#include "platform/BlockPool.h"

#include "ReportsFixture.h"
#include "pdf/PdfImages.h"
#include "platform/Office.h"
#include "platform/Printing.h"
#include "platform/ProgramFolder.h"
#include "report/ARPrintProgress.h"
#include "report/ARPrinter.h"
#include "report/ARResStrings.h"
#include "tests/support/OfficeFixture.h"
#include "tests/support/RecordingMeasurer.h"
#include "report/ARVFS.h"
#include "tests/report/ViewTestUtil.h"

using namespace rtest;

namespace {

using Preview = ReportsTest;

// Every cell's text of a filled report, band by band.
QStringList cellTexts(const TARRep& r)
{
    QStringList out;
    for (int i = 0; i < r.BandCount(); ++i)
        for (int j = 0; j < r.GetBand(i)->CellCount(); ++j)
            out << r.GetBand(i)->GetCell(j)->Value();
    return out;
}

// A button clicked as a user clicks it, and the text of the one message box
// that shows, "<no message>" when none does.
QString messageOfClick(QPushButton* button)
{
    auto* scripted = dynamic_cast<ScriptedDialogs*>(&fc::Dialogs());
    const size_t before = scripted ? scripted->log().size() : 0;
    button->click();
    if (!scripted || scripted->log().size() == before)
        return QStringLiteral("<no message>");
    const auto& e = scripted->log()[before];
    return e.kind == ScriptedDialogs::Entry::Message ? e.message.Text : QStringLiteral("<a file dialog>");
}

QString run(const QString& program, const QStringList& args, int* code = nullptr)
{
    QProcess p;
    p.start(program, args);
    p.waitForFinished(60000);
    if (code)
        *code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
}

// The templates read ahead are the ones the reports then use: the chosen
// kind's on the next event-loop turn, the two others only once the preview
// has painted a report (a click made at once waits for none of them), then
// one a turn; the same report, no second parse, and nothing shown or
// filled meanwhile.
TEST_F(Preview, TemplatesPreparedAheadAreTheOnesTheReportsUse)
{
    models(3);
    TFormPrew plain;
    ASSERT_TRUE(reportUnaVelocita(in, plain));
    const QStringList expected = cellTexts(*plain.UserRep->Rep());
    ASSERT_FALSE(expected.isEmpty());

    preparaReport(form, 1);
    EXPECT_EQ(form.UserRep->TemplateCacheCount(), 1) << "nothing before the event loop turns";
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    ASSERT_EQ(form.UserRep->TemplateCacheCount(), 2) << "the chosen kind's alone before the preview is painted";
    EXPECT_TRUE(form.UserRep->TemplateCacheName(1).endsWith("Rep1Vel.AR"));
    EXPECT_EQ(form.UserRep->Rep()->BandCount(), 0);
    EXPECT_FALSE(form.isVisible());

    ASSERT_TRUE(reportUnaVelocita(in, form));
    const TARBand* prepared = form.UserRep->Template()->GetBand(0);
    EXPECT_EQ(cellTexts(*form.UserRep->Rep()), expected);
    EXPECT_EQ(form.UserRep->TemplateCacheCount(), 2);
    form.show();
    form.UserRep->viewport()->repaint();
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    ASSERT_EQ(form.UserRep->TemplateCacheCount(), 4) << "the others after the paint";
    EXPECT_TRUE(form.UserRep->TemplateCacheName(2).endsWith("RepPann.AR"));
    EXPECT_TRUE(form.UserRep->TemplateCacheName(3).endsWith("Rep9Col.AR"));
    EXPECT_EQ(cellTexts(*form.UserRep->Rep()), expected) << "the report is left as it was";
    form.hide();

    preparaReport(form, 1);
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
    ASSERT_TRUE(reportUnaVelocita(in, form));
    EXPECT_EQ(form.UserRep->Template()->GetBand(0), prepared) << "the same bytes: not parsed again";
    EXPECT_EQ(cellTexts(*form.UserRep->Rep()), expected);
}

// Runs fn at the start of each paint of a widget.
class PaintProbe : public QObject {
public:
    PaintProbe(QWidget* w, std::function<void()> fn) : fn_(std::move(fn)) { w->installEventFilter(this); }

protected:
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Paint)
            fn_();
        return false;
    }

private:
    std::function<void()> fn_;
};

// Turns the event loop until done holds, for ten seconds at most; whether
// it holds.
bool turnUntil(const std::function<bool()>& done)
{
    QDeadlineTimer deadline(10000);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    return true;
}

// Whether the form's read-ahead has ended.
bool readAheadEnded(const TFormPrew& form)
{
    return !form.findChild<QObject*>(QStringLiteral("letturaReport"), Qt::FindDirectChildrenOnly);
}

// The three report kinds, each with the call that builds it.
struct ReportKind {
    int kind;
    bool (*build)(const TReportInputs&, TFormPrew&);
};
const ReportKind reportKinds[] = {{0, &reportTreVelocita}, {1, &reportUnaVelocita}, {2, &reportPannello}};

// The read-ahead prepares the fonts a report's first paint meets, and what
// it prepares changes nothing shown: for each kind, once the read-ahead is
// done, building and painting the report measures in no font it has not
// measured in, and paints what a preview without read-ahead paints.
TEST_F(Preview, FontsPreparedAheadAreTheOnesTheReportPaintsInAndChangeNothingShown)
{
    models(3);
    for (const ReportKind& k : reportKinds) {
        SCOPED_TRACE(k.kind);
        fc::test::ScopedRecordingMeasurer measurer;
        TFormPrew ahead;
        preparaReport(ahead, k.kind);
        ASSERT_TRUE(turnUntil([&] { return readAheadEnded(ahead); })) << "the read-ahead never ended";
        const QStringList prepared = measurer.Fonts();
        measurer.Clear();
        ASSERT_TRUE(k.build(in, ahead));
        const QImage shown = ahead.UserRep->viewport()->grab().toImage();
        ASSERT_FALSE(measurer.Fonts().isEmpty());
        for (const QString& font : measurer.Fonts())
            EXPECT_TRUE(prepared.contains(font)) << font.toStdString() << " first measured by the report";

        TFormPrew plain;
        ASSERT_TRUE(k.build(in, plain));
        EXPECT_EQ(shown, plain.UserRep->viewport()->grab().toImage());
    }
}

// The preview's report view paints every pixel it shows, in each report
// kind: nothing of it is left to whatever the memory under the window held.
TEST_F(Preview, EachReportKindPaintsTheWholeView)
{
    models(3);
    for (const ReportKind& k : reportKinds) {
        SCOPED_TRACE(k.kind);
        TFormPrew shown;
        ASSERT_TRUE(k.build(in, shown));
        const viewtest::Unpainted u = viewtest::UnpaintedPixels(*shown.UserRep->viewport());
        EXPECT_EQ(u.count, 0) << "not painted: " << u.first.join(' ').toStdString();
    }
}

// A report filled again in the same preview, as every calculation fills it,
// makes its bands and cells from those of the report it replaces: the
// report cells' pool holds no more blocks after three fills than after the
// first, with no paint between them; and each fill, of any kind after any
// other, is the report a new preview shows, down to what its template text
// leaves out.
TEST_F(Preview, AReportFilledAgainMakesItsBandsAndCellsFromTheOnesItReplaces)
{
    using Build = bool (*)(const TReportInputs&, TFormPrew&);
    const Build kinds[] = {&reportTreVelocita, &reportUnaVelocita, &reportPannello};
    auto state = [](const TARRep& r) {
        QStringList out = r.ARTemplate();
        for (int i = 0; i < r.BandCount(); ++i) {
            const TARBand* b = r.GetBand(i);
            out << QStringLiteral("band %1 %2 %3").arg(b->BandState).arg(b->Top()).arg(b->OrgRep() != nullptr);
            for (int j = 0; j < b->CellCount(); ++j) {
                const TARCell* c = b->GetCell(j);
                out << QStringLiteral("cell %1 %2 %3 %4 %5 %6")
                           .arg(c->MinWidth())
                           .arg(c->UserVarValue())
                           .arg(c->HasPictureObject())
                           .arg(c->DrawnOffset)
                           .arg(c->Selected())
                           .arg(c->Band() == b);
            }
        }
        return out;
    };
    auto fresh = [&](int n, int kind) {
        onlyModels(n);
        TFormPrew f;
        EXPECT_TRUE(kinds[kind](in, f));
        return state(*f.UserRep->Rep()).join('\n').toStdString();
    };
    auto refill = [&](int n, int kind) {
        onlyModels(n);
        EXPECT_TRUE(kinds[kind](in, form));
        return state(rep()).join('\n').toStdString();
    };
    // The same report three times (what the pool holds free beforehand is
    // about one such report, which a new preview made and let go).
    const std::string once = fresh(40, 0);
    EXPECT_EQ(refill(40, 0), once);
    const size_t afterOne = fc::BlockPool<TARCell>::Made();
    EXPECT_EQ(refill(40, 0), once);
    EXPECT_EQ(refill(40, 0), once);
    EXPECT_LE(fc::BlockPool<TARCell>::Made(), afterOne + afterOne / 10) << "blocks after one fill: " << afterOne;
    // Long and short reports of every kind in turn.
    for (const auto& [n, kind] : std::vector<std::pair<int, int>>{{40, 1}, {40, 2}, {3, 2}, {40, 1}, {12, 0}, {40, 2}, {40, 0}}) {
        SCOPED_TRACE(QStringLiteral("%1 models, kind %2").arg(n).arg(kind).toStdString());
        const std::string expected = fresh(n, kind);
        EXPECT_EQ(refill(n, kind), expected);
    }
}

// Grabs of each report kind's view, taken in two runs of this program whose
// memory comes filled with different bytes (the C library's fill, or the
// address sanitizer's where it stands in for it), are the same: no pixel
// of a grab shows what the memory held. The test runs itself for the two
// runs; in them, it writes the grabs to the folder it is given.
TEST_F(Preview, GrabsOfEachKindAreTheSameWhateverTheMemoryHeld)
{
    models(3);
    const QString to = qEnvironmentVariable("FC_PREVIEW_GRABS_TO");
    if (!to.isEmpty()) {
        for (const ReportKind& k : reportKinds) {
            TFormPrew shown;
            ASSERT_TRUE(k.build(in, shown));
            const QImage grab = shown.UserRep->viewport()->grab().toImage();
            ASSERT_TRUE(grab.save(QDir(to).filePath(QString::number(k.kind) + ".png")));
        }
        return;
    }
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const int fills[] = {0x55, 0xAA};
    for (const int fill : fills) {
        const QString folder = dir.filePath(QString::number(fill));
        ASSERT_TRUE(QDir().mkpath(folder));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("FC_PREVIEW_GRABS_TO", folder);
        env.insert("MALLOC_PERTURB_", QString::number(fill));
        QString asan = env.value("ASAN_OPTIONS");
        asan += QStringLiteral("%1malloc_fill_byte=%2:max_malloc_fill_size=1073741824")
                    .arg(asan.isEmpty() ? "" : ":")
                    .arg(fill);
        env.insert("ASAN_OPTIONS", asan);
        QProcess run;
        run.setProcessEnvironment(env);
        run.setProcessChannelMode(QProcess::MergedChannels);
        run.start(QCoreApplication::applicationFilePath(),
                  {QStringLiteral("--gtest_filter=Preview.GrabsOfEachKindAreTheSameWhateverTheMemoryHeld")});
        ASSERT_TRUE(run.waitForFinished(180000)) << "the run with the fill " << fill << " did not end";
        ASSERT_TRUE(run.exitStatus() == QProcess::NormalExit && run.exitCode() == 0)
            << run.readAll().toStdString();
    }
    for (const ReportKind& k : reportKinds) {
        SCOPED_TRACE(k.kind);
        const QString name = QString::number(k.kind) + ".png";
        const QImage a(QDir(dir.filePath(QString::number(fills[0]))).filePath(name));
        const QImage b(QDir(dir.filePath(QString::number(fills[1]))).filePath(name));
        ASSERT_FALSE(a.isNull());
        ASSERT_EQ(a.size(), b.size());
        int differ = 0;
        for (int y = 0; y < a.height(); ++y)
            for (int x = 0; x < a.width(); ++x)
                differ += a.pixel(x, y) != b.pixel(x, y);
        EXPECT_EQ(differ, 0) << "pixels that differ between the two runs";
    }
}

// A click never waits for read-ahead it does not need: a click posted
// while read-ahead steps wait goes first, none runs between it and the
// paint of its report, and the read-ahead goes on afterwards.
TEST_F(Preview, AClickGoesBeforeTheReadAheadWhichWaitsForItsReportToBePainted)
{
    models(3);
    fc::test::ScopedRecordingMeasurer measurer;
    preparaReport(form, 1);
    int templatesAtClick = -1, measuredAfterClick = -1, measuredAtPaint = -1;
    PaintProbe probe(form.UserRep->viewport(), [&] {
        if (measuredAtPaint < 0 && measuredAfterClick >= 0)
            measuredAtPaint = measurer.Calls();
    });
    QTimer::singleShot(0, &form, [&] {
        templatesAtClick = form.UserRep->TemplateCacheCount();
        EXPECT_TRUE(reportUnaVelocita(in, form));
        measuredAfterClick = measurer.Calls();
    });
    turnUntil([&] { return measuredAtPaint >= 0; });
    EXPECT_EQ(templatesAtClick, 1) << "the template was read ahead before the click";
    ASSERT_GE(measuredAtPaint, 0) << "the report was not painted";
    EXPECT_EQ(measuredAtPaint, measuredAfterClick) << "fonts were prepared between the click and its paint";

    auto cached = [&] {
        QStringList names;
        for (int i = 0; i < form.UserRep->TemplateCacheCount(); ++i)
            names << QFileInfo(form.UserRep->TemplateCacheName(i)).fileName();
        return names;
    };
    turnUntil([&] {
        const QStringList names = cached();
        return names.contains("Rep9Col.AR") && names.contains("RepPann.AR") && measurer.Calls() > measuredAtPaint;
    });
    const QStringList templates = cached();
    EXPECT_TRUE(templates.contains("Rep9Col.AR") && templates.contains("RepPann.AR"))
        << "the other templates, once the report is painted: " << templates.join(' ').toStdString();
    EXPECT_GT(measurer.Calls(), measuredAtPaint) << "the fonts, once the report is painted";
}

TEST_F(Preview, LayoutAndExcelButtonFollowsTheAccessFlagAtEveryShow)
{
    EXPECT_EQ(form.windowTitle(), "Preview");
    EXPECT_EQ(form.size(), QSize(837, 590));
    EXPECT_TRUE(form.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(form.Button3->text(), "Print");
    EXPECT_EQ(form.ConvToRTF->text(), "--> PDF");
    EXPECT_EQ(form.Button1->text(), "--> Excel");
    EXPECT_EQ(form.Button4->text(), "Quit");
    EXPECT_EQ(form.ConvToRTF->x(), 392);
    EXPECT_EQ(form.UserRep->y(), 32);
    EXPECT_EQ(form.UserRep->Title(), "Preview");
    EXPECT_EQ(form.UserRep->Template()->BandCount(), 4); // the default report until a build

    form.show();
    EXPECT_FALSE(form.Button1->isVisible());
    form.Button4->click();
    EXPECT_FALSE(form.isVisible());
    DatiGlobali.excelAbilitato = true;
    form.show();
    EXPECT_TRUE(form.Button1->isVisible());
    form.hide();
    DatiGlobali.excelAbilitato = false;
    form.show();
    EXPECT_FALSE(form.Button1->isVisible());
}

TEST_F(Preview, ReportGridFollowsTheWindowBelowTheButtons)
{
    // Sizes set before the first showing and while the window is shown.
    form.resize(1000, 700);
    form.show();
    QApplication::processEvents();
    for (const QSize size : {QSize(1000, 700), QSize(1280, 960), QSize(837, 590), QSize(600, 400), QSize(1400, 620)}) {
        form.resize(size);
        QApplication::processEvents();
        EXPECT_EQ(form.UserRep->geometry(), QRect(0, 32, size.width(), size.height() - 32))
            << size.width() << "x" << size.height();
    }
    // Shown again after being hidden at another size.
    form.hide();
    form.resize(900, 800);
    form.show();
    QApplication::processEvents();
    EXPECT_EQ(form.UserRep->geometry(), QRect(0, 32, 900, 768));
}

// Opened over the main window, it leaves the main window's menu bar clear
// and stays on the screen (the offscreen screen is smaller than the window:
// it is fitted below the menu); one moved off the menu stays where it is.
TEST_F(Preview, OpensClearOfTheMainWindowsMenuBar)
{
    QMainWindow main;
    main.menuBar()->addMenu(QStringLiteral("File"));
    main.resize(1060, 640);
    main.show();
    QApplication::processEvents();
    const QRect menu(main.menuBar()->mapToGlobal(QPoint(0, 0)), main.menuBar()->size());
    form.show();
    QApplication::processEvents();
    EXPECT_FALSE(form.frameGeometry().intersects(menu));
    EXPECT_TRUE(main.screen()->availableGeometry().contains(form.frameGeometry()));
    EXPECT_EQ(form.UserRep->geometry(), QRect(0, 32, form.width(), form.height() - 32));
    form.hide();
    form.setGeometry(20, 100, 600, 400);
    form.show();
    QApplication::processEvents();
    EXPECT_EQ(form.geometry(), QRect(20, 100, 600, 400));
}

TEST_F(Preview, ReportGridReadsTemplatesThroughItsOwnStorage)
{
    auto* storage = dynamic_cast<TStandardFileSystem*>(form.UserRep->FileSystem());
    ASSERT_NE(storage, nullptr);
    models(2);
    ASSERT_TRUE(reportUnaVelocita(in, form));
    EXPECT_EQ(QFileInfo(storage->FileName).fileName(), "Rep1Vel.AR");
    EXPECT_EQ(form.UserRep->Template()->FileSystem, storage);
}

TEST_F(Preview, ExcelButtonWritesTheWorkbookWithProgress)
{
    ScopedRecordingOffice office;
    DatiGlobali.excelAbilitato = true;
    form.show();

    // Cancelled: nothing is exported.
    form.Button1->click();
    ASSERT_EQ(dialogs.log().size(), 1u);
    EXPECT_EQ(dialogs.log()[0].file.Filter, "Excel File|*.xlsx");
    EXPECT_EQ(dialogs.log()[0].file.FileName, "Report.xlsx");
    EXPECT_TRUE(office.Lines().isEmpty());

    dialogs.answerFile(pf.file("out.xlsx"));
    form.Button1->click();
    const QStringList lines = office.Lines();
    EXPECT_TRUE(lines.contains(QStringLiteral("Book1.SaveAs(\"%1\")").arg(pf.file("out.xlsx")))) << lines.join('\n').toStdString();
    EXPECT_TRUE(form.Button1->isEnabled());
    // The progress dialog is gone once the export has ended.
    EXPECT_TRUE(form.findChildren<TPrintProgressDlg*>().isEmpty());
}

// The preview window is made at start-up: making it asks the printing
// system nothing, and its title reaches an installed printer all the same.
TEST(PreviewStart, MakingTheWindowAsksThePrintingSystemNothing)
{
    for (const bool installed : {true, false}) {
        SCOPED_TRACE(installed ? "printer" : "no printer");
        fc::ScopedFakePrinter fake;
        fake.installed = installed;
        TFormPrew form;
        EXPECT_EQ(fake.installedQueries, 0);
        EXPECT_EQ(form.UserRep->Title(), "Preview");
        EXPECT_EQ(fake.title, installed ? "Preview" : "");
    }
}

TEST(PreviewName, ProposedPdfName)
{
    struct Case {
        const char* rif;
        const char* name;
    } cases[] = {{"", "Report.pdf"},
                 {"Hotel Nord/2", "Hotel Nord_2.pdf"},
                 // File names are Unicode: every letter and sign is kept.
                 {"Città-A_1", "Città-A_1.pdf"},
                 {"Łódź ΔT ≥ 5 K – 25 €", "Łódź ΔT ≥ 5 K – 25 €.pdf"},
                 {"àèìòù° Ωμέγα Москва Příliš", "àèìòù° Ωμέγα Москва Příliš.pdf"},
                 // What no file name holds, and what the file systems of
                 // the disks a file is handed on with refuse, is replaced;
                 // a leading point would hide the file.
                 {"a.b:c", "a.b_c.pdf"},
                 {"Cantiere Rossi\nVia Roma 1\r\nBologna\t2", "Cantiere Rossi_Via Roma 1__Bologna_2.pdf"},
                 {"x\\y*z?\"<>|", "x_y_z_____.pdf"},
                 {"..hidden", "_.hidden.pdf"}};
    for (const Case& c : cases)
        EXPECT_EQ(TFormPrew::NomePdfProposto(QString::fromUtf8(c.rif)), QString::fromUtf8(c.name)) << c.rif;

    // However long the reference, the name fits the 255 bytes a file name
    // may have, its beginning kept and ".pdf" after it.
    const struct {
        QString rif;
        QString name;
    } longCases[] = {
        {QString(251, u'a'), QString(251, u'a') + ".pdf"},
        {QString(252, u'a'), QString(251, u'a') + ".pdf"},
        {QString(4000, u'b'), QString(251, u'b') + ".pdf"},
        {QStringLiteral("Città ").repeated(100), QStringLiteral("Città ").repeated(35) + "Città.pdf"},
        // A character is never cut in half, nor a pair of UTF-16 halves.
        {QStringLiteral("€").repeated(100), QStringLiteral("€").repeated(83) + ".pdf"},
        {QString::fromUcs4(U"\U0001F600").repeated(100), QString::fromUcs4(U"\U0001F600").repeated(62) + ".pdf"},
    };
    // A half of a UTF-16 pair alone has no letter to keep.
    EXPECT_EQ(TFormPrew::NomePdfProposto(QStringLiteral("a") + QChar(0xD800) + QStringLiteral("b")), "a_b.pdf");
    for (const auto& c : longCases) {
        EXPECT_EQ(TFormPrew::NomePdfProposto(c.rif), c.name) << c.rif.size();
        EXPECT_LE(QFile::encodeName(TFormPrew::NomePdfProposto(c.rif)).size(), 255);
    }
}

// "--> PDF" and a print to a file with a reference of any length: the
// proposed name, taken as it is, is written, with no error.
TEST_F(Preview, ALongReferenceGivesANameTheSystemCanWrite)
{
    fc::pdf::RegisterPdfClasses();
    models(2);
    ASSERT_TRUE(reportUnaVelocita(in, form));
    for (int length : {100, 250, 251, 252, 300, 4000})
    for (const QString& words : {QStringLiteral("Uffici piano 2 lato nord "), QStringLiteral("Łódź ΔT ≥ 5 K – 25 € ")}) {
        SCOPED_TRACE(length);
        const QString reference = words.repeated(200).left(length);
        form.TestoRiferimento = [&] { return reference; };
        const QString name = pf.file(QStringLiteral("pdf/") + TFormPrew::NomePdfProposto(reference));
        QFile::remove(name);
        dialogs.clear();
        // The dialog hands back the proposed name unchanged.
        dialogs.answerFile(pf.file("pdf/") + TFormPrew::NomePdfProposto(reference));
        form.ConvToRTF->click();
        EXPECT_TRUE(dialogs.messages().isEmpty()) << dialogs.messages().join('|').toStdString();
        EXPECT_TRUE(fc::test::readFile(name).startsWith("%PDF"));
        QFile::remove(name);

        // Printing to that file through the real printer.
        dialogs.clear();
        {
            viewtest::ScopedPdfFilePrinter printer(form.UserRep->Printer()->ProposedFile());
            form.UserRep->ShowPrintProgress = false;
            ASSERT_TRUE(form.UserRep->BuildPages(QStringLiteral("x")));
            form.UserRep->Printer()->PrintPages();
        }
        EXPECT_TRUE(dialogs.messages().isEmpty()) << dialogs.messages().join('|').toStdString();
        EXPECT_TRUE(fc::test::readFile(name).startsWith("%PDF"));
    }
}

TEST_F(Preview, PdfNameExtensionAndOverwriteQuestion)
{
    fc::pdf::RegisterPdfClasses();
    models(2);
    ASSERT_TRUE(reportUnaVelocita(in, form));
    form.TestoRiferimento = [] { return QStringLiteral("Hotel/Nord"); };

    // Upper-case extension kept as it is; a new file, no question. The
    // dialog opens in pdf/, made when the program folder lacks it.
    ASSERT_FALSE(QFileInfo::exists(pf.file("pdf")));
    dialogs.answerFile(pf.file("pdf/A.PDF"));
    form.ConvToRTF->click();
    ASSERT_EQ(dialogs.log().size(), 1u);
    EXPECT_EQ(dialogs.log()[0].file.InitialDir, pf.file("pdf/"));
    EXPECT_TRUE(QFileInfo(pf.file("pdf")).isDir());
    EXPECT_EQ(dialogs.log()[0].file.FileName, "Hotel_Nord.pdf"); // proposed from the reference
    EXPECT_TRUE(QFile::exists(pf.file("pdf/A.PDF")));
    EXPECT_FALSE(QFile::exists(pf.file("pdf/A.PDF.pdf")));
    dialogs.clear();

    // No extension: ".pdf" added; the file exists: No asks again, Yes writes.
    QFile::remove(pf.file("pdf/B.pdf"));
    pf.write("pdf/B.pdf", "old");
    dialogs.answerFile(pf.file("pdf/B"));
    dialogs.answerMessage(mrNo);
    dialogs.answerFile(pf.file("pdf/B"));
    dialogs.answerMessage(mrYes);
    form.ConvToRTF->click();
    ASSERT_EQ(dialogs.log().size(), 4u);
    EXPECT_EQ(dialogs.log()[0].file.InitialDir, pf.file("pdf/"));
    EXPECT_EQ(dialogs.log()[0].file.Filter, "Portable Document Format|*.pdf");
    EXPECT_EQ(dialogs.messages()[0], "Il Report -B.pdf- esiste già, vuoi sostituirlo?");
    EXPECT_EQ(dialogs.log()[1].message.Buttons, mbYes | mbNo);
    EXPECT_EQ(dialogs.log()[2].file.FileName, pf.file("pdf/B.pdf")); // the dialog again, with the last name
    EXPECT_TRUE(fc::test::readFile(pf.file("pdf/B.pdf")).startsWith("%PDF"));
    dialogs.clear();

    // Cancel: nothing written.
    dialogs.answerFile(QString());
    form.ConvToRTF->click();
    EXPECT_FALSE(QFile::exists(pf.file("pdf/Hotel_Nord.pdf")));
}

TEST_F(Preview, FailedPdfWriteIsShownAndLeavesNoFile)
{
    fc::pdf::RegisterPdfClasses();
    models(1);
    ASSERT_TRUE(reportUnaVelocita(in, form));
    dialogs.answerFile(pf.file("missing-folder/x.pdf"));
    form.ConvToRTF->click();
    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_TRUE(dialogs.messages()[0].startsWith("Cannot create file")) << dialogs.messages()[0].toStdString();
    EXPECT_EQ(dialogs.log()[1].message.Type, TMsgDlgType::mtError);
    EXPECT_FALSE(QFile::exists(pf.file("missing-folder/x.pdf")));
}

TEST_F(Preview, ScreenshotOfAFilledReport)
{
    models(4);
    in.Riferimento = QStringLiteral("Hotel Nord");
    ASSERT_TRUE(reportTreVelocita(in, form));
    const QImage shot = form.grab().toImage();
    EXPECT_EQ(shot.size(), QSize(837, 590));
    if (qEnvironmentVariableIsSet("FC_REPORT_PDF_OUT"))
        shot.save(qEnvironmentVariable("FC_REPORT_PDF_OUT") + "preview.png");
}

TEST_F(Preview, FilledReportAsPdfPassesQpdfAndHoldsTheModels)
{
    fc::pdf::RegisterPdfClasses();
    models(10);
    in.Riferimento = QStringLiteral("Hotel Nord");
    in.Prezzi.CheckListino = in.Prezzi.CheckNetto = in.Prezzi.CheckSconto = true;
    in.Prezzi.Sconto = true;
    in.Prezzi.Sconto1 = 10;
    model(3).NonCalcolatoFreddo[3] = true;
    QImage logo(120, 36, QImage::Format_RGB32);
    logo.fill(QColor(30, 80, 160));
    QDir().mkpath(pf.file("imgs"));
    ASSERT_TRUE(logo.save(pf.file("imgs/MiniLogo.bmp"), "BMP"));
    for (auto build : {&reportTreVelocita, &reportUnaVelocita, &reportPannello}) {
        ASSERT_TRUE(build(in, form));
        const QString file = pf.file("report.pdf");
        QFile::remove(file);
        dialogs.answerFile(file);
        form.ConvToRTF->click();
        ASSERT_TRUE(QFile::exists(file));
        int code = 0;
        const QString check = run("qpdf", {"--check", file}, &code);
        EXPECT_EQ(code, 0) << check.toStdString();
        const QString info = run("pdfinfo", {file});
        EXPECT_TRUE(info.contains(QRegularExpression(build == &reportPannello ? "Pages:\\s+10\\b" : "Pages:\\s+2\\b")))
            << info.toStdString();
        const QString text = run("pdftotext", {"-layout", file, "-"});
        for (const char* name : {"FC-01", "FC-09", "FC-10"})
            EXPECT_TRUE(text.contains(QLatin1String(name))) << name;
        EXPECT_TRUE(text.contains("Riferimento: Hotel Nord"));
        if (build != &reportPannello) {
            EXPECT_TRUE(text.contains("non calc."));
        }
        if (qEnvironmentVariableIsSet("FC_REPORT_PDF_OUT")) {
            QFile::copy(file, qEnvironmentVariable("FC_REPORT_PDF_OUT") + QFileInfo(form.UserRep->Path()).baseName() + ".pdf");
        }
    }
}

// A double click on Print: the second click reaches the window while the
// pages of a long report are being built, and is refused.
TEST_F(Preview, SecondPrintClickDuringPageBuildingIsRefused)
{
    models(27);
    ASSERT_TRUE(reportPannello(in, form));
    form.show();
    int previews = 0, pages = 0;
    TARPrinter::SetPreviewRunner([&](TARPrinter& p) {
        ++previews;
        pages = p.PageCount();
    });
    QMetaObject::invokeMethod(form.Button3, &QPushButton::click, Qt::QueuedConnection);
    form.Button3->click();
    QCoreApplication::processEvents();
    TARPrinter::SetPreviewRunner(nullptr);
    EXPECT_EQ(previews, 1);
    EXPECT_EQ(pages, 27);
    EXPECT_EQ(form.UserRep->Printer()->PageCount(), 27);
}

// Printing to a file proposes the report's own name in the program folder's
// pdf/, as "--> PDF" does, for every report: never the last name used.
TEST_F(Preview, PrintToAFileProposesTheReportsOwnNameInPdf)
{
    fc::ScopedFakePrinter printer;
    printer.installed = false;
    printer.printAnswer = false;
    models(2);
    QString reference = QStringLiteral("Hotel Nord");
    form.TestoRiferimento = [&] { return reference; };
    for (const QString& ref : {QStringLiteral("Hotel Nord"), QStringLiteral("Uffici / piano 2"), QString()}) {
        SCOPED_TRACE(ref.toStdString());
        reference = ref;
        in.Riferimento = ref;
        ASSERT_TRUE(reportPannello(in, form));
        TARPrinter::SetPreviewRunner([](TARPrinter& p) { p.Print(); });
        form.Button3->click();
        TARPrinter::SetPreviewRunner(nullptr);
        ASSERT_TRUE(printer.lastPrintDialog.printToFile);
        EXPECT_EQ(printer.lastPrintDialog.fileName,
                  fc::ProgramFolder() + QStringLiteral("pdf/") + TFormPrew::NomePdfProposto(ref));
    }
    // Every letter of the reference reaches the proposed name.
    reference = in.Riferimento = QStringLiteral("Temperature àèìòù°");
    ASSERT_TRUE(reportPannello(in, form));
    TARPrinter::SetPreviewRunner([](TARPrinter& p) { p.Print(); });
    form.Button3->click();
    TARPrinter::SetPreviewRunner(nullptr);
    EXPECT_EQ(printer.lastPrintDialog.fileName,
              fc::ProgramFolder() + QStringLiteral("pdf/Temperature àèìòù°.pdf"));
}

// The panel's pages are built with the event loop turning: a refill of the
// same window from there (the main window's run, another window, a timer)
// is refused with the report engine's message, under the address
// sanitizer too, and the build ends with whole pages; closing the window
// meanwhile stops the build and shows nothing.
TEST_F(Preview, NothingRefillsTheReportWhileItsPagesAreBuilt)
{
    models(101);
    ASSERT_TRUE(reportPannello(in, form));
    form.show();
    const int bands = rep().BandCount();
    int previews = 0, pages = 0;
    TARPrinter::SetPreviewRunner([&](TARPrinter& p) {
        ++previews;
        pages = p.PageCount();
    });
    QString refused;
    QTimer::singleShot(0, &form, [&] {
        refused = fc::test::MessageOf([&] { reportTreVelocita(in, form); });
    });
    form.Button3->click();
    EXPECT_EQ(refused, ar::ResStr(ar::sReportInUse));
    EXPECT_EQ(previews, 1);
    EXPECT_EQ(pages, 101);
    EXPECT_EQ(rep().BandCount(), bands);

    // Closed during the build: no preview of half-built pages.
    previews = 0;
    QTimer::singleShot(0, &form, [&] { form.Button4->click(); });
    form.Button3->click();
    EXPECT_EQ(previews, 0);
    EXPECT_FALSE(form.isVisible());
    TARPrinter::SetPreviewRunner(nullptr);
    // Afterwards the window is filled again as usual.
    EXPECT_TRUE(reportTreVelocita(in, form));
}

// While the workbook export reads the report (it turns the event loop after
// every band), a refill, a Print click and a PDF save are refused; the
// progress window's Abort, or closing the window, stops the export, and a
// stopped export leaves no file.
TEST_F(Preview, NothingChangesTheReportWhileItIsExportedAndAStoppedExportLeavesNoFile)
{
    models(20);
    ASSERT_TRUE(reportPannello(in, form));
    DatiGlobali.excelAbilitato = true;
    form.show();
    fc::test::ScopedFileOffice office;
    const QString target = pf.file("pdf/out.xlsx");
    QDir().mkpath(pf.file("pdf"));
    int previews = 0;
    TARPrinter::SetPreviewRunner([&](TARPrinter&) { ++previews; });
    struct Step {
        const char* name;
        std::function<QString()> during;
        QString told;
        bool written;
    };
    const Step steps[] = {
        {"refill", [&] { return fc::test::MessageOf([&] { reportTreVelocita(in, form); }); },
         ar::ResStr(ar::sReportInUse), true},
        {"print", [&] { return messageOfClick(form.Button3); }, ar::ResStr(ar::sReportInUse), true},
        {"pdf", [&] { return fc::test::MessageOf([&] { form.ConvToRTFClick(); }); }, ar::ResStr(ar::sReportInUse), true},
        {"abort",
         [&] {
             for (TPrintProgressDlg* d : form.findChildren<TPrintProgressDlg*>())
                 d->AbortBtn->click();
             return QStringLiteral("<no exception>");
         },
         "<no exception>", false},
        {"close", [&] { return fc::test::MessageOf([&] { form.Button4->click(); }); }, "<no exception>", false},
    };
    for (const Step& st : steps) {
        SCOPED_TRACE(st.name);
        QFile::remove(target);
        form.show();
        const int bands = rep().BandCount();
        QString seen = QStringLiteral("<not run>");
        bool once = false;
        // At the export's third band.
        int step = 0;
        form.ARExcelExport1->OnProgress = [&, prev = form.ARExcelExport1->OnProgress](
                                              QObject* o, TARExportProgressStage stage, int pct, bool& abort) {
            if (stage == epsStep && ++step == 3 && !once) {
                once = true;
                seen = st.during();
            }
            prev(o, stage, pct, abort);
        };
        dialogs.clear();
        dialogs.answerFile(target);
        form.Button1->click();
        EXPECT_EQ(seen.toStdString(), st.told.toStdString());
        EXPECT_EQ(previews, 0);
        EXPECT_EQ(rep().BandCount(), bands);
        EXPECT_EQ(QFileInfo::exists(target), st.written);
        if (!st.written) {
            EXPECT_TRUE(office.shell.opened.isEmpty());
        }
        EXPECT_FALSE(form.UserRep->InUse());
        EXPECT_TRUE(form.findChildren<TPrintProgressDlg*>().isEmpty());
        office.shell.opened.clear();
        form.ARExcelExport1->OnProgress = [this](QObject*, TARExportProgressStage stage, int pct, bool& abort) {
            abort = form.ARExcelExport1Progress(stage, pct);
        };
    }
    TARPrinter::SetPreviewRunner(nullptr);
}


// While the pages are built (the event loop turns at each new page) a
// second Print is let go of as a repeated click; "--> PDF" and
// "--> Excel" are refused with the report engine's message before any
// file dialog opens, and nothing is written. The build ends whole.
TEST_F(Preview, ButtonsClickedWhileThePagesAreBuiltAreRefusedBeforeAnyDialog)
{
    fc::pdf::RegisterPdfClasses();
    models(27);
    ASSERT_TRUE(reportPannello(in, form));
    DatiGlobali.excelAbilitato = true;
    form.show();
    fc::test::ScopedFileOffice office;
    QDir().mkpath(pf.file("pdf"));
    const struct Case {
        const char* name;
        QPushButton* button;
        QString told;
        QString file;
    } cases[] = {
        {"print again", form.Button3, QStringLiteral("<no message>"), QString()},
        {"pdf", form.ConvToRTF, ar::ResStr(ar::sReportInUse), pf.file("pdf/out.pdf")},
        {"excel", form.Button1, ar::ResStr(ar::sReportInUse), pf.file("pdf/out.xlsx")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int previews = 0, pages = 0;
        TARPrinter::SetPreviewRunner([&](TARPrinter& p) {
            ++previews;
            pages = p.PageCount();
        });
        dialogs.clear();
        if (!c.file.isEmpty())
            dialogs.answerFile(c.file);
        QString told = QStringLiteral("<not run>");
        size_t dialogsDuring = 0;
        QTimer::singleShot(0, &form, [&] {
            told = messageOfClick(c.button);
            dialogsDuring = dialogs.log().size();
        });
        form.Button3->click();
        TARPrinter::SetPreviewRunner(nullptr);
        EXPECT_EQ(told.toStdString(), c.told.toStdString());
        EXPECT_EQ(dialogsDuring, c.told == ar::ResStr(ar::sReportInUse) ? 1u : 0u) << "no file dialog";
        for (const auto& e : dialogs.log())
            EXPECT_EQ(e.kind, ScriptedDialogs::Entry::Message);
        EXPECT_EQ(previews, 1);
        EXPECT_EQ(pages, 27);
        if (!c.file.isEmpty()) {
            EXPECT_FALSE(QFileInfo::exists(c.file));
        }
        EXPECT_FALSE(form.UserRep->InUse());
        EXPECT_TRUE(office.shell.opened.isEmpty());
    }
}

// The workbook's final save runs to its end once started: from then on
// its progress window offers no Abort and says that the save can no longer
// be stopped, on a line wide enough for the text; the workbook is written
// and shown. An Abort before the save still stops the export.
TEST_F(Preview, TheWorkbooksFinalSaveShowsThatItCanNoLongerBeStopped)
{
    models(20);
    ASSERT_TRUE(reportPannello(in, form));
    DatiGlobali.excelAbilitato = true;
    form.show();
    ScopedRecordingOffice office;
    const QString target = pf.file("pdf/out.xlsx");
    bool saved = false, abortShown = true, aborted = false;
    QString line;
    bool fits = false;
    office.OnAccess = [&](const fc::office::Access& a) {
        if (a.kind != fc::office::Access::Call || !a.member.startsWith(QLatin1String("SaveAs(")))
            return;
        saved = true;
        const auto dlgs = form.findChildren<TPrintProgressDlg*>();
        ASSERT_EQ(dlgs.size(), 1);
        TPrintProgressDlg* d = dlgs.front();
        abortShown = d->AbortBtn->isEnabled() && d->AbortBtn->isVisible();
        line = d->PagesLabel->text();
        fits = d->PagesLabel->fontMetrics().horizontalAdvance(line) <= d->PagesLabel->contentsRect().width();
        // What the user presses now does not stop the save.
        d->AbortBtn->click();
        aborted = d->Aborted;
    };
    dialogs.answerFile(target);
    form.Button1->click();
    EXPECT_TRUE(saved);
    EXPECT_FALSE(abortShown);
    EXPECT_EQ(line.toStdString(), "Salvataggio: non si può più interrompere");
    EXPECT_TRUE(fits);
    EXPECT_FALSE(aborted);
    const QStringList lines = office.Lines();
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const QString& l) { return l.endsWith("Visible := True"); }))
        << "the workbook is shown\n" << lines.join('\n').toStdString();
    EXPECT_TRUE(form.findChildren<TPrintProgressDlg*>().isEmpty());

    // The next export offers Abort again, and an Abort before the save is
    // taken: nothing is saved.
    office.OnAccess = nullptr;
    office.ClearLog();
    int step = 0;
    bool abortOffered = false;
    form.ARExcelExport1->OnProgress = [&, prev = form.ARExcelExport1->OnProgress](
                                          QObject* o, TARExportProgressStage stage, int pct, bool& abort) {
        if (stage == epsStep && ++step == 2)
            for (TPrintProgressDlg* d : form.findChildren<TPrintProgressDlg*>()) {
                abortOffered = d->AbortBtn->isEnabled();
                d->AbortBtn->click();
            }
        prev(o, stage, pct, abort);
    };
    dialogs.answerFile(target);
    form.Button1->click();
    EXPECT_TRUE(abortOffered);
    for (const QString& l : office.Lines())
        EXPECT_FALSE(l.contains(QLatin1String("SaveAs("))) << l.toStdString();
}

} // namespace
