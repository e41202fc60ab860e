// Whole-file replacement: what a failed write leaves, and what a good one.
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QTemporaryDir>
#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <functional>
#include <algorithm>
#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <grp.h>
#include <unistd.h>

#include "TestSupport.h"
#include "platform/AtomicFile.h"
#include "platform/Errors.h"

namespace {

// A disk with room for `room` more bytes: a write gets what fits, then
// ENOSPC, as write(2) behaves on a full file system.
qint64 room = 0;
ssize_t fullDiskWrite(int fd, const void* data, size_t size)
{
    if (room <= 0) {
        errno = ENOSPC;
        return -1;
    }
    const size_t n = std::min<size_t>(size, size_t(room));
    const ssize_t w = ::write(fd, data, n);
    if (w > 0)
        room -= w;
    return w;
}

struct ScopedFullDisk {
    explicit ScopedFullDisk(qint64 bytes)
    {
        room = bytes;
        fc::SetFileWriteFunction(fullDiskWrite);
    }
    ~ScopedFullDisk() { fc::SetFileWriteFunction(nullptr); }
};

QStringList filesIn(const QTemporaryDir& dir) { return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden); }

} // namespace

TEST(AtomicFile, FullDiskLeavesTheOldFileAndNamesTheSystemsReason)
{
    QTemporaryDir dir;
    const QString target = dir.filePath("Book.xlsx");
    const QByteArray old = "the old workbook";
    const QByteArray big(300 * 1024, 'n'); // more than one buffer's worth
    // Full from the start, full part-way, full at the last bytes.
    for (qint64 free : {qint64(0), qint64(70 * 1024), qint64(big.size() - 1)}) {
        SCOPED_TRACE(free);
        QFile f(target);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(old);
        f.close();
        QString message;
        {
            ScopedFullDisk disk(free);
            message = fc::test::MessageOf([&] { fc::WriteFileAtomically(target, big); });
        }
        EXPECT_EQ(message, QStringLiteral("Cannot save \"%1\": %2").arg(target, fc::test::EnglishReason(ENOSPC)));
        EXPECT_EQ(fc::test::readFile(target), old);
        EXPECT_EQ(filesIn(dir), QStringList{"Book.xlsx"});
    }
    // With room again the same write goes through.
    fc::WriteFileAtomically(target, big);
    EXPECT_EQ(fc::test::readFile(target), big);
}

TEST(AtomicFile, ReplacementKeepsPermissionsAndLinks)
{
    QTemporaryDir dir;
    const QString real = dir.filePath("real.ini");
    const QString link = dir.filePath("select.ini");
    fc::WriteFileAtomically(real, "old");
    ASSERT_TRUE(QFile::setPermissions(real, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    ASSERT_TRUE(QFile::link(real, link));
    fc::WriteFileAtomically(link, "new");
    EXPECT_TRUE(QFileInfo(link).isSymLink()) << "the link still points at the file";
    EXPECT_EQ(fc::test::readFile(real), QByteArray("new"));
    EXPECT_EQ(QFile::permissions(real) & 0x7077, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    EXPECT_EQ(filesIn(dir), (QStringList{"real.ini", "select.ini"}));
}

TEST(AtomicFile, CancelledOrAbandonedWritesLeaveNothing)
{
    QTemporaryDir dir;
    const QString target = dir.filePath("t.AR");
    {
        fc::AtomicFile f(target);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("half");
        f.cancelWriting();
        EXPECT_FALSE(f.commit());
    }
    {
        fc::AtomicFile f(target);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("half");
    } // destroyed without commit
    EXPECT_TRUE(filesIn(dir).isEmpty());
    EXPECT_TRUE(fc::test::MessageOf([&] { fc::WriteFileAtomically(dir.path(), "x"); }).startsWith("Cannot save"));
}

namespace {

void leave(const QString& path, QFileDevice::Permissions perms)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("the user's own");
    f.close();
    f.setPermissions(perms);
}

} // namespace

// Only the temporary files this writer made, in a process that is gone,
// are removed: never a file a user or another program could have named,
// whatever its mode.
TEST(AtomicFile, AKilledWritesTemporaryFileGoesAndNothingElse)
{
    QTemporaryDir dir;
    const QString target = dir.filePath("Report.pdf");
    const auto mine = QFileDevice::ReadOwner | QFileDevice::WriteOwner; // as under umask 077
    const QStringList users = {"Report.pdf.Signed", "Report.pdf.Draft2", "Report.pdf.Xa3kQ9", "select.ini.Backup",
                               "Book.xlsx.copy01", ".Report.pdf.2147483600-1.tmp",
                               ".Report.pdf.2147483600-1-0badf00d.tmp", ".Report.pdf.tmp"};
    for (const QString& name : users)
        leave(dir.filePath(name), mine);
    // A writer still at work first (its opening would clear the killed
    // one's file, as every opening does), then one that was killed.
    const pid_t running = fc::test::KilledWrite(dir.filePath("Other.pdf"), true);
    ASSERT_GT(running, 0);
    struct Ender {
        pid_t pid;
        ~Ender()
        {
            if (pid <= 0)
                return;
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
    } ender{running};
    ASSERT_GT(fc::test::KilledWrite(target), 0);
    auto ours = [&] {
        QStringList out;
        for (const QString& f : filesIn(dir))
            if (!users.contains(f) && f != "Report.pdf")
                out << f;
        return out;
    };
    ASSERT_EQ(ours().size(), 2) << ours().join(' ').toStdString();

    fc::WriteFileAtomically(target, "new");
    // The killed writer's file is gone, the running writer's stays, and so
    // does every file of the user's.
    ASSERT_EQ(ours().size(), 1) << ours().join(' ').toStdString();
    EXPECT_TRUE(ours().front().startsWith(".Other.pdf.")) << ours().front().toStdString();
    for (const QString& name : users)
        EXPECT_EQ(fc::test::readFile(dir.filePath(name)), QByteArray("the user's own")) << name.toStdString();

    ::kill(running, SIGKILL);
    ::waitpid(running, nullptr, 0);
    ender.pid = -1;
    fc::RemoveStaleTemporaryFiles(dir.path());
    EXPECT_TRUE(ours().isEmpty()) << ours().join(' ').toStdString();
    EXPECT_EQ(fc::test::readFile(target), QByteArray("new"));
}

// A name near the system's limit is replaced as any other: the temporary
// name is cut to fit, and a killed write's file of that name is found too.
TEST(AtomicFile, ANameNearTheLimitIsReplaced)
{
    QTemporaryDir dir;
    const long limit = ::pathconf(QFile::encodeName(dir.path()).constData(), _PC_NAME_MAX);
    ASSERT_GT(limit, 20);
    for (const QString& name : {QString(int(limit) - 4, u'n') + ".pdf",
                                QString(int(limit) / 2 - 4, QChar(0x00e8)) + ".pdf"}) {
        SCOPED_TRACE(QFile::encodeName(name).size());
        const QString target = dir.filePath(name);
        ASSERT_LE(QFile::encodeName(name).size(), limit);
        fc::WriteFileAtomically(target, "one");
        ASSERT_GT(fc::test::KilledWrite(target), 0);
        EXPECT_EQ(filesIn(dir).size(), 2u);
        fc::WriteFileAtomically(target, "two");
        EXPECT_EQ(fc::test::readFile(target), QByteArray("two"));
        EXPECT_EQ(filesIn(dir), QStringList{name});
        QFile::remove(target);
    }
}

// A file on a file system mounted read-only is told as such, not as a file
// the user protected. The file system is a tmpfs mounted in a mount
// namespace of a child process of its own (which needs the right to make
// one), so that nothing outside the child sees it.
TEST(AtomicFile, AFileOnAReadOnlyFileSystemIsToldAsSuch)
{
    QTemporaryDir dir;
    const QString target = dir.filePath("select.ini");
    const QString fresh = dir.filePath("Report.pdf");
    int out[2];
    ASSERT_EQ(::pipe(out), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(out[0]);
        auto say = [&](const QString& text) {
            const QByteArray b = text.toUtf8() + '\n';
            (void)!::write(out[1], b.constData(), size_t(b.size()));
        };
        const QByteArray where = QFile::encodeName(dir.path());
        const bool own = ::unshare(CLONE_NEWNS) == 0 || ::unshare(CLONE_NEWUSER | CLONE_NEWNS) == 0;
        if (!own || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount("tmpfs", where.constData(), "tmpfs", 0, nullptr) != 0) {
            say(QStringLiteral("SKIP no mount namespace of our own: %1").arg(QString::fromLocal8Bit(std::strerror(errno))));
            ::_exit(0);
        }
        fc::WriteFileAtomically(target, "[Default]\n");
        if (::mount("tmpfs", where.constData(), "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr) != 0) {
            say(QStringLiteral("SKIP no read-only remount: %1").arg(QString::fromLocal8Bit(std::strerror(errno))));
            ::_exit(0);
        }
        for (const QString& f : {target, fresh})
            say(fc::test::MessageOf([&] { fc::WriteFileAtomically(f, "new"); }));
        say(fc::ReadOnlyText(target));
        ::_exit(0);
    }
    ::close(out[1]);
    QByteArray said;
    char buf[512];
    for (ssize_t n; (n = ::read(out[0], buf, sizeof buf)) > 0;)
        said.append(buf, qsizetype(n));
    ::close(out[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    const QStringList lines = QString::fromUtf8(said).split('\n', Qt::SkipEmptyParts);
    ASSERT_FALSE(lines.isEmpty());
    if (lines[0].startsWith("SKIP "))
        GTEST_SKIP() << lines[0].mid(5).toStdString();
    const QString erofs = fc::test::EnglishReason(EROFS);
    EXPECT_EQ(lines, QStringList({QStringLiteral("Cannot save \"%1\": %2").arg(target, erofs),
                                  QStringLiteral("Cannot save \"%1\": %2").arg(fresh, erofs), erofs}));
    // Outside the child the folder was never touched.
    EXPECT_FALSE(QFile::exists(target));
}

// A file the user protected is not replaced, whoever runs the program: the
// rename would pass over its mode.
TEST(AtomicFile, AReadOnlyFileIsNotReplaced)
{
    QTemporaryDir dir;
    const QString target = dir.filePath("Report.pdf");
    fc::WriteFileAtomically(target, "old");
    ASSERT_TRUE(QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::ReadGroup));
    EXPECT_EQ(fc::test::MessageOf([&] { fc::WriteFileAtomically(target, "new"); }),
              QStringLiteral("Cannot save \"%1\": the file is read-only").arg(target));
    EXPECT_EQ(fc::test::readFile(target), QByteArray("old"));
    EXPECT_EQ(filesIn(dir), QStringList{"Report.pdf"});
    // Given back its write permission, it is replaced and keeps its mode.
    ASSERT_TRUE(QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup));
    fc::WriteFileAtomically(target, "new");
    EXPECT_EQ(fc::test::readFile(target), QByteArray("new"));
    EXPECT_EQ(QFile::permissions(target) & 0x7077, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup);
}

// A plain file where the folder should be: "Not a directory" of that path.
TEST(AtomicFile, AFileInPlaceOfTheFolderIsNamed)
{
    QTemporaryDir dir;
    const QString blocker = dir.filePath("pdf");
    fc::WriteFileAtomically(blocker, "a file");
    const QString target = blocker + "/Report.pdf";
    EXPECT_EQ(fc::test::MessageOf([&] { fc::WriteFileAtomically(target, "x"); }),
              QStringLiteral("Cannot save \"%1\": %2: \"%3\"")
                  .arg(target, fc::test::EnglishReason(ENOTDIR), blocker));
    EXPECT_EQ(fc::test::MessageOf([&] { fc::WriteFileAtomically(blocker + "/sub/Report.pdf", "x"); }),
              QStringLiteral("Cannot save \"%1/sub/Report.pdf\": %2: \"%3\"")
                  .arg(blocker, fc::test::EnglishReason(ENOTDIR), blocker));
}

namespace {

// The folder a write began in is moved away while the write goes on, and a
// link to another folder takes its name, as another account could do in a
// folder open to all.
struct SwappedFolder {
    QTemporaryDir dir;
    QString folder = dir.filePath("out");
    QString moved = dir.filePath("moved");
    QString elsewhere = dir.filePath("elsewhere");
    SwappedFolder()
    {
        QDir().mkpath(folder);
        QDir().mkpath(elsewhere);
    }
    void swap() const
    {
        ASSERT_EQ(::rename(QFile::encodeName(folder).constData(), QFile::encodeName(moved).constData()), 0);
        ASSERT_TRUE(QFile::link(elsewhere, folder));
    }
};

const SwappedFolder* swapDuringWrite = nullptr;
ssize_t swappingWrite(int fd, const void* data, size_t size)
{
    if (swapDuringWrite) {
        swapDuringWrite->swap();
        swapDuringWrite = nullptr;
    }
    return ::write(fd, data, size);
}

} // namespace

// The write ends in the folder it began in, whatever takes that folder's
// name meanwhile: by the writer's own writes and by a writer that writes
// the temporary file by name.
TEST(AtomicFile, AFolderSwappedDuringTheWriteIsNotFollowed)
{
    const QByteArray big(100 * 1024, 'b');
    {
        SCOPED_TRACE("written through the writer");
        SwappedFolder s;
        swapDuringWrite = &s;
        fc::SetFileWriteFunction(swappingWrite);
        const QString message = fc::test::MessageOf([&] { fc::WriteFileAtomically(s.folder + "/Book.xlsx", big); });
        fc::SetFileWriteFunction(nullptr);
        swapDuringWrite = nullptr;
        EXPECT_EQ(message, "<no exception>");
        EXPECT_TRUE(QDir(s.elsewhere).entryList(QDir::Files | QDir::Hidden).isEmpty());
        EXPECT_EQ(QDir(s.moved).entryList(QDir::Files | QDir::Hidden), QStringList{"Book.xlsx"});
        EXPECT_EQ(fc::test::readFile(s.moved + "/Book.xlsx"), big);
    }
    {
        SCOPED_TRACE("written by name");
        SwappedFolder s;
        fc::AtomicFile f(s.folder + "/Report.pdf");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        s.swap();
        QFile byName(f.TempFileName());
        ASSERT_TRUE(byName.open(QIODevice::WriteOnly | QIODevice::Truncate)) << f.TempFileName().toStdString();
        byName.write(big);
        byName.close();
        EXPECT_TRUE(f.commit()) << f.errorString().toStdString();
        EXPECT_TRUE(QDir(s.elsewhere).entryList(QDir::Files | QDir::Hidden).isEmpty());
        EXPECT_EQ(QDir(s.moved).entryList(QDir::Files | QDir::Hidden), QStringList{"Report.pdf"});
        EXPECT_EQ(fc::test::readFile(s.moved + "/Report.pdf"), big);
    }
}

namespace {

// Reads size bytes from fd, waiting at most until deadline.
bool readWithin(int fd, void* data, size_t size, const QDeadlineTimer& deadline)
{
    auto* p = static_cast<char*>(data);
    while (size > 0) {
        pollfd pfd{fd, POLLIN, 0};
        const int ready = ::poll(&pfd, 1, int(std::max<qint64>(deadline.remainingTime(), 0)));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return false;
        const ssize_t n = ::read(fd, p, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p += n;
        size -= size_t(n);
    }
    return true;
}

// A write of target by a writer in a pid namespace of its own, still at
// work, whose pid there names no process here: what a container sharing
// the folder leaves while it saves. The writer's namespace goes with the
// returned process (its first process); 0 when this system lets no new
// namespace be made, -1 when the writer did not report in time.
pid_t WriterInItsOwnPidNamespace(const QString& target)
{
    // A pid that no process here has.
    pid_t free = 20000;
    while (::kill(free, 0) == 0 || errno != ESRCH)
        ++free;
    // The namespace's first process and the writer report on pipes of their
    // own: on one they could come in either order.
    int firstPipe[2], readyPipe[2];
    if (::pipe(firstPipe) != 0)
        return 0;
    if (::pipe(readyPipe) != 0) {
        ::close(firstPipe[0]);
        ::close(firstPipe[1]);
        return 0;
    }
    const pid_t child = ::fork();
    if (child == 0) {
        ::setpgid(0, 0); // the writer's processes as one group, to end them together
        ::close(STDOUT_FILENO);
        ::close(STDERR_FILENO);
        ::close(firstPipe[0]);
        ::close(readyPipe[0]);
        pid_t first = 0;
        if (::unshare(CLONE_NEWPID) != 0) {
            (void)!::write(firstPipe[1], &first, sizeof first);
            ::_exit(0);
        }
        first = ::fork();
        if (first == 0) {
            // The namespace's first process: the next pid it gives is the
            // one chosen above.
            QFile last("/proc/sys/kernel/ns_last_pid");
            if (last.open(QIODevice::WriteOnly))
                last.write(QByteArray::number(free - 1));
            last.close();
            const pid_t writer = ::fork();
            if (writer == 0) {
                fc::AtomicFile f(target);
                const bool opened = ::getpid() == free && f.open(QIODevice::WriteOnly) && f.write("live") > 0;
                const char c = opened ? '1' : '0';
                (void)!::write(readyPipe[1], &c, 1);
                ::pause();
                ::_exit(0);
            }
            ::waitpid(writer, nullptr, 0);
            ::_exit(0);
        }
        (void)!::write(firstPipe[1], &first, sizeof first);
        ::waitpid(first, nullptr, 0);
        ::_exit(0);
    }
    ::setpgid(child, child); // as the child does, whichever comes first
    ::close(firstPipe[1]);
    ::close(readyPipe[1]);
    pid_t first = 0;
    char c = '0';
    // A writer that cannot tell how it fared in a minute, however loaded the
    // machine, has failed, and is not waited for longer.
    const QDeadlineTimer deadline(60000);
    bool told = readWithin(firstPipe[0], &first, sizeof first, deadline);
    if (told && first > 0)
        told = readWithin(readyPipe[0], &c, 1, deadline);
    ::close(firstPipe[0]);
    ::close(readyPipe[0]);
    if (!told || first <= 0 || c != '1') {
        // Whatever of the writer's processes there are ends with the group.
        ::kill(-child, SIGKILL);
        ::waitpid(child, nullptr, 0);
        return told ? 0 : -1;
    }
    return first;
}

// A killed write of target by a writer of another machine sharing the
// folder: its pid there names no process here.
bool KilledWriteOfAnotherMachine(const QString& target)
{
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(STDOUT_FILENO);
        ::close(STDERR_FILENO);
        fc::SetWriterIdentity("another host\nanother boot\n1:1");
        fc::AtomicFile f(target);
        if (f.open(QIODevice::WriteOnly) && f.write("live") > 0)
            ::raise(SIGKILL);
        ::_exit(1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFSIGNALED(status);
}

// What an earlier version of the writer left: its names carry no writer.
void KilledWriteOfAnEarlierVersion(const QString& target)
{
    const QString stem = QFileInfo(target).fileName();
    const QByteArray key = "fancoil-select temporary file\n" + stem.toUtf8() + "\n2147483600\n1";
    const QString tag = QString::fromLatin1(QCryptographicHash::hash(key, QCryptographicHash::Sha256).toHex().left(8));
    QFile f(QFileInfo(target).dir().filePath(QStringLiteral(".%1.2147483600-1-%2.tmp").arg(stem, tag)));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("half");
}

} // namespace

// The clean-up at a start leaves alone the temporary file of a writer it
// cannot ask whether it still runs: in another pid namespace, where the
// pid means nothing here, on another machine, or of a name that does not
// tell. Only once clearly stale does such a file go.
TEST(AtomicFile, ATemporaryFileOfAnotherPidNamespaceOrMachineIsLeftAlone)
{
    struct Writer {
        const char* name;
        std::function<bool(const QString& target)> start; // false: cannot be made here
    };
    pid_t namespaceWriter = 0;
    const Writer writers[] = {
        {"its own pid namespace",
         [&](const QString& target) {
             namespaceWriter = WriterInItsOwnPidNamespace(target);
             if (namespaceWriter < 0) {
                 ADD_FAILURE() << "the writer in its own pid namespace did not report within a minute";
                 namespaceWriter = 0;
             }
             return namespaceWriter > 0;
         }},
        {"another machine", KilledWriteOfAnotherMachine},
        {"an earlier version", [](const QString& target) {
             KilledWriteOfAnEarlierVersion(target);
             return true;
         }},
    };
    for (const Writer& w : writers) {
        SCOPED_TRACE(w.name);
        QTemporaryDir dir;
        if (!w.start(dir.filePath("Theirs.pdf"))) {
            std::fprintf(stderr, "%s cannot be made here; case left out\n", w.name);
            continue;
        }
        struct Ender {
            pid_t& pid;
            ~Ender()
            {
                if (pid <= 0)
                    return;
                ::kill(pid, SIGKILL);
                while (::waitpid(-1, nullptr, 0) > 0) {
                }
                pid = 0;
            }
        } ender{namespaceWriter};
        const QStringList theirs = filesIn(dir);
        ASSERT_EQ(theirs.size(), 1);
        fc::WriteFileAtomically(dir.filePath("Mine.pdf"), "mine");
        EXPECT_EQ(filesIn(dir).join(' '), theirs.front() + " Mine.pdf");
        // Untouched for two days: no save takes that long.
        const timespec old[2] = {{::time(nullptr) - 2 * 86400, 0}, {::time(nullptr) - 2 * 86400, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(dir.filePath(theirs.front())).constData(), old, 0), 0);
        fc::WriteFileAtomically(dir.filePath("Mine.pdf"), "mine again");
        EXPECT_EQ(filesIn(dir), QStringList{"Mine.pdf"});
    }
}

namespace {

// An account that is not this user's ("nobody" on most systems).
uid_t otherAccount() { return ::geteuid() == 65534 ? 65533 : 65534; }

// A folder under /tmp made for one test, that other accounts may pass
// through, removed at the end.
struct SharedTmp {
    QString path;
    SharedTmp()
    {
        char name[] = "/tmp/fc-atomic-XXXXXX";
        if (::mkdtemp(name)) {
            path = QString::fromLatin1(name);
            ::chmod(name, 0711);
        }
    }
    ~SharedTmp()
    {
        if (!path.isEmpty())
            QDir(path).removeRecursively();
    }
};

void becomeOtherAccount(uid_t uid)
{
    if (::setresgid(uid, uid, uid) != 0 || ::setgroups(0, nullptr) != 0 || ::setresuid(uid, uid, uid) != 0)
        ::_exit(3);
}

} // namespace

// Another account loops planting links at the name being saved to (in a
// sticky folder, as /tmp), or swapping the user's folder for a link to the
// user's private folder (in a folder open to all), while the user saves
// again and again: no save ever writes through to the private files.
TEST(AtomicFile, AnotherAccountRacingLinksNeverReachesThePrivateFiles)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "another account to race against needs the administrator to become it";
    const QByteArray secret = "the user's private file\n";
    for (const mode_t mode : {mode_t(01777), mode_t(0777)}) {
        SCOPED_TRACE(mode == 01777 ? "sticky folder" : "folder open to all");
        SharedTmp tmp;
        ASSERT_FALSE(tmp.path.isEmpty());
        const QString priv = tmp.path + "/private", shared = tmp.path + "/shared", d = shared + "/d";
        QDir().mkpath(priv);
        QDir().mkpath(d);
        ::chmod(QFile::encodeName(priv).constData(), 0700);
        ::chmod(QFile::encodeName(shared).constData(), mode);
        ::chmod(QFile::encodeName(d).constData(), 0777);
        fc::WriteFileAtomically(priv + "/secret", secret);
        fc::WriteFileAtomically(priv + "/data.bin", secret);
        const QStringList privBefore = QDir(priv).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        const QString target = mode == 01777 ? shared + "/data.bin" : d + "/data.bin";
        const QByteArray privFile = QFile::encodeName(priv + "/data.bin"), privDir = QFile::encodeName(priv),
                         at = QFile::encodeName(target), dName = QFile::encodeName(d),
                         dAway = QFile::encodeName(d + ".away");
        const bool sticky = mode == 01777;
        const pid_t attacker = ::fork();
        ASSERT_GE(attacker, 0);
        if (attacker == 0) {
            becomeOtherAccount(otherAccount());
            for (;;) {
                ::symlink(privFile.constData(), at.constData());
                ::unlink(at.constData());
                if (!sticky && ::rename(dName.constData(), dAway.constData()) == 0) {
                    ::symlink(privDir.constData(), dName.constData());
                    ::unlink(dName.constData());
                    ::rename(dAway.constData(), dName.constData());
                }
            }
        }
        int saves = 0, refused = 0;
        const QDeadlineTimer enough(1500);
        while (saves < 20000 && !enough.hasExpired()) {
            ++saves;
            try {
                fc::WriteFileAtomically(target, "the new content, save " + QByteArray::number(saves) + '\n');
                // The user's file, once saved, keeps another account's link
                // off the name in a sticky folder: it goes, as an export
                // read and thrown away would, so that the race goes on.
                struct stat st {};
                if (sticky && ::lstat(at.constData(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid())
                    ::unlink(at.constData());
            } catch (const EFileError& e) {
                ++refused;
                EXPECT_TRUE(e.Message().contains("nothing was written") || e.Message().contains("No such file"))
                    << e.Message().toStdString();
            }
        }
        ::kill(attacker, SIGKILL);
        ::waitpid(attacker, nullptr, 0);
        EXPECT_EQ(fc::test::readFile(priv + "/secret"), secret) << saves << " saves";
        EXPECT_EQ(fc::test::readFile(priv + "/data.bin"), secret) << saves << " saves";
        EXPECT_EQ(QDir(priv).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), privBefore);
        EXPECT_GT(saves - refused, 0) << "some saves get through between the attacks";
    }
}

// A link another account plants at the name a moment before the rename, in
// a sticky folder: the system refuses the rename, and the message says where,
// whose, and that nothing was written.
TEST(AtomicFile, ALinkPlantedJustBeforeTheRenameIsNamed)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "two accounts other than this one need the administrator to become them";
    SharedTmp tmp;
    ASSERT_FALSE(tmp.path.isEmpty());
    const QString sticky = tmp.path + "/sticky";
    QDir().mkpath(sticky);
    ::chmod(QFile::encodeName(sticky).constData(), 01777);
    const QString target = sticky + "/Report.pdf";
    int toParent[2], toChild[2], result[2];
    ASSERT_EQ(::pipe(toParent), 0);
    ASSERT_EQ(::pipe(toChild), 0);
    ASSERT_EQ(::pipe(result), 0);
    const pid_t saver = ::fork();
    ASSERT_GE(saver, 0);
    if (saver == 0) {
        becomeOtherAccount(otherAccount() - 1);
        fc::SetSaveStepHook([&](fc::SaveStep s, const QString&) {
            if (s != fc::SaveStep::Rename)
                return;
            char c = 0;
            if (::write(toParent[1], &c, 1) != 1 || ::read(toChild[0], &c, 1) != 1)
                ::_exit(4);
        });
        const QByteArray message =
            fc::test::MessageOf([&] { fc::WriteFileAtomically(target, "the report\n"); }).toUtf8();
        if (::write(result[1], message.constData(), size_t(message.size())) != message.size())
            ::_exit(5);
        ::_exit(0);
    }
    ::close(result[1]);
    char c = 0;
    ASSERT_EQ(::read(toParent[0], &c, 1), 1);
    ASSERT_TRUE(QFile::link("/etc/hostname", target));
    ASSERT_EQ(::lchown(QFile::encodeName(target).constData(), otherAccount(), gid_t(-1)), 0);
    ASSERT_EQ(::write(toChild[1], &c, 1), 1);
    QByteArray message;
    char buf[512];
    for (ssize_t n; (n = ::read(result[0], buf, sizeof buf)) > 0;)
        message.append(buf, n);
    int status = 0;
    ::waitpid(saver, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    const QString text = QString::fromUtf8(message);
    EXPECT_TRUE(text.contains(QStringLiteral("\"%1\"").arg(target))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("uid %1").arg(otherAccount()))) << text.toStdString();
    EXPECT_TRUE(text.contains("mode 1777")) << text.toStdString();
    EXPECT_TRUE(text.contains("nothing was written")) << text.toStdString();
    EXPECT_TRUE(QFileInfo(target).isSymLink());
    EXPECT_EQ(QDir(sticky).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{"Report.pdf"});
    for (int fd : {toParent[0], toParent[1], toChild[0], toChild[1], result[0]})
        ::close(fd);
}

// The system's reason is in the language of the sentence, not of the
// desktop: the C library's English text on an Italian desktop, or the
// translation the language in use gives.
TEST(AtomicFile, TheSystemsReasonFollowsTheLanguageNotTheDesktop)
{
    const std::string before = std::setlocale(LC_ALL, nullptr);
    if (!std::setlocale(LC_ALL, "it_IT.UTF-8"))
        GTEST_SKIP() << "no Italian locale on this system";
    QTemporaryDir dir;
    const QString folder = dir.filePath("missing"), target = folder + "/select.ini";
    const QString english = fc::test::MessageOf([&] { fc::WriteFileAtomically(target, "x"); });
    fc::SetReasonTranslations({{"No such file or directory", "File o directory non esistente"}});
    const QString translated = fc::test::MessageOf([&] { fc::WriteFileAtomically(target, "x"); });
    const QString other = fc::SystemReason(EROFS);
    fc::SetReasonTranslations({});
    std::setlocale(LC_ALL, before.c_str());
    EXPECT_EQ(english, QStringLiteral("Cannot save \"%1\": No such file or directory: \"%2\"").arg(target, folder));
    EXPECT_EQ(translated,
              QStringLiteral("Cannot save \"%1\": File o directory non esistente: \"%2\"").arg(target, folder));
    EXPECT_EQ(other, "Read-only file system") << "a reason the language does not translate stays English";
    // Ten reasons and the sentence of a failed save they stand in.
    EXPECT_EQ(fc::TranslatableReasons().size(), 11);
    EXPECT_TRUE(fc::TranslatableReasons().contains(QStringLiteral("Cannot save \"%1\": %2")));
}

// A link of the user's own is followed in a folder whose group may write
// only when no other account is in that group: the user's private group
// holds nobody else, a group that other accounts have as theirs does.
TEST(AtomicFile, AGroupWithAnotherAccountMakesTheUsersLinkUnsafe)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "a folder of another group needs the administrator to give it";
    const group* shared = ::getgrnam("nogroup");
    if (!shared)
        GTEST_SKIP() << "no group \"nogroup\" on this system";
    const gid_t sharedGid = shared->gr_gid;
    const struct {
        gid_t gid;
        bool followed;
    } cases[] = {{::getegid(), true}, {sharedGid, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE("group " + std::to_string(c.gid));
        QTemporaryDir dir;
        const QString folder = dir.filePath("group"), target = dir.filePath("kept-here");
        QDir().mkpath(folder);
        ASSERT_EQ(::chown(QFile::encodeName(folder).constData(), ::geteuid(), c.gid), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0770), 0);
        fc::WriteFileAtomically(target, "old\n");
        ASSERT_TRUE(QFile::link(target, folder + "/select.ini"));
        const QString message = fc::test::MessageOf([&] { fc::WriteFileAtomically(folder + "/select.ini", "new\n"); });
        if (c.followed) {
            EXPECT_EQ(message, "<no exception>");
            EXPECT_EQ(fc::test::readFile(target), "new\n");
        } else {
            EXPECT_TRUE(message.contains("mode 0770")) << message.toStdString();
            EXPECT_TRUE(message.contains("nothing was written")) << message.toStdString();
            EXPECT_EQ(fc::test::readFile(target), "old\n");
        }
    }
}
