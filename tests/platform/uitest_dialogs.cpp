/*
 * Drives the Qt dialog service through real modal dialogs. whenShown arms a timer before the test
 * makes its blocking call; the dialog's own modal loop then runs the timer, which finds the dialog
 * and acts on it as a user would. DialogFixture turns off native dialogs, so Qt's own widgets,
 * such as the file dialog's fileNameEdit line edit, exist to be found. The tests check how message
 * requests become icons, buttons and Escape results, and how filter strings become Qt name
 * filters. They also check how file requests carry a folder, a filter index and a default
 * extension in and back out, and that a failed shell open writes nothing to the log.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>
#include <QDeadlineTimer>
#include <QTimer>
#include <functional>

#include "TestSupport.h"
#include "platform/QtDialogs.h"
#include "platform/QtShellOpen.h"

namespace {

// Waits for the next modal dialog of the kind asked for and acts on it, as
// the user would; the dialog then returns to the code under test.
template <class Dialog>
void whenShown(std::function<void(Dialog*)> act, QDeadlineTimer deadline = QDeadlineTimer(20000))
{
    // The timer fires inside the dialog's loop and retries every 10 ms until a dialog of this kind
    // is the active modal widget. act and deadline are copied into the lambda because whenShown
    // itself has returned long before a retry runs.
    QTimer::singleShot(10, [act, deadline] {
        // qobject_cast gives null both when no modal widget is up yet and when one of another kind
        // is, so an action meant for a file dialog is never run on a message box.
        if (auto* d = qobject_cast<Dialog*>(QApplication::activeModalWidget())) {
            act(d);
            return;
        }
        // Past the deadline, 20 s unless one is given, no further retry is scheduled, so nothing
        // acts on a dialog that appears later.
        if (!deadline.hasExpired())
            whenShown<Dialog>(act, deadline);
    });
}

struct DialogFixture : ::testing::Test {
    // Set before any dialog is built, so QFileDialog uses its Qt widget form with the named child
    // widgets the tests fill in.
    void SetUp() override { QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs); }
    QtDialogService service;
};

} // namespace

TEST_F(DialogFixture, MessageBoxShowsCaptionPlainTextIconAndButtons)
{
    QString title, text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    Qt::TextFormat format = Qt::AutoText;
    QList<QMessageBox::StandardButton> buttons;
    whenShown<QMessageBox>([&](QMessageBox* box) {
        title = box->windowTitle();
        text = box->text();
        icon = box->icon();
        format = box->textFormat();
        for (QAbstractButton* b : box->buttons())
            buttons << box->standardButton(b);
        // Clicking No ends the box's loop, and MessageBox must turn that button into mrNo.
        box->button(QMessageBox::No)->click();
    });
    TMessageRequest r;
    r.Caption = " ";
    // The text holds markup tags. The box must set PlainText, so the tags show as written instead
    // of making the word bold.
    r.Text = "<b>Sostituire</b> il file?";
    r.Type = TMsgDlgType::mtConfirmation;
    r.Buttons = mbYes | mbNo | mbCancel;
    EXPECT_EQ(service.MessageBox(r), mrNo);
    EXPECT_EQ(title, " ");
    EXPECT_EQ(text, r.Text);
    EXPECT_EQ(format, Qt::PlainText);
    EXPECT_EQ(icon, QMessageBox::Question);
    // The order of buttons in a box depends on the style, so the set is compared after sorting.
    std::sort(buttons.begin(), buttons.end());
    EXPECT_EQ(buttons, (QList<QMessageBox::StandardButton>{QMessageBox::Yes, QMessageBox::No, QMessageBox::Cancel}));
}

TEST_F(DialogFixture, MessageBoxIconsAndEscape)
{
    // Each case pairs the requested buttons with the result Escape must give: Cancel or No when
    // one of them is asked for, otherwise OK. With no buttons asked at all, an OK button is added.
    struct Case {
        TMsgDlgType type;
        int buttons;
        QMessageBox::Icon icon;
        TModalResult onEscape;
    } cases[] = {
        {TMsgDlgType::mtError, mbOK, QMessageBox::Critical, mrOk},
        {TMsgDlgType::mtWarning, mbOK | mbCancel, QMessageBox::Warning, mrCancel},
        {TMsgDlgType::mtInformation, mbYes | mbNo, QMessageBox::Information, mrNo},
        {TMsgDlgType::mtCustom, 0, QMessageBox::NoIcon, mrOk}, // no buttons asked: OK
    };
    // A new whenShown is armed for each case, because each one acts only on the first box it
    // finds.
    for (const Case& c : cases) {
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        whenShown<QMessageBox>([&](QMessageBox* box) {
            icon = box->icon();
            QTest::keyClick(box, Qt::Key_Escape);
        });
        TMessageRequest r;
        r.Text = "x";
        r.Type = c.type;
        r.Buttons = c.buttons;
        EXPECT_EQ(service.MessageBox(r), c.onEscape) << int(c.type);
        EXPECT_EQ(icon, c.icon) << int(c.type);
    }
}

// Filters arrive as description|pattern pairs. A description without brackets gets the pattern
// added in brackets, *.* becomes *, patterns joined by ; are joined by spaces, and a trailing |
// adds nothing. An empty description is replaced by the pattern, and a description that already
// shows brackets gets no second pair.
TEST(QtDialogServiceFilters, WindowsFiltersBecomeQtNameFilters)
{
    EXPECT_EQ(QtDialogService::NameFilters("Language file|*.lng"), QStringList{"Language file (*.lng)"});
    EXPECT_EQ(QtDialogService::NameFilters("Report templates (*.AR)|*.AR|All files (*.*)|*.*"),
        (QStringList{"Report templates (*.AR)", "All files (*)"}));
    EXPECT_EQ(QtDialogService::NameFilters("Pictures|*.jpg;*.bmp|"), QStringList{"Pictures (*.jpg *.bmp)"});
    EXPECT_EQ(QtDialogService::NameFilters("|*.pdf"), QStringList{"*.pdf (*.pdf)"});
    EXPECT_TRUE(QtDialogService::NameFilters("").isEmpty());
    // WithDefaultExt adds the extension, given with or without its dot, only when the file name
    // has none. A dot in a folder name does not count, and an existing extension is kept whatever
    // its case.
    EXPECT_EQ(QtDialogService::WithDefaultExt("/a/report", ".pdf"), "/a/report.pdf");
    EXPECT_EQ(QtDialogService::WithDefaultExt("/a.b/report", "pdf"), "/a.b/report.pdf");
    EXPECT_EQ(QtDialogService::WithDefaultExt("/a/report.PDF", "pdf"), "/a/report.PDF");
    EXPECT_EQ(QtDialogService::WithDefaultExt("/a/report", ""), "/a/report");
}

TEST_F(DialogFixture, SaveDialogStartsInTheFolderAndAddsTheDefaultExtension)
{
    QTemporaryDir dir;
    QString shownDir;
    QStringList filters;
    QString selectedFilter;
    // Reads what the dialog shows before typing a bare name. Accepting returns to SaveFile, which
    // must add .pdf from DefaultExt.
    whenShown<QFileDialog>([&](QFileDialog* d) {
        shownDir = d->directory().absolutePath();
        filters = d->nameFilters();
        selectedFilter = d->selectedNameFilter();
        auto* edit = d->findChild<QLineEdit*>("fileNameEdit");
        ASSERT_NE(edit, nullptr);
        edit->setText("offerta");
        // QFileDialog declares accept protected, so it is reached through QDialog's public
        // declaration. The call still dispatches to the file dialog's own accept.
        static_cast<QDialog*>(d)->accept();
    });
    TFileDialogRequest r;
    r.Filter = "PDF files|*.pdf|All files|*.*";
    // FilterIndex counts from 1, so 1 selects the first filter and 2 the second, as in the open
    // test below.
    r.FilterIndex = 1;
    r.DefaultExt = "pdf";
    r.InitialDir = dir.path();
    ASSERT_TRUE(service.SaveFile(r));
    EXPECT_EQ(shownDir, QDir(dir.path()).absolutePath());
    EXPECT_EQ(filters, (QStringList{"PDF files (*.pdf)", "All files (*)"}));
    EXPECT_EQ(selectedFilter, "PDF files (*.pdf)");
    EXPECT_EQ(r.FileName, QDir(dir.path()).absoluteFilePath("offerta.pdf"));
    EXPECT_EQ(r.FilterIndex, 1);
}

TEST_F(DialogFixture, SaveOverAFileAsksOnlyWhenOverwritePromptIsSet)
{
    QTemporaryDir dir;
    const QString existing = dir.filePath("old.pdf");
    {
        QFile f(existing);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    // The same existing file is chosen both times. Only OverwritePrompt decides whether a
    // confirmation box appears before the dialog closes.
    for (bool prompt : {true, false}) {
        bool asked = false;
        whenShown<QFileDialog>([&](QFileDialog* d) {
            d->findChild<QLineEdit*>("fileNameEdit")->setText("old.pdf");
            if (prompt)
                whenShown<QMessageBox>([&](QMessageBox* box) {
                    asked = true;
                    box->button(QMessageBox::Yes)->click();
                });
            // With the dialog as the timer's context object, the deferred accept is dropped if the
            // dialog is already gone.
            QTimer::singleShot(0, d, [d] { static_cast<QDialog*>(d)->accept(); });
        });
        TFileDialogRequest r;
        r.Filter = "PDF files|*.pdf";
        r.DefaultExt = "pdf";
        r.InitialDir = dir.path();
        r.OverwritePrompt = prompt;
        ASSERT_TRUE(service.SaveFile(r)) << prompt;
        EXPECT_EQ(asked, prompt);
        EXPECT_EQ(r.FileName, QDir(dir.path()).absoluteFilePath("old.pdf"));
    }
}

TEST_F(DialogFixture, OpenDialogSecondFilterAndCancel)
{
    QTemporaryDir dir;
    {
        QFile f(dir.filePath("Deutsch.lng"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    QString selectedFilter;
    whenShown<QFileDialog>([&](QFileDialog* d) {
        selectedFilter = d->selectedNameFilter();
        d->selectFile("Deutsch.lng");
        static_cast<QDialog*>(d)->accept();
    });
    TFileDialogRequest r;
    r.Filter = "Text|*.txt|Language file|*.lng";
    r.FilterIndex = 2;
    r.InitialDir = dir.path();
    ASSERT_TRUE(service.OpenFile(r));
    EXPECT_EQ(selectedFilter, "Language file (*.lng)");
    EXPECT_EQ(r.FileName, QDir(dir.path()).absoluteFilePath("Deutsch.lng"));
    EXPECT_EQ(r.FilterIndex, 2);

    // Cancelling with reject makes OpenFile return false and leaves the request, including its
    // FileName, untouched.
    whenShown<QFileDialog>([](QFileDialog* d) { d->reject(); });
    TFileDialogRequest cancelled;
    cancelled.FileName = "keep.lng";
    EXPECT_FALSE(service.OpenFile(cancelled));
    EXPECT_EQ(cancelled.FileName, "keep.lng");
}

namespace {
// Global, because qInstallMessageHandler takes a plain function pointer that cannot capture the
// test's state.
QStringList g_logged;
void recordMessage(QtMsgType, const QMessageLogContext&, const QString& text) { g_logged << text; }
} // namespace

// The desktop cannot open the file (no launcher here): the caller tells the
// user, and Qt's own note of it reaches no terminal.
TEST(QtShellOpenQuiet, AFailedOpenSaysNothingOnTheTerminal)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("Book1.xlsx"));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    const QByteArray path = qgetenv("PATH");
    // PATH now names only the temporary folder, which holds nothing but the file, so no program to
    // open it can be found.
    qputenv("PATH", dir.path().toLocal8Bit()); // no program to launch with
    g_logged.clear();
    // The previous handler is kept so it can be put back. The qWarning after Open proves the
    // recorder was active, so "after" as the only entry means Open logged nothing.
    const QtMessageHandler previous = qInstallMessageHandler(recordMessage);
    const bool opened = QtShellOpen().Open(file);
    qWarning("after");
    qInstallMessageHandler(previous);
    qputenv("PATH", path);
    EXPECT_FALSE(opened);
    EXPECT_EQ(g_logged, QStringList{"after"}) << "the handler of before is back";
}
