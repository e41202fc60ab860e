// The automation object model: its files read back, its failures.

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <cstdio>
#include <functional>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "TestSupport.h"
#include "XlsxRead.h"
#include "ZipRead.h"
#include "platform/Office.h"
#include "platform/ShellOpen.h"

using namespace fc::office;
using fc::test::ReadZipMember;

namespace {

// Reads every token. Empty input is rejected by its own check as well as by any parse error.
bool WellFormed(const QByteArray& xml)
{
    QXmlStreamReader r(xml);
    while (!r.atEnd())
        r.readNext();
    return !r.hasError() && !xml.isEmpty();
}

// Members are built in declaration order, so the temporary folder exists before the constructor
// points the output folder at its "shown" subfolder. They are destroyed in reverse, so the office
// goes before the shell it holds by pointer.
struct Files {
    QTemporaryDir dir;
    RecordingShellOpen shell;
    FileOffice office;
    Files()
    {
        office.SetOutputFolder(dir.filePath(QStringLiteral("shown")));
        office.SetShell(&shell);
    }
    QString Path(const QString& name) const { return dir.filePath(name); }
};

} // namespace

TEST(Office, EmptyReferenceRaises)
{
    // A default OleRef references nothing. It converts to false, and any member access through it
    // raises with the message below.
    OleRef<ExcelApplication> none;
    EXPECT_FALSE(none);
    EXPECT_EQ(fc::test::MessageOf([&] { none->SetVisible(true); }),
              QStringLiteral("Variant does not reference an automation object"));
}

// Each access is logged as object and member, and setters add ":= value". Cells taken from the
// active sheet are logged under the sheet's own name, Sheet1.
TEST(Office, RecordingLogsEveryAccess)
{
    RecordingOffice office;
    OleRef<ExcelApplication> app = office.CreateExcel();
    app->Workbooks()->Add();
    app->ActiveSheet()->Cells(2, 3)->Font()->SetBold(true);
    EXPECT_EQ(office.Lines(), (QStringList{
                                  QStringLiteral("Excel.Workbooks"),
                                  QStringLiteral("Excel.Workbooks.Add"),
                                  QStringLiteral("Excel.ActiveSheet"),
                                  QStringLiteral("Sheet1.Cells(2,3)"),
                                  QStringLiteral("Sheet1.Cells(2,3).Font"),
                                  QStringLiteral("Sheet1.Cells(2,3).Font.Bold := True"),
                              }));
    // A scripted failure at one access; after Quit every access fails.
    office.OnAccess = [](const Access& a) {
        if (a.member == QLatin1String("Merge"))
            throw EOleError(QStringLiteral("refused"));
    };
    // The OnAccess hook runs on every access, so throwing from it fails exactly the Merge call.
    EXPECT_THROW(app->ActiveSheet()->Range(QStringLiteral("A1:B2"))->Merge(), EOleError);
    app->Quit();
    // After Quit, the first access of any chain raises.
    EXPECT_THROW(app->Workbooks(), EOleError);
    EXPECT_THROW(app->ActiveSheet()->Range(QStringLiteral("1A")), EOleError);
}

TEST(Office, WorkbookReadsBack)
{
    // A point decimal separator makes "12.5" read as a number under the General format.
    fc::test::ScopedSeparators sep('.', ',');
    Files f;
    OleRef<ExcelApplication> app = f.office.CreateExcel();
    app->SetSheetsInNewWorkbook(1);
    OleRef<ExcelWorkbook> book = app->Workbooks()->Add();
    OleRef<ExcelSheet> sh = app->ActiveSheet();
    // Column A gets the text format "@", so "0012" is stored as a shared string rather than as the
    // number 12.
    sh->Columns(1)->SetNumberFormat(QStringLiteral("@"));
    sh->SetCells(1, 1, QStringLiteral("0012"));
    sh->SetCells(1, 2, QStringLiteral("12.5"));
    // A value starting with = becomes a formula, which is stored without the = sign.
    sh->Cells(1, 3)->SetValue(QStringLiteral("=1+2"));
    sh->SetCells(2, 1, QStringLiteral("two\nlines & <more>"));
    sh->Range(sh->Cells(2, 1), sh->Cells(3, 2))->Merge();
    // A row height of 0 is written as a hidden row.
    sh->Rows(4)->SetRowHeight(0);
    sh->Columns(2)->SetColumnWidth(20);
    sh->Cells(1, 1)->Font()->SetBold(true);
    sh->Cells(1, 1)->Interior()->SetColor(clRed);
    sh->Range(QStringLiteral("A1:C3"))->Select();
    app->Selection()->Borders(xlEdgeLeft)->SetLineStyle(xlContinuous);
    // 20 characters are 145 pixels, and at 0.75 points per pixel that is 108.75; an untouched
    // column is 48 points wide. The file stores the width as 20.7109375 rather than 20.
    EXPECT_DOUBLE_EQ(sh->Columns(2)->Width(), 108.75) << "20 characters: 145 pixels";
    EXPECT_DOUBLE_EQ(sh->Columns(3)->Width(), 48);

    const QString file = f.Path(QStringLiteral("out.xlsx"));
    book->SaveAs(file);
    const QByteArray xml = ReadZipMember(file, "xl/worksheets/sheet1.xml");
    const QByteArray strings = ReadZipMember(file, "xl/sharedStrings.xml");
    ASSERT_TRUE(WellFormed(xml)) << xml.constData();
    ASSERT_TRUE(WellFormed(strings));
    EXPECT_TRUE(xml.contains("<mergeCell ref=\"A2:B3\"/>")) << xml.constData();
    EXPECT_TRUE(xml.contains("<row r=\"4\" hidden=\"1\"/>")) << xml.constData();
    EXPECT_TRUE(xml.contains("<c r=\"A1\" s=\"")) << "formatted";
    EXPECT_TRUE(xml.contains("t=\"s\"><v>0</v>")) << "text kept as text";
    // B1 was never formatted, so its cell carries no style attribute.
    EXPECT_TRUE(xml.contains("<c r=\"B1\"><v>12.5</v></c>")) << "General reads a number";
    EXPECT_TRUE(xml.contains("<f>1+2</f>"));
    EXPECT_TRUE(xml.contains("<col min=\"2\" max=\"2\" width=\"20.7109375\""));
    EXPECT_TRUE(strings.contains("<t>0012</t>"));
    EXPECT_TRUE(strings.contains("two\nlines &amp; &lt;more&gt;"));
    const QByteArray styles = ReadZipMember(file, "xl/styles.xml");
    EXPECT_TRUE(styles.contains("FFFF0000")) << "the red fill";
    EXPECT_TRUE(f.shell.opened.isEmpty()) << "saving shows nothing";
    // No hidden file ending in tmp may remain in the folder after the save.
    EXPECT_TRUE(QDir(f.dir.path()).entryList(QStringList{QStringLiteral(".*tmp")}, QDir::Hidden | QDir::Files).isEmpty());
}

// The library behind the workbooks prints numbers, widths and heights with
// the C library's printf: under a desktop's locale they must still be
// written with a point.
TEST(Office, WorkbookNumbersAreTheSameUnderEveryDesktopLocale)
{
    // A comma decimal separator makes "12,5" and "1234567,25" read as numbers. The file must still
    // write them with a point.
    fc::test::ScopedSeparators sep(',', '.');
    auto parts = [](const char* locale) {
        fc::test::ScopedCLocale desktop(locale);
        // An empty result tells the caller that this locale is not installed; the "C" run is
        // expected always to produce output.
        if (!desktop.active())
            return QByteArray();
        Files f;
        OleRef<ExcelApplication> app = f.office.CreateExcel();
        app->SetSheetsInNewWorkbook(1);
        OleRef<ExcelWorkbook> book = app->Workbooks()->Add();
        OleRef<ExcelSheet> sh = app->ActiveSheet();
        sh->SetCells(1, 1, QStringLiteral("12,5"));
        sh->SetCells(1, 2, QStringLiteral("-0,1"));
        sh->SetCells(1, 3, QStringLiteral("1234567,25"));
        sh->Cells(2, 1)->SetValue(QStringLiteral("=A1*0.5"));
        sh->Rows(2)->SetRowHeight(15.5);
        sh->Columns(2)->SetColumnWidth(20.5);
        sh->Cells(1, 1)->Font()->SetSize(8.5);
        const QString file = f.Path(QStringLiteral("out.xlsx"));
        book->SaveAs(file);
        // The sheet and the styles are joined so that one comparison covers cell values, heights,
        // widths and font sizes.
        return ReadZipMember(file, "xl/worksheets/sheet1.xml") + ReadZipMember(file, "xl/styles.xml");
    };
    const QByteArray underC = parts("C");
    EXPECT_TRUE(underC.contains("<v>12.5</v>")) << underC.constData();
    EXPECT_TRUE(underC.contains("<v>1234567.25</v>")) << underC.constData();
    for (const char* name : fc::test::kDesktopLocales) {
        const QByteArray desktop = parts(name);
        if (desktop.isEmpty())
            GTEST_SKIP() << "locale " << name << " is not generated on this system (./dev.sh test generates it)";
        EXPECT_EQ(desktop.toStdString(), underC.toStdString()) << name;
    }
}

// SetVisible writes the workbook into the output folder as BookN.xlsx and asks the shell to open
// it.
TEST(Office, VisibleWritesAndOpensWhatChanged)
{
    Files f;
    OleRef<ExcelApplication> app = f.office.CreateExcel();
    app->Workbooks()->Add();
    app->ActiveSheet()->SetCells(1, 1, QStringLiteral("x"));
    app->SetVisible(true);
    const QString shown = QDir(f.office.OutputFolder()).filePath(QStringLiteral("Book1.xlsx"));
    EXPECT_EQ(f.shell.opened, QStringList{shown});
    EXPECT_TRUE(ReadZipMember(shown, "xl/sharedStrings.xml").contains("<t>x</t>"));
    app->SetVisible(true);
    // A second SetVisible with nothing changed neither rewrites nor reopens the file.
    EXPECT_EQ(f.shell.opened.size(), 1) << "nothing changed since";
    // A name already taken is not overwritten by another workbook.
    OleRef<ExcelApplication> second = f.office.CreateExcel();
    second->Workbooks()->Add();
    second->SetVisible(true);
    EXPECT_EQ(f.shell.opened.back(), QDir(f.office.OutputFolder()).filePath(QStringLiteral("Book2.xlsx")));
    // The desktop cannot open it: the call fails with the file's name.
    f.shell.result = false;
    // The cell is changed first so that this SetVisible has something to write and reaches the
    // failing shell.
    second->ActiveSheet()->SetCells(1, 1, QStringLiteral("y"));
    EXPECT_TRUE(fc::test::MessageOf([&] { second->SetVisible(true); }).contains(QStringLiteral("Book2.xlsx")));
}

TEST(Office, FailedWritesRaiseWithTheFileName)
{
    Files f;
    // The parent folders do not exist, so both saves below fail before any file is created.
    const QString missing = f.Path(QStringLiteral("no/such/folder/out"));
    OleRef<ExcelApplication> app = f.office.CreateExcel();
    OleRef<ExcelWorkbook> book = app->Workbooks()->Add();
    EXPECT_TRUE(fc::test::MessageOf([&] { book->SaveAs(missing + QStringLiteral(".xlsx")); })
                    .startsWith(QStringLiteral("Cannot save \"%1.xlsx\"").arg(missing)));
    // A save onto a path that is an existing folder raises EFileError.
    EXPECT_THROW(book->SaveAs(f.dir.path()), EFileError) << "a folder of that name";
    OleRef<WordDocument> doc = f.office.CreateWordDocument();
    EXPECT_TRUE(fc::test::MessageOf([&] { doc->SaveAs(missing + QStringLiteral(".docx")); })
                    .startsWith(QStringLiteral("Cannot save \"%1.docx\"").arg(missing)));
    // Nothing is left under the name when the write fails.
    EXPECT_FALSE(QFileInfo::exists(missing + QStringLiteral(".docx")));
}

// The disk fills up while a workbook or document is written over an older
// one of the same name: the older file stays whole and the message says
// which file and why, in the system's words.
TEST(Office, WriteThatFailsPartWayKeepsTheOldFileAndSaysWhy)
{
    // The old file holds 512 bytes; each writer below produces more than the 612-byte limit set
    // further down.
    Files f;
    const QByteArray old(512, 'o');
    const std::function<void(const QString&)> writers[] = {
        [&](const QString& name) {
            OleRef<ExcelApplication> app = f.office.CreateExcel();
            OleRef<ExcelWorkbook> book = app->Workbooks()->Add();
            // 200 distinct rows make the compressed workbook larger than the limit.
            for (int r = 1; r <= 200; ++r)
                app->ActiveSheet()->SetCells(r, 1, QStringLiteral("row %1 of a workbook that needs room").arg(r));
            book->SaveAs(name);
        },
        [&](const QString& name) {
            OleRef<WordDocument> doc = f.office.CreateWordDocument();
            // Text that does not compress to nothing.
            QString text;
            // A fixed seed makes the letters the same on every run, while their spread keeps the
            // compressed document large.
            quint32 seed = 1;
            for (int k = 0; k < 20000; ++k) {
                seed = seed * 1103515245u + 12345u;
                text += QChar(u'a' + (seed >> 16) % 26);
            }
            doc->Range()->SetText(text);
            doc->SaveAs(name);
        },
    };
    const char* names[] = {"Book.xlsx", "Doc.docx"};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(names[i]);
        const QString name = f.Path(QLatin1String(names[i]));
        QFile out(name);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(old);
        out.close();
        QString message;
        {
            // For this scope, writes past 612 bytes fail with the system's file-too-large error;
            // the limit ends before the file is read back.
            fc::test::ScopedFileSizeLimit limit(old.size() + 100);
            message = fc::test::MessageOf([&] { writers[i](name); });
        }
        EXPECT_EQ(message, QStringLiteral("Cannot save \"%1\": %2").arg(name, fc::test::fileTooLargeText()));
        // The earlier 512 bytes are still there byte for byte.
        EXPECT_EQ(fc::test::readFile(name), old);
    }
    // Only the two named files remain, with no temporary or partial file beside them.
    EXPECT_EQ(QDir(f.dir.path()).entryList(QDir::Files | QDir::Hidden), (QStringList{"Book.xlsx", "Doc.docx"}));
}

TEST(Office, DocumentTableReadsBack)
{
    Files f;
    OleRef<WordDocument> doc = f.office.CreateWordDocument();
    OleRef<WordApplication> app = doc->Application();
    EXPECT_EQ(app->Version(), QStringLiteral("16.0"));
    // Tabs separate cells and \r\n separates rows, giving three rows of two cells.
    doc->Range()->SetText(QStringLiteral("aTAGb\tc & d\r\ne\tf\r\ng\th\r\n"));
    doc->Range()->Select();
    OleRef<WordTable> t = app->Selection()->ConvertToTable(wdSeparateByTabs, 2, 3);
    app->Selection()->Find()->SetText(QStringLiteral("TAG"));
    app->Selection()->Find()->SetMatchCase(true);
    app->Selection()->Find()->Replacement()->SetText(QStringLiteral("^p"));
    // ^p in the replacement becomes a paragraph break, so "aTAGb" turns into the paragraphs a and
    // b inside the first cell.
    EXPECT_TRUE(app->Selection()->Find()->Execute(wdReplaceAll));
    // 90 points are written as 1800 in twentieths of a point (90 × 20).
    t->Columns()->Item(2)->SetWidth(90);
    t->Columns()->Item(2)->Select();
    app->Selection()->Font()->SetBold(true);
    // Row 1 merged across; rows 2 and 3 of column 1 merged down.
    t->Cell(1, 1)->Merge(t->Cell(1, 2));
    EXPECT_THROW(t->Cell(1, 2), EOleError) << "the row has one cell now";
    // A vertical merge writes restart in row 2 and a continuing vMerge in row 3.
    t->Cell(2, 1)->Merge(t->Cell(3, 1));
    t->Cell(2, 1)->SetVerticalAlignment(wdCellAlignVerticalCenter);
    t->Cell(2, 2)->Range()->Shading()->SetBackgroundPatternColor(clRed);
    t->Cell(3, 2)->Range()->Font()->SetColorIndex(6);
    // Cells that do not form a rectangle are refused.
    EXPECT_THROW(t->Cell(2, 2)->Merge(t->Cell(1, 1)), EOleError);

    const QString file = f.Path(QStringLiteral("out.docx"));
    doc->SaveAs(file);
    const QByteArray xml = ReadZipMember(file, "word/document.xml");
    ASSERT_TRUE(WellFormed(xml)) << xml.constData();
    EXPECT_TRUE(WellFormed(ReadZipMember(file, "[Content_Types].xml")));
    EXPECT_TRUE(WellFormed(ReadZipMember(file, "_rels/.rels")));
    EXPECT_TRUE(xml.contains("<w:gridSpan w:val=\"2\"/>"));
    EXPECT_TRUE(xml.contains("<w:gridCol w:w=\"1800\"/>"));
    EXPECT_TRUE(xml.contains("<w:vMerge w:val=\"restart\"/><w:vAlign w:val=\"center\"/>"));
    EXPECT_TRUE(xml.contains("<w:vMerge/>"));
    EXPECT_TRUE(xml.contains("<w:shd w:val=\"clear\" w:color=\"auto\" w:fill=\"FF0000\"/>"));
    EXPECT_TRUE(xml.contains("<w:color w:val=\"FF0000\"/>")) << "colour index 6 is red";
    // The merged first row: its three paragraphs, the replaced tag among them.
    const qsizetype a = xml.indexOf(">a</w:t>"), b = xml.indexOf(">b</w:t>"), c = xml.indexOf(">c &amp; d</w:t>");
    // The merged cell holds a and b from cell (1,1) followed by cell (1,2)'s text, in that order.
    EXPECT_TRUE(a > 0 && b > a && c > b);
    EXPECT_EQ(xml.count("<w:tr>"), 3);
    EXPECT_TRUE(xml.contains("<w:b/>"));
    // Visible writes the document under a free name and opens it.
    app->SetVisible(true);
    ASSERT_EQ(f.shell.opened.size(), 1);
    EXPECT_TRUE(f.shell.opened[0].endsWith(QStringLiteral("/Document1.docx")));
    EXPECT_EQ(app->Documents()->Count(), 1);
    // Close removes the document from the Documents collection.
    doc->Close();
    EXPECT_EQ(app->Documents()->Count(), 0);
}

TEST(Office, ReportMembersReachTheWorkbook)
{
    // What a report's export uses: ranges by name, rotation, frame lines with
    // colour and weight, row heights, a picture, a caption.
    Files f;
    OleRef<ExcelApplication> app = f.office.CreateExcel();
    app->SetCaption(QStringLiteral("Report"));
    OleRef<ExcelWorkbook> book = app->Workbooks()->Add();
    OleRef<ExcelSheet> sh = app->ActiveSheet();
    // A width set through a one-cell range applies to that cell's whole column.
    sh->Range(QStringLiteral("B1"))->SetColumnWidth(10);
    OleRef<ExcelRange> r = sh->Range(QStringLiteral("A2:B2"));
    // SetFormula with plain text stores it as text, which after the merge stays only in A2.
    r->SetFormula(QStringLiteral("label"));
    // Upward orientation is written as a text rotation of 90 in the styles.
    r->SetOrientation(xlUpward);
    r->Merge();
    r->Borders(xlEdgeTop)->SetColor(clBlue);
    r->Borders(xlEdgeTop)->SetLineStyle(xlContinuous);
    r->Borders(xlEdgeTop)->SetWeight(xlMedium);
    // An orientation of 120 raises EOleError.
    EXPECT_THROW(r->SetOrientation(120), EOleError);
    sh->Rows(2)->SetRowHeight(30);
    static const unsigned char png[] = {
        0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48, 0x44, 0x52, 0x00, 0x00,
        0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x06, 0x00, 0x00, 0x00, 0x1F, 0x15, 0xC4, 0x89, 0x00, 0x00, 0x00,
        0x0A, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9C, 0x63, 0x00, 0x01, 0x00, 0x00, 0x05, 0x00, 0x01, 0x0D, 0x0A, 0x2D,
        0xB4, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82};
    // Pasting the image at the range adds a drawing to the sheet and stores the image as a media
    // part of the file.
    sh->Paste(r, QByteArray(reinterpret_cast<const char*>(png), sizeof png));
    const QString file = f.Path(QStringLiteral("report.xlsx"));
    book->SaveAs(file);
    const QByteArray xml = ReadZipMember(file, "xl/worksheets/sheet1.xml");
    EXPECT_TRUE(xml.contains("<mergeCell ref=\"A2:B2\"/>"));
    // The span 1:2 covers the merged A2:B2, and the custom height is written in points.
    EXPECT_TRUE(xml.contains("<row r=\"2\" spans=\"1:2\" ht=\"30\" customHeight=\"1\">")) << xml.constData();
    EXPECT_TRUE(xml.contains("<drawing r:id=\"rId1\"/>")) << "the picture";
    EXPECT_FALSE(ReadZipMember(file, "xl/media/image1.png").isEmpty());
    const QByteArray styles = ReadZipMember(file, "xl/styles.xml");
    EXPECT_TRUE(styles.contains("textRotation=\"90\""));
    EXPECT_TRUE(styles.contains("<top style=\"medium\"><color rgb=\"FF0000FF\"/></top>")) << styles.constData();
}

// A merged range holds one value, in its top-left cell, whichever way it
// got there: written before the merge, after it, or over a range that
// touches an earlier merge.
TEST(Office, AMergedRangeKeepsItsValueInItsTopLeftCellOnly)
{
    Files f;
    OleRef<ExcelApplication> app = f.office.CreateExcel();
    app->SetSheetsInNewWorkbook(1);
    OleRef<ExcelWorkbook> book = app->Workbooks()->Add();
    OleRef<ExcelSheet> sh = app->ActiveSheet();
    // The value is written over all of A1:C1; the merge that follows keeps only A1's copy.
    sh->Range(QStringLiteral("A1:C1"))->SetFormula(QStringLiteral("12"));
    sh->Range(QStringLiteral("A1:C1"))->Merge();
    sh->Range(QStringLiteral("A2:B3"))->Merge();
    // Set after the merge, the value lands in A2 only.
    sh->Range(QStringLiteral("A2:B3"))->SetValue(QStringLiteral("after"));
    sh->SetCells(5, 2, QStringLiteral("inner"));
    sh->Range(QStringLiteral("A4:B4"))->SetValue(QStringLiteral("first"));
    sh->Range(QStringLiteral("A4:B4"))->Merge();
    // B4:B5 overlaps the existing A4:B4, so the two merge into A4:B5 and the "inner" text left in
    // B5 is dropped.
    sh->Range(QStringLiteral("B4:B5"))->Merge(); // grows into A4:B5
    const QString file = f.Path(QStringLiteral("merged.xlsx"));
    book->SaveAs(file);

    const fc::test::SheetContents got = fc::test::ReadFirstSheet(file);
    EXPECT_EQ(got.merges, (QStringList{"A1:C1", "A2:B3", "A4:B5"}));
    std::map<QString, QString> values;
    for (const auto& [ref, cell] : got.cells)
        values[ref] = cell.value;
    EXPECT_EQ(values, (std::map<QString, QString>{{"A1", "12"}, {"A2", "after"}, {"A4", "first"}}));
}

TEST(Office, ShellServiceDefaultsToFailing)
{
    // With no shell installed, Open returns false.
    EXPECT_FALSE(fc::Shell().Open(QStringLiteral("/nothing.xlsx")));
    {
        // The recorder is installed for its scope only, so after it ends InstalledShell is null
        // again.
        ScopedRecordingShellOpen shell;
        EXPECT_TRUE(fc::Shell().Open(QStringLiteral("/a.docx")));
        EXPECT_EQ(shell.opened, QStringList{QStringLiteral("/a.docx")});
    }
    EXPECT_EQ(fc::InstalledShell(), nullptr);
    // The file backend uses the installed service when it has none of its own.
    ScopedRecordingShellOpen shell;
    QTemporaryDir dir;
    // No SetShell call is made, so this office opens files through the installed recorder.
    FileOffice office;
    office.SetOutputFolder(dir.path());
    OleRef<WordDocument> doc = office.CreateWordDocument();
    doc->Application()->SetVisible(true);
    EXPECT_EQ(shell.opened, QStringList{dir.filePath(QStringLiteral("Document1.docx"))});
}

// The exports' folder is checked when the application starts; moved away
// afterwards and replaced by a link to a folder of another's, it is still
// the one written: nothing reaches the other folder, and what the desktop
// would open under the old path is not the export, so it is not opened.
// The swap is made here, and, where the test may act as another account,
// by that account in a temporary folder open to all.
TEST(Office, AnExportFolderSwappedAfterItsCheckIsNotFollowed)
{
    // The swap is made once by this process and once by a child running under another account,
    // which needs root to change identity.
    for (const bool byAnother : {false, true}) {
        if (byAnother && ::geteuid() != 0) {
            std::fprintf(stderr, "another account needs root to act; case left out\n");
            continue;
        }
        for (const bool excel : {true, false}) {
            SCOPED_TRACE(excel ? "workbook" : "document");
            SCOPED_TRACE(byAnother ? "by another account" : "here");
            Files f;
            // A temporary folder as some systems have it: anyone may rename
            // in it (no sticky bit).
            const QString shared = f.Path(QStringLiteral("tmp"));
            // The shared folder is open to all with no sticky bit, so anyone may rename entries in
            // it. The parent's 0711 lets other accounts pass through it but not list it.
            ASSERT_TRUE(QDir().mkpath(shared));
            ASSERT_EQ(::chmod(QFile::encodeName(shared).constData(), 0777), 0);
            ASSERT_EQ(::chmod(QFile::encodeName(f.dir.path()).constData(), 0711), 0);
            const QString folder = shared + QStringLiteral("/fancoil-export");
            const QString moved = shared + QStringLiteral("/moved");
            const QString elsewhere = shared + QStringLiteral("/theirs");
            // The output folder is set before anything is written, and the workbook or document is
            // then created with content so that SetVisible has a file to write.
            f.office.SetOutputFolder(folder);
            OleRef<ExcelApplication> app;
            OleRef<WordDocument> doc;
            if (excel) {
                app = f.office.CreateExcel();
                app->Workbooks()->Add();
                app->ActiveSheet()->SetCells(1, 1, QStringLiteral("x"));
            } else {
                doc = f.office.CreateWordDocument();
                doc->Range()->SetText(QStringLiteral("x"));
            }
            // The swap renames the export folder to moved, creates theirs open to all, and puts a
            // link to theirs at the export folder's old path.
            auto swap = [&] {
                const bool ok = ::rename(QFile::encodeName(folder).constData(), QFile::encodeName(moved).constData()) == 0
                                && ::mkdir(QFile::encodeName(elsewhere).constData(), 0777) == 0
                                && ::chmod(QFile::encodeName(elsewhere).constData(), 0777) == 0
                                && ::symlink(QFile::encodeName(elsewhere).constData(), QFile::encodeName(folder).constData()) == 0;
                return ok;
            };
            if (byAnother) {
                // The child takes group and user 4242 and makes the swap. _exit ends it without
                // running the parent's exit handlers or the test framework's teardown.
                const pid_t pid = ::fork();
                if (pid == 0) {
                    const bool ok = ::setgid(4242) == 0 && ::setuid(4242) == 0 && swap();
                    ::_exit(ok ? 0 : 1);
                }
                int status = 0;
                ASSERT_EQ(::waitpid(pid, &status, 0), pid);
                ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
                struct stat st {};
                ASSERT_EQ(::lstat(QFile::encodeName(folder).constData(), &st), 0);
                // lstat looks at the link itself, which must belong to the other account.
                ASSERT_EQ(st.st_uid, 4242u) << "the link is the other account's";
            } else {
                ASSERT_TRUE(swap());
            }
            const QString message = fc::test::MessageOf([&] {
                if (excel)
                    app->SetVisible(true);
                else
                    doc->Application()->SetVisible(true);
            });
            // The write is refused with a message naming the folder as it was configured.
            EXPECT_EQ(message.toStdString(),
                      QStringLiteral("Cannot write to the folder \"%1\": it was moved or replaced since it was checked")
                          .arg(folder)
                          .toStdString());
            EXPECT_EQ(QDir(elsewhere).entryList(QDir::Files | QDir::Hidden).join(' ').toStdString(), "");
            // The file does reach the renamed original folder, so the write went to the folder
            // that was checked and not through the new link.
            EXPECT_EQ(QDir(moved).entryList(QDir::Files | QDir::Hidden).join(' ').toStdString(),
                      excel ? "Book1.xlsx" : "Document1.docx");
            // The shell is never asked to open the file now found under the old path.
            EXPECT_TRUE(f.shell.opened.isEmpty());
        }
    }
}
