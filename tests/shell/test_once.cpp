/*
 * Tests the single-instance guard by starting the probe program as separate processes and reading
 * what they print. Probe wraps one such process: its constructor starts it, waitFor polls stdout
 * and stderr for a text, and it ends either normally, by closing the probe's input, or by a kill.
 * OnceFixture gives each test its own runtime, program and temporary folders, and an environment
 * that points XDG_RUNTIME_DIR and TMPDIR at them and runs Qt offscreen. The lock and socket are
 * the executable's file name plus ".lock" or ".socket" in the runtime folder. Tests take that lock
 * themselves, spoil the socket's path, stop or flood the first instance, and check the exit code
 * and the lines logged.
 */
#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <functional>
#include <memory>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/time.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <csignal>
#include <cstring>
#include <unistd.h>

namespace {

// One probe process, its output collected as it comes.
class Probe {
public:
    // Starts the process at once; inChild runs in the child after the fork and before exec, which
    // is how a test lowers the first instance's descriptor limit.
    Probe(const QString& exe, const QProcessEnvironment& env, const QStringList& args = {},
          const std::function<void()>& inChild = {})
    {
        process_.setProcessEnvironment(env);
        if (inChild)
            process_.setChildProcessModifier(inChild);
        process_.start(exe, args);
    }
    // Kills a probe still running when the object goes, so a failed assertion that returns early
    // leaves no process behind.
    ~Probe()
    {
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished(10000);
        }
    }
    // Waits until the output (stdout or stderr) holds text.
    bool waitFor(const QString& text, bool onStdout, int ms = 30000)
    {
        // The deadline covers the whole wait, not each poll.
        QDeadlineTimer deadline(ms);
        for (;;) {
            collect();
            // Output is collected before the state check, so text printed just before the process
            // ended still counts.
            if ((onStdout ? out_ : err_).contains(text))
                return true;
            if (deadline.hasExpired() || process_.state() == QProcess::NotRunning)
                return false;
            // Waits at most 100 ms, so both channels are checked again at least that often until
            // the text or the deadline comes.
            process_.waitForReadyRead(100);
        }
    }
    // The probe prints this once its main window is shown, or once its modal dialog's loop is
    // running with --modal.
    bool ready() { return waitFor("ready\n", true); }
    // Waits for the end; true when it ended by itself with exit code 0.
    bool endsWithZero(int ms = 30000)
    {
        // False on a timeout or a crash; output is collected afterwards so the last lines are kept
        // for the messages.
        const bool finished = process_.waitForFinished(ms);
        collect();
        return finished && process_.exitStatus() == QProcess::NormalExit && process_.exitCode() == 0;
    }
    void endNormally()
    {
        // End of input makes the probe's read return 0 and quit its loop, after which it releases
        // the guard; this is the normal end, unlike crash().
        process_.closeWriteChannel();
        EXPECT_TRUE(endsWithZero()) << err_.toStdString();
    }
    void crash()
    {
        // QProcess::kill sends SIGKILL on Unix, so the probe's release code never runs.
        process_.kill();
        process_.waitForFinished(10000);
    }
    qint64 pid() const { return process_.processId(); }
    // The comma operator collects first and then returns the text gathered so far.
    QString out() { return collect(), out_; }
    QString err() { return collect(), err_; }

private:
    void collect()
    {
        out_ += QString::fromLocal8Bit(process_.readAllStandardOutput());
        err_ += QString::fromLocal8Bit(process_.readAllStandardError());
    }
    QProcess process_;
    QString out_, err_;
};

struct OnceFixture : ::testing::Test {
    QTemporaryDir runtime; // the user's runtime folder of these processes
    QTemporaryDir programs;
    QTemporaryDir tmp; // their temporary folder, where Qt makes a runtime folder of its own when it refuses the user's
    // The path of the probe executable, given to the build as FC_ONCE_PROBE.
    QString probe = QStringLiteral(FC_ONCE_PROBE);

    QProcessEnvironment env() const
    {
        // The system environment is kept whole, and only the folders and the platform are
        // overridden.
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        e.insert("XDG_RUNTIME_DIR", runtime.path());
        e.insert("TMPDIR", tmp.path());
        e.insert("QT_QPA_PLATFORM", "offscreen");
        return e;
    }
    // A copy of the probe as folder/name.
    QString copyProbe(const QString& folder, const QString& name) const
    {
        // Copies live under the programs folder, so a test can vary the file name and the folder
        // independently.
        const QString dir = programs.filePath(folder);
        QDir().mkpath(dir);
        const QString target = dir + '/' + name;
        EXPECT_TRUE(QFile::copy(probe, target));
        return target;
    }
    // What the first instance logs to stderr when a later start makes it raise its main window.
    static constexpr const char* kMainRaised = "raised QMainWindow mainWindow \"probe main\"";
};

} // namespace

TEST_F(OnceFixture, SecondStartAsksTheFirstToRaiseItsWindowAndEndsWithZero)
{
    Probe first(probe, env());
    ASSERT_TRUE(first.ready()) << first.err().toStdString();
    {
        // Scoped, so the second probe is gone before the first is checked.
        Probe second(probe, env());
        ASSERT_TRUE(second.endsWithZero()) << second.err().toStdString();
        EXPECT_EQ(second.out(), "second\n");
        EXPECT_TRUE(second.err().contains("answered \"raised\"")) << second.err().toStdString();
    }
    EXPECT_TRUE(first.waitFor(kMainRaised, false)) << first.err().toStdString();
    // A normal end gives the guard up.
    first.endNormally();
    // Becoming ready shows that the normal end released the guard.
    Probe next(probe, env());
    EXPECT_TRUE(next.ready()) << next.err().toStdString();
}

TEST_F(OnceFixture, AnOpenModalDialogIsWhatComesToTheFront)
{
    // With --modal the dialog is already open when "ready" is printed, since that print is queued
    // from inside the dialog's exec loop.
    Probe first(probe, env(), {"--modal"});
    ASSERT_TRUE(first.ready()) << first.err().toStdString();
    Probe second(probe, env());
    ASSERT_TRUE(second.endsWithZero()) << second.err().toStdString();
    EXPECT_TRUE(first.waitFor("raised QDialog modalDialog \"probe modal\"", false)) << first.err().toStdString();
}

TEST_F(OnceFixture, OtherNamesRunSideBySideButTheSameNameElsewhereIsOneProgram)
{
    const QString name = QFileInfo(probe).fileName();
    const QString renamed = copyProbe("a", "other-program");
    const QString sameName = copyProbe("b", name);

    Probe first(probe, env());
    ASSERT_TRUE(first.ready()) << first.err().toStdString();
    // A copy with another file name guards under its own name and becomes a first instance too.
    Probe other(renamed, env());
    EXPECT_TRUE(other.ready()) << other.err().toStdString();
    // The same file name in another folder counts as the same program.
    Probe elsewhere(sameName, env());
    EXPECT_TRUE(elsewhere.endsWithZero()) << elsewhere.err().toStdString();
    EXPECT_EQ(elsewhere.out(), "second\n");
    EXPECT_TRUE(first.waitFor(kMainRaised, false));
    // The raise request went to the probe of that name only.
    EXPECT_FALSE(other.err().contains("raise request"));
}

TEST_F(OnceFixture, ACrashedFirstInstanceLeavesNoStaleLock)
{
    {
        Probe crashed(probe, env());
        ASSERT_TRUE(crashed.ready()) << crashed.err().toStdString();
        // Killed without its release code running.
        crashed.crash();
    }
    const QString name = QFileInfo(probe).fileName();
    // The lock file stays on disk; the next probe still starts as first, because flock locks end
    // with the process that held them.
    EXPECT_TRUE(QFileInfo::exists(runtime.filePath(name + ".lock")));
    Probe next(probe, env());
    ASSERT_TRUE(next.ready()) << next.err().toStdString();
    Probe second(probe, env());
    EXPECT_TRUE(second.endsWithZero()) << second.err().toStdString();
    EXPECT_TRUE(next.waitFor(kMainRaised, false)) << next.err().toStdString();
}

TEST_F(OnceFixture, AFirstInstanceThatCannotBeReachedStillEndsTheSecond)
{
    // Someone holds the lock but answers no socket.
    const QString name = QFileInfo(probe).fileName();
    // The test plays a first instance that holds the lock but has no socket.
    const QByteArray lock = QFile::encodeName(runtime.filePath(name + ".lock"));
    const int fd = ::open(lock.constData(), O_RDWR | O_CREAT, 0600);
    ASSERT_GE(fd, 0);
    // LOCK_NB makes the assertion fail at once if the lock is already taken, instead of blocking.
    ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
    Probe second(probe, env());
    EXPECT_TRUE(second.endsWithZero()) << second.err().toStdString();
    EXPECT_EQ(second.out(), "second\n");
    EXPECT_TRUE(second.err().contains("cannot be reached")) << second.err().toStdString();
    ::close(fd);
    // With the descriptor closed the lock is free again.
    Probe next(probe, env());
    EXPECT_TRUE(next.ready()) << next.err().toStdString();
}

// A later start that finds the program running but cannot ask it to come
// forward ends all the same, and tells the user why.
TEST_F(OnceFixture, ALaterStartThatCannotAskTheFirstSaysWhy)
{
    const QString name = QFileInfo(probe).fileName();
    const QString socket = runtime.filePath(name + ".socket");
    // The fixed start of the message; each case adds its reason and the common advice.
    const QString running = QStringLiteral("told: The program \"%1\" is already running, but it could not be asked to "
                                           "bring its window forward: ")
                                .arg(name);
    // stopFirst picks how the program appears to be running; spoil then puts something on the
    // socket's path.
    const struct {
        const char* what;
        bool stopFirst; // a first instance that is stopped; else the lock held with no listener
        std::function<void()> spoil;
        QString why;
    } cases[] = {
        {"nothing listens", false, [] {}, QStringLiteral("it does not listen for later starts (there is no \"%1\")").arg(socket)},
        {"a folder on the socket's name", false, [&] { QDir().mkpath(socket); },
         QStringLiteral("a folder is where it would listen for later starts (\"%1\")").arg(socket)},
        {"a plain file on the socket's name", false, [&] { QFile f(socket); ASSERT_TRUE(f.open(QIODevice::WriteOnly)); },
         QStringLiteral("a file that is no socket is where it would listen for later starts (\"%1\")").arg(socket)},
        {"the first instance stopped", true, [] {},
         QStringLiteral("it did not answer within 3 seconds (it may be stopped or busy)")},
    };
    // Every case ends by undoing its setup, so the next case starts with a free lock and no socket
    // path.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        int fd = -1;
        std::unique_ptr<Probe> first;
        if (c.stopFirst) {
            first = std::make_unique<Probe>(probe, env());
            ASSERT_TRUE(first->ready()) << first->err().toStdString();
            // SIGSTOP leaves the socket present but unanswered, which the second reports as the
            // 3-second timeout.
            ASSERT_EQ(::kill(pid_t(first->pid()), SIGSTOP), 0);
        } else {
            const QByteArray lock = QFile::encodeName(runtime.filePath(name + ".lock"));
            fd = ::open(lock.constData(), O_RDWR | O_CREAT, 0600);
            ASSERT_GE(fd, 0);
            ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
        }
        // Runs after the lock is held, so the probe finds the program running and then meets the
        // spoiled path.
        c.spoil();
        Probe second(probe, env());
        EXPECT_TRUE(second.endsWithZero()) << second.err().toStdString();
        EXPECT_EQ(second.out(), "second\n");
        EXPECT_TRUE(second.err().contains(running + c.why + ". Switch to its window, or end it and start the "
                                                            "program again."))
            << second.err().toStdString();
        // SIGCONT comes first; a stopped probe would never read its end of input.
        if (first) {
            ::kill(pid_t(first->pid()), SIGCONT);
            first->endNormally();
        } else {
            ::close(fd);
        }
        // removeRecursively clears the folder case and QFile::remove the plain file case; each
        // does nothing when its kind is absent.
        QDir(socket).removeRecursively();
        QFile::remove(socket);
    }
}

TEST_F(OnceFixture, WithoutARuntimeFolderAPrivateOneUnderTheTemporaryFolderServes)
{
    // Shadows the fixture's tmp, so this folder starts empty and exactly one subfolder can be
    // counted.
    QTemporaryDir tmp;
    QProcessEnvironment e = env();
    e.remove("XDG_RUNTIME_DIR");
    e.insert("TMPDIR", tmp.path());
    Probe first(probe, e);
    ASSERT_TRUE(first.ready()) << first.err().toStdString();
    Probe second(probe, e);
    EXPECT_TRUE(second.endsWithZero()) << second.err().toStdString();
    EXPECT_TRUE(first.waitFor(kMainRaised, false));

    // The fallback runtime folder is the only entry expected.
    const QFileInfoList folders = QDir(tmp.path()).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot);
    ASSERT_EQ(folders.size(), 1);
    EXPECT_TRUE(folders[0].fileName().startsWith("runtime-"));
    // 0x0077 masks every group and other bit of QFileDevice::Permissions.
    EXPECT_EQ(folders[0].permissions() & 0x0077, QFileDevice::Permissions()) << "readable by others";
    EXPECT_TRUE(QFileInfo::exists(folders[0].filePath() + '/' + QFileInfo(probe).fileName() + ".lock"));
    // Quietly: the variable's absence is normal outside a desktop session.
    for (Probe* p : {&first, &second})
        EXPECT_FALSE(p->err().contains("XDG_RUNTIME_DIR")) << p->err().toStdString();
}

// A folder of that name that others may enter is made private before the
// guard uses it.
TEST_F(OnceFixture, WithoutARuntimeFolderAnOpenFolderOfThatNameIsMadePrivate)
{
    QTemporaryDir tmp;
    // Made beforehand under the fallback's own name, runtime-<uid>, and opened to others with
    // 0755.
    const QString folder = tmp.filePath(QStringLiteral("runtime-%1").arg(::getuid()));
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0755), 0);
    QProcessEnvironment e = env();
    e.remove("XDG_RUNTIME_DIR");
    e.insert("TMPDIR", tmp.path());
    Probe first(probe, e);
    ASSERT_TRUE(first.ready()) << first.err().toStdString();
    // The probe has tightened the existing folder rather than refusing it.
    EXPECT_EQ(QFileInfo(folder).permissions() & 0x0077, QFileDevice::Permissions()) << "readable by others";
    EXPECT_TRUE(QFileInfo::exists(folder + '/' + QFileInfo(probe).fileName() + ".lock"));
    EXPECT_FALSE(first.err().contains("XDG_RUNTIME_DIR")) << first.err().toStdString();
}

// The socket is the user's alone, a stray line gets no answer and breaks
// nothing, and a normal end takes the socket file away.
TEST_F(OnceFixture, TheSocketIsPrivateIgnoresStrayLinesAndGoesWithTheFirst)
{
    Probe first(probe, env());
    ASSERT_TRUE(first.ready()) << first.err().toStdString();
    const QString socketPath = runtime.filePath(QFileInfo(probe).fileName() + ".socket");
    struct stat st {};
    // lstat so that a link on the path is not followed.
    ASSERT_EQ(::lstat(QFile::encodeName(socketPath).constData(), &st), 0);
    EXPECT_TRUE(S_ISSOCK(st.st_mode));
    // Only the owner may read and write the socket.
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un addr {};
    addr.sun_family = AF_UNIX;
    const QByteArray path = QFile::encodeName(socketPath);
    // Copies the path without its terminator; the zeroed sockaddr_un supplies it.
    std::memcpy(addr.sun_path, path.constData(), size_t(path.size()));
    ASSERT_EQ(::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr), 0);
    // MSG_NOSIGNAL keeps a closed peer from killing the test with SIGPIPE.
    ASSERT_EQ(::send(fd, "hello\n", 6, MSG_NOSIGNAL), 6);
    char buf[16];
    // 0 is an orderly close; any reply would give a positive count.
    EXPECT_EQ(::recv(fd, buf, sizeof buf, 0), 0); // closed without an answer
    ::close(fd);
    EXPECT_TRUE(first.waitFor("ignored request", false)) << first.err().toStdString();

    Probe second(probe, env());
    ASSERT_TRUE(second.endsWithZero()) << second.err().toStdString();
    // The stray line did not stop the first instance from answering later starts.
    EXPECT_TRUE(second.err().contains("answered \"raised\"")) << second.err().toStdString();
    first.endNormally();
    // The socket file is removed by the normal end, not merely unused.
    EXPECT_FALSE(QFileInfo::exists(socketPath));
}

namespace {

// A connection to the first instance's socket that says nothing.
int silentClient(const QString& socketPath)
{
    // Non-blocking, so a full backlog makes connect fail at once instead of hanging; CLOEXEC keeps
    // these descriptors out of later probe processes.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    sockaddr_un addr {};
    addr.sun_family = AF_UNIX;
    const QByteArray path = QFile::encodeName(socketPath);
    std::memcpy(addr.sun_path, path.constData(), size_t(path.size()));
    // On failure the descriptor is closed here; on success the caller owns it.
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace

// A runtime folder named by the variable serves only as the fallback does:
// a real folder of this user's that others cannot write. Else the program
// runs without the guard and says why, whoever holds a lock there.
TEST_F(OnceFixture, ARuntimeFolderOthersCouldChangeIsNotTrusted)
{
    struct Case {
        const char* name;
        // Builds the folder under base and returns the value put into XDG_RUNTIME_DIR.
        std::function<QString(const QString& base)> make; // the variable's value
    };
    const Case cases[] = {
        {"open to all",
         [](const QString& base) {
             const QString f = base + "/open";
             QDir().mkpath(f);
             ::chmod(QFile::encodeName(f).constData(), 0777);
             return f;
         }},
        {"a link to a private folder",
         [](const QString& base) {
             QDir().mkpath(base + "/private");
             // A link is refused even though the folder it names is private.
             QFile::link(base + "/private", base + "/link");
             return base + "/link";
         }},
        {"another account's",
         [](const QString& base) {
             const QString f = base + "/theirs";
             QDir().mkpath(f);
             ::chmod(QFile::encodeName(f).constData(), 0700);
             (void)!::chown(QFile::encodeName(f).constData(), 4242, 4242);
             return f;
         }},
    };
    const QString name = QFileInfo(probe).fileName();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without root the case cannot be built, so it is skipped with a note instead of failing.
        if (QLatin1String(c.name) == QLatin1String("another account's") && ::geteuid() != 0) {
            std::fprintf(stderr, "another owner needs root to be made; case left out\n");
            continue;
        }
        QTemporaryDir base;
        const QString folder = c.make(base.path());
        // Someone holds the lock there.
        const int fd = ::open(QFile::encodeName(folder + '/' + name + ".lock").constData(), O_RDWR | O_CREAT, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
        QProcessEnvironment e = env();
        e.insert("XDG_RUNTIME_DIR", folder);
        Probe p(probe, e);
        // Ready despite the held lock: the probe ignored that folder and ran unguarded.
        EXPECT_TRUE(p.ready()) << p.out().toStdString() << p.err().toStdString();
        EXPECT_TRUE(p.err().contains("running without the single-instance guard")) << p.err().toStdString();
        // The message names the refused folder.
        EXPECT_TRUE(p.err().contains(folder)) << p.err().toStdString();
        ::close(fd);
    }
}

// A client that connects and says nothing is dropped after a while, and
// however many such clients come at once, a later start still reaches the
// first instance: even one whose descriptors are few.
TEST_F(OnceFixture, SilentClientsAreBoundedInTimeAndNumber)
{
    auto fewDescriptors = [] {
        // 128 descriptors in the first instance, far fewer than the flood below.
        const rlimit limit {128, 128};
        ::setrlimit(RLIMIT_NOFILE, &limit);
    };
    Probe first(probe, env(), {}, fewDescriptors);
    ASSERT_TRUE(first.ready()) << first.err().toStdString();
    const QString socketPath = runtime.filePath(QFileInfo(probe).fileName() + ".socket");

    // The first silent client checks the time bound alone.
    const int one = silentClient(socketPath);
    ASSERT_GE(one, 0);
    ::fcntl(one, F_SETFL, ::fcntl(one, F_GETFL) & ~O_NONBLOCK);
    // Blocking with a 20 s receive timeout: recv returns 0 if the first instance drops the client,
    // or -1 once the timeout passes.
    const timeval wait {20, 0};
    ::setsockopt(one, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    char buf[16];
    EXPECT_EQ(::recv(one, buf, sizeof buf, 0), 0) << "still open: " << std::strerror(errno);
    ::close(one);

    std::vector<int> flood;
    // 400 attempts; a failed connect means the backlog is full, so a short sleep lets the first
    // instance accept.
    for (int i = 0; i < 400; ++i) {
        const int fd = silentClient(socketPath);
        if (fd >= 0)
            flood.push_back(fd);
        else
            QThread::msleep(1); // the backlog is full: let the first instance accept
    }
    // More clients than the first instance's descriptor limit, so it cannot keep them all open at
    // once.
    EXPECT_GT(flood.size(), 128u);
    Probe second(probe, env());
    EXPECT_TRUE(second.endsWithZero()) << second.err().toStdString();
    // A later start still gets its answer while the silent clients are connected.
    EXPECT_TRUE(second.err().contains("answered \"raised\"")) << second.err().toStdString();
    for (int fd : flood)
        ::close(fd);
    // The flood is closed first, and the first instance must still end by itself with 0.
    first.endNormally();
}
