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
#include <optional>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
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

QString reason(int err) { return QString::fromLocal8Bit(std::strerror(err)); }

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

// Why a folder is not there to write in, with the path that stops it: a
// plain file where a folder should be is "Not a directory" of that path.
QString missingFolderReason(const QString& folder)
{
    QString path = folder;
    struct stat st {};
    while (!path.isEmpty() && ::stat(QFile::encodeName(path).constData(), &st) != 0) {
        const QString up = QFileInfo(path).path();
        if (up == path)
            break;
        path = up;
    }
    if (!path.isEmpty() && ::stat(QFile::encodeName(path).constData(), &st) == 0 && !S_ISDIR(st.st_mode))
        return QStringLiteral("%1: \"%2\"").arg(reason(ENOTDIR), QDir::toNativeSeparators(path));
    return QStringLiteral("%1: \"%2\"").arg(reason(ENOENT), QDir::toNativeSeparators(folder));
}

// Whether the user may write name in the folder dirFd (AT_FDCWD: a path).
bool mayWriteAt(int dirFd, const char* name)
{
    struct stat st {};
    if (::fstatat(dirFd, name, &st, 0) != 0)
        return true; // nothing there to protect
    if (::faccessat(dirFd, name, W_OK, 0) != 0)
        return false;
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

// A link on the way to path (path itself too when followLast) that an
// account other than the user or the system owns: such a link could steer
// the write onto any file the user may write, wherever it lies, so it is
// never followed (the kernel's rule for links in sticky folders, applied
// everywhere). Empty when there is none.
struct ForeignLink {
    QString link;
    QString target; // what the link names, as written in it
    uid_t owner = 0;
};

std::optional<ForeignLink> foreignLinkOnPath(const QString& path, bool followLast)
{
    QStringList todo = QFileInfo(path).absoluteFilePath().split(u'/', Qt::SkipEmptyParts);
    QString done; // resolved so far, "" being the root
    int links = 0;
    while (!todo.isEmpty()) {
        const QString part = todo.takeFirst();
        if (part == QLatin1String("."))
            continue;
        if (part == QLatin1String("..")) {
            done.truncate(std::max<qsizetype>(done.lastIndexOf(u'/'), 0));
            continue;
        }
        const QString next = done + u'/' + part;
        step(SaveStep::Walk, next);
        if (todo.isEmpty() && !followLast)
            break;
        const QByteArray encoded = QFile::encodeName(next);
        struct stat st {};
        if (::lstat(encoded.constData(), &st) != 0)
            break; // nothing further to follow; the write tells what is missing
        if (!S_ISLNK(st.st_mode)) {
            done = next;
            continue;
        }
        QByteArray target(PATH_MAX, '\0');
        const ssize_t n = ::readlink(encoded.constData(), target.data(), size_t(target.size()));
        if (n < 0)
            break;
        target.truncate(n);
        if (st.st_uid != ::geteuid() && st.st_uid != 0)
            return ForeignLink{next, QFile::decodeName(target), st.st_uid};
        if (++links > 40)
            break; // a loop: the system refuses it when the write opens it
        if (target.startsWith('/'))
            done.clear();
        todo = QFile::decodeName(target).split(u'/', Qt::SkipEmptyParts) + todo;
    }
    return std::nullopt;
}

QString accountName(uid_t uid)
{
    passwd pw {};
    passwd* found = nullptr;
    char buf[4096];
    if (::getpwuid_r(uid, &pw, buf, sizeof buf, &found) == 0 && found && found->pw_name)
        return QStringLiteral("\"%1\", uid %2").arg(QString::fromLocal8Bit(found->pw_name)).arg(uid);
    return QStringLiteral("uid %1").arg(uid);
}

QString foreignLinkText(const ForeignLink& l)
{
    return QStringLiteral("\"%1\" is a link of another account (%2), which is not followed: nothing was written, "
                          "and \"%3\", which it names, was kept as it was")
        .arg(QDir::toNativeSeparators(l.link), accountName(l.owner), QDir::toNativeSeparators(l.target));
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

bool MayWrite(const QString& fileName) { return mayWriteAt(AT_FDCWD, QFile::encodeName(fileName).constData()); }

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
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    if (!tempBase_.isEmpty()) {
        ::unlinkat(dirFd_, tempBase_.constData(), 0);
        tempBase_.clear();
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

bool AtomicFile::open(OpenMode mode)
{
    discard();
    failed_ = false;
    if ((mode & ~(QIODevice::Truncate | QIODevice::Unbuffered)) != QIODevice::WriteOnly)
        return fail(QStringLiteral("only whole-file writing is supported"));
    if (fileName_.isEmpty())
        return fail(QStringLiteral("no file name given"));

    QString folder;
    QFileInfo target(fileName_);
    if (givenFolder_ >= 0) {
        dirFd_ = ::fcntl(givenFolder_, F_DUPFD_CLOEXEC, 0);
        if (dirFd_ < 0)
            return fail(reason(errno));
        folder = target.absolutePath();
    } else {
        if (const auto foreign = foreignLinkOnPath(fileName_, links_ == FollowLink))
            return fail(foreignLinkText(*foreign));
        // A link is followed, when asked: the file it names is the one replaced.
        if (target.isSymLink() && links_ == FollowLink && !target.symLinkTarget().isEmpty())
            target = QFileInfo(target.symLinkTarget());
        folder = target.absolutePath();
        dirFd_ = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dirFd_ < 0) {
            const int err = errno;
            return fail(err == ENOENT || err == ENOTDIR ? missingFolderReason(folder) : reason(err));
        }
    }
    if (target.fileName().isEmpty())
        return fail(reason(EISDIR)); // a path ending in a slash names a folder
    // From here on the folder is the one opened, whatever its path names.
    name_ = QFile::encodeName(target.fileName());
    struct stat st {};
    const bool exists = ::fstatat(dirFd_, name_.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0;
    const bool itself = exists && S_ISLNK(st.st_mode) && links_ == ReplaceLink;
    const bool followed = !itself && ::fstatat(dirFd_, name_.constData(), &st, 0) == 0;
    if (followed && S_ISDIR(st.st_mode))
        return fail(reason(EISDIR));
    // A file the user has protected is not replaced behind its back: the
    // rename would pass over its mode.
    if (!itself && !mayWriteAt(dirFd_, name_.constData()))
        return fail(readOnlyTextAt(dirFd_, name_.constData()));
    removeStaleTemporaryFiles(dirFd_);

    static std::atomic<int> serial{0};
    long limit = ::fpathconf(dirFd_, _PC_NAME_MAX);
    if (limit <= 0)
        limit = 255;
    const QString temp = tempName(limit, target.fileName(), QCoreApplication::applicationPid(), ++serial);
    const QByteArray tempBase = QFile::encodeName(temp);
    const int fd = ::openat(dirFd_, tempBase.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0)
        return fail(reason(errno));
    // The new file keeps the permissions of the one it replaces (a link
    // replaced itself gives none).
    if (followed)
        ::fchmod(fd, st.st_mode & 07777);
    fd_ = fd;
    tempBase_ = tempBase;
    step(SaveStep::Created, fileName_);
    // Writers by name reach the file through the open folder.
    static const bool procFds = ::access("/proc/self/fd", X_OK) == 0;
    tempName_ = procFds ? QStringLiteral("/proc/self/fd/%1/%2").arg(dirFd_).arg(temp) : QDir(folder).filePath(temp);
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
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0 && ok)
        ok = fail(reason(errno));
    if (ok)
        step(SaveStep::Rename, fileName_);
    if (ok && ::renameat(dirFd_, tempBase_.constData(), dirFd_, name_.constData()) != 0)
        ok = fail(reason(errno));
    if (ok) {
        tempBase_.clear();
        // The folder's entry of the renamed file reaches the disk too.
        ::fsync(dirFd_);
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

QString SaveErrorText(const QString& fileName, const QString& why)
{
    const QString shown = fileName.isEmpty() ? fileName : QFileInfo(fileName).absoluteFilePath();
    return QStringLiteral("Cannot save \"%1\": %2").arg(QDir::toNativeSeparators(shown), why);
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
