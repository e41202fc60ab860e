// The report's export to a workbook: the statements it sends, its progress
// and stop protocol, its failures, and a workbook written for real.
#include <gtest/gtest.h>

#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>

#include "ARExcelExport.h"
#include "ARUserRep.h"
#include "ReportTestUtil.h"
#include "TestSupport.h"
#include "ViewTestUtil.h"
#include "OfficeFixture.h"
#include "XlsxRead.h"
#include "ZipRead.h"
#include "platform/Office.h"
#include "platform/ShellOpen.h"

using fc::test::ReadZipMember;
using fc::test::ScopedFileOffice;
using fc::test::ScopedSeparators;
using fc::office::xlDownward;
using fc::office::xlUpward;

namespace {

// One progress callback as the tests record it. The operator== lets EXPECT_EQ compare whole
// vectors of them, and PrintTo makes a failing comparison print each entry as {stage as its
// integer,percent}.
struct Notification {
    TARExportProgressStage stage;
    int percent;
    friend bool operator==(const Notification& a, const Notification& b)
    {
        return a.stage == b.stage && a.percent == b.percent;
    }
    friend void PrintTo(const Notification& n, std::ostream* os) { *os << '{' << int(n.stage) << ',' << n.percent << '}'; }
};

// Zeroes all four side widths, so a cell has no frame unless a test sets one. In the expected
// statements, side 0 gives Borders(7), side 1 Borders(10), side 2 Borders(8) and side 3
// Borders(9).
TARCell* AddCell(TARBand* band, const QString& value, int width)
{
    TARCell* c = band->AddCell();
    c->SetValue(value);
    c->SetWidth(width);
    for (int side = 0; side < 4; ++side)
        c->SetSideWidth(side, 0);
    return c;
}

// Clears the cells the band starts with, so it holds only the cells a test adds.
TARBand* AddBand(TARRep* rep, int height)
{
    TARBand* b = rep->AddBand();
    b->ClearCells();
    b->SetHeight(height);
    return b;
}

// Edges at 0, 70 and 210: a framed bold label and a rotated number on a
// yellow fill; a note spanning both columns and continued by a shared cell
// in the next band; a picture and a label with a comma.
struct SampleReport {
    // Members are built in declaration order, so the fixed-pitch measuring is in place before the
    // grid exists and outlasts it. The widths and heights asserted below depend on it.
    viewtest::ScopedFixedPitch measure;
    // The grid owns the report, and its title is sent as the application's caption.
    TARUserRep grid;
    SampleReport()
    {
        grid.SetTitle(QStringLiteral("Offer 12"));
        TARRep* rep = grid.Rep();
        // Removes the report's starting bands, so the four bands below become rows 1 to 4.
        rep->ClearBands();

        // Heights come out at 7/9 of the band's: 27 gives RowHeight 21, 18 gives 14 and 90 gives
        // 70.
        TARBand* b0 = AddBand(rep, 27);
        // Width 70 ends column A at edge 70, and the 140-wide value fills column B up to edge 210.
        // At 7 pixels a character these become ColumnWidth 10 and 20.
        TARCell* model = AddCell(b0, QStringLiteral("Model"), 70);
        model->SetFontStyle(fsBold);
        model->SetHAlign(ahLeft);
        // Width 1 is expected as Weight 2, width 2 as -4138 and width 5 as 4. The colours go in
        // the workbook's byte order, so red is expected as 255 and green as 32768.
        model->SetSideWidth(0, 1);
        model->SetSideColor(0, clRed);
        model->SetSideWidth(2, 2);
        model->SetSideColor(2, clGreen);
        model->SetSideWidth(3, 5);
        model->SetSideColor(3, clBtnFace); // a system colour goes as its RGB
        // With ',' as the decimal and '.' as the thousands separator, this is sent as Formula
        // "1234,5" and lands in a real workbook as the number 1234.5.
        TARCell* value = AddCell(b0, QStringLiteral("1.234,5"), 140);
        value->SetFontName(QStringLiteral("TIMES NEW ROMAN"));
        value->SetFontSize(12);
        value->SetFontStyle(fsItalic);
        value->SetFontColor(clBlue);
        value->SetColor(clYellow);
        value->SetHAlign(ahRight);
        // An angle of 90 gives Orientation xlUpward (-4171).
        value->SetTextAngle(90);

        TARBand* b1 = AddBand(rep, 18);
        // Width 210 covers both columns, so this cell's range is A2:B2, and angle 300 is sent as
        // Orientation -60.
        TARCell* note = AddCell(b1, QStringLiteral("Notes"), 210);
        // The expected statements for this cell carry no Interior.Color, and neither do those of
        // the clNone label.
        note->SetColor(clWindow); // white, through the system table
        note->SetTextAngle(300);
        TARBand* b2 = AddBand(rep, 18);
        // The shared cell adds no range of its own. It widens the note's merge to A2:B3, and its
        // band still sends only its row height.
        AddCell(b2, QString(), 210)->SetShared(true);

        TARBand* b3 = AddBand(rep, 90);
        // The empty-text cell is written like any other and then gets a Paste into A4:A4. In a
        // saved workbook the picture is anchored at column 0, row 3.
        TARCell* pic = AddCell(b3, QString(), 70);
        QImage image(4, 3, QImage::Format_RGB32);
        image.fill(Qt::red);
        TPicture p;
        p.SetImage(TPicture::Bitmap, image);
        pic->SetPicture(p);
        TARCell* label = AddCell(b3, QStringLiteral("Cooling, heating"), 140);
        label->SetColor(clNone);
        // An angle of 45 is sent as Orientation 45.
        label->SetTextAngle(45);
    }
};

QStringList Prefixed(const QString& prefix, const QStringList& lines)
{
    QStringList out;
    for (const QString& l : lines)
        out << prefix + l;
    return out;
}

// The statements of a cell with default font and fill, text t, centred.
QStringList PlainCell(const QString& range, const QString& text)
{
    // A plain cell is expected with colour 0, size 10, not bold, not italic and font ARIAL. Its
    // text goes as a Formula with text format "@" and centred alignment -4108 (left is -4131,
    // right -4152).
    return Prefixed(QStringLiteral("Sheet1.Range(\"%1\").").arg(range),
                    {"Font.Color := 0", "Font.Size := 10", "Font.Bold := False", "Font.Italic := False",
                     "Font.Name := \"ARIAL\"", QStringLiteral("Formula := \"%1\"").arg(text), "NumberFormat := \"@\"",
                     "HorizontalAlignment := -4108"});
}

} // namespace

TEST(ARExcelExport, SendsEveryStatementOfTheReportInOrder)
{
    // The separators decide how "1.234,5" is turned into a number. They are fixed here so the
    // expected Formula does not depend on the machine's locale.
    ScopedSeparators separators(QLatin1Char(','), QLatin1Char('.'));
    ScopedRecordingOffice office;
    SampleReport s;
    TARExcelExport exporter;
    exporter.SetARRep(&s.grid);
    exporter.Execute();

    // Only distinct cell edges make columns: 0, 70 and 210 give two. Each column's width is set
    // once, before any cell.
    QStringList expected = {
        "Excel.Caption := \"Offer 12\"",
        "Excel.Workbooks.Add",
        "Sheet1.Range(\"A1\").ColumnWidth := 10",
        "Sheet1.Range(\"B1\").ColumnWidth := 20",
    };
    // Even a one-column cell gets a range of the form "A1:A1" and a Merge. Borders come after the
    // merge, and only for sides with a width, so the zero-width side sends no Borders(10).
    expected << Prefixed("Sheet1.Range(\"A1:A1\").",
                         {"Font.Color := 0", "Font.Size := 10", "Font.Bold := True", "Font.Italic := False",
                          "Font.Name := \"ARIAL\"", "Formula := \"Model\"", "NumberFormat := \"@\"",
                          "HorizontalAlignment := -4131", "Merge",
                          // left, top, right (none), bottom
                          "Borders(7).Color := 255", "Borders(7).LineStyle := 1", "Borders(7).Weight := 2",
                          "Borders(8).Color := 32768", "Borders(8).LineStyle := 1", "Borders(8).Weight := -4138",
                          "Borders(9).Color := 13160660", "Borders(9).LineStyle := 1", "Borders(9).Weight := 4"});
    // The order is fixed: font, then fill, then Formula, format and alignment, then Orientation,
    // and Merge last.
    expected << Prefixed("Sheet1.Range(\"B1:B1\").",
                         {"Font.Color := 16711680", "Font.Size := 12", "Font.Bold := False", "Font.Italic := True",
                          "Font.Name := \"TIMES NEW ROMAN\"", "Interior.Color := 65535", "Formula := \"1234,5\"",
                          "NumberFormat := \"@\"", "HorizontalAlignment := -4152", "Orientation := -4171", "Merge"});
    // A band's row height follows all of its cells' statements.
    expected << "Sheet1.Rows(1).RowHeight := 21";
    // The merge that takes in the next band's shared cell is sent with the note, before either
    // row's height.
    expected << PlainCell("A2:B2", "Notes") << "Sheet1.Range(\"A2:B2\").Orientation := -60"
             << "Sheet1.Range(\"A2:B3\").Merge";
    expected << "Sheet1.Rows(2).RowHeight := 14" << "Sheet1.Rows(3).RowHeight := 14";
    expected << PlainCell("A4:A4", "") << "Sheet1.Range(\"A4:A4\").Merge"
             << "Sheet1.Paste(Sheet1.Range(\"A4:A4\"))";
    expected << PlainCell("B4:B4", "Cooling, heating") << "Sheet1.Range(\"B4:B4\").Orientation := 45"
             << "Sheet1.Range(\"B4:B4\").Merge";
    expected << "Sheet1.Rows(4).RowHeight := 70" << "Excel.Visible := True";
    EXPECT_EQ(office.Actions(), expected);
}

// Lines also records each object fetch, not just assignments. It shows that the merged range and
// its Borders item are fetched again for every frame side rather than kept.
TEST(ARExcelExport, EveryFrameLineFetchesItsRangeAndBorderAnew)
{
    ScopedRecordingOffice office;
    viewtest::ScopedFixedPitch measure;
    TARGridRep grid;
    grid.Rep()->ClearBands();
    TARBand* b0 = AddBand(grid.Rep(), 9);
    TARCell* c = AddCell(b0, QStringLiteral("x"), 70);
    // Side 1 comes out as Borders(10) and side 3 as Borders(9).
    c->SetSideWidth(1, 1);
    c->SetSideWidth(3, 1);
    AddCell(AddBand(grid.Rep(), 9), QString(), 70)->SetShared(true);
    TARExcelExport exporter;
    exporter.SetARRep(&grid);
    exporter.Execute();

    QStringList lines = office.Lines();
    const qsizetype merge = lines.indexOf("Sheet1.Range(\"A1:A2\").Merge");
    ASSERT_GE(merge, 0) << lines.join('\n').toStdString();
    // The window starts one line before the Merge, at the fetch of the range it acts on.
    EXPECT_EQ(lines.mid(merge - 1, 10),
              QStringList({"Sheet1.Range(\"A1:A2\")", "Sheet1.Range(\"A1:A2\").Merge", "Sheet1.Range(\"A1:A2\")",
                           "Sheet1.Range(\"A1:A2\").Borders(10)", "Sheet1.Range(\"A1:A2\").Borders(10).Color := 0",
                           "Sheet1.Range(\"A1:A2\").Borders(10).LineStyle := 1",
                           "Sheet1.Range(\"A1:A2\").Borders(10).Weight := 2", "Sheet1.Range(\"A1:A2\")",
                           "Sheet1.Range(\"A1:A2\").Borders(9)", "Sheet1.Range(\"A1:A2\").Borders(9).Color := 0"}));
    // The continuation adds no range of its own; its row still gets its height.
    EXPECT_FALSE(lines.join('\n').contains("A2:A2"));
    // A band height of 9 gives 9 × 7/9 = 7.
    EXPECT_TRUE(office.Actions().contains("Sheet1.Rows(2).RowHeight := 7"));
}

// With a file name and CloseAfterDone, the last two actions are SaveAs on Book1 and then Quit.
// Visible is not set last.
TEST(ARExcelExport, SavesWhenNamedAndQuitsWhenAskedTo)
{
    ScopedRecordingOffice office;
    SampleReport s;
    TARExcelExport exporter;
    exporter.SetARRep(&s.grid);
    exporter.FileName = QStringLiteral("/tmp/Report.xls");
    exporter.CloseAfterDone = true;
    exporter.Execute();
    const QStringList actions = office.Actions();
    ASSERT_GE(actions.size(), 2);
    EXPECT_EQ(actions.mid(actions.size() - 2),
              QStringList({"Book1.SaveAs(\"/tmp/Report.xls\")", "Excel.Quit"}));
}

// CellText turns text that reads as a number in the current locale into a plain number using the
// locale's decimal separator. It drops the thousands separators, keeps labels and blanks as they
// are, and turns \r\n and lone \r into \n.
TEST(ARExcelExport, CellTextsBecomeNumbersInTheLocaleAndLabelsStay)
{
    struct Case {
        QChar decimal, thousands;
        QString text, expected;
    } cases[] = {
        {',', '.', "1.234,5", "1234,5"},
        // A blank stays blank, a dash a dash: neither is a zero.
        {',', '.', "", ""},
        {',', '.', "-", "-"},
        {',', '.', "0", "0"},
        {',', '.', "Ditta\r\nVia Roma 1\rMilano", "Ditta\nVia Roma 1\nMilano"},
        {',', '.', "Q.ty 2", "Q.ty 2"},
        {'.', ',', "2,5", "2.5"},
        {'.', ',', "1234.5", "1234.5"},
        // A label keeps its comma; a number grouped as the locale groups
        // loses its thousands separators, whichever they are.
        {'.', ',', "Cooling, heating", "Cooling, heating"},
        {'.', ',', "1,234.5", "1234.5"},
        {'.', ',', "1,203", "1203"},
        {'.', ',', "-12,345,678", "-12345678"},
        {',', '.', "1.203", "1203"},
        {'.', ',', "-12,75", "-12.75"},
    };
    // The separators are scoped to one pass of the loop, so each case runs only under its own
    // pair.
    for (const Case& c : cases) {
        ScopedSeparators separators(c.decimal, c.thousands);
        EXPECT_EQ(ar::excel::CellText(c.text), c.expected) << c.text.toStdString();
    }
}

// The angle is first brought into range: 405 acts as 45, 359 as -1 and 300 as -60. Only -90 to 90
// gives an orientation, with 90 (or -270) giving xlUpward and 270 giving xlDownward. Angles such
// as 180, 135 and -100 give none.
TEST(ARExcelExport, TextAnglesGiveOrientations)
{
    const std::optional<int> none;
    const struct {
        int angle;
        std::optional<int> expected;
    } cases[] = {{0, none},  {180, none},           {45, 45},   {90, xlUpward}, {270, xlDownward},
                 {300, -60}, {135, none},           {-45, -45}, {-90, -90},     {359, -1},
                 {405, 45},  {-270, int(xlUpward)}, {-100, none}};
    for (const auto& c : cases)
        EXPECT_EQ(ar::excel::Orientation(c.angle), c.expected) << c.angle;
}

// Indexes are zero-based letters with no zero digit. For example 26 is one full run of A to Z plus
// 0, so it gives "AA", and 702 is the first three-letter name, "AAA".
TEST(ARExcelExport, ColumnNames)
{
    const struct {
        int index;
        const char* name;
    } cases[] = {{0, "A"},     {25, "Z"},     {26, "AA"},    {51, "AZ"},     {52, "BA"},
                 {701, "ZZ"},  {702, "AAA"},  {727, "AAZ"},  {728, "ABA"},   {18277, "ZZZ"},
                 {16383, "XFD"}};
    for (const auto& c : cases)
        EXPECT_EQ(ar::excel::ColumnName(c.index), QString::fromLatin1(c.name));
}

// ---------------------------------------------------------------------------
// Progress and stopping

namespace {

// An export of n units that stops when the progress says so.
class UnitExport : public TARCustomExport {
public:
    // done counts the units actually processed, so a test can see whether a stop answer cut the
    // loop short.
    int units = 0, done = 0;
    void Execute() override
    {
        // BeginProgress is given the total, and the percentages of later steps are taken from it.
        BeginProgress(units);
        while (done < units) {
            ++done;
            // StepProgress returning false stops the loop, but EndProgress still runs after it.
            if (!StepProgress())
                break;
        }
        EndProgress();
    }
};

} // namespace

// Halves go to the even neighbour. With 8 units, 1/8 = 12.5 gives 12 and 3/8 = 37.5 gives 38. With
// 3 units, 2/3 = 66.7 gives 67.
TEST(ARExportProgress, PercentagesRoundHalvesToEven)
{
    const struct {
        int units;
        std::vector<int> steps;
    } cases[] = {{3, {33, 67, 100}}, {8, {12, 25, 38, 50, 62, 75, 88, 100}}, {1, {100}}};
    for (const auto& c : cases) {
        UnitExport e;
        e.units = c.units;
        std::vector<Notification> seen;
        e.OnProgress = [&](QObject* sender, TARExportProgressStage stage, int percent, bool& abort) {
            EXPECT_EQ(sender, &e);
            // Each notification starts with abort cleared. An abort set during begin or end does
            // not carry into the next call.
            EXPECT_FALSE(abort);
            // Only a step's answer counts.
            if (stage != epsStep)
                abort = true;
            seen.push_back({stage, percent});
        };
        e.Execute();
        std::vector<Notification> expected{{epsBegin, 0}};
        for (int p : c.steps)
            expected.push_back({epsStep, p});
        expected.push_back({epsEnd, 100});
        EXPECT_EQ(seen, expected) << c.units;
        // Every unit still runs even though begin asked to abort, which shows that only the answer
        // to a step can stop the export.
        EXPECT_EQ(e.done, c.units);
    }
}

// The zero-delay timer armed during begin has already fired by the first step, and ran is seen as
// true by all three later notifications: two steps and the end.
TEST(ARExportProgress, StepsProcessPendingEventsBeforeNotifying)
{
    UnitExport e;
    e.units = 2;
    bool ran = false;
    std::vector<bool> seen;
    e.OnProgress = [&](QObject*, TARExportProgressStage stage, int, bool&) {
        if (stage == epsBegin)
            QTimer::singleShot(0, [&] { ran = true; });
        else
            seen.push_back(ran);
    };
    e.Execute();
    EXPECT_EQ(seen, std::vector<bool>({true, true, true}));
}

// Four bands make steps of 25 percent. Stopping at 50 ends the export after band 2, so row 2 gets
// its height and row 3 is never touched.
TEST(ARExcelExport, StopAtTheSecondBandEndsAfterThatBand)
{
    ScopedRecordingOffice office;
    SampleReport s;
    TARExcelExport exporter;
    exporter.SetARRep(&s.grid);
    exporter.FileName = QStringLiteral("/tmp/Part.xls");
    std::vector<Notification> seen;
    exporter.OnProgress = [&](QObject*, TARExportProgressStage stage, int percent, bool& abort) {
        seen.push_back({stage, percent});
        if (stage == epsStep && percent == 50)
            abort = true;
    };
    exporter.Execute();
    EXPECT_EQ(seen, std::vector<Notification>({{epsBegin, 0}, {epsStep, 25}, {epsStep, 50}, {epsEnd, 100}}));
    const QStringList actions = office.Actions();
    EXPECT_TRUE(actions.contains("Sheet1.Rows(2).RowHeight := 14"));
    EXPECT_FALSE(actions.join('\n').contains("Rows(3)"));
    // A stopped export leaves no file: nothing is saved or shown, the
    // application it started goes with the half-made workbook.
    EXPECT_FALSE(actions.join('\n').contains("SaveAs"));
    EXPECT_FALSE(actions.join('\n').contains("Visible := True"));
    // Even without CloseAfterDone, a stopped export quits the application instead of showing it.
    EXPECT_EQ(actions.last(), "Excel.Quit");
}

// Destroying the grid during the first step ends the export before band 2. The end is still
// reported at 100, and the application is shown because CloseAfterDone is off.
TEST(ARExcelExport, AGridClosedDuringAStepEndsTheExport)
{
    ScopedRecordingOffice office;
    auto s = std::make_unique<SampleReport>();
    TARExcelExport exporter;
    exporter.SetARRep(&s->grid);
    std::vector<Notification> seen;
    exporter.OnProgress = [&](QObject*, TARExportProgressStage stage, int percent, bool&) {
        seen.push_back({stage, percent});
        if (stage == epsStep)
            s.reset();
    };
    exporter.Execute();
    EXPECT_EQ(seen, std::vector<Notification>({{epsBegin, 0}, {epsStep, 25}, {epsEnd, 100}}));
    EXPECT_FALSE(office.Actions().join('\n').contains("Rows(2)"));
    EXPECT_EQ(office.Actions().last(), "Excel.Visible := True");
}

// ---------------------------------------------------------------------------
// Failures

TEST(ARExcelExport, WithoutAReportNothingHappens)
{
    ScopedRecordingOffice office;
    TARExcelExport exporter;
    int notifications = 0;
    exporter.OnProgress = [&](QObject*, TARExportProgressStage, int, bool&) { ++notifications; };
    exporter.Execute();
    {
        // A grid that is gone is no report either.
        auto grid = std::make_unique<TARGridRep>();
        // The exporter notices that this grid is destroyed when the block ends, and ARRep() falls
        // back to null.
        exporter.SetARRep(grid.get());
    }
    EXPECT_EQ(exporter.ARRep(), nullptr);
    exporter.Execute();
    EXPECT_TRUE(office.Lines().isEmpty());
    // No report means the application is never created, so nothing is recorded and no progress is
    // sent.
    EXPECT_FALSE(office.Excel);
    EXPECT_EQ(notifications, 0);
}

TEST(ARExcelExport, AnApplicationThatCannotStartRaisesBeforeAnyProgress)
{
    ScopedRecordingOffice office;
    // Creating the application fails with this message. Execute passes the message on before
    // sending any progress or statement.
    office.CreateError = QStringLiteral("Invalid class string");
    SampleReport s;
    TARExcelExport exporter;
    exporter.SetARRep(&s.grid);
    exporter.FileName = QStringLiteral("/tmp/never.xls");
    int notifications = 0;
    exporter.OnProgress = [&](QObject*, TARExportProgressStage, int, bool&) { ++notifications; };
    EXPECT_EQ(fc::test::MessageOf([&] { exporter.Execute(); }), "Invalid class string");
    EXPECT_EQ(notifications, 0);
    EXPECT_TRUE(office.Actions().isEmpty());
}

TEST(ARExcelExport, AFailingStatementEndsTheExportButCleansUp)
{
    for (const bool closeAfterDone : {false, true}) {
        ScopedRecordingOffice office;
        SampleReport s;
        // The merge of A2:B3 belongs to the second band, so the failure comes after one step
        // notification.
        office.OnAccess = [](const fc::office::Access& a) {
            if (a.member == "Merge" && a.receiver.endsWith("Range(\"A2:B3\")"))
                throw EOleError(QStringLiteral("Merge method of Range class failed"));
        };
        TARExcelExport exporter;
        exporter.SetARRep(&s.grid);
        exporter.FileName = QStringLiteral("/tmp/never.xls");
        exporter.CloseAfterDone = closeAfterDone;
        std::vector<Notification> seen;
        exporter.OnProgress = [&](QObject*, TARExportProgressStage stage, int percent, bool&) {
            seen.push_back({stage, percent});
        };
        EXPECT_EQ(fc::test::MessageOf([&] { exporter.Execute(); }), "Merge method of Range class failed");
        EXPECT_EQ(seen, std::vector<Notification>({{epsBegin, 0}, {epsStep, 25}, {epsEnd, 100}}));
        const QStringList actions = office.Actions();
        EXPECT_FALSE(actions.join('\n').contains("SaveAs"));
        ASSERT_FALSE(actions.isEmpty());
        // After a failure, end is still reported and nothing is saved. The application is quit or
        // shown exactly as CloseAfterDone says.
        EXPECT_EQ(actions.last(), closeAfterDone ? "Excel.Quit" : "Excel.Visible := True");
    }
}

TEST(ARExcelExport, TallBandsAndWideColumnsGetTheSheetsLargest)
{
    ScopedRecordingOffice office;
    viewtest::ScopedFixedPitch measure;
    TARGridRep grid;
    grid.Rep()->ClearBands();
    // Height 900 gives 700 and width 2000 gives about 285 characters. Both are capped at the
    // sheet's largest values, 409 and 255.
    AddCell(AddBand(grid.Rep(), 900), QStringLiteral("tall"), 2000);
    TARExcelExport exporter;
    exporter.SetARRep(&grid);
    exporter.Execute();
    const QStringList actions = office.Actions();
    EXPECT_TRUE(actions.contains("Sheet1.Range(\"A1\").ColumnWidth := 255"));
    EXPECT_TRUE(actions.contains("Sheet1.Rows(1).RowHeight := 409"));
    EXPECT_EQ(actions.last(), "Excel.Visible := True");
}

// ---------------------------------------------------------------------------
// A real workbook

TEST(ARExcelExportFile, WorkbookHoldsValuesMergesWidthsAndThePicture)
{
    ScopedSeparators separators(QLatin1Char(','), QLatin1Char('.'));
    // This backend writes a real file, and records in shell.opened any file it opens for the user.
    ScopedFileOffice backend;

    SampleReport s;
    TARExcelExport exporter;
    exporter.SetARRep(&s.grid);
    exporter.FileName = backend.dir.filePath(QStringLiteral("Report.xls"));
    exporter.CloseAfterDone = true;
    exporter.Execute();
    EXPECT_TRUE(backend.shell.opened.isEmpty()) << "a closed application shows nothing";

    const QString file = exporter.FileName;
    ASSERT_TRUE(QFileInfo::exists(file));
    const QByteArray sheet = ReadZipMember(file, "xl/worksheets/sheet1.xml");
    const QByteArray strings = ReadZipMember(file, "xl/sharedStrings.xml");
    ASSERT_FALSE(sheet.isEmpty());
    EXPECT_TRUE(sheet.contains("<mergeCell ref=\"A2:B3\"/>")) << sheet.constData();
    // Cells that merge just one cell leave no mergeCell in the file.
    EXPECT_FALSE(sheet.contains("<mergeCell ref=\"A1")) << "one-cell merges leave no merge";
    EXPECT_TRUE(strings.contains("<t>Model</t>"));
    EXPECT_TRUE(strings.contains("<t>Notes</t>"));
    EXPECT_TRUE(strings.contains("<t>Cooling, heating</t>"));
    // The number arrives as a number, the labels as texts, the empty
    // picture cell as a blank.
    EXPECT_TRUE(sheet.contains("<c r=\"A1\" s=\"1\" t=\"s\"><v>0</v></c><c r=\"B1\" s=\"2\"><v>1234.5</v></c>"))
        << sheet.constData();
    EXPECT_TRUE(sheet.contains("<c r=\"A4\" s=\"4\"/>")) << sheet.constData();
    // 70 and 140 pixels are 10 and 20 characters; the bands' heights 7/9 of theirs.
    EXPECT_TRUE(sheet.contains("<col min=\"1\" max=\"1\" width=\"10.7109375\" customWidth=\"1\"/>"
                               "<col min=\"2\" max=\"2\" width=\"20.7109375\" customWidth=\"1\"/>"));
    for (const char* row : {"<row r=\"1\" spans=\"1:2\" ht=\"21\"", "<row r=\"2\" spans=\"1:2\" ht=\"14\"",
                            "<row r=\"3\" spans=\"1:2\" ht=\"14\"", "<row r=\"4\" spans=\"1:2\" ht=\"70\""})
        EXPECT_TRUE(sheet.contains(row)) << row;
    EXPECT_TRUE(sheet.contains("<drawing")) << "the picture";
    EXPECT_FALSE(ReadZipMember(file, "xl/media/image1.png").isEmpty());
    const QByteArray drawing = ReadZipMember(file, "xl/drawings/drawing1.xml");
    // The drawing's row and column are zero-based, so column 0, row 3 is A4.
    EXPECT_TRUE(drawing.contains("<xdr:from><xdr:col>0</xdr:col><xdr:colOff>0</xdr:colOff><xdr:row>3</xdr:row>"))
        << "at the picture cell's top-left, A4: " << drawing.constData();
    const QByteArray styles = ReadZipMember(file, "xl/styles.xml");
    EXPECT_TRUE(styles.contains("FFFFFF00")) << "the yellow fill";
    EXPECT_TRUE(styles.contains("textRotation=\"90\""));
}

// What the report shows, once: a firm's heading of three lines over two
// columns, a zero, a blank, a dash, and a note spanning two bands.
TEST(ARExcelExportFile, WorkbookHoldsEachValueOnceAndBlanksStayBlank)
{
    ScopedSeparators separators(QLatin1Char(','), QLatin1Char('.'));
    ScopedFileOffice backend;
    viewtest::ScopedFixedPitch measure;
    TARGridRep grid;
    TARRep* rep = grid.Rep();
    rep->ClearBands();
    // The heading's edges at 140 and 210 and the second band's at 70, 140 and 210 give three
    // columns. That is why the heading merges as A1:B1 and the zero lands in C1.
    TARBand* b0 = AddBand(rep, 45);
    AddCell(b0, QStringLiteral("Ditta\r\nVia Roma 1\rMilano\nItalia"), 140);
    AddCell(b0, QStringLiteral("0"), 70);
    TARBand* b1 = AddBand(rep, 18);
    AddCell(b1, QString(), 70);
    AddCell(b1, QStringLiteral("-"), 70);
    // Under ',' as the decimal separator, this is stored as the number 12.5.
    AddCell(b1, QStringLiteral("12,5"), 70);
    AddCell(AddBand(rep, 18), QStringLiteral("Notes"), 210);
    AddCell(AddBand(rep, 18), QString(), 210)->SetShared(true);

    TARExcelExport exporter;
    exporter.SetARRep(&grid);
    exporter.FileName = backend.dir.filePath(QStringLiteral("Once.xlsx"));
    exporter.CloseAfterDone = true;
    exporter.Execute();

    const fc::test::SheetContents got = fc::test::ReadFirstSheet(exporter.FileName);
    // The blank in A2 is absent from the values, and the note with its shared continuation merges
    // as A3:C4.
    EXPECT_EQ(got.merges, (QStringList{"A1:B1", "A3:C4"}));
    std::map<QString, QString> values;
    for (const auto& [ref, cell] : got.cells)
        values[ref] = cell.value;
    const std::map<QString, QString> expected{{"A1", "Ditta\nVia Roma 1\nMilano\nItalia"},
                                              {"C1", "0"},
                                              {"B2", "-"},
                                              {"C2", "12.5"},
                                              {"A3", "Notes"}};
    EXPECT_EQ(values, expected);
    EXPECT_TRUE(got.cells.at("C1").number) << "a zero stays the number 0";
    EXPECT_FALSE(got.cells.at("B2").number) << "a dash is no number";
    // Only the heading, whose text has line breaks, is set to wrap.
    EXPECT_TRUE(got.Wraps("A1")) << "the heading shows its lines";
    EXPECT_FALSE(got.Wraps("A3"));
}

// With no file name and no closing, the workbook is handed to the shell unsaved under the name
// Book1.xlsx.
TEST(ARExcelExportFile, AVisibleApplicationOpensTheUnsavedWorkbook)
{
    ScopedFileOffice backend;

    SampleReport s;
    TARExcelExport exporter;
    exporter.SetARRep(&s.grid);
    exporter.Execute();
    ASSERT_EQ(backend.shell.opened.size(), 1);
    EXPECT_EQ(QFileInfo(backend.shell.opened[0]).fileName(), QStringLiteral("Book1.xlsx"));
    EXPECT_TRUE(ReadZipMember(backend.shell.opened[0], "xl/sharedStrings.xml").contains("<t>Model</t>"));
}

TEST(ARExcelExportFile, AMetafileGoesAsTheFrameTheReportDrawsAndOneWithoutSizeIsLeftOut)
{
    QTemporaryDir dir;
    FileOffice office;
    office.SetOutputFolder(dir.filePath(QStringLiteral("out")));
    fc::SetOffice(&office);
    // Restore is declared after office, so it is destroyed first. The global office is reset
    // before the FileOffice it points to goes away, even when an assertion ends the test early.
    struct Restore {
        ~Restore() { fc::SetOffice(nullptr); }
    } restore;

    // A placeable metafile header of 96 × 48 pixels (one inch = 96 units),
    // and a plain metafile header, which gives no size.
    QByteArray placeable(22, '\0');
    const uchar head[] = {0xD7, 0xCD, 0xC6, 0x9A, 0, 0, 0, 0, 0, 0, 96, 0, 48, 0, 96, 0};
    std::copy(std::begin(head), std::end(head), placeable.begin());
    QByteArray plain(18, '\0');
    plain[0] = 1;
    plain[2] = 9;

    viewtest::ScopedFixedPitch measure;
    TARGridRep grid;
    grid.Rep()->ClearBands();
    TARBand* band = AddBand(grid.Rep(), 45);
    // The plain metafile is the first cell, A1. The test expects it left out, and the placeable
    // one, in B1, to be the only picture.
    for (const QByteArray& bytes : {plain, placeable}) {
        TPicture p;
        p.LoadFromBytes(TPicture::Metafile, bytes);
        AddCell(band, QStringLiteral("m"), 70)->SetPicture(p);
    }
    TARExcelExport exporter;
    exporter.SetARRep(&grid);
    exporter.FileName = dir.filePath(QStringLiteral("Pictures.xlsx"));
    exporter.CloseAfterDone = true;
    exporter.Execute();

    const QByteArray drawing = ReadZipMember(exporter.FileName, "xl/drawings/drawing1.xml");
    EXPECT_EQ(drawing.count("<xdr:pic>"), 1) << drawing.constData();
    EXPECT_TRUE(drawing.contains("<xdr:from><xdr:col>1</xdr:col>")) << "at B1";
    const QImage image = QImage::fromData(ReadZipMember(exporter.FileName, "xl/media/image1.png"), "PNG");
    // The exported PNG takes its size from the placeable header.
    EXPECT_EQ(image.size(), QSize(96, 48));
}
