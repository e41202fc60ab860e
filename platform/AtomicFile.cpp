#include "AtomicFile.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>
#include <atomic>
#include <climits>
#include <map>
#include <optional>
#include <vector>
#include <grp.h>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <locale.h>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Errors.h"

namespace fc {

namespace {

std::atomic<FileWriteFunction> writeFunction{nullptr};

std::mutex hookMutex;
SaveStepHook saveStepHook;

void step(SaveStep s, const QString& place)
{
    SaveStepHook hook;
    {
        std::lock_guard<std::mutex> lock(hookMutex);
        hook = saveStepHook;
    }
    if (hook)
        hook(s, place);
}

constexpr qsizetype kBufferSize = 64 * 1024;

// A temporary file of another machine or pid namespace, whose writer cannot
// be asked whether it still runs, is taken for a killed write's only after
// this long untouched.
constexpr qint64 kStaleSeconds = 24 * 60 * 60;

QString reason(int err) { return SystemReason(err); }

std::mutex reasonMutex;
QHash<QString, QString> reasonTranslations;

// The C library's texts as its "C" locale gives them: English.
locale_t cLocale()
{
    static const locale_t c = ::newlocale(LC_ALL_MASK, "C", locale_t(0));
    return c;
}

bool processAlive(qint64 pid)
{
    if (pid <= 0)
        return false;
    return ::kill(pid_t(pid), 0) == 0 || errno == EPERM;
}

std::mutex identityMutex;
QByteArray identityOverride;

// What tells this writer's pids apart from those of another machine or
// pid namespace sharing the folder: the host name, the boot (a machine
// restarted reuses pids), and the pid namespace. Looked up again in a
// forked process, which may be in a namespace of its own.
QByteArray writerIdentity()
{
    std::lock_guard<std::mutex> lock(identityMutex);
    if (!identityOverride.isEmpty())
        return identityOverride;
    static pid_t madeIn = 0;
    static QByteArray identity;
    if (madeIn == ::getpid())
        return identity;
    char host[256] = {};
    ::gethostname(host, sizeof host - 1);
    QByteArray boot;
    QFile bootId(QStringLiteral("/proc/sys/kernel/random/boot_id"));
    if (bootId.open(QIODevice::ReadOnly))
        boot = bootId.read(64).trimmed();
    struct stat ns {};
    if (::stat("/proc/self/ns/pid", &ns) != 0)
        ns = {};
    identity = QByteArray(host) + '\n' + boot + '\n' + QByteArray::number(quint64(ns.st_dev)) + ':' +
               QByteArray::number(quint64(ns.st_ino));
    madeIn = ::getpid();
    return identity;
}

QString hash8(const QByteArray& key)
{
    return QString::fromLatin1(QCryptographicHash::hash(key, QCryptographicHash::Sha256).toHex().left(8));
}

QString writerTag() { return hash8("fancoil-select writer\n" + writerIdentity()); }

// A temporary file's name: ".<stem>.<pid>-<n>-<writer>-<tag>.tmp". The stem
// is the target's name, cut where the whole would pass the folder's limit
// on a name's length; the writer is eight hex digits of a SHA-256 of the
// writer's identity; the tag marks the name as this program's own: the
// first eight hex digits of a SHA-256 of a key of the program's, the stem,
// the process, the serial number and the writer. No user or other program
// makes such a name by chance, and nothing of a name without it is ever
// removed. Names of earlier versions lack the writer
// (".<stem>.<pid>-<n>-<tag>.tmp") and are still recognised.
const QRegularExpression& tempPattern()
{
    static const QRegularExpression re(
        QStringLiteral("^\\.(.+)\\.(\\d{1,10})-(\\d{1,10})-([0-9a-f]{8})-([0-9a-f]{8})\\.tmp$"),
        QRegularExpression::DotMatchesEverythingOption);
    return re;
}

const QRegularExpression& olderTempPattern()
{
    static const QRegularExpression re(QStringLiteral("^\\.(.+)\\.(\\d{1,10})-(\\d{1,10})-([0-9a-f]{8})\\.tmp$"),
                                       QRegularExpression::DotMatchesEverythingOption);
    return re;
}

QString olderTempTag(const QString& stem, qint64 pid, qint64 serial)
{
    return hash8("fancoil-select temporary file\n" + stem.toUtf8() + '\n' + QByteArray::number(pid) + '\n' +
                 QByteArray::number(serial));
}

QString tempTag(const QString& stem, qint64 pid, qint64 serial, const QString& writer)
{
    return hash8("fancoil-select temporary file\n" + stem.toUtf8() + '\n' + QByteArray::number(pid) + '\n' +
                 QByteArray::number(serial) + '\n' + writer.toLatin1());
}

QString tempName(long limit, const QString& name, qint64 pid, qint64 serial)
{
    const QString writer = writerTag();
    QString stem = name;
    auto make = [&] {
        return QStringLiteral(".%1.%2-%3-%4-%5.tmp")
            .arg(stem)
            .arg(pid)
            .arg(serial)
            .arg(writer, tempTag(stem, pid, serial, writer));
    };
    QString temp = make();
    // Cut by whole characters (never half a surrogate pair) until it fits.
    while (QFile::encodeName(temp).size() > limit && stem.size() > 1) {
        stem.chop(stem.size() >= 2 && stem.at(stem.size() - 1).isLowSurrogate() ? 2 : 1);
        temp = make();
    }
    return temp;
}

// Whose temporary file a name is.
struct TempOwner {
    bool ours = false; // a name this program made
    bool here = false; // by a writer of this machine and pid namespace
    qint64 pid = 0;
};

TempOwner tempOwner(const QString& entry, const QString& mine)
{
    if (const auto m = tempPattern().match(entry); m.hasMatch()) {
        const qint64 pid = m.captured(2).toLongLong();
        if (m.captured(5) != tempTag(m.captured(1), pid, m.captured(3).toLongLong(), m.captured(4)))
            return {};
        return {true, m.captured(4) == mine, pid};
    }
    if (const auto m = olderTempPattern().match(entry); m.hasMatch()) {
        const qint64 pid = m.captured(2).toLongLong();
        if (m.captured(4) != olderTempTag(m.captured(1), pid, m.captured(3).toLongLong()))
            return {};
        return {true, false, pid};
    }
    return {};
}

// Whether the user may write name, as st found it, in the folder dirFd
// (AT_FDCWD: a path); flags: AT_SYMLINK_NOFOLLOW when st is of the name
// itself.
bool mayWriteAt(int dirFd, const char* name, const struct stat& st, int flags)
{
    if (::faccessat(dirFd, name, W_OK, flags) != 0)
        return errno == ENOENT; // gone meanwhile: nothing there to protect
    // The file's own protection, also for an account the system lets write
    // anything: the write bit of the class the user falls in.
    const uid_t uid = ::geteuid();
    if (uid == st.st_uid)
        return st.st_mode & S_IWUSR;
    bool inGroup = ::getegid() == st.st_gid;
    if (!inGroup) {
        gid_t groups[256];
        const int n = ::getgroups(256, groups);
        for (int i = 0; i < n && !inGroup; ++i)
            inGroup = groups[i] == st.st_gid;
    }
    return inGroup ? (st.st_mode & S_IWGRP) : (st.st_mode & S_IWOTH);
}

// The login name of uid, or empty when the system knows none.
QByteArray loginName(uid_t uid)
{
    passwd pw {};
    passwd* found = nullptr;
    char buf[4096];
    if (::getpwuid_r(uid, &pw, buf, sizeof buf, &found) == 0 && found && found->pw_name)
        return found->pw_name;
    return {};
}

QString accountName(uid_t uid)
{
    const QByteArray name = loginName(uid);
    if (!name.isEmpty())
        return QStringLiteral("\"%1\", uid %2").arg(QString::fromLocal8Bit(name)).arg(uid);
    return QStringLiteral("uid %1").arg(uid);
}

QString modeText(mode_t mode) { return QStringLiteral("%1").arg(uint(mode & 07777), 4, 8, QLatin1Char('0')); }

// A folder as found: "owner "alice", uid 1000, mode 0777".
QString folderText(const struct stat& st)
{
    return QStringLiteral("owner %1, mode %2").arg(accountName(st.st_uid), modeText(st.st_mode));
}

// Whether an account other than the user and the system is in group gid:
// a member of it, or an account whose own group it is. The user's private
// group holds nobody else.
bool groupHasOtherAccount(gid_t gid)
{
    static std::mutex mutex;
    static std::map<gid_t, bool> known;
    std::lock_guard<std::mutex> lock(mutex);
    if (const auto it = known.find(gid); it != known.end())
        return it->second;
    const uid_t me = ::geteuid();
    const QByteArray myName = loginName(me);
    bool other = false;
    group gr {};
    group* found = nullptr;
    std::vector<char> buf(64 * 1024);
    int rc = 0;
    while ((rc = ::getgrgid_r(gid, &gr, buf.data(), buf.size(), &found)) == ERANGE && buf.size() < (16u << 20))
        buf.resize(buf.size() * 4);
    if (rc != 0)
        other = true; // a group that cannot be looked up: as if shared
    else if (found)
        for (char** m = gr.gr_mem; m && *m && !other; ++m)
            other = myName != *m && qstrcmp(*m, "root") != 0;
    if (!other) {
        ::setpwent();
        while (const passwd* pw = ::getpwent())
            if (pw->pw_gid == gid && pw->pw_uid != me && pw->pw_uid != 0) {
                other = true;
                break;
            }
        ::endpwent();
    }
    known.emplace(gid, other);
    return other;
}

// Whether an account other than the user and the system may add, remove or
// rename entries of the folder.
bool othersMayWrite(const struct stat& dir)
{
    const uid_t me = ::geteuid();
    if (dir.st_mode & S_IWOTH)
        return true;
    if (dir.st_uid != me && dir.st_uid != 0 && (dir.st_mode & S_IWUSR))
        return true;
    return (dir.st_mode & S_IWGRP) && groupHasOtherAccount(dir.st_gid);
}

// Whether a link of the user's own (or the system's) in the folder is still
// the one the user made: no other account may have put it there or changed
// it. In a sticky folder of the user or the system no other account can move
// or replace another's entries.
bool ownLinkSafeIn(const struct stat& dir)
{
    if (!othersMayWrite(dir))
        return true;
    const uid_t me = ::geteuid();
    return (dir.st_mode & S_ISVTX) && (dir.st_uid == me || dir.st_uid == 0);
}

QString shown(const QString& path) { return QDir::toNativeSeparators(path.isEmpty() ? QStringLiteral("/") : path); }

QString foreignLinkText(const QString& link, const QString& target, uid_t owner, const QString& folder,
                        const struct stat& dir)
{
    return QStringLiteral("\"%1\" is a link of another account (%2) in \"%3\" (%4), which is not followed: nothing "
                          "was written, and \"%5\", which it names, was kept as it was")
        .arg(shown(link), accountName(owner), shown(folder), folderText(dir), QDir::toNativeSeparators(target));
}

QString exposedLinkText(const QString& link, const QString& target, const QString& folder, const struct stat& dir)
{
    return QStringLiteral("\"%1\" is a link in \"%2\" (%3), a folder that other accounts may write, so that any of "
                          "them could have put it there; it is not followed: nothing was written, and \"%4\", "
                          "which it names, was kept as it was")
        .arg(shown(link), shown(folder), folderText(dir), QDir::toNativeSeparators(target));
}

// The folder that holds the file to write, as the walk of its path found it.
struct Walked {
    int dir = -1; // an O_PATH handle
    QByteArray name;
    QString folder; // its path, for messages
};

// Walks path one part at a time, each from the handle of the folder before
// it, so that no name is resolved twice: the handle of the last folder is
// the one written through, whatever takes its name meanwhile. A link is
// read through its folder's handle and followed (the last part's only when
// followLast) when the user or the system owns it and no other account
// could have put it there; else the walk stops. Empty, or why not.
QString walkPath(const QString& path, bool followLast, Walked& out)
{
    struct Level {
        int fd;
        QString path; // "" for the root
    };
    std::vector<Level> levels;
    auto closeFrom = [&](size_t keep) {
        while (levels.size() > keep) {
            ::close(levels.back().fd);
            levels.pop_back();
        }
    };
    struct Closer {
        std::function<void()> f;
        ~Closer() { f(); }
    } closer{[&] { closeFrom(0); }};
    const int rootFd = ::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (rootFd < 0)
        return reason(errno);
    levels.push_back({rootFd, QString()});
    const uid_t me = ::geteuid();
    QStringList todo = QFileInfo(path).absoluteFilePath().split(u'/', Qt::SkipEmptyParts);
    int links = 0, retries = 0;
    constexpr int kRetries = 8;
    while (!todo.isEmpty()) {
        const QString part = todo.takeFirst();
        if (part == QLatin1String("."))
            continue;
        if (part == QLatin1String("..")) {
            closeFrom(std::max<size_t>(levels.size() - 1, 1));
            continue;
        }
        const Level cur = levels.back();
        const QString here = cur.path + u'/' + part;
        const QByteArray name = QFile::encodeName(part);
        const bool last = todo.isEmpty();
        if (!last) {
            const int fd = ::openat(cur.fd, name.constData(), O_PATH | O_NOFOLLOW | O_DIRECTORY | O_CLOEXEC);
            if (fd >= 0) {
                struct stat st {};
                if (::fstat(fd, &st) != 0 || !S_ISDIR(st.st_mode)) {
                    ::close(fd);
                    return QStringLiteral("%1: \"%2\"").arg(reason(ENOTDIR), shown(here));
                }
                levels.push_back({fd, here});
                step(SaveStep::Walk, here);
                continue;
            }
        }
        const int openErr = errno;
        struct stat st {};
        const bool there = ::fstatat(cur.fd, name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0;
        const bool isLink = there && S_ISLNK(st.st_mode);
        if (last && !(isLink && followLast)) {
            out.dir = ::fcntl(cur.fd, F_DUPFD_CLOEXEC, 0);
            if (out.dir < 0)
                return reason(errno);
            out.name = name;
            out.folder = cur.path;
            step(SaveStep::Walk, here);
            return QString();
        }
        // What the name holds changed between the two looks (another account
        // at work in a folder open to it): look again, a few times.
        if (!isLink && there && S_ISDIR(st.st_mode) && !last && ++retries <= kRetries) {
            todo.prepend(part);
            continue;
        }
        if (!isLink) {
            if (there && !S_ISDIR(st.st_mode))
                return QStringLiteral("%1: \"%2\"").arg(reason(ENOTDIR), shown(here));
            if (openErr == ENOENT || (!there && errno == ENOENT)) {
                QStringList folder = todo;
                folder.removeLast();
                folder.prepend(here);
                return QStringLiteral("%1: \"%2\"").arg(reason(ENOENT), shown(QDir::cleanPath(folder.join(u'/'))));
            }
            return reason(openErr);
        }
        QByteArray target(PATH_MAX, '\0');
        const ssize_t n = ::readlinkat(cur.fd, name.constData(), target.data(), size_t(target.size()));
        if (n < 0 && (errno == EINVAL || errno == ENOENT) && ++retries <= kRetries) {
            todo.prepend(part);
            continue;
        }
        if (n < 0)
            return reason(errno);
        target.truncate(n);
        struct stat dir {};
        if (::fstat(cur.fd, &dir) != 0)
            return reason(errno);
        if (st.st_uid != me && st.st_uid != 0)
            return foreignLinkText(here, QFile::decodeName(target), st.st_uid, cur.path, dir);
        if (!ownLinkSafeIn(dir))
            return exposedLinkText(here, QFile::decodeName(target), cur.path, dir);
        if (++links > 40)
            return QStringLiteral("%1: \"%2\"").arg(reason(ELOOP), shown(here));
        step(SaveStep::Walk, here);
        if (target.startsWith('/'))
            closeFrom(1);
        todo = QFile::decodeName(target).split(u'/', Qt::SkipEmptyParts) + todo;
    }
    return reason(EISDIR); // the path names the root
}

void removeStaleTemporaryFiles(int dirFd)
{
    const int listFd = ::openat(dirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listFd < 0)
        return;
    DIR* d = ::fdopendir(listFd);
    if (!d) {
        ::close(listFd);
        return;
    }
    const qint64 self = QCoreApplication::applicationPid();
    const qint64 now = ::time(nullptr);
    const QString mine = writerTag();
    while (const dirent* e = ::readdir(d)) {
        const QString entry = QFile::decodeName(e->d_name);
        if (!entry.startsWith(u'.') || !entry.endsWith(QLatin1String(".tmp")))
            continue;
        const TempOwner owner = tempOwner(entry, mine);
        if (!owner.ours)
            continue;
        // A plain file of this user's, as the writer made it; never a link.
        struct stat st {};
        if (::fstatat(dirFd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid())
            continue;
        const bool gone = owner.here ? owner.pid != self && !processAlive(owner.pid)
                                     : now - qint64(st.st_mtime) > kStaleSeconds;
        if (gone)
            ::unlinkat(dirFd, e->d_name, 0);
    }
    ::closedir(d);
}

} // namespace

bool MayWrite(const QString& fileName)
{
    const QByteArray name = QFile::encodeName(fileName);
    struct stat st {};
    if (::stat(name.constData(), &st) != 0)
        return true; // nothing there to protect
    return mayWriteAt(AT_FDCWD, name.constData(), st, 0);
}

QString ReadOnlyText() { return QStringLiteral("the file is read-only"); }

namespace {

// Why name in the folder dirFd may not be written: the system's own word for
// a read-only file system, else the file's protection.
QString readOnlyTextAt(int dirFd, const char* name)
{
    return ::faccessat(dirFd, name, W_OK, 0) != 0 && errno == EROFS ? reason(EROFS) : ReadOnlyText();
}

} // namespace

QString ReadOnlyText(const QString& fileName)
{
    return readOnlyTextAt(AT_FDCWD, QFile::encodeName(fileName).constData());
}

QString NotARegularFileText() { return QStringLiteral("the file is not a regular file"); }

AtomicFile::AtomicFile(QString fileName, Links links, int folder)
    : fileName_(std::move(fileName)), links_(folder >= 0 ? ReplaceLink : links), givenFolder_(folder)
{
}

AtomicFile::~AtomicFile() { discard(); }

bool AtomicFile::fail(const QString& why)
{
    failed_ = true;
    setErrorString(why);
    return false;
}

void AtomicFile::discard()
{
    if (!tempBase_.isEmpty()) {
        // Only the file made here: in a folder open to others its name may
        // meanwhile be another's.
        struct stat st {};
        if (::fstatat(dirFd_, tempBase_.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 && st.st_dev == tempDev_
            && st.st_ino == tempIno_)
            ::unlinkat(dirFd_, tempBase_.constData(), 0);
        tempBase_.clear();
    }
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    tempName_.clear();
    if (dirFd_ >= 0) {
        ::close(dirFd_);
        dirFd_ = -1;
    }
    buffer_.clear();
    if (isOpen())
        QIODevice::close();
}

QString AtomicFile::targetPath() const
{
    return (folder_.isEmpty() ? QString() : folder_) + u'/' + QFile::decodeName(name_);
}

bool AtomicFile::walk()
{
    if (dirFd_ >= 0)
        return true;
    if (fileName_.isEmpty())
        return fail(QStringLiteral("no file name given"));
    const QFileInfo target(fileName_);
    if (target.fileName().isEmpty())
        return fail(reason(EISDIR)); // a path ending in a slash names a folder
    if (givenFolder_ >= 0) {
        dirFd_ = ::fcntl(givenFolder_, F_DUPFD_CLOEXEC, 0);
        if (dirFd_ < 0)
            return fail(reason(errno));
        name_ = QFile::encodeName(target.fileName());
        folder_ = target.absolutePath();
        return true;
    }
    Walked walked;
    const QString why = walkPath(fileName_, links_ == FollowLink, walked);
    if (!why.isEmpty())
        return fail(why);
    dirFd_ = walked.dir;
    name_ = walked.name;
    folder_ = walked.folder;
    return true;
}

QString AtomicFile::changedText(const struct stat& found) const
{
    struct stat dir {};
    ::fstat(dirFd_, &dir);
    const QString what = S_ISLNK(found.st_mode) ? QStringLiteral("a link") : QStringLiteral("a file");
    return QStringLiteral("\"%1\" became %2 of %3 meanwhile, in \"%4\" (%5), a folder that other accounts may "
                          "write; it is not followed: nothing was written")
        .arg(shown(targetPath()), what, accountName(found.st_uid), shown(folder_), folderText(dir));
}

AtomicFile::Reading AtomicFile::OpenForReading(int& fd)
{
    fd = -1;
    if (!walk())
        return Reading::Refused;
    struct stat st {};
    if (::fstatat(dirFd_, name_.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno == ENOENT)
            return Reading::None;
        setErrorString(reason(errno));
        return Reading::Failed;
    }
    if (S_ISLNK(st.st_mode) && links_ == FollowLink) {
        // The walk left no link here: one put in its place since.
        fail(changedText(st));
        return Reading::Refused;
    }
    if (!S_ISREG(st.st_mode))
        return Reading::NotRegular;
    fd = ::openat(dirFd_, name_.constData(), O_RDONLY | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        setErrorString(reason(errno));
        return Reading::Failed;
    }
    struct stat opened {};
    if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
        ::close(fd);
        fd = -1;
        return Reading::NotRegular;
    }
    return Reading::Opened;
}

bool AtomicFile::open(OpenMode mode)
{
    if (fd_ >= 0 || !tempBase_.isEmpty() || isOpen())
        discard();
    failed_ = false;
    if ((mode & ~(QIODevice::Truncate | QIODevice::Unbuffered)) != QIODevice::WriteOnly)
        return fail(QStringLiteral("only whole-file writing is supported"));
    // From here on the folder is the one the walk opened, whatever its path
    // names meanwhile.
    if (!walk())
        return false;
    struct stat st {};
    const bool exists = ::fstatat(dirFd_, name_.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0;
    const bool itself = exists && S_ISLNK(st.st_mode) && links_ == ReplaceLink;
    if (exists && S_ISLNK(st.st_mode) && !itself)
        return fail(changedText(st)); // the walk left no link here
    const bool followed = exists && !itself;
    if (followed && S_ISDIR(st.st_mode))
        return fail(reason(EISDIR));
    // A file the user has protected is not replaced behind its back: the
    // rename would pass over its mode.
    if (followed && !mayWriteAt(dirFd_, name_.constData(), st, AT_SYMLINK_NOFOLLOW))
        return fail(readOnlyTextAt(dirFd_, name_.constData()));
    removeStaleTemporaryFiles(dirFd_);

    static std::atomic<int> serial{0};
    long limit = ::fpathconf(dirFd_, _PC_NAME_MAX);
    if (limit <= 0)
        limit = 255;
    const QString temp =
        tempName(limit, QFile::decodeName(name_), QCoreApplication::applicationPid(), ++serial);
    const QByteArray tempBase = QFile::encodeName(temp);
    const int fd = ::openat(dirFd_, tempBase.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0)
        return fail(reason(errno));
    struct stat made {};
    if (::fstat(fd, &made) != 0) {
        const int err = errno;
        ::unlinkat(dirFd_, tempBase.constData(), 0);
        ::close(fd);
        return fail(reason(err));
    }
    tempDev_ = made.st_dev;
    tempIno_ = made.st_ino;
    // The new file keeps the permissions of the one it replaces (a link
    // replaced itself gives none).
    if (followed)
        ::fchmod(fd, st.st_mode & 07777);
    fd_ = fd;
    tempBase_ = tempBase;
    // Writers by name reach the file itself, through its open handle: no
    // name of the folder is resolved again.
    static const bool procFds = ::access("/proc/self/fd", X_OK) == 0;
    tempName_ = procFds ? QStringLiteral("/proc/self/fd/%1").arg(fd_) : QDir(folder_).filePath(temp);
    step(SaveStep::Created, fileName_);
    buffer_.reserve(kBufferSize);
    return QIODevice::open(QIODevice::WriteOnly | QIODevice::Unbuffered);
}

qint64 AtomicFile::writeData(const char* data, qint64 len)
{
    if (failed_ || fd_ < 0)
        return -1;
    buffer_.append(data, qsizetype(len));
    if (buffer_.size() >= kBufferSize && !flushBuffer())
        return -1;
    return len;
}

bool AtomicFile::flushBuffer()
{
    const FileWriteFunction fn = writeFunction.load();
    const char* p = buffer_.constData();
    qsizetype left = buffer_.size();
    while (left > 0) {
        const ssize_t n = fn ? fn(fd_, p, size_t(left)) : ::write(fd_, p, size_t(left));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return fail(reason(errno));
        }
        if (n == 0)
            return fail(reason(EIO));
        p += n;
        left -= n;
    }
    buffer_.clear();
    return true;
}

QString AtomicFile::renameRefusedText(int err) const
{
    // The system refuses to replace what another account put at the name a
    // moment before (a sticky folder): say what and where.
    struct stat found {};
    if ((err == EPERM || err == EACCES)
        && ::fstatat(dirFd_, name_.constData(), &found, AT_SYMLINK_NOFOLLOW) == 0
        && (S_ISLNK(found.st_mode) || found.st_uid != ::geteuid())) {
        struct stat dir {};
        ::fstat(dirFd_, &dir);
        const QString what = S_ISLNK(found.st_mode) ? QStringLiteral("a link") : QStringLiteral("a file");
        return QStringLiteral("\"%1\" is now %2 of %3, in \"%4\" (%5), which the system does not let this user "
                              "replace (%6): nothing was written")
            .arg(shown(targetPath()), what, accountName(found.st_uid), shown(folder_), folderText(dir), reason(err));
    }
    return reason(err);
}

bool AtomicFile::commit()
{
    if (fd_ < 0) {
        if (!failed_)
            fail(QStringLiteral("the file is not open"));
        discard();
        return false;
    }
    bool ok = !failed_ && flushBuffer();
    // The data is on the disk before the name points at it.
    if (ok && ::fsync(fd_) != 0 && errno != EINVAL)
        ok = fail(reason(errno));
    if (ok)
        step(SaveStep::Rename, fileName_);
    // The name to rename is still the file written: in a folder open to
    // others another account may move it and put something of its own there.
    if (ok) {
        struct stat st {};
        if (::fstatat(dirFd_, tempBase_.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0 || st.st_dev != tempDev_
            || st.st_ino != tempIno_) {
            struct stat dir {};
            ::fstat(dirFd_, &dir);
            ok = fail(QStringLiteral("the file being written, \"%1\", was moved away in \"%2\" (%3), a folder that "
                                     "other accounts may write: nothing was written")
                          .arg(shown(folder_ + u'/' + QFile::decodeName(tempBase_)), shown(folder_), folderText(dir)));
        }
    }
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0 && ok)
        ok = fail(reason(errno));
    if (ok && ::renameat(dirFd_, tempBase_.constData(), dirFd_, name_.constData()) != 0)
        ok = fail(renameRefusedText(errno));
    if (ok) {
        tempBase_.clear();
        // The folder's entry of the renamed file reaches the disk too.
        const int dirSync = ::openat(dirFd_, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dirSync >= 0) {
            ::fsync(dirSync);
            ::close(dirSync);
        }
    }
    discard();
    return ok;
}

void AtomicFile::cancelWriting() { discard(); }

void RemoveStaleTemporaryFiles(const QString& folder)
{
    const int dirFd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0)
        return;
    removeStaleTemporaryFiles(dirFd);
    ::close(dirFd);
}

void SetWriterIdentity(const QByteArray& identity)
{
    std::lock_guard<std::mutex> lock(identityMutex);
    identityOverride = identity;
}

namespace {
QString saveErrorFrame() { return QStringLiteral("Cannot save \"%1\": %2"); }
} // namespace

QString SystemReason(int err)
{
    const locale_t c = cLocale();
    const QString english = QString::fromUtf8(c ? ::strerror_l(err, c) : std::strerror(err));
    std::lock_guard<std::mutex> lock(reasonMutex);
    return reasonTranslations.value(english, english);
}

QStringList TranslatableReasons()
{
    QStringList out;
    const locale_t c = cLocale();
    for (int err : {EACCES, EROFS, ENOSPC, ENOENT, EPERM, EEXIST, EISDIR, ENOTDIR, EDQUOT, ELOOP})
        out.append(QString::fromUtf8(c ? ::strerror_l(err, c) : std::strerror(err)));
    // The sentence the commonest of them stands in, so that both speak one language.
    out.append(saveErrorFrame());
    return out;
}

void SetReasonTranslations(const QHash<QString, QString>& translations)
{
    std::lock_guard<std::mutex> lock(reasonMutex);
    reasonTranslations = translations;
}

QString SaveErrorText(const QString& fileName, const QString& why)
{
    const QString shown = fileName.isEmpty() ? fileName : QFileInfo(fileName).absoluteFilePath();
    QString frame = saveErrorFrame();
    {
        std::lock_guard<std::mutex> lock(reasonMutex);
        frame = reasonTranslations.value(frame, frame);
    }
    if (!frame.contains(QLatin1String("%1")) || !frame.contains(QLatin1String("%2")))
        frame = saveErrorFrame();
    return frame.arg(QDir::toNativeSeparators(shown), why);
}

void WriteFileAtomically(const QString& fileName, const QByteArray& bytes, AtomicFile::Links links, int folder)
{
    AtomicFile out(fileName, links, folder);
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit())
        throw EFileError(SaveErrorText(fileName, out.errorString()));
}

void SetFileWriteFunction(FileWriteFunction fn) { writeFunction.store(fn); }

void SetSaveStepHook(SaveStepHook hook)
{
    std::lock_guard<std::mutex> lock(hookMutex);
    saveStepHook = std::move(hook);
}

void IgnoreFileSizeSignal() { std::signal(SIGXFSZ, SIG_IGN); }

} // namespace fc
