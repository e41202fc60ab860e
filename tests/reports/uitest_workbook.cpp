// The preview's workbook export as a user meets it: where the save dialog
// opens, what is said afterwards, and the three reports read back from the
// written file against the report they came from.
#include <QBuffer>
#include <QDir>
#include <QCryptographicHash>
#include <QFileInfo>
#include <QPushButton>
#include <QRegularExpression>
#include <algorithm>
#include <set>
#include <zip.h>

#include "ReportsFixture.h"
#include "components/Lang.h"
#include "pdf/BatchPdf.h"
#include "pdf/PdfImages.h"
#include "platform/Office.h"
#include "platform/ShellOpen.h"
#include "report/ARExcelExport.h"
#include "report/ARUtils.h"
#include "tests/support/OfficeFixture.h"
#include "tests/support/XlsxRead.h"

using namespace rtest;

namespace {

class Workbook : public ReportsTest {
protected:
    Workbook() { DatiGlobali.excelAbilitato = true; }

    // Exports the filled report through the button, answering name.
    void exportAs(const QString& name)
    {
        dialogs.answerFile(name);
        form.Button1->click();
    }
    const ScriptedDialogs::Entry& lastSaveDialog() const
    {
        for (auto it = dialogs.log().rbegin(); it != dialogs.log().rend(); ++it)
            if (it->kind == ScriptedDialogs::Entry::Save)
                return *it;
        throw std::runtime_error("no save dialog");
    }
    std::vector<const ScriptedDialogs::Entry*> messageBoxes() const
    {
        std::vector<const ScriptedDialogs::Entry*> out;
        for (const auto& e : dialogs.log())
            if (e.kind == ScriptedDialogs::Entry::Message)
                out.push_back(&e);
        return out;
    }
};

QString ColumnRef(int col) // from 0
{
    QString name;
    for (int n = col + 1; n > 0; n = (n - 1) / 26)
        name.prepend(QChar(u'A' + (n - 1) % 26));
    return name;
}

// What a report cell shows, as the sheet should hold it: its lines joined by
// line feeds, and a number (Italian separators) as the number.
struct Shown {
    QString text;
    bool number = false;
};

Shown ShownText(const QString& s)
{
    QString t = s;
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    static const QRegularExpression italianNumber(QStringLiteral("^-?\\d{1,3}(\\.\\d{3})*(,\\d+)?$|^-?\\d+(,\\d+)?$"));
    if (italianNumber.match(t).hasMatch()) {
        QString n = t;
        n.remove(QLatin1Char('.')).replace(QLatin1Char(','), QLatin1Char('.'));
        return {QString::number(n.toDouble(), 'g', 15), true};
    }
    return {t, false};
}

// The sheet's column (from 0) of a report cell's left edge: the columns are
// cut at every cell edge of the report.
std::vector<int> CellEdges(const TARRep& rep)
{
    std::vector<int> edges{0};
    for (int b = 0; b < rep.BandCount(); ++b) {
        const TARBand* band = rep.GetBand(b);
        for (int i = 0; i < band->CellCount(); ++i)
            edges.push_back(band->CellLeft(i));
        if (band->CellCount() > 0)
            edges.push_back(band->CellRight(band->CellCount() - 1));
    }
    std::sort(edges.begin(), edges.end());
    edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
    return edges;
}

int SheetColumn(const std::vector<int>& edges, int x)
{
    return int(std::lower_bound(edges.begin(), edges.end(), x) - edges.begin());
}

int SheetColumn(const TARRep& rep, int x) { return SheetColumn(CellEdges(rep), x); }

// The package as lines: "== part" and then its XML, one element a line.
QString PackageText(const QString& path)
{
    int err = 0;
    zip_t* za = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &err);
    if (!za)
        return QStringLiteral("(no package)");
    std::vector<std::pair<QString, QByteArray>> parts;
    const zip_int64_t n = zip_get_num_entries(za, 0);
    for (zip_int64_t i = 0; i < n; ++i) {
        zip_stat_t st;
        if (zip_stat_index(za, zip_uint64_t(i), 0, &st) != 0)
            continue;
        QByteArray bytes(qsizetype(st.size), '\0');
        if (zip_file_t* f = zip_fopen_index(za, zip_uint64_t(i), 0)) {
            if (zip_fread(f, bytes.data(), st.size) != zip_int64_t(st.size))
                bytes = "(unreadable)";
            zip_fclose(f);
        }
        parts.emplace_back(QString::fromUtf8(st.name), bytes);
    }
    zip_close(za);
    std::sort(parts.begin(), parts.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    static const QRegularExpression date(QStringLiteral("\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\dZ"));
    QString out;
    for (const auto& [name, bytes] : parts) {
        out += QStringLiteral("== ") + name + u'\n';
        if (!name.endsWith(QLatin1String(".xml")) && !name.endsWith(QLatin1String(".rels"))) {
            out += QStringLiteral("%1 bytes, md5 %2\n")
                       .arg(bytes.size())
                       .arg(QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex()));
            continue;
        }
        QString xml = QString::fromUtf8(bytes);
        xml.replace(date, QStringLiteral("0000-00-00T00:00:00Z"));
        xml.replace(QLatin1String("><"), QLatin1String(">\n<"));
        out += xml + u'\n';
    }
    return out;
}

// The filled report of form exported to file, its package as lines.
QString ExportedPackageText(TFormPrew& form, const QString& file)
{
    fc::test::ScopedFileOffice office;
    TARExcelExport exporter;
    exporter.SetARRep(form.UserRep);
    exporter.FileName = file;
    exporter.CloseAfterDone = true;
    exporter.Execute();
    return PackageText(exporter.FileName);
}

} // namespace

TEST_F(Workbook, TheThreeReportsReadBackAsTheReportShowsThem)
{
    using Kind = std::pair<const char*, bool (*)(const TReportInputs&, TFormPrew&)>;
    const Kind kinds[] = {{"Rep1Vel", &reportUnaVelocita}, {"Rep9Col", &reportTreVelocita}, {"RepPann", &reportPannello}};
    fc::test::ScopedFileOffice office;
    in.Prezzi.CheckListino = in.Prezzi.CheckNetto = in.Prezzi.CheckSconto = true;
    in.Prezzi.Sconto = true;
    in.Prezzi.Sconto1 = 10;
    for (const auto& [name, build] : kinds) {
        for (int n : {1, 3, 20}) {
            SCOPED_TRACE(std::string(name) + " x" + std::to_string(n));
            onlyModels(n);
            ASSERT_TRUE(build(in, form));
            const QString file = pf.file(QStringLiteral("%1-%2.xlsx").arg(QLatin1String(name)).arg(n));
            exportAs(file);
            ASSERT_TRUE(QFileInfo::exists(file));
            const fc::test::SheetContents sheet = fc::test::ReadFirstSheet(file);

            // The sheet's columns are cut at every cell edge of the report.
            const std::vector<int> edges = CellEdges(rep());
            auto col = [&](int x) { return SheetColumn(edges, x); };

            std::set<QString> expectedMerges, withValue;
            int lines = 0;
            for (int b = 0; b < rep().BandCount(); ++b) {
                const TARBand* band = rep().GetBand(b);
                for (int i = 0; i < band->CellCount(); ++i) {
                    TARCell* cell = band->GetCell(i);
                    if (cell->Shared() || band->CellRight(i) <= band->CellLeft(i))
                        continue;
                    const int c1 = col(band->CellLeft(i)), c2 = col(band->CellRight(i)) - 1;
                    const int r1 = b + 1;
                    const TARBand* last = cell->LastSpanBand();
                    const int r2 = last ? rep().IndexOfBand(last) + 1 : r1;
                    const QString ref = ColumnRef(c1) + QString::number(r1);
                    if (c2 > c1 || r2 > r1)
                        expectedMerges.insert(ref + QLatin1Char(':') + ColumnRef(c2) + QString::number(r2));
                    const Shown shown = ShownText(cell->S());
                    SCOPED_TRACE(ref.toStdString() + " " + cell->S().toStdString());
                    if (shown.text.isEmpty())
                        continue;
                    withValue.insert(ref);
                    auto got = sheet.cells.find(ref);
                    ASSERT_NE(got, sheet.cells.end());
                    EXPECT_EQ(got->second.number, shown.number);
                    if (shown.number)
                        EXPECT_DOUBLE_EQ(got->second.value.toDouble(), shown.text.toDouble());
                    else
                        EXPECT_EQ(got->second.value, shown.text);
                    if (shown.text.contains(QLatin1Char('\n'))) {
                        ++lines;
                        EXPECT_TRUE(sheet.Wraps(ref)) << "a text of several lines wraps";
                    }
                }
            }
            // Nothing else holds a value: not the cells a merge covers, not
            // the blanks.
            std::set<QString> gotValues;
            for (const auto& [ref, c] : sheet.cells)
                gotValues.insert(ref);
            EXPECT_EQ(gotValues, withValue);
            EXPECT_EQ(std::set<QString>(sheet.merges.begin(), sheet.merges.end()), expectedMerges);
            EXPECT_GT(lines, 0) << "the firm's heading has several lines";
        }
    }
}

// A cell that the preview shows on several lines wraps in the sheet too, a
// long reference in its merged row among them; one the preview shows on one
// line does not.
TEST_F(Workbook, ACellThatWrapsInThePreviewWrapsInTheSheet)
{
    using Build = bool (*)(const TReportInputs&, TFormPrew&);
    const std::pair<const char*, Build> kinds[] = {
        {"Rep1Vel", &reportUnaVelocita}, {"Rep9Col", &reportTreVelocita}, {"RepPann", &reportPannello}};
    fc::test::ScopedFileOffice office;
    models(2);
    for (const int length : {30, 400, 4000}) {
        QString reference;
        while (reference.size() < length)
            reference += QStringLiteral("Uffici piano %1 lato nord, ").arg(reference.size());
        in.Riferimento = reference.left(length);
        for (const auto& [name, build] : kinds) {
            SCOPED_TRACE(std::string(name) + ", reference of " + std::to_string(length));
            ASSERT_TRUE(build(in, form));
            const QString file = pf.file(QStringLiteral("%1-%2.xlsx").arg(QLatin1String(name)).arg(length));
            exportAs(file);
            const fc::test::SheetContents sheet = fc::test::ReadFirstSheet(file);
            ASSERT_FALSE(sheet.cells.empty());
            TCanvas canvas;
            int wrappedWords = 0;
            // The reference, in as many bands as its length takes.
            QString referenceShown;
            for (int b = 0; b < rep().BandCount(); ++b) {
                const TARBand* band = rep().GetBand(b);
                for (int i = 0; i < band->CellCount(); ++i) {
                    TARCell* cell = band->GetCell(i);
                    const QString text = cell->S();
                    if (cell->Shared() || band->CellRight(i) <= band->CellLeft(i) || text.trimmed().isEmpty())
                        continue;
                    // As the preview lays the text out: word wrap at the
                    // cell's inner width, in its font.
                    canvas.Font.Name = cell->FontName();
                    canvas.Font.SetSize(cell->FontSize());
                    canvas.Font.Style = cell->FontStyle();
                    const int w = cell->Width() - 2 * cell->FrameWidth() - 1;
                    const bool breaks = text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r'));
                    const bool wraps = cell->WordWrap() && cell->TextAngle() == 0 && !cell->IsRTF()
                                       && TextHeight(canvas, text, w, 0, false, true)
                                              > TextHeight(canvas, text, w, 0, false, false);
                    const QString ref = ColumnRef(SheetColumn(rep(), band->CellLeft(i))) + QString::number(b + 1);
                    SCOPED_TRACE(ref.toStdString() + " " + text.left(40).toStdString());
                    EXPECT_EQ(sheet.Wraps(ref), breaks || wraps);
                    if (wraps && !breaks)
                        ++wrappedWords;
                    if (band->Name() == QLatin1String("Riferimento")) {
                        if (referenceShown.isEmpty()) {
                            EXPECT_EQ(sheet.Wraps(ref), length > 100) << "the reference wraps where it is long";
                        }
                        referenceShown += text;
                    }
                }
            }
            EXPECT_TRUE(referenceShown.contains(in.Riferimento)) << referenceShown.toStdString();
            if (length > 100) {
                EXPECT_GT(wrappedWords, 0);
            }
        }
    }
}

TEST_F(Workbook, TheSaveDialogOpensInTheFolderOfTheLastExport)
{
    fc::test::ScopedFileOffice office;
    models(2);
    ASSERT_TRUE(reportTreVelocita(in, form));

    // First in the program folder's pdf/, as for the PDF; the dialog's
    // folder exists.
    dialogs.answerFile(QString());
    form.Button1->click();
    EXPECT_EQ(QDir(lastSaveDialog().file.InitialDir).absolutePath(), QDir(pf.file("pdf")).absolutePath());
    EXPECT_TRUE(QFileInfo(pf.file("pdf")).isDir());

    pf.write("offers/keep", "");
    exportAs(pf.file("offers/Hotel.xlsx"));
    ASSERT_TRUE(QFileInfo::exists(pf.file("offers/Hotel.xlsx")));
    dialogs.answerFile(QString());
    form.Button1->click();
    EXPECT_EQ(QDir(lastSaveDialog().file.InitialDir).absolutePath(), QDir(pf.file("offers")).absolutePath());
    // A cancelled dialog changes nothing.
    dialogs.answerFile(QString());
    form.Button1->click();
    EXPECT_EQ(QDir(lastSaveDialog().file.InitialDir).absolutePath(), QDir(pf.file("offers")).absolutePath());
}

TEST_F(Workbook, ASavedWorkbookThatNoProgramOpensIsANoteWithItsWholePath)
{
    pf.write("English.lng", fc::test::readFile(sourceData("English.lng")));
    TLanguage lang;
    lang.SetLanguageFile(pf.file("English.lng"));
    form.Lingua = &lang;
    fc::test::ScopedFileOffice office;
    models(2);
    ASSERT_TRUE(reportTreVelocita(in, form));

    struct Case {
        const char* answered; // as the dialog hands it back
        const char* saved;    // under the program folder
    } cases[] = {{"pdf/Report.xlsx", "pdf/Report.xlsx"}, {"Report2.xlsx", "pdf/Report2.xlsx"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answered);
        dialogs.clear();
        office.shell.result = false;
        office.shell.opened.clear();
        const QString a = QString::fromLatin1(c.answered);
        const QString answered = a.contains(QLatin1Char('/')) ? pf.file(a) : a;
        exportAs(answered);
        const QString saved = QFileInfo(pf.file(QString::fromLatin1(c.saved))).absoluteFilePath();
        ASSERT_TRUE(QFileInfo::exists(saved));
        ASSERT_EQ(office.shell.opened.size(), 1);
        EXPECT_EQ(office.shell.opened[0], saved) << "the desktop is asked with the whole path";
        const auto boxes = messageBoxes();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_NE(boxes[0]->message.Type, TMsgDlgType::mtError) << "the export did not fail";
        EXPECT_EQ(boxes[0]->message.Text, QStringLiteral("The workbook was saved as \"%1\".\r\n\r\n"
                                                         "No program of the desktop can open it.")
                                              .arg(saved));
    }

    // Opened on the desktop: nothing to say.
    dialogs.clear();
    office.shell.result = true;
    exportAs(pf.file("pdf/Shown.xlsx"));
    EXPECT_TRUE(messageBoxes().empty());
}

// The three reports exported against checked-in files: every part of the
// package as text (the dates masked, a picture by its size and checksum), so
// that any change of a cell, a format, a merge or the order of the formats
// shows up here. FC_UPDATE_GOLDEN=1 rewrites them.
namespace {

class WorkbookGolden : public ReportsTest {
protected:
    WorkbookGolden()
    {
        for (const char* logo : {"imgs/MiniLogo.bmp", "imgs/MiniLogo1.bmp"})
            pf.write(QLatin1String(logo), fc::test::readFile(sourceData(QLatin1String(logo))));
        in.Riferimento = QStringLiteral("Uffici (piano 2) \\ lato nord");
    }

    // The same package under the C library locale of every desktop too.
    void compare(const QString& name)
    {
        fc::test::UnderEveryLocale([&] {
            fc::test::ExpectGoldenText(ExportedPackageText(form, pf.file(QStringLiteral("out.xlsx"))),
                                       fc::test::testDataDir() + QStringLiteral("data/xlsx/") + name);
        });
    }
};

TEST_F(WorkbookGolden, OneSpeedTableOfTwelveModels)
{
    models(12);
    Stato.VeloCalcolo = 2;
    in.Prezzi.CheckListino = in.Prezzi.CheckSconto = in.Prezzi.CheckNetto = true;
    in.Prezzi.Sconto = true;
    in.Prezzi.Sconto1 = 10;
    ASSERT_TRUE(reportUnaVelocita(in, form));
    compare(QStringLiteral("Rep1Vel-12.txt"));
}

TEST_F(WorkbookGolden, NineColumnTableOfTwelveModels)
{
    models(12);
    model(7).Descr = QStringLiteral("Ventilconvettore \"slim\" da incasso a soffitto, con plenum di ripresa");
    in.Prezzi.CheckListino = in.Prezzi.CheckNetto = true;
    ASSERT_TRUE(reportTreVelocita(in, form));
    compare(QStringLiteral("Rep9Col-12.txt"));
}

// Its reference runs over several lines of the preview, and so wraps.
TEST_F(WorkbookGolden, PanelOfThreeModelsWithLogosOnEveryPage)
{
    models(3);
    in.Riferimento = QStringLiteral("Uffici (piano 2) \\ lato nord, ").repeated(12);
    Stato.VeloCalcolo = 1;
    in.Prezzi.CheckListino = in.Prezzi.CheckMoltiplica = true;
    ASSERT_TRUE(reportPannello(in, form));
    compare(QStringLiteral("RepPann-3.txt"));
}

} // namespace

// Logos whose files end before the pixels their header promises are told by
// name while the report is built and reach neither the PDF nor the
// workbook: no picture there, and so no bytes the files did not give. The
// same logos whole are drawn in both.
TEST_F(Workbook, TruncatedLogosAreToldAndReachNeitherThePdfNorTheWorkbook)
{
    fc::pdf::RegisterPdfClasses();
    models(2);
    QImage logo(60, 20, QImage::Format_RGB32);
    for (int y = 0; y < logo.height(); ++y)
        logo.setPixel(y, y, qRgb(200, 20, 20));
    QByteArray bmp;
    {
        QBuffer b(&bmp);
        b.open(QIODevice::WriteOnly);
        ASSERT_TRUE(logo.save(&b, "BMP"));
    }
    const QString pdf = pf.file("pdf/Report.pdf");
    QDir().mkpath(pf.file("pdf"));
    // What the report holds: pictures in the PDF, parts beyond the XML in
    // the workbook's package.
    auto outputs = [&] {
        std::pair<int, int> counts;
        ExportReportToPdf(rep(), pdf);
        counts.first = int(fc::test::readFile(pdf).count("/Subtype /Image"));
        counts.second =
            int(ExportedPackageText(form, pf.file(QStringLiteral("out.xlsx"))).count(QStringLiteral(" bytes, md5 ")));
        return counts;
    };
    for (const char* name : {"imgs/MiniLogo.bmp", "imgs/MiniLogo1.bmp"})
        pf.write(QLatin1String(name), bmp);
    ASSERT_TRUE(reportTreVelocita(in, form));
    EXPECT_TRUE(dialogs.messages().isEmpty());
    const std::pair<int, int> whole = outputs();
    EXPECT_GE(whole.first, 1);
    EXPECT_GE(whole.second, 1);

    pf.write("imgs/MiniLogo.bmp", bmp.left(bmp.size() / 2));
    pf.write("imgs/MiniLogo1.bmp", bmp.left(bmp.size() - 1));
    dialogs.clear();
    ASSERT_TRUE(reportTreVelocita(in, form));
    const QString why = QStringLiteral("Bitmap image is truncated: the file ends before the 60 x 20 pixels its header "
                                       "promises");
    EXPECT_EQ(dialogs.messages(), (QStringList{QStringLiteral("Picture \"%1\": %2").arg(pf.file("imgs/MiniLogo.bmp"), why),
                                               QStringLiteral("Picture \"%1\": %2").arg(pf.file("imgs/MiniLogo1.bmp"), why)}));
    const std::pair<int, int> truncated = outputs();
    EXPECT_EQ(truncated.first, 0) << "no picture in the PDF";
    EXPECT_EQ(truncated.second, 0) << "no picture in the workbook";
}
