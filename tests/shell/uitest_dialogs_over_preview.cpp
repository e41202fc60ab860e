// Every dialog the program opens while the preview window is shown is
// transient for it, directly or through the dialog it was opened from, and
// active once shown, whichever window it was opened from. What a window
// manager makes of that is checked in wmtest_stacking.cpp.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QMessageBox>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QWindow>
#include <functional>
#include <set>

#include "TestSupport.h"
#include "engine/Records.h"
#include "platform/Application.h"
#include "platform/DialogStacking.h"
#include "platform/Errors.h"
#include "platform/QtDialogs.h"
#include "report/ARPreviewForm.h"
#include "report/ARPrintProgress.h"
#include "report/ARSFSSetup.h"
#include "reports/UnitPreview.h"
#include "shell/ImagePrinter.h"
#include "shell/UnitPass.h"

namespace {

// Each dialog shown: its class, whether the windows it is transient for
// lead to the preview, and, for a modal one, whether it was active.
struct Shown {
    QString name;
    bool overPreview = false;
    bool active = false;
};

class DialogLog : public QObject {
public:
    explicit DialogLog(QWidget* preview) : preview_(preview) { qApp->installEventFilter(this); }
    ~DialogLog() override { qApp->removeEventFilter(this); }
    std::vector<Shown> shown;

protected:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() != QEvent::Show || !o->isWidgetType())
            return false;
        auto* w = static_cast<QWidget*>(o);
        if (w->isWindow() && w->windowType() == Qt::Dialog)
            shown.push_back({QString::fromLatin1(w->metaObject()->className()), over(w), false});
        return false;
    }

private:
    bool over(QWidget* w) const
    {
        for (QWindow* t = w->windowHandle() ? w->windowHandle()->transientParent() : nullptr; t; t = t->transientParent())
            if (t == preview_->windowHandle())
                return true;
        return false;
    }
    QWidget* preview_;
};

// Answers each modal dialog once it is active (or after a while): notes
// that, then runs the step scripted for its class, else cancels it.
class User : public QObject {
public:
    User(DialogLog& log) : log_(log)
    {
        timer_.setInterval(10);
        connect(&timer_, &QTimer::timeout, this, [this] { look(); });
        timer_.start();
    }
    std::map<QString, std::function<void(QDialog*)>> steps;

private:
    void look()
    {
        auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!d || !d->isVisible() || done_.count(d))
            return;
        if (QApplication::activeWindow() != d && ++waited_ < 100)
            return;
        waited_ = 0;
        done_.insert(d);
        for (auto it = log_.shown.rbegin(); it != log_.shown.rend(); ++it)
            if (it->name == QLatin1String(d->metaObject()->className())) {
                it->active = QApplication::activeWindow() == d;
                break;
            }
        auto step = steps.find(QString::fromLatin1(d->metaObject()->className()));
        if (step != steps.end())
            QTimer::singleShot(0, d, [d, f = step->second] { f(d); });
        else
            d->done(QDialog::Rejected);
    }
    DialogLog& log_;
    QTimer timer_;
    std::set<QDialog*> done_;
    int waited_ = 0;
};

class DialogsOverPreview : public ::testing::Test {
protected:
    DialogsOverPreview()
    {
        QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
        DatiGlobali.excelAbilitato = false;
        main.menuBar()->addMenu(QStringLiteral("Options"));
        main.show();
        preview.show();
        // Back in the main window, as for its menu.
        main.activateWindow();
        QApplication::processEvents();
    }
    fc::test::ScopedProgramFolder folder;
    ScopedQtDialogs dialogs;
    QMainWindow main;
    TFormPrew preview;
    // The log sees each show after the stacking has placed it.
    DialogLog log{&preview};
    fc::DialogStacking stacking;
};

TEST_F(DialogsOverPreview, EveryDialogIsOverThePreviewAndActive)
{
    struct Case {
        const char* name;
        std::function<void()> open;
        QStringList dialogs;
        std::map<QString, std::function<void(QDialog*)>> steps;
    } cases[] = {
        {"error box of a menu command",
         [] { fc::RunHandler([] { throw Exception(QStringLiteral("No program opens it")); }); },
         {"QMessageBox"},
         {}},
        {"password dialog and its wrong-password box",
         [] {
             TPasswordDlg password;
             password.ShowModal();
         },
         {"TPasswordDlg", "QMessageBox"},
         {{"TPasswordDlg",
           [](QDialog* d) {
               auto* p = static_cast<TPasswordDlg*>(d);
               p->Password()->setText(QStringLiteral("wrong"));
               p->OKBtn()->click();
           }}}},
        {"save dialog of --> PDF", [this] { preview.ConvToRTF->click(); }, {"QFileDialog"}, {}},
        {"save dialog of --> Excel", [this] { preview.Button1->click(); }, {"QFileDialog"}, {}},
        {"print preview, its page build's progress, print and page setup dialogs",
         [this] { preview.Button3->click(); },
         {"TPrintProgressDlg", "TARPreviewDialog", "QPrintDialog", "QPageSetupDialog"},
         {{"TARPreviewDialog",
           [](QDialog* d) {
               auto* p = static_cast<TARPreviewDialog*>(d);
               p->PrintBtn->click();
               p->PrinterSetupBtn->click();
               p->done(QDialog::Rejected);
           }}}},
        {"progress of the workbook export",
         [this] {
             preview.ARExcelExport1Progress(epsBegin, 0);
             preview.ARExcelExport1Progress(epsEnd, 100);
         },
         {"TPrintProgressDlg"},
         {}},
        {"print dialog of the picture window",
         [this] {
             QtImagePrinter printer;
             printer.Execute(&main);
         },
         {"QPrintDialog"},
         {}},
        {"template storage preferences and the extension question",
         [] {
             TARSFSSetupDlg setup;
             setup.exec();
         },
         {"TARSFSSetupDlg", "QInputDialog"},
         {{"TARSFSSetupDlg",
           [](QDialog* d) {
               static_cast<TARSFSSetupDlg*>(d)->AddMenuItem->trigger();
               d->done(QDialog::Rejected);
           }}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log.shown.clear();
        main.activateWindow();
        QApplication::processEvents();
        User user(log);
        user.steps = c.steps;
        c.open();
        QStringList names;
        for (const Shown& s : log.shown)
            names << s.name;
        EXPECT_EQ(names, c.dialogs);
        for (const Shown& s : log.shown) {
            EXPECT_TRUE(s.overPreview) << s.name.toStdString();
            // The progress windows are not modal: shown and gone while the
            // work runs, their activation is not waited for.
            if (s.name != QLatin1String("TPrintProgressDlg")) {
                EXPECT_TRUE(s.active) << s.name.toStdString();
            }
        }
    }
}

} // namespace
