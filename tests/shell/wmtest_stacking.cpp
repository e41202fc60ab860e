// The preview window stays on top; the dialogs opened while it is shown must
// open above it and hold the keyboard. Checked on a real X server (Xvfb of
// its own), as the server and the window manager see the windows: under
// openbox (--wm=openbox) in its stacking order and active window, without a
// window manager (--wm=none) in the server's own order and input focus.
// Its own main: the servers are up before the application connects.
#include <QAbstractButton>
#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QMessageBox>
#include <QPrintDialog>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <signal.h>
#include <sys/prctl.h>
#include <xcb/xcb.h>

#include "engine/Records.h"
#include "platform/Application.h"
#include "platform/Errors.h"
#include "platform/Numbers.h"
#include "platform/Printing.h"
#include "platform/QtDialogs.h"
#include "report/ARPreviewForm.h"
#include "reports/UnitPreview.h"
#include "shell/UnitPass.h"
#include "tests/support/TestSupport.h"

namespace {

bool g_wm = false;

// An X server of the test's own on a display it picks itself, and openbox
// on it when asked; both end with the test, or with its process.
class XServer {
public:
    ~XServer()
    {
        if (conn_)
            xcb_disconnect(conn_);
        for (QProcess* p : {&wm_, &xvfb_}) {
            if (p->state() == QProcess::NotRunning)
                continue;
            p->terminate();
            if (!p->waitForFinished(5000))
                p->kill();
            p->waitForFinished(5000);
        }
    }

    // The display's name (":N"), or an empty string with why in error.
    QString Start(bool withWm, QString& error)
    {
        const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        if (xvfb.isEmpty()) {
            error = QStringLiteral("Xvfb is not installed (./dev.sh installs it)");
            return {};
        }
        diesWithUs(xvfb_);
        xvfb_.setProcessChannelMode(QProcess::SeparateChannels);
        // -displayfd: the server takes a free display and writes its number.
        xvfb_.start(xvfb, {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                           QStringLiteral("0"), QStringLiteral("1280x1024x24"), QStringLiteral("-nolisten"),
                           QStringLiteral("tcp"), QStringLiteral("-noreset")});
        QByteArray number;
        QDeadlineTimer deadline(15000);
        while (!number.contains('\n') && !deadline.hasExpired() && xvfb_.state() != QProcess::NotRunning) {
            xvfb_.waitForReadyRead(100);
            number += xvfb_.readAllStandardOutput();
        }
        if (!number.contains('\n')) {
            error = QStringLiteral("Xvfb gave no display: ") + QString::fromLocal8Bit(xvfb_.readAllStandardError());
            return {};
        }
        display_ = QStringLiteral(":") + QString::fromLatin1(number.trimmed());
        conn_ = xcb_connect(display_.toLatin1().constData(), nullptr);
        if (xcb_connection_has_error(conn_)) {
            error = QStringLiteral("cannot connect to ") + display_;
            return {};
        }
        root_ = xcb_setup_roots_iterator(xcb_get_setup(conn_)).data->root;
        if (!withWm)
            return display_;

        const QString openbox = QStandardPaths::findExecutable(QStringLiteral("openbox"));
        if (openbox.isEmpty()) {
            error = QStringLiteral("openbox is not installed (./dev.sh installs it)");
            return {};
        }
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), display_);
        // Its caches and session files in a folder of the test's own.
        env.insert(QStringLiteral("HOME"), home_.path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home_.path());
        env.insert(QStringLiteral("XDG_CACHE_HOME"), home_.path());
        wm_.setProcessEnvironment(env);
        wm_.setProcessChannelMode(QProcess::MergedChannels);
        diesWithUs(wm_);
        wm_.start(openbox, {QStringLiteral("--sm-disable")});
        // Up once it manages windows. It names its check window on the root
        // as it takes the screen, long before its event loop runs, and a map
        // request that comes in between can be lost: on a busy machine the
        // main window was seen left unmapped and unmanaged while openbox sat
        // idle. A window of the test's own, listed as a client, tells that
        // requests are handled; its map is asked again until then.
        const xcb_window_t probe = xcb_generate_id(conn_);
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(conn_)).data;
        xcb_create_window(conn_, XCB_COPY_FROM_PARENT, probe, root_, 0, 0, 100, 100, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                          screen->root_visual, 0, nullptr);
        xcb_map_window(conn_, probe);
        xcb_flush(conn_);
        auto listed = [this, probe] {
            const std::vector<uint32_t> clients = Values(root_, "_NET_CLIENT_LIST");
            return std::find(clients.begin(), clients.end(), probe) != clients.end();
        };
        deadline.setRemainingTime(60000);
        QDeadlineTimer again(1000);
        while (!listed() && !deadline.hasExpired() && wm_.state() != QProcess::NotRunning) {
            if (again.hasExpired()) {
                xcb_map_window(conn_, probe);
                xcb_flush(conn_);
                again.setRemainingTime(1000);
            }
            QThread::msleep(20);
        }
        const bool up = listed();
        xcb_destroy_window(conn_, probe);
        xcb_flush(conn_);
        if (!up) {
            error = QStringLiteral("openbox did not take on a window within 60 seconds: ") + WmOutput();
            return {};
        }
        deadline.setRemainingTime(60000);
        while (listed() && !deadline.hasExpired())
            QThread::msleep(20);
        return display_;
    }

    xcb_atom_t Atom(const char* name) const
    {
        auto* r = xcb_intern_atom_reply(conn_, xcb_intern_atom(conn_, 0, uint16_t(strlen(name)), name), nullptr);
        const xcb_atom_t a = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
        free(r);
        return a;
    }

    // A property of 32-bit values (windows, atoms).
    std::vector<uint32_t> Values(xcb_window_t w, const char* name) const
    {
        std::vector<uint32_t> out;
        auto* r = xcb_get_property_reply(conn_, xcb_get_property(conn_, 0, w, Atom(name), XCB_GET_PROPERTY_TYPE_ANY, 0, 4096),
                                         nullptr);
        if (r && r->format == 32) {
            const auto* v = static_cast<const uint32_t*>(xcb_get_property_value(r));
            out.assign(v, v + xcb_get_property_value_length(r) / 4);
        }
        free(r);
        return out;
    }
    uint32_t WindowProperty(xcb_window_t w, const char* name) const
    {
        const std::vector<uint32_t> v = Values(w, name);
        return v.empty() ? 0 : v.front();
    }

    // The managed or mapped top-level windows, bottom to top.
    std::vector<uint32_t> Stacking() const
    {
        if (g_wm)
            return Values(root_, "_NET_CLIENT_LIST_STACKING");
        std::vector<uint32_t> out;
        auto* tree = xcb_query_tree_reply(conn_, xcb_query_tree(conn_, root_), nullptr);
        if (!tree)
            return out;
        const xcb_window_t* kids = xcb_query_tree_children(tree);
        for (int i = 0; i < xcb_query_tree_children_length(tree); ++i) {
            auto* a = xcb_get_window_attributes_reply(conn_, xcb_get_window_attributes(conn_, kids[i]), nullptr);
            if (a && a->map_state == XCB_MAP_STATE_VIEWABLE && !a->override_redirect)
                out.push_back(kids[i]);
            free(a);
        }
        free(tree);
        return out;
    }

    // The window with the keyboard.
    uint32_t Active() const
    {
        if (g_wm)
            return WindowProperty(root_, "_NET_ACTIVE_WINDOW");
        auto* r = xcb_get_input_focus_reply(conn_, xcb_get_input_focus(conn_), nullptr);
        const uint32_t w = r ? r->focus : 0;
        free(r);
        return w;
    }

    // Where the server shows the window (its client area, on the root).
    QRect Geometry(xcb_window_t w) const
    {
        QRect out;
        auto* g = xcb_get_geometry_reply(conn_, xcb_get_geometry(conn_, w), nullptr);
        auto* t = xcb_translate_coordinates_reply(conn_, xcb_translate_coordinates(conn_, w, root_, 0, 0), nullptr);
        if (g && t)
            out = QRect(t->dst_x, t->dst_y, g->width, g->height);
        free(g);
        free(t);
        return out;
    }

    // The window with the frame the window manager puts around it.
    QRect Frame(xcb_window_t w) const
    {
        const std::vector<uint32_t> e = Values(w, "_NET_FRAME_EXTENTS"); // left, right, top, bottom
        const QRect g = Geometry(w);
        return e.size() == 4 ? g.adjusted(-int(e[0]), -int(e[2]), int(e[1]), int(e[3])) : g;
    }

    // What the window manager has written so far.
    QString WmOutput() { return wmOutput_ += QString::fromLocal8Bit(wm_.readAll()); }

    bool Viewable(xcb_window_t w) const
    {
        auto* a = xcb_get_window_attributes_reply(conn_, xcb_get_window_attributes(conn_, w), nullptr);
        const bool viewable = a && a->map_state == XCB_MAP_STATE_VIEWABLE;
        free(a);
        return viewable;
    }

    bool Maximised(xcb_window_t w) const
    {
        const std::vector<uint32_t> state = Values(w, "_NET_WM_STATE");
        auto has = [&](const char* name) { return std::find(state.begin(), state.end(), Atom(name)) != state.end(); };
        return has("_NET_WM_STATE_MAXIMIZED_VERT") && has("_NET_WM_STATE_MAXIMIZED_HORZ");
    }

private:
    static void diesWithUs(QProcess& p)
    {
        p.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    }
    QProcess xvfb_, wm_;
    QString wmOutput_;
    QTemporaryDir home_;
    QString display_;
    xcb_connection_t* conn_ = nullptr;
    xcb_window_t root_ = 0;
};

XServer* g_x = nullptr;

// What the server shows of a dialog and the preview.
struct Seen {
    bool shown = false;
    bool above = false;  // over the preview in the stacking order
    bool active = false; // holds the keyboard
    QString order;       // the stacking order, bottom to top, by title
    QString activeTitle;
    QRect geometry;
    bool maximised = false;
};

QString titleOf(uint32_t id)
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->testAttribute(Qt::WA_WState_Created) && w->internalWinId() == id)
            return w->windowTitle().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->windowTitle();
    return QStringLiteral("0x%1").arg(id, 0, 16);
}

Seen look(QWidget* dialog, QWidget* preview)
{
    Seen s;
    s.shown = true;
    const std::vector<uint32_t> order = g_x->Stacking();
    const auto d = std::find(order.begin(), order.end(), uint32_t(dialog->winId()));
    const auto p = std::find(order.begin(), order.end(), uint32_t(preview->winId()));
    s.above = d != order.end() && p != order.end() && d > p;
    const uint32_t active = g_x->Active();
    s.active = active == dialog->winId();
    QStringList names;
    for (uint32_t w : order)
        names << titleOf(w);
    s.order = names.join(QStringLiteral(" < "));
    s.activeTitle = titleOf(active);
    s.geometry = g_x->Geometry(uint32_t(dialog->winId()));
    s.maximised = g_x->Maximised(uint32_t(dialog->winId()));
    return s;
}

// Watches for the dialog find() gives while open() runs: once the server
// shows it above the preview and active (or after a while), what it shows
// is kept and done() closes it.
struct Watch {
    std::function<QWidget*()> find;
    std::function<void(QWidget*)> done;
    std::function<bool(const Seen&)> settled = [](const Seen& s) { return s.above && s.active; };
    Seen seen{};
};

void runWatching(const std::vector<Watch*>& watches, QWidget* preview, const std::function<void()>& open)
{
    std::vector<std::unique_ptr<QTimer>> timers;
    for (Watch* w : watches) {
        auto timer = std::make_unique<QTimer>();
        timer->setInterval(20);
        auto since = std::make_shared<QDeadlineTimer>(QDeadlineTimer::Forever);
        QTimer* t = timer.get();
        QObject::connect(t, &QTimer::timeout, [w, t, since, preview] {
            QWidget* d = w->find();
            if (!d || !d->isVisible())
                return;
            if (since->isForever())
                *since = QDeadlineTimer(15000);
            w->seen = look(d, preview);
            if (!w->settled(w->seen) && !since->hasExpired())
                return;
            t->stop();
            w->done(d);
        });
        timer->start();
        timers.push_back(std::move(timer));
    }
    // Nothing found in time: the open call is not left hanging.
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] {
        if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
            d->done(QDialog::Rejected);
    });
    guard.start(60000);
    open();
}

template <class T>
std::function<QWidget*()> modal()
{
    return [] { return qobject_cast<T*>(QApplication::activeModalWidget()); };
}

void reject(QWidget* d) { static_cast<QDialog*>(d)->done(QDialog::Rejected); }

std::string rectText(const QRect& r)
{
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()).toStdString();
}

std::string describe(const Seen& s)
{
    return ("stacking: " + s.order + "; active: " + s.activeTitle).toStdString();
}

// Waits until the server shows what is asked, turning the event loop.
// With steady, until it holds at two looks 50 ms apart: a window manager
// may still move a window it has just taken on.
bool waitFor(const std::function<bool()>& ok, int ms = 15000, bool steady = false)
{
    QDeadlineTimer deadline(ms);
    int held = 0;
    for (;;) {
        held = ok() ? held + 1 : 0;
        if (held > (steady ? 1 : 0))
            return true;
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(steady && held ? 50 : 10);
    }
}

// The main window with its menu, the preview shown over it, and the main
// window active, as when the user has gone back to its menu.
class DialogsOverPreview : public ::testing::Test {
protected:
    void SetUp() override
    {
        DatiGlobali.excelAbilitato = false;
        main.setWindowTitle(QStringLiteral("Main"));
        main.menuBar()->addMenu(QStringLiteral("Options"));
        main.resize(1060, 640);
        main.show();
        // Shown where the window manager put it, as the user sees it
        // before the preview comes.
        ASSERT_TRUE(waitFor([this] {
            return inStacking(&main) && main.geometry() == g_x->Geometry(uint32_t(main.winId()));
        }, 15000, true)) << placement(&main);
        preview.show();
        ASSERT_TRUE(waitFor([this] { return inStacking(&preview); })) << placement(&preview);
        // A window manager may still be giving the new preview the focus
        // as the request comes: asked again until it holds.
        ASSERT_TRUE(waitFor([this] {
            if (g_x->Active() == main.winId())
                return true;
            main.activateWindow();
            return waitFor([this] { return g_x->Active() == main.winId(); }, 200);
        })) << "active: " << titleOf(g_x->Active()).toStdString();
        // The ground the checks stand on: the preview over the main window.
        const std::vector<uint32_t> order = g_x->Stacking();
        ASSERT_GT(std::find(order.begin(), order.end(), uint32_t(preview.winId())),
                  std::find(order.begin(), order.end(), uint32_t(main.winId())));
    }
    // What the server and Qt say of a window, for a failure's message.
    std::string placement(QWidget* w) const
    {
        QStringList names;
        for (uint32_t id : g_x->Stacking())
            names << titleOf(id);
        return ("stacking: " + names.join(QStringLiteral(" < ")) + "; active: " + titleOf(g_x->Active())).toStdString() +
               "; Qt: " + rectText(w->geometry()) + "; server: " + rectText(g_x->Geometry(uint32_t(w->winId()))) +
               "; frame: " + rectText(g_x->Frame(uint32_t(w->winId()))) +
               (g_x->Viewable(uint32_t(w->winId())) ? "; mapped" : "; not mapped") + "\nwindow manager: " +
               g_x->WmOutput().toStdString();
    }
    bool inStacking(QWidget* w) const
    {
        const std::vector<uint32_t> order = g_x->Stacking();
        return std::find(order.begin(), order.end(), uint32_t(w->winId())) != order.end();
    }

    fc::test::ScopedProgramFolder folder;
    ScopedQtDialogs dialogs;
    QMainWindow main;
    TFormPrew preview;
};

TEST_F(DialogsOverPreview, ErrorBoxOfAMenuCommandOpensAboveAndActive)
{
    Watch box{modal<QMessageBox>(), reject};
    runWatching({&box}, &preview, [] { fc::RunHandler([] { throw Exception(QStringLiteral("No program opens it")); }); });
    ASSERT_TRUE(box.seen.shown);
    EXPECT_TRUE(box.seen.above) << describe(box.seen);
    EXPECT_TRUE(box.seen.active) << describe(box.seen);
}

TEST_F(DialogsOverPreview, PasswordDialogAndItsWrongPasswordBoxOpenAboveAndActive)
{
    TPasswordDlg password;
    password.setWindowTitle(QStringLiteral("Password"));
    // The user types a wrong code and presses OK: the box comes over it.
    Watch dialog{modal<TPasswordDlg>(), [](QWidget* d) {
                     auto* p = static_cast<TPasswordDlg*>(d);
                     p->Password()->setText(QStringLiteral("wrong"));
                     QTimer::singleShot(0, p->OKBtn(), &QPushButton::click);
                 }};
    Watch box{modal<QMessageBox>(), reject};
    runWatching({&dialog, &box}, &preview, [&] { password.ShowModal(); });
    ASSERT_TRUE(dialog.seen.shown);
    EXPECT_TRUE(dialog.seen.above) << describe(dialog.seen);
    EXPECT_TRUE(dialog.seen.active) << describe(dialog.seen);
    ASSERT_TRUE(box.seen.shown);
    EXPECT_TRUE(box.seen.above) << describe(box.seen);
    EXPECT_TRUE(box.seen.active) << describe(box.seen);
}

TEST_F(DialogsOverPreview, SaveDialogOfThePdfButtonOpensAboveAndActive)
{
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
    Watch save{modal<QFileDialog>(), reject};
    runWatching({&save}, &preview, [this] { preview.ConvToRTF->click(); });
    ASSERT_TRUE(save.seen.shown);
    EXPECT_TRUE(save.seen.above) << describe(save.seen);
    EXPECT_TRUE(save.seen.active) << describe(save.seen);
}

TEST_F(DialogsOverPreview, PrintDialogOpensAboveAndActive)
{
    fc::QtPrinterService printers;
    Watch print{modal<QPrintDialog>(), reject};
    runWatching({&print}, &preview, [&] {
        fc::PrintDialogSettings s;
        printers.ExecPrintDialog(s);
    });
    ASSERT_TRUE(print.seen.shown);
    EXPECT_TRUE(print.seen.above) << describe(print.seen);
    EXPECT_TRUE(print.seen.active) << describe(print.seen);
}

// The preview opens over the main window but leaves its menu bar clear, its
// frame included, at the size it is made with.
TEST_F(DialogsOverPreview, PreviewLeavesTheMainWindowsMenuBarClear)
{
    const QRect menu(g_x->Geometry(uint32_t(main.winId())).topLeft() + main.menuBar()->pos(), main.menuBar()->size());
    const QRect shown = g_x->Frame(uint32_t(preview.winId()));
    EXPECT_FALSE(shown.intersects(menu)) << rectText(shown) << " over the menu at " << rectText(menu);
    EXPECT_TRUE(QRect(0, 0, 1280, 1024).contains(shown)) << rectText(shown);
    EXPECT_EQ(g_x->Geometry(uint32_t(preview.winId())).size(), QSize(837, 590));
}

// The print preview of the preview's Print button fills the screen: the
// window manager maximises it, and without one it takes the screen's area.
TEST_F(DialogsOverPreview, PrintPreviewOpensAboveActiveAndFillsTheScreen)
{
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    Watch dialog{modal<TARPreviewDialog>(), reject};
    dialog.settled = [area](const Seen& s) {
        return s.above && s.active && (g_wm ? s.maximised : s.geometry == area);
    };
    runWatching({&dialog}, &preview, [this] { preview.Button3->click(); });
    ASSERT_TRUE(dialog.seen.shown);
    EXPECT_TRUE(dialog.seen.above) << describe(dialog.seen);
    EXPECT_TRUE(dialog.seen.active) << describe(dialog.seen);
    if (g_wm)
        EXPECT_TRUE(dialog.seen.maximised);
    else
        EXPECT_EQ(dialog.seen.geometry, area) << rectText(dialog.seen.geometry) << " for " << rectText(area);
}

} // namespace

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    for (int i = 1; i < argc; ++i)
        if (QByteArray(argv[i]) == "--wm=openbox")
            g_wm = true;
    XServer x;
    QString error;
    const QString display = x.Start(g_wm, error);
    if (display.isEmpty()) {
        fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    g_x = &x;
    qputenv("DISPLAY", display.toLatin1());
    qputenv("QT_QPA_PLATFORM", "xcb");
    QTemporaryDir runtime;
    qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
    int rc = 0;
    {
        TApplication app(argc, argv);
        fc::SetDecimalSeparator(QChar('.'));
        fc::SetThousandSeparator(QChar(','));
        rc = RUN_ALL_TESTS();
    }
    return rc;
}
