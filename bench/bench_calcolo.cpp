// What a user waits for around the calculation run, on the main window as
// the program makes it:
// - ResultRows/N: the result rows of N ticked models after a cooling and a
//   heating rating (mode 2, twenty rows a model), filled the way the run
//   fills them: the grid back to one row, then a block of rows per model,
//   each block growing the grid by its own row count.
// - Calcola/N: Calcola pressed on the last page with N models ticked and the
//   three-speed report chosen: validation, the water pages read, the rating,
//   the result rows and the report filled into the preview window, clicked
//   again and again in one process with the preview left open (the work of
//   the click alone, without painting).
// - CalcolaClickAsTheUserHasIt/N: what the user waits for, from the click to
//   the preview painted on the screen, with the preview closed before each
//   click, in a process of its own started as the program starts (the
//   catalogue 100 times the demo): "first_ms" is the first click after the
//   start, the page read first, "later_ms" the median of the five clicks
//   after it; "first_at_once_ms" the first click of another process, posted
//   as soon as the page is painted. The benchmark's time is first_ms.
// - CalcolaClicksAtAPersonsPace/N: six clicks in a process of its own, a
//   moment between them: the peak memory after the first, third and sixth
//   (a click that holds the report it replaces shows here), and at 600
//   models each later click's instructions counted alone under callgrind.
// - StartToMainWindowShown: the program started in a process of its own to
//   its main window shown and painted (the demo catalogue, English texts):
//   start_program, the program's own start linked as the program is (not
//   this executable, which loads the benchmark library besides), beside
//   the reference: a separate minimal Qt program (start_reference)
//   that shows one label, started the same way. "ratio" is the program's
//   wall time over the reference's; where valgrind is installed, each is
//   also run once under callgrind and "instr_ratio" gives the ratio of
//   their instruction counts (program_Minstr, reference_Minstr). Both get
//   the same environment, offscreen platform and a runtime folder of their
//   own, so that another copy of this benchmark running at the same time
//   holds no single-instance lock of theirs (a second instance ends at
//   once, which would pass for a fast start).
// - TranslateMainWindow: the language file applied to the main window.
// The models are the first N of the two-pipe fan coils of the demo catalogue
// repeated 100 times (600 of them).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QTemporaryDir>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#else
#define CALLGRIND_TOGGLE_COLLECT
#define RUNNING_ON_VALGRIND 0
#endif

#include "BenchCatalogue.h"
#include "BenchSupport.h"
#include "components/Lang.h"
#include "components/OvNumEdit.h"
#include "engine/Catalogo.h"
#include "engine/Records.h"
#include "engine/Selezione.h"
#include "platform/CheckListBox.h"
#include "platform/PageControl.h"
#include "platform/RadioGroup.h"
#include "shell/ProgramStart.h"

extern char** environ;

namespace {

// A user reads the last page before clicking: what showing it started (its
// report templates read ahead) runs first, as it would. Under valgrind,
// which runs the program some fifty times slower, the pause is as much
// longer, so that the same work fits in it.
void readThePage()
{
    const auto pause = std::chrono::milliseconds(RUNNING_ON_VALGRIND ? 200 * 50 : 200);
    const auto settled = std::chrono::steady_clock::now() + pause;
    while (std::chrono::steady_clock::now() < settled)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

struct Program {
    fc::bench::ScaledCatalogue cat{100};
    std::unique_ptr<TDodedaVO> main;
    std::unique_ptr<TFormPrew> preview;
    int reports = 0;

    Program()
    {
        cat.use();
        ResetEngineRecords();
        ListaMacchine.Clear();
        ListaVersioni.Clear();
        main = std::make_unique<TDodedaVO>();
        main->resize(1060, 640);
        preview = std::make_unique<TFormPrew>();
        main->OnRisultatiPronti = [this](int) {
            ++reports;
            costruisciReport(*main, *preview);
        };
    }
    template <class T>
    T* control(const char* name) const
    {
        T* c = main->findChild<T*>(QLatin1String(name));
        if (!c)
            throw std::runtime_error(std::string("no control ") + name);
        return c;
    }
    TCheckListBox* models() const { return control<TCheckListBox>("ListaModelli"); }
    // The first n models of the list ticked, the others not.
    void tick(int n)
    {
        TCheckListBox* list = models();
        if (list->Count() < n)
            throw std::runtime_error("the model list is too short");
        for (int i = 0; i < list->Count(); ++i)
            list->SetChecked(i, i < n);
    }
    // n models ticked, cooling and heating, the three-speed report, and the
    // wizard walked to the last page with Avanti, as a user does.
    void prepare(int n)
    {
        tick(n);
        control<TRadioGroup>("Calcolo")->Button(2)->click();
        control<TRadioGroup>("TipoReport")->SetItemIndex(0);
        TPageControl* pc = control<TPageControl>("ControllaPagine");
        QPushButton* avanti = control<QPushButton>("Avanti");
        for (int i = 0; i < 6 && pc->currentWidget()->objectName() != QLatin1String("Calcola"); ++i)
            avanti->click();
        readThePage();
        if (pc->currentWidget()->objectName() != QLatin1String("Calcola"))
            throw std::runtime_error("the wizard did not reach the last page");
    }
};

std::unique_ptr<Program> theProgram;

Program& program()
{
    if (!theProgram)
        theProgram = std::make_unique<Program>();
    return *theProgram;
}

void ResultRows(benchmark::State& state)
{
    Program& p = program();
    const int n = int(state.range(0));
    p.prepare(n);
    // One run leaves the ratings in the models.
    p.control<QPushButton>("BitBtnCalc")->click();
    for (auto _ : state) {
        p.main->SGRisultati.SetRowCount(1);
        p.main->mostraRaffreddamento();
        p.main->mostraRiscaldamento();
    }
    if (p.main->SGRisultati.RowCount() != 1 + 20 * n)
        state.SkipWithError("not every model got its rows");
    state.counters["rows"] = p.main->SGRisultati.RowCount();
}
BENCHMARK(ResultRows)->Arg(1)->Arg(20)->Arg(100)->Arg(600)->Unit(benchmark::kMillisecond);

void Calcola(benchmark::State& state)
{
    Program& p = program();
    const int n = int(state.range(0));
    p.prepare(n);
    QPushButton* calc = p.control<QPushButton>("BitBtnCalc");
    p.reports = 0;
    for (auto _ : state)
        calc->click();
    if (p.reports != int(state.iterations()) || p.main->SGRisultati.RowCount() != 1 + 20 * n)
        state.SkipWithError("Calcola built no report");
    state.counters["rows"] = p.main->SGRisultati.RowCount();
}
BENCHMARK(Calcola)->Arg(1)->Arg(20)->Arg(100)->Arg(600)->Unit(benchmark::kMillisecond);

// The main window's translation as start-up runs it: the 90 paths of the
// language file applied to the window (the start-up's share of the ratio).
void TranslateMainWindow(benchmark::State& state)
{
    Program& p = program();
    for (auto _ : state)
        p.main->Language1->Translate();
}
BENCHMARK(TranslateMainWindow)->Unit(benchmark::kMillisecond);

// The process's peak resident memory so far (VmHWM), in KiB.
qint64 peakKiB()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    return 0;
}

// Counts the paints of a widget.
class PaintCounter : public QObject {
public:
    int paints = 0;

protected:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() == QEvent::Paint)
            ++paints;
        return QObject::eventFilter(o, e);
    }
};

// The child of CalcolaClickAsTheUserHasIt: the program as it starts, n
// models ticked and the wizard walked to Calcola (not timed), then clicks,
// each timed from the click to the preview's report painted; the preview
// is closed between clicks. Writes "first later1 later2 ..." in ms to out.
// With atOnce the first click is posted as soon as the page is painted, as
// a user clicking at once has it: what showing the page queued and the
// click asks for is in its time. Otherwise the page is read first (see
// readThePage). What it cannot do (more models asked than the family
// lists) it writes to out as "error: ..." and ends.
int calcolaChild(const char* folder, int n, const char* out, bool atOnce, int counted, int kindOnThePage,
                 bool paced = false)
{
    int argc = 1;
    char name[] = "bench_calcolo";
    char* argv[] = {name, nullptr};
    fc::SetProgramFolderForTests(QString::fromLocal8Bit(folder));
    int rc = 5;
    fc::RunProgram(argc, argv, [&](TDodedaVO& w) {
        QFile file(QString::fromLocal8Bit(out));
        // This runs before the event loop: quitting it would not end the
        // program, so the child ends here.
        auto fail = [&](int code, const QByteArray& why) {
            file.write("error: " + why);
            file.close();
            _exit(code);
        };
        if (!file.open(QIODevice::WriteOnly))
            _exit(8);
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!(w.windowHandle() && w.windowHandle()->isExposed()) && std::chrono::steady_clock::now() < until)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        TCheckListBox* list = w.findChild<TCheckListBox*>(QStringLiteral("ListaModelli"));
        TPageControl* pc = w.findChild<TPageControl*>(QStringLiteral("ControllaPagine"));
        QPushButton* avanti = w.findChild<QPushButton*>(QStringLiteral("Avanti"));
        QPushButton* calc = w.findChild<QPushButton*>(QStringLiteral("BitBtnCalc"));
        if (!list || !pc || !avanti || !calc)
            fail(6, "the main window lacks a control the benchmark uses");
        // A user's clicks come one an event-loop turn: what each queued
        // runs before the next.
        auto next = [&] {
            avanti->click();
            QCoreApplication::processEvents();
        };
        w.findChild<TRadioGroup*>(QStringLiteral("Calcolo"))->Button(2)->click();
        next(); // onto the models, which the page lists
        if (list->Count() < n)
            fail(7, QByteArray::number(n) + " models asked, the family lists " + QByteArray::number(list->Count()));
        for (int i = 0; i < list->Count(); ++i)
            list->SetChecked(i, i < n);
        for (int i = 0; i < 6 && pc->currentWidget()->objectName() != QLatin1String("Calcola"); ++i) {
            if (i > 0)
                QCoreApplication::processEvents();
            avanti->click();
        }
        if (pc->currentWidget()->objectName() != QLatin1String("Calcola"))
            fail(10, "the wizard did not reach the last page");
        // A report kind chosen on the page itself, once it has shown.
        if (kindOnThePage >= 0) {
            QCoreApplication::processEvents();
            w.findChild<TRadioGroup*>(QStringLiteral("TipoReport"))->Button(kindOnThePage)->click();
        }
        if (atOnce) {
            // The page shows as the event loop shows it, laid out and painted
            // in one turn; what that turn leaves queued (the read-ahead's
            // next steps) is still queued when the click comes. (Painted
            // ahead of its own queued layouts and repaints, it would be
            // painted again in the click's turn.)
            PaintCounter pagePaints;
            pc->currentWidget()->installEventFilter(&pagePaints);
            QCoreApplication::processEvents();
            pc->currentWidget()->removeEventFilter(&pagePaints);
            if (pagePaints.paints == 0)
                fail(11, "the last page was not painted in one event-loop turn");
        } else {
            readThePage();
        }
        // The preview window is made after the main window's first paint, or
        // by the last page at the latest.
        TFormPrew* preview = nullptr;
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* f = qobject_cast<TFormPrew*>(top))
                preview = f;
        if (!preview)
            fail(6, "no preview window by the last page");
        PaintCounter counter;
        preview->UserRep->viewport()->installEventFilter(&counter);
        // The peak of the process's memory after each click, in KiB.
        QFile memory(QString::fromLocal8Bit(out) + QStringLiteral(".mem"));
        if (!memory.open(QIODevice::WriteOnly))
            fail(8, "cannot write the memory figures");
        rc = 0;
        for (int click = 0; click < 6 && rc == 0; ++click) {
            if (click > 0 || !atOnce) {
                preview->hide();
                QCoreApplication::processEvents();
            }
            // At a person's pace the preview is read and closed, and the
            // next click comes after a moment in which the loop runs.
            if (click > 0 && paced)
                readThePage();
            const int before = counter.paints;
            // Under callgrind --collect-atstart=no, one click alone is
            // counted (the first unless asked otherwise).
            if (click == counted)
                CALLGRIND_TOGGLE_COLLECT;
            const auto t0 = std::chrono::steady_clock::now();
            if (click == 0 && atOnce)
                QTimer::singleShot(0, calc, &QPushButton::click);
            else
                calc->click();
            // One event-loop turn at a time, so that the time stops with the
            // turn that paints, before what comes after the paint.
            const auto limit = t0 + std::chrono::seconds(30);
            while (counter.paints == before && std::chrono::steady_clock::now() < limit)
                QCoreApplication::processEvents();
            const auto t1 = std::chrono::steady_clock::now();
            if (click == counted)
                CALLGRIND_TOGGLE_COLLECT;
            if (counter.paints == before)
                rc = 9;
            file.write(QByteArray::number(std::chrono::duration<double, std::milli>(t1 - t0).count()) + ' ');
            memory.write(QByteArray::number(peakKiB()) + ' ');
        }
        memory.close();
        file.close();
        _exit(rc);
    });
    return rc;
}

// The environment of the children: this process's, with the runtime folder
// replaced.
class ChildEnvironment {
public:
    explicit ChildEnvironment(const std::string& runtimeFolder)
    {
        static const char key[] = "XDG_RUNTIME_DIR=";
        for (char** e = environ; *e; ++e)
            if (std::strncmp(*e, key, sizeof key - 1) != 0)
                strings_.emplace_back(*e);
        strings_.push_back(key + runtimeFolder);
        for (std::string& v : strings_)
            pointers_.push_back(v.data());
        pointers_.push_back(nullptr);
    }
    char** get() { return pointers_.data(); }

private:
    std::vector<std::string> strings_;
    std::vector<char*> pointers_;
};

// Starts a program with args and waits for it: its wall time in seconds.
// With callgrindLog, under callgrind, whose report goes to that file.
// With collectedAtStart false, only what the program itself switches on is
// counted.
double runProgram(std::vector<std::string> args, ChildEnvironment& env, const std::string& callgrindLog = {},
                  bool collectedAtStart = true)
{
    if (!callgrindLog.empty()) {
        args.insert(args.begin(), {"valgrind", "--tool=callgrind", "--callgrind-out-file=/dev/null",
                                   "--log-file=" + callgrindLog});
        if (!collectedAtStart)
            args.insert(args.begin() + 2, "--collect-atstart=no");
    }
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    // The offscreen platform's notes would fill the table's terminal.
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", O_WRONLY, 0);
    const auto t0 = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, argv[0], &quiet, nullptr, argv.data(), env.get());
    posix_spawn_file_actions_destroy(&quiet);
    if (spawned != 0)
        throw std::runtime_error("cannot start " + args[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    const auto t1 = std::chrono::steady_clock::now();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error("the child did not end with 0 (status " + std::to_string(status) + "): " + args[0]);
    return std::chrono::duration<double>(t1 - t0).count();
}

// This executable's path (under valgrind "/proc/self/exe" would be
// valgrind's).
std::string selfPath()
{
    return QFile::encodeName(QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget()).toStdString();
}

// The instructions callgrind counted, from its report.
double collected(const std::string& log)
{
    QFile f(QString::fromStdString(log));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray text = f.readAll();
    const qsizetype at = text.indexOf("Collected : ");
    if (at < 0)
        return 0;
    QByteArray n = text.mid(at + 12, text.indexOf('\n', at) - at - 12).trimmed();
    n.replace(',', "");
    return n.toDouble();
}

void StartToMainWindowShown(benchmark::State& state)
{
    fc::bench::ScaledCatalogue demo(1);
    const std::string folder = demo.path().toStdString();
    QTemporaryDir runtime; // private (0700), as the guard wants it
    if (!runtime.isValid()) {
        state.SkipWithError("no private runtime folder");
        return;
    }
    ChildEnvironment env(QFile::encodeName(runtime.path()).toStdString());
    const std::vector<std::string> program = {FC_START_PROGRAM, folder};
    const std::vector<std::string> reference = {FC_START_REFERENCE};
    double programTotal = 0, referenceTotal = 0;
    try {
        for (auto _ : state) {
            // Side by side, so that the machine's load falls on both alike.
            referenceTotal += runProgram(reference, env);
            const double t = runProgram(program, env);
            programTotal += t;
            state.SetIterationTime(t);
        }
        // Instructions, where callgrind is there to count them.
        if (QFile::exists(QStringLiteral("/usr/bin/valgrind"))) {
            const std::string log = (runtime.path() + QStringLiteral("/callgrind.log")).toStdString();
            runProgram(reference, env, log);
            const double r = collected(log);
            runProgram(program, env, log);
            const double p = collected(log);
            if (r > 0 && p > 0) {
                state.counters["program_Minstr"] = p / 1e6;
                state.counters["reference_Minstr"] = r / 1e6;
                state.counters["instr_ratio"] = p / r;
            }
        }
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
        return;
    }
    const double n = double(state.iterations());
    state.counters["program_ms"] = programTotal / n * 1000;
    state.counters["reference_ms"] = referenceTotal / n * 1000;
    state.counters["ratio"] = programTotal / referenceTotal;
}
BENCHMARK(StartToMainWindowShown)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

// One child's clicks in ms; what the child could not do raises.
std::vector<double> childClicks(const std::string& self, const std::string& folder, int n, const std::string& out,
                                bool atOnce, ChildEnvironment& env)
{
    QFile::remove(QString::fromStdString(out));
    QFile f(QString::fromStdString(out));
    try {
        runProgram({self, "--calcola-child", folder, std::to_string(n), out, atOnce ? "at-once" : "after-reading"}, env);
    } catch (const std::exception&) {
        if (f.open(QIODevice::ReadOnly)) {
            const QByteArray text = f.readAll();
            if (text.startsWith("error: "))
                throw std::runtime_error(text.mid(7).toStdString());
        }
        throw;
    }
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error("the child left no timings");
    std::vector<double> ms;
    for (const QByteArray& v : f.readAll().simplified().split(' '))
        ms.push_back(v.toDouble());
    return ms;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

void CalcolaClickAsTheUserHasIt(benchmark::State& state)
{
    const int n = int(state.range(0));
    fc::bench::ScaledCatalogue cat(100);
    const std::string folder = cat.path().toStdString();
    QTemporaryDir runtime;
    if (!runtime.isValid()) {
        state.SkipWithError("no private runtime folder");
        return;
    }
    ChildEnvironment env(QFile::encodeName(runtime.path()).toStdString());
    const std::string out = (runtime.path() + QStringLiteral("/clicks.txt")).toStdString();
    const std::string self = selfPath();
    std::vector<double> firsts, atOnce, laters;
    for (auto _ : state) {
        try {
            const std::vector<double> read = childClicks(self, folder, n, out, false, env);
            const std::vector<double> quick = childClicks(self, folder, n, out, true, env);
            firsts.push_back(read.at(0));
            laters.push_back(median(std::vector<double>(read.begin() + 1, read.end())));
            atOnce.push_back(quick.at(0));
        } catch (const std::exception& e) {
            state.SkipWithError(e.what());
            return;
        }
        state.SetIterationTime(firsts.back() / 1000);
    }
    state.counters["first_ms"] = median(firsts);
    state.counters["first_at_once_ms"] = median(atOnce);
    state.counters["later_ms"] = median(laters);
}
// Calcola clicked again and again at a person's pace, with the preview
// closed and a moment between clicks, in a process of its own as the
// program starts (600 models from the catalogue 100 times the demo, 6,000
// from the one 1000 times): "peak1_MiB" and "peak3_MiB" are the process's
// peak memory after the first and the third click, "peak6_MiB" after the
// sixth, "growth" peak3 over peak1 (a click that holds the report it
// replaces while it builds the next shows here). Where valgrind is
// installed, at 600 models and fewer each of the five later clicks is
// counted alone under callgrind in a run of its own: "later1_Minstr" to
// "later5_Minstr", and "later_max_Minstr" the highest of them.
void CalcolaClicksAtAPersonsPace(benchmark::State& state)
{
    const int n = int(state.range(0));
    fc::bench::ScaledCatalogue cat(n > 600 ? 1000 : 100);
    const std::string folder = cat.path().toStdString();
    QTemporaryDir runtime;
    if (!runtime.isValid()) {
        state.SkipWithError("no private runtime folder");
        return;
    }
    ChildEnvironment env(QFile::encodeName(runtime.path()).toStdString());
    const std::string out = (runtime.path() + QStringLiteral("/clicks.txt")).toStdString();
    const std::string self = selfPath();
    const std::string models = QByteArray::number(n).toStdString();
    std::vector<double> peaks;
    try {
        for (auto _ : state) {
            const auto t0 = std::chrono::steady_clock::now();
            runProgram({self, "--calcola-child", folder, models, out, "paced"}, env);
            state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
        }
        QFile mem(QString::fromStdString(out) + QStringLiteral(".mem"));
        if (!mem.open(QIODevice::ReadOnly))
            throw std::runtime_error("the child left no memory figures");
        for (const QByteArray& v : mem.readAll().simplified().split(' '))
            peaks.push_back(v.toDouble() / 1024);
        if (peaks.size() < 6)
            throw std::runtime_error("the child left too few memory figures");
        state.counters["peak1_MiB"] = peaks[0];
        state.counters["peak3_MiB"] = peaks[2];
        state.counters["peak6_MiB"] = peaks[5];
        state.counters["growth"] = peaks[2] / peaks[0];
        if (n <= 600 && QFile::exists(QStringLiteral("/usr/bin/valgrind"))) {
            const std::string log = (runtime.path() + QStringLiteral("/callgrind.log")).toStdString();
            double most = 0;
            for (int k = 1; k <= 5; ++k) {
                const std::string click = QByteArray::number(k).toStdString();
                runProgram({self, "--calcola-child", folder, models, out, "paced", click}, env, log, false);
                const double m = collected(log) / 1e6;
                state.counters["later" + click + "_Minstr"] = m;
                most = std::max(most, m);
            }
            state.counters["later_max_Minstr"] = most;
        }
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
    }
}
BENCHMARK(CalcolaClicksAtAPersonsPace)
    ->Arg(600)
    ->Arg(6000)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

BENCHMARK(CalcolaClickAsTheUserHasIt)
    ->Arg(1)
    ->Arg(600)
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    if (argc >= 5 && std::strcmp(argv[1], "--calcola-child") == 0)
        return calcolaChild(argv[2], std::atoi(argv[3]), argv[4], argc >= 6 && std::strcmp(argv[5], "at-once") == 0,
                            argc >= 7 ? std::atoi(argv[6]) : 0, argc >= 8 ? std::atoi(argv[7]) : -1,
                            argc >= 6 && std::strcmp(argv[5], "paced") == 0);
    // --catalogue n: makes a program folder of n times the demo and prints
    // its path, for running a child under a profiler, e.g. the first click
    // alone: valgrind --tool=callgrind --collect-atstart=no bench_calcolo
    // --calcola-child <folder> 1 <out> at-once; a seventh argument k counts
    // the click k instead (0 the first, 1 the first later one), an eighth
    // chooses that report kind on the last page once it shows. With "paced"
    // in place of "at-once", the first click comes after reading the page
    // and each later one after a moment in which the event loop runs. Each
    // click's peak memory (VmHWM, KiB) goes to <out>.mem.
    if (argc >= 3 && std::strcmp(argv[1], "--catalogue") == 0) {
        fc::bench::ScaledCatalogue cat(std::atoi(argv[2]));
        cat.keep();
        std::printf("%s\n", qPrintable(cat.path()));
        return 0;
    }
    return fc::bench::RunWithApplication(argc, argv, [] { theProgram.reset(); });
}
