// The image window: bounds kept in select.ini, the picture that follows the
// window's size, percentage scaling and the one-page print.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPrinter>
#include <vector>

#include "TestSupport.h"
#include "components/Lang.h"
#include "platform/Dialogs.h"
#include "platform/Errors.h"
#include "platform/IniFile.h"
#include "shell/VisImage.h"

namespace {

using fc::test::ScopedProgramFolder;

// Only the size of the result matters to most tests, so one colour fills every pixel; the RGB32
// format makes the image non-null whenever both sides are positive.
QImage filled(int w, int h, QColor colour = Qt::blue)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

// Records the job instead of printing.
class FakeImagePrinter : public IImagePrinter {
public:
    // Execute returns this, standing in for the user's answer in the print dialog; false lets a
    // test check that Stampa1Click stops before BeginDoc.
    bool confirm = true;
    // When set, StretchDraw throws before it records anything, so a failed draw leaves drawn and
    // drawnImage as they were.
    bool failDraw = false;
    QSize page{4960, 7016};
    // Counted separately so a test can check the order of the job: one Execute, then BeginDoc and
    // EndDoc in pairs, even when the draw in between fails.
    int executed = 0, begun = 0, ended = 0;
    // One rectangle per successful draw; drawnImage keeps only the size of the last picture handed
    // over, which shows whether the window scaled it or left that to the printer.
    std::vector<QRect> drawn;
    QSize drawnImage;

    bool Execute(QWidget*) override
    {
        ++executed;
        return confirm;
    }
    void BeginDoc() override { ++begun; }
    QSize PageSize() const override { return page; }
    void StretchDraw(const QRect& rect, const QImage& image) override
    {
        if (failDraw)
            throw Exception(QStringLiteral("out of paper"));
        drawn.push_back(rect);
        drawnImage = image.size();
    }
    void EndDoc() override { ++ended; }
};

// Each test gets its own program folder, where select.ini is read and written, and scripted
// dialogs that collect messages in place of showing them.
class ImageWindow : public ::testing::Test {
protected:
    ScopedProgramFolder folder;
    ScopedScriptedDialogs dialogs;

    QString ini() const { return folder.file("select.ini"); }
};

TEST_F(ImageWindow, WithoutSettingsIsTwoHundredByOneHundredSixtyAtTheOrigin)
{
    // The hook records what the window looks like at the moment it runs: its size and whether the
    // global Imgs already points to it.
    int calls = 0;
    QSize seen;
    TImgs* reachable = nullptr;
    TImgs imgs([&](TImgs& w) {
        ++calls;
        seen = QSize(w.Width(), w.Height());
        reachable = Imgs;
    });
    EXPECT_EQ(calls, 1);
    // The main window scales the first picture to the restored box.
    EXPECT_EQ(seen, QSize(200, 160));
    EXPECT_EQ(reachable, &imgs);
    EXPECT_EQ(imgs.Left(), 0);
    EXPECT_EQ(imgs.Top(), 0);
    EXPECT_EQ(imgs.Width(), 200);
    EXPECT_EQ(imgs.Height(), 160);
    EXPECT_FALSE(imgs.isVisible());
    // Creating the window writes nothing.
    EXPECT_FALSE(QFile::exists(ini()));
}

// Section and key names match whatever their case, and the keys may come in any order.
// VisImagesW=$190 is expected to give width 400 with no complaint, while VisImagesH=wide keeps the
// default 160 and is the only key named. Keys outside [Default] are ignored. Bad values fall back
// to their defaults one by one.
TEST_F(ImageWindow, BoundsComeFromTheFourKeys)
{
    struct Case {
        const char* text;
        QRect bounds;     // left, top, width, height
        QStringList told; // the keys said to be wrong, in one message
    } cases[] = {
        {"[Default]\r\nVisImagesW=400\r\nVisImagesH=300\r\n", QRect(0, 0, 400, 300), {}},
        {"[default]\nvisimagesx=15\nVISIMAGESY=25\nVisImagesH=300\nVisImagesW=400\n", QRect(15, 25, 400, 300), {}},
        {"[Default]\nVisImagesW=$190\nVisImagesH=wide\n", QRect(0, 0, 400, 160), {"VisImagesH=wide"}},
        {"[Other]\nVisImagesW=400\n", QRect(0, 0, 200, 160), {}},
        // A size no window has, a place off every desktop.
        {"[Default]\nVisImagesW=-5\nVisImagesH=0\nVisImagesX=99999999\n", QRect(0, 0, 200, 160),
         {"VisImagesW=-5", "VisImagesH=0", "VisImagesX=99999999"}},
    };
    for (const Case& c : cases) {
        // Cleared for each case, so the message count below belongs to that case alone.
        dialogs.clear();
        folder.write("select.ini", c.text);
        QSize seen;
        TImgs imgs([&](TImgs& w) { seen = QSize(w.Width(), w.Height()); });
        EXPECT_EQ(QRect(imgs.Left(), imgs.Top(), imgs.Width(), imgs.Height()), c.bounds) << c.text;
        EXPECT_EQ(seen, c.bounds.size()) << c.text;
        if (c.told.isEmpty()) {
            EXPECT_TRUE(dialogs.messages().isEmpty()) << c.text;
        } else {
            // Every wrong key of a file is named in a single message, not one message per key.
            ASSERT_EQ(dialogs.messages().size(), 1) << c.text;
            for (const QString& k : c.told)
                EXPECT_TRUE(dialogs.messages().front().contains(k)) << k.toStdString();
        }
    }
}

// The hook's exception ends up as a message carrying its own text; the window is still built with
// the width from the file, and Imgs still points to it.
TEST_F(ImageWindow, AFailingCreationHookIsShownAndTheWindowStands)
{
    folder.write("select.ini", "[Default]\nVisImagesW=300\n");
    TImgs imgs([](TImgs&) { throw Exception(QStringLiteral("'x' is not a valid integer value")); });
    EXPECT_EQ(dialogs.messages(), QStringList{"'x' is not a valid integer value"});
    EXPECT_EQ(imgs.Width(), 300);
    EXPECT_EQ(Imgs, &imgs);
}

TEST_F(ImageWindow, DeactivationWritesTheBoundsAndKeepsTheRestOfTheFile)
{
    const QByteArray before = "; settings\r\n[Language]\r\nmyLang=Italiano.lng\r\n[Default]\r\nCTABS=20,5\r\nVisImagesW=250\r\n";
    folder.write("select.ini", before);
    {
        // The inner scope ends the window's life before the file is read back, so the reading
        // below sees only what FormDeactivate wrote.
        TImgs imgs;
        EXPECT_EQ(imgs.Width(), 250);
        imgs.move(30, 40);
        imgs.resize(400, 300);
        imgs.FormDeactivate();
    }
    const fc::IniFile file(ini());
    EXPECT_EQ(file.ReadString("Default", "VisImagesX", ""), "30");
    EXPECT_EQ(file.ReadString("Default", "VisImagesY", ""), "40");
    EXPECT_EQ(file.ReadString("Default", "VisImagesH", ""), "300");
    EXPECT_EQ(file.ReadString("Default", "VisImagesW", ""), "400");
    EXPECT_EQ(file.ReadString("Default", "CTABS", ""), "20,5");
    // The lines before [Default] come back byte for byte, including the comment and the CRLF line
    // ends.
    EXPECT_TRUE(fc::test::readFile(ini()).startsWith("; settings\r\n[Language]\r\nmyLang=Italiano.lng\r\n"));

    // A new window reads back the four saved keys: the round trip through select.ini gives the
    // same bounds.
    TImgs again;
    EXPECT_EQ(QRect(again.Left(), again.Top(), again.Width(), again.Height()), QRect(30, 40, 400, 300));
}

TEST_F(ImageWindow, DeactivationThatCannotSaveRaisesTheFileError)
{
    // Making a folder named select.ini is what makes the save fail; the file error comes out of
    // FormDeactivate instead of being turned into a message.
    TImgs imgs;
    // A folder where the file should be: the save fails, nothing is claimed.
    QDir().mkpath(ini());
    EXPECT_THROW(imgs.FormDeactivate(), EFileError);
}

TEST(ScalePercentBmp, ChangesEachSideByItsRoundedShare)
{
    struct Case {
        int w, h, percent;
        QSize expected;
    } cases[] = {
        {100, 50, 0, {100, 50}},
        {100, 50, 10, {110, 55}},
        {100, 50, -10, {90, 45}},
        {100, 50, 100, {200, 100}},
        // Halves go away from zero: 4.5 -> 5, 1.5 -> 2, -0.5 -> -1.
        {30, 10, 15, {35, 12}},
        {10, 10, 5, {11, 11}},
        {10, 10, -5, {9, 9}},
        // A change that rounds to 0 in either direction changes nothing.
        {100, 4, 10, {100, 4}},
        {9, 100, 5, {9, 100}},
        // No area left: the picture stays as it was.
        {100, 50, -100, {100, 50}},
        {100, 50, -150, {100, 50}},
    };
    for (const Case& c : cases) {
        // Each side changes by side × percent / 100 rounded: 100 × 10 / 100 = 10, so 100 × 50 at
        // 10 % gives 110 × 55.
        QImage image = filled(c.w, c.h);
        TImgs::ScalePercentBmp(image, c.percent);
        EXPECT_EQ(image.size(), c.expected) << c.w << "x" << c.h << " " << c.percent << "%";
    }
    // A null image is left null and does not throw.
    QImage empty;
    TImgs::ScalePercentBmp(empty, 50);
    EXPECT_TRUE(empty.isNull());
}

TEST(ScalePercentBmp, StretchesThePicture)
{
    // Four distinct corner colours show where each source pixel ends up after the stretch.
    QImage image(2, 2, QImage::Format_RGB32);
    image.setPixelColor(0, 0, Qt::red);
    image.setPixelColor(1, 0, Qt::green);
    image.setPixelColor(0, 1, Qt::blue);
    image.setPixelColor(1, 1, Qt::white);
    // 300 % adds 2 × 300 / 100 = 6 to each side, so 2 × 2 becomes 8 × 8, and each corner keeps its
    // source colour.
    TImgs::ScalePercentBmp(image, 300);
    ASSERT_EQ(image.size(), QSize(8, 8));
    EXPECT_EQ(image.pixelColor(0, 0), QColor(Qt::red));
    EXPECT_EQ(image.pixelColor(7, 0), QColor(Qt::green));
    EXPECT_EQ(image.pixelColor(0, 7), QColor(Qt::blue));
    EXPECT_EQ(image.pixelColor(7, 7), QColor(Qt::white));
}

TEST_F(ImageWindow, PictureFollowsTheWindowSize)
{
    TImgs imgs;
    imgs.FormShow(); // no picture: nothing to do
    EXPECT_TRUE(imgs.Bitmap().isNull());

    // 200 x 160 over 100 x 100: the height decides, 160 %.
    imgs.SetBitmap(filled(100, 100));
    imgs.FormShow();
    // The 160 % from the comment above means a change of +60 %: 100 + 60 = 160 on each side, and
    // the label shows the same pixmap.
    EXPECT_EQ(imgs.Bitmap().size(), QSize(160, 160));
    EXPECT_EQ(imgs.Image1()->pixmap().size(), QSize(160, 160));
    imgs.FormShow(); // fits already
    EXPECT_EQ(imgs.Bitmap().size(), QSize(160, 160));

    // 12.5 % rounds half to even: 12 %, so -88 %.
    imgs.SetBitmap(filled(1600, 1000));
    imgs.FormShow();
    // At -88 %: 1600 − 1408 = 192 and 1000 − 880 = 120; the width's share, 200 / 1600, is smaller
    // than the height's, 160 / 1000, so the width decides.
    EXPECT_EQ(imgs.Bitmap().size(), QSize(192, 120));

    // A window too small for any picture keeps the picture.
    imgs.SetBitmap(filled(1000, 1000));
    imgs.resize(2, 2);
    imgs.FormShow();
    EXPECT_EQ(imgs.Bitmap().size(), QSize(1000, 1000));
}

TEST_F(ImageWindow, ResizingTheShownWindowRescalesTheScaledPicture)
{
    TImgs imgs;
    imgs.SetBitmap(filled(100, 100));
    imgs.show();
    // Showing alone does not scale the picture; the scaling runs once the event loop has handled
    // the show.
    QApplication::processEvents();
    EXPECT_EQ(imgs.Bitmap().size(), QSize(160, 160));
    imgs.resize(400, 300);
    QApplication::processEvents();
    // 300 / 160 = 1.875: 188 %, 160 * 88 / 100 = 140.8 -> 141.
    EXPECT_EQ(imgs.Bitmap().size(), QSize(301, 301));
    // Esci hides the window rather than leaving it on screen.
    imgs.Esci1Click();
    EXPECT_FALSE(imgs.isVisible());
}

TEST(FitPictureToPage, Table)
{
    struct Case {
        QSize picture, page;
        QSize expected;
    } cases[] = {
        // Smaller both ways: enlarged by the width, or by the height when taller than wide.
        {{100, 50}, {1000, 800}, {1000, 500}},
        {{50, 100}, {1000, 800}, {400, 800}},
        {{300, 100}, {1000, 1000}, {1000, 333}},
        // A square is "not taller": by the width, then brought back by the height.
        {{100, 100}, {1000, 800}, {800, 800}},
        // Enlarged by the height, then too wide for a narrow page.
        {{90, 100}, {100, 1000}, {100, 111}},
        // Larger than the page.
        {{2000, 1000}, {1000, 800}, {1000, 500}},
        {{300, 200}, {200, 800}, {200, 133}},
        {{200, 300}, {800, 200}, {133, 200}},
        {{1000, 2000}, {1000, 800}, {400, 800}},
        {{3000, 3000}, {1000, 800}, {800, 800}},
        // The page size itself, or as wide as the page: left as it is.
        {{1000, 800}, {1000, 800}, {1000, 800}},
        {{1000, 400}, {1000, 800}, {1000, 400}},
    };
    for (const Case& c : cases) {
        // The fitted rectangle always starts at the page's origin; only its size depends on the
        // picture and the page.
        const QRect r = fc::FitPictureToPage(c.picture, c.page);
        EXPECT_EQ(r.topLeft(), QPoint(0, 0));
        EXPECT_EQ(r.size(), c.expected) << c.picture.width() << "x" << c.picture.height() << " on "
                                        << c.page.width() << "x" << c.page.height();
    }
    // A picture or a page with a zero side yields an empty rectangle, which gives the caller no
    // area to draw into.
    EXPECT_TRUE(fc::FitPictureToPage({0, 100}, {1000, 800}).isEmpty());
    EXPECT_TRUE(fc::FitPictureToPage({100, 100}, {0, 0}).isEmpty());
}

TEST_F(ImageWindow, PrintDrawsTheFittedPictureOnceConfirmed)
{
    TImgs imgs;
    imgs.SetBitmap(filled(100, 50));
    // The window takes ownership of the fake; the reference kept here steers it and reads its
    // counters while imgs is alive.
    auto owned = std::make_unique<FakeImagePrinter>();
    FakeImagePrinter& printer = *owned;
    printer.page = QSize(1000, 800);
    imgs.SetPrinter(std::move(owned));

    printer.confirm = false;
    imgs.Stampa1Click();
    EXPECT_EQ(printer.executed, 1);
    EXPECT_EQ(printer.begun, 0);

    printer.confirm = true;
    imgs.Stampa1Click();
    EXPECT_EQ(printer.begun, 1);
    EXPECT_EQ(printer.ended, 1);
    ASSERT_EQ(printer.drawn.size(), 1u);
    // 100 × 50 on 1000 × 800 is wider than tall, so it is enlarged by the width to 1000 × 500.
    EXPECT_EQ(printer.drawn[0], QRect(0, 0, 1000, 500));
    // The picture reaches the printer at its own size; stretching it into the rectangle is the
    // printer's job.
    EXPECT_EQ(printer.drawnImage, QSize(100, 50));

    // A drawing that fails still ends the job, and the failure is reported.
    printer.failDraw = true;
    // The exception leaves Stampa1Click, yet EndDoc has already run: begun and ended both reach 2.
    EXPECT_THROW(imgs.Stampa1Click(), Exception);
    EXPECT_EQ(printer.begun, 2);
    EXPECT_EQ(printer.ended, 2);

    // Through the menu the failure is shown and the window goes on.
    imgs.findChild<QAction*>("Stampa1")->trigger();
    EXPECT_EQ(dialogs.messages(), QStringList{"out of paper"});
    EXPECT_EQ(printer.ended, 3);

    // Nothing to print: no job, no blank page.
    printer.failDraw = false;
    // A null bitmap starts no job and draws nothing, so begun stays at 3 and drawn keeps its
    // single entry.
    imgs.SetBitmap(QImage());
    imgs.Stampa1Click();
    EXPECT_EQ(printer.begun, 3);
    EXPECT_EQ(printer.drawn.size(), 1u);
}

TEST_F(ImageWindow, QtPrinterDrawsOnAPageAndReportsAJobThatCannotStart)
{
    {
        QtImagePrinter printer;
        printer.Printer().setOutputFormat(QPrinter::PdfFormat);
        printer.Printer().setOutputFileName(folder.file("picture.pdf"));
        printer.BeginDoc();
        // The page size is only known once the document has begun; for the default PDF page it is
        // portrait and over 1000 on each side.
        const QSize page = printer.PageSize();
        EXPECT_GT(page.width(), 1000);
        EXPECT_GT(page.height(), page.width());
        printer.StretchDraw(fc::FitPictureToPage({100, 50}, page), filled(100, 50));
        printer.EndDoc();
    }
    // The file is read after the inner scope has destroyed the printer, and it must hold a PDF
    // header.
    EXPECT_TRUE(fc::test::readFile(folder.file("picture.pdf")).startsWith("%PDF"));

    QtImagePrinter printer;
    printer.Printer().setOutputFormat(QPrinter::PdfFormat);
    printer.Printer().setOutputFileName(folder.file("missing/folder/picture.pdf"));
    // A PDF path inside a folder that does not exist cannot be opened, so BeginDoc throws; drawing
    // without a started job throws as well.
    EXPECT_THROW(printer.BeginDoc(), Exception);
    EXPECT_THROW(printer.StretchDraw(QRect(0, 0, 10, 10), filled(10, 10)), Exception);
    // Called outside EXPECT_THROW, so EndDoc must not throw when no job was started.
    printer.EndDoc(); // nothing started: nothing to end
}

TEST_F(ImageWindow, LayoutAndTranslation)
{
    TImgs imgs;
    // The object names here are the ones the language file's property paths name, such as
    // Imgs.Stampa1.Caption.
    EXPECT_EQ(imgs.objectName(), "Imgs");
    EXPECT_EQ(imgs.windowTitle(), "Immagine");
    EXPECT_TRUE(imgs.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(imgs.windowFlags() & Qt::WindowType_Mask, Qt::Tool);
    auto* menu = imgs.findChild<QMenu*>("File1");
    ASSERT_TRUE(menu);
    EXPECT_EQ(menu->title(), "File");
    ASSERT_EQ(menu->actions().size(), 2);
    EXPECT_EQ(menu->actions()[0]->objectName(), "Stampa1");
    EXPECT_EQ(menu->actions()[0]->text(), "Stampa");
    EXPECT_EQ(menu->actions()[1]->objectName(), "Esci1");
    EXPECT_EQ(menu->actions()[1]->text(), "Esci");
    EXPECT_TRUE(imgs.findChild<QMenuBar*>("MainMenu1"));

    folder.write("English.lng", fc::test::readFile(fc::test::testDataDir() + "../../data/English.lng"));
    TLanguage language;
    language.SetLanguageFile(folder.file("English.lng"));
    language.SetSeparator(",");
    // Only the listed properties are translated; the File menu title is "File" in both languages,
    // so it looks unchanged.
    language.SetProperties({"Imgs.Caption", "Imgs.File1.Caption", "Imgs.Stampa1.Caption", "Imgs.Esci1.Caption"});
    language.Translate();
    EXPECT_EQ(imgs.windowTitle(), "Image");
    EXPECT_EQ(menu->title(), "File");
    EXPECT_EQ(menu->actions()[0]->text(), "Print");
    EXPECT_EQ(menu->actions()[1]->text(), "Exit");
    // And back to the program's own texts.
    folder.write("Italiano.lng", fc::test::readFile(fc::test::testDataDir() + "../../data/Italiano.lng"));
    // Loading the Italian file and translating again brings back the texts the window was built
    // with.
    language.SetLanguageFile(folder.file("Italiano.lng"));
    language.Translate();
    EXPECT_EQ(imgs.windowTitle(), "Immagine");
    EXPECT_EQ(menu->actions()[0]->text(), "Stampa");
    EXPECT_EQ(menu->actions()[1]->text(), "Esci");
}

} // namespace
