#include "once.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

#include "platform/ProgramFolder.h"

// Silent unless enabled ("fc.once.info=true"): tests read it, users need not.
Q_LOGGING_CATEGORY(lcOnce, "fc.once", QtWarningMsg)

namespace fc {

namespace {

const QByteArray kRaise = "raise\n";

// A later start says its line at once. A client silent this long, or the
// oldest when this many are open, is dropped: no stray client may hold the
// program's descriptors or keep the next start out.
constexpr int kSilentClientMs = 3000;
constexpr size_t kMaxClients = 16;

// The listening socket is a plain Unix stream socket watched by the event
// loop: a line in, a line out, nothing that needs a network library.
struct Guard {
    int folderFd = -1; // the runtime folder as checked, for the socket's removal
    int lockFd = -1;
    int listenFd = -1;
    QByteArray socketName; // in the folder
    QPointer<QSocketNotifier> listener; // owned by the application object
    QString notReached; // why a later start could not ask the running instance
};

Guard& guard()
{
    static Guard g;
    return g;
}

// Up to 255 characters, as the platform keeps it; long names are shortened
// with a hash so that the socket path stays within the system's limit.
QString guardBaseName(const QString& executableName)
{
    const QString name = executableName.left(255);
    if (name.toUtf8().size() <= 64)
        return name;
    const QByteArray hash = QCryptographicHash::hash(name.toUtf8(), QCryptographicHash::Sha1).toHex().left(16);
    return name.left(40) + '-' + QString::fromLatin1(hash);
}

// False when the path does not fit a socket address.
bool socketAddress(const QByteArray& path, sockaddr_un& addr, socklen_t& length)
{
    std::memset(&addr, 0, sizeof addr);
    addr.sun_family = AF_UNIX;
    if (path.isEmpty() || size_t(path.size()) >= sizeof addr.sun_path)
        return false;
    std::memcpy(addr.sun_path, path.constData(), size_t(path.size()));
    length = socklen_t(offsetof(sockaddr_un, sun_path) + size_t(path.size()) + 1);
    return true;
}

// The window to bring forward: an open modal dialog first, else the active
// window, else the first visible top-level window (the main window).
QWidget* windowToRaise()
{
    if (QWidget* w = QApplication::activeModalWidget())
        return w;
    if (QWidget* w = QApplication::activeWindow())
        return w;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && !w->isMinimized() && w->windowType() != Qt::ToolTip && w->windowType() != Qt::Popup)
            return w;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() || w->isMinimized())
            return w;
    return nullptr;
}

QByteArray raiseWindow()
{
    QWidget* w = windowToRaise();
    if (!w) {
        qCInfo(lcOnce) << "raise request: no window to raise";
        return "none\n";
    }
    if (w->isMinimized())
        w->setWindowState((w->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    w->raise();
    w->activateWindow();
    qCInfo(lcOnce).noquote() << "raise request: raised" << w->metaObject()->className() << w->objectName()
                             << "\"" + w->windowTitle() + "\"";
    return "raised\n";
}

class Connection;

// The open connections, oldest first.
std::deque<Connection*>& clients()
{
    static std::deque<Connection*> c;
    return c;
}

// One connection of a later start: it reads one short line, answers it and
// closes. Anything else is not ours and is closed unanswered, and so is a
// connection that stays silent.
class Connection : public QObject {
public:
    Connection(int fd, QObject* parent) : QObject(parent), fd_(fd), notifier_(fd, QSocketNotifier::Read)
    {
        clients().push_back(this);
        connect(&notifier_, &QSocketNotifier::activated, this, [this] { readSome(); });
        silence_.setSingleShot(true);
        connect(&silence_, &QTimer::timeout, this, [this] {
            qCInfo(lcOnce) << "a client that said nothing was dropped";
            finish();
        });
        silence_.start(kSilentClientMs);
    }
    ~Connection() override { drop(); }

    void readSome()
    {
        if (fd_ < 0)
            return;
        char buf[64];
        const ssize_t n = ::recv(fd_, buf, sizeof buf, MSG_DONTWAIT);
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
            return;
        if (n <= 0)
            return finish();
        line_.append(buf, qsizetype(n));
        const qsizetype end = line_.indexOf('\n');
        if (end < 0) {
            if (line_.size() > 64)
                finish();
            return;
        }
        const QByteArray request = line_.left(end + 1);
        if (request == kRaise) {
            const QByteArray reply = raiseWindow();
            (void)::send(fd_, reply.constData(), size_t(reply.size()), MSG_NOSIGNAL | MSG_DONTWAIT);
        } else {
            qCInfo(lcOnce) << "ignored request" << request.left(32);
        }
        finish();
    }

    // Closes the connection now; the object goes with the event loop.
    void finish()
    {
        notifier_.setEnabled(false);
        silence_.stop();
        drop();
        deleteLater();
    }

private:
    void drop()
    {
        auto& c = clients();
        c.erase(std::remove(c.begin(), c.end(), this), c.end());
        if (fd_ >= 0) {
            notifier_.setEnabled(false);
            ::close(fd_);
            fd_ = -1;
        }
    }

    int fd_;
    QSocketNotifier notifier_;
    QTimer silence_;
    QByteArray line_;
};

// A name in the folder held open as fd, reached through that handle rather
// than the folder's path (which another account might have redirected).
QByteArray inFolder(int fd, const QString& folder, const QString& name)
{
    static const bool procFds = ::access("/proc/self/fd", X_OK) == 0;
    if (procFds)
        return "/proc/self/fd/" + QByteArray::number(fd) + '/' + QFile::encodeName(name);
    return QFile::encodeName(folder + '/' + name);
}

void listen(int folderFd, const QString& folder, const QString& name)
{
    const QString socketName = folder + '/' + name;
    const QByteArray path = inFolder(folderFd, folder, name);
    sockaddr_un addr {};
    socklen_t length = 0;
    if (!socketAddress(path, addr, length)) {
        qCWarning(lcOnce) << "cannot listen on" << socketName << "the name is too long for a socket";
        return;
    }
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        qCWarning(lcOnce) << "cannot listen on" << socketName << strerror(errno);
        return;
    }
    const QByteArray entry = QFile::encodeName(name);
    // Only the lock holder gets here: a socket file left by a crashed
    // instance is stale and may go.
    ::unlinkat(folderFd, entry.constData(), 0);
    // Only this user connects: the folder is private, and so is the socket.
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&addr), length) != 0
        || ::fchmodat(folderFd, entry.constData(), 0600, 0) != 0 || ::listen(fd, 8) != 0) {
        qCWarning(lcOnce) << "cannot listen on" << socketName << strerror(errno);
        ::close(fd);
        ::unlinkat(folderFd, entry.constData(), 0);
        return;
    }
    auto* listener = new QSocketNotifier(fd, QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(listener, &QSocketNotifier::activated, listener, [fd, listener] {
        for (;;) {
            const int c = ::accept4(fd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
            if (c < 0)
                break;
            if (clients().size() >= kMaxClients) {
                qCInfo(lcOnce) << "too many clients: the oldest was dropped";
                clients().front()->finish();
            }
            (new Connection(c, listener))->readSome();
        }
    });
    Guard& g = guard();
    g.listenFd = fd;
    g.socketName = entry;
    g.listener = listener;
}

// Asks the running instance to raise its window. Empty when it answered,
// else why it could not be asked, for the user.
QString askFirstToRaise(int folderFd, const QString& folder, const QString& name)
{
    const QByteArray path = inFolder(folderFd, folder, name);
    const QString shown = QDir::toNativeSeparators(folder + '/' + name);
    auto unreachable = [](const QString& why) {
        qCWarning(lcOnce).noquote() << "the running instance cannot be reached:" << why;
        return why;
    };
    sockaddr_un addr {};
    socklen_t length = 0;
    if (!socketAddress(path, addr, length))
        return unreachable(QStringLiteral("the name of its socket \"%1\" is too long for the system").arg(shown));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return unreachable(QString::fromLocal8Bit(strerror(errno)));
    // Connecting and sending wait at most 2 s, each reading 3 s.
    const timeval sendLimit {2, 0}, readLimit {3, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &sendLimit, sizeof sendLimit);
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &readLimit, sizeof readLimit);
    int rc;
    do
        rc = ::connect(fd, reinterpret_cast<const sockaddr*>(&addr), length);
    while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        const int err = errno;
        ::close(fd);
        // What lies where it would listen says most.
        struct stat st {};
        if (::fstatat(folderFd, QFile::encodeName(name).constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
            return unreachable(QStringLiteral("it does not listen for later starts (there is no \"%1\")").arg(shown));
        if (S_ISDIR(st.st_mode))
            return unreachable(QStringLiteral("a folder is where it would listen for later starts (\"%1\")").arg(shown));
        if (!S_ISSOCK(st.st_mode))
            return unreachable(
                QStringLiteral("a file that is no socket is where it would listen for later starts (\"%1\")").arg(shown));
        return unreachable(QStringLiteral("its socket \"%1\" does not answer: %2")
                               .arg(shown, QString::fromLocal8Bit(strerror(err))));
    }
    (void)::send(fd, kRaise.constData(), size_t(kRaise.size()), MSG_NOSIGNAL);
    QByteArray reply;
    while (!reply.endsWith('\n')) {
        char buf[64];
        const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        reply.append(buf, qsizetype(n));
    }
    ::close(fd);
    if (!reply.endsWith('\n'))
        return unreachable(QStringLiteral("it did not answer within %1 seconds (it may be stopped or busy)")
                               .arg(readLimit.tv_sec));
    qCInfo(lcOnce) << "the running instance answered" << reply.trimmed();
    return QString();
}

// Opens folder for the guard: only a real folder (never a link) of this
// user that no other account may write serves, since others could
// otherwise take the lock or answer in the program's place. The private
// fallback is made, and made private, here; the session's folder is only
// checked. -1, after saying why, when the folder does not serve.
int openGuardFolder(const QString& folder, bool fallback)
{
    const QByteArray path = QFile::encodeName(folder);
    const char* what = fallback ? "the folder" : "the folder of XDG_RUNTIME_DIR";
    auto refuse = [&](int fd, const QString& why) {
        qCWarning(lcOnce).noquote() << what << "\"" + folder + "\"" << why;
        if (fd >= 0)
            ::close(fd);
        return -1;
    };
    if (fallback && ::mkdir(path.constData(), 0700) != 0 && errno != EEXIST)
        return refuse(-1, QStringLiteral("cannot be created: ") + QString::fromLocal8Bit(strerror(errno)));
    const int fd = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    struct stat st {};
    if (fd < 0 && (errno == ELOOP || (::lstat(path.constData(), &st) == 0 && S_ISLNK(st.st_mode))))
        return refuse(fd, QStringLiteral("is a link, not a folder of this user"));
    if (fd < 0)
        return refuse(fd, QString::fromLocal8Bit(strerror(errno)));
    if (::fstat(fd, &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid())
        return refuse(fd, QStringLiteral("is not a folder of this user"));
    if (fallback && (st.st_mode & 0077) != 0 && ::fchmod(fd, 0700) != 0)
        return refuse(fd, QStringLiteral("cannot be made private: ") + QString::fromLocal8Bit(strerror(errno)));
    if (!fallback && (st.st_mode & 0022) != 0)
        return refuse(fd, QStringLiteral("may be written by other users"));
    return fd;
}

// The guard's folder, opened and checked; -1 when there is none to use.
int instanceFolder(QString& folder)
{
    // $XDG_RUNTIME_DIR when the session has one. Without it (a plain login,
    // cron, a container) a folder of the user's own under the temporary
    // folder; asking Qt for it would warn at every start.
    folder = QFile::decodeName(qgetenv("XDG_RUNTIME_DIR"));
    if (!folder.isEmpty())
        return openGuardFolder(folder, false);
    folder = QDir::tempPath() + QStringLiteral("/runtime-%1").arg(::getuid());
    return openGuardFolder(folder, true);
}

} // namespace

QString InstanceFolder()
{
    QString folder;
    const int fd = instanceFolder(folder);
    if (fd < 0)
        return QString();
    ::close(fd);
    return folder;
}

void PrepareRuntimeFolder()
{
    if (!qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR"))
        return;
    // Qt looks the folder up while the application object is made, and
    // warns each time the variable is unset; naming the private folder
    // first makes Qt and the guard agree on it, quietly.
    const QString folder = InstanceFolder();
    if (!folder.isEmpty())
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(folder));
}

QString InstanceLockFile(const QString& executableName)
{
    return InstanceFolder() + '/' + guardBaseName(executableName) + QStringLiteral(".lock");
}

QString InstanceSocketName(const QString& executableName)
{
    return InstanceFolder() + '/' + guardBaseName(executableName) + QStringLiteral(".socket");
}

bool CheckSingleInstance()
{
    Guard& g = guard();
    if (g.lockFd >= 0)
        return true;
    const QString name = ExecutableFileName();
    // The folder is looked up and checked once, and used through the handle
    // that was checked: a start says what is wrong with it once.
    QString folder;
    const int folderFd = instanceFolder(folder);
    if (folderFd < 0) {
        qCWarning(lcOnce) << "no runtime folder: running without the single-instance guard";
        return true;
    }
    const QString base = guardBaseName(name);
    const QString lockName = folder + '/' + base + QStringLiteral(".lock");
    const int fd = ::openat(folderFd, QFile::encodeName(base + QStringLiteral(".lock")).constData(),
                            O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        qCWarning(lcOnce) << "cannot open" << lockName << strerror(errno) << "- running without the guard";
        ::close(folderFd);
        return true;
    }
    int rc;
    do
        rc = ::flock(fd, LOCK_EX | LOCK_NB);
    while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        const int err = errno;
        ::close(fd);
        if (err == EWOULDBLOCK) {
            const QString why = askFirstToRaise(folderFd, folder, base + QStringLiteral(".socket"));
            g.notReached = why.isEmpty() ? QString()
                                         : QStringLiteral("The program \"%1\" is already running, but it could not be "
                                                          "asked to bring its window forward: %2. Switch to its window, "
                                                          "or end it and start the program again.")
                                               .arg(name, why);
            ::close(folderFd);
            return false;
        }
        qCWarning(lcOnce) << "cannot lock" << lockName << strerror(err) << "- running without the guard";
        ::close(folderFd);
        return true;
    }
    g.lockFd = fd;
    g.folderFd = folderFd;
    qCInfo(lcOnce) << "first instance of" << name;
    listen(folderFd, folder, base + QStringLiteral(".socket"));
    return true;
}

QString RunningInstanceNotReached() { return guard().notReached; }

void ReleaseInstanceMutex()
{
    Guard& g = guard();
    delete g.listener.data(); // and the connections still open
    if (g.listenFd >= 0) {
        ::close(g.listenFd);
        ::unlinkat(g.folderFd, g.socketName.constData(), 0);
        g.listenFd = -1;
        g.socketName.clear();
    }
    if (g.lockFd >= 0) {
        // The file stays: removing it could let two starts lock different files.
        ::close(g.lockFd);
        g.lockFd = -1;
    }
    if (g.folderFd >= 0) {
        ::close(g.folderFd);
        g.folderFd = -1;
    }
}

} // namespace fc
