/*
 * Test helpers that each work alone: golden-file checks that rewrite the file instead of comparing
 * when FC_UPDATE_GOLDEN is set; scoped guards for the program folder, number separators, C locale
 * and file size limit, each saving the value in force when built and restoring it when destroyed;
 * a child process killed while an AtomicFile write is pending; and file reading and English error
 * text. Guards nested in one scope are destroyed in reverse order, so the outermost saved value is
 * the one left at the end.
 */
#include "TestSupport.h"

#include <locale.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <clocale>
#include <csignal>
#include <cstring>
#include <cerrno>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>
#include <gtest/gtest.h>

#include "platform/AtomicFile.h"
#include "platform/Numbers.h"
#include "platform/ProgramFolder.h"

namespace fc::test {

// Returns true only when the variable is set, after writing bytes and making the parent folders. A
// failed open fails the test but still returns true, so the caller skips comparing.
bool UpdateGolden(const QString& path, const QByteArray& bytes)
{
    if (!qEnvironmentVariableIsSet("FC_UPDATE_GOLDEN"))
        return false;
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write(bytes);
    return true;
}

void ExpectGoldenText(const QString& got, const QString& path)
{
    if (UpdateGolden(path, got.toUtf8()))
        return;
    // readFile gives empty bytes for an unreadable file, so a missing golden file is reported as
    // missing rather than as a line mismatch.
    const QString want = QString::fromUtf8(readFile(path));
    ASSERT_FALSE(want.isEmpty()) << "missing " << path.toStdString();
    const QStringList g = got.split(u'\n'), w = want.split(u'\n');
    const std::string name = QFileInfo(path).fileName().toStdString();
    for (int i = 0; i < qMax(g.size(), w.size()); ++i)
        ASSERT_EQ(g.value(i).toStdString(), w.value(i).toStdString()) << name << " line " << i + 1;
}

ScopedProgramFolder::ScopedProgramFolder() : previous_(fc::ProgramFolderOverride())
{
    fc::SetProgramFolderForTests(dir_.path() + "/");
}

ScopedProgramFolder::~ScopedProgramFolder()
{
    fc::SetProgramFolderForTests(previous_);
}

QString ScopedProgramFolder::path() const { return dir_.path() + "/"; }

QString ScopedProgramFolder::file(const QString& name) const { return path() + name; }

void ScopedProgramFolder::write(const QString& name, const QByteArray& bytes) const
{
    const QString full = file(name);
    QDir().mkpath(QFileInfo(full).absolutePath());
    QFile f(full);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(bytes);
}

ScopedSeparators::ScopedSeparators(QChar decimal, QChar thousands)
    : decimal_(fc::DecimalSeparator()), thousands_(fc::ThousandSeparator())
{
    fc::SetDecimalSeparator(decimal);
    fc::SetThousandSeparator(thousands);
}

ScopedSeparators::~ScopedSeparators()
{
    fc::SetDecimalSeparator(decimal_);
    fc::SetThousandSeparator(thousands_);
}

ScopedCLocale::ScopedCLocale(const char* name)
{
    // The name is copied because the next setlocale call may overwrite the string it returns.
    if (const char* now = std::setlocale(LC_ALL, nullptr))
        previous_ = now;
    // A locale that is not installed makes setlocale fail and leaves the current one unchanged.
    active_ = std::setlocale(LC_ALL, name) != nullptr;
}

ScopedCLocale::~ScopedCLocale()
{
    if (!previous_.empty())
        std::setlocale(LC_ALL, previous_.c_str());
}

void UnderEveryLocale(const std::function<void()>& f)
{
    // "C" comes first and is always available, so f runs at least once; locales that are not
    // installed are skipped without failing.
    std::vector<const char*> locales{"C"};
    locales.insert(locales.end(), std::begin(kDesktopLocales), std::end(kDesktopLocales));
    for (const char* name : locales) {
        SCOPED_TRACE(name);
        ScopedCLocale locale(name);
        if (locale.active())
            f();
    }
}

int KilledWrite(const QString& target, bool stay)
{
    // The pipe makes the parent wait until the child has opened and written, so the child dies
    // with the write still pending.
    int ready[2];
    if (::pipe(ready) != 0)
        return -1;
    const pid_t pid = ::fork();
    if (pid == 0) {
        // The child's output would keep a reader of the test's output waiting.
        ::close(STDOUT_FILENO);
        ::close(STDERR_FILENO);
        fc::AtomicFile f(target);
        const bool opened = f.open(QIODevice::WriteOnly) && f.write(QByteArray(100 * 1024, 'h')) > 0;
        const char c = opened ? '1' : '0';
        (void)!::write(ready[1], &c, 1);
        // With stay, the child waits and its pid is returned for the caller to kill. Otherwise
        // SIGKILL ends it at once, without destructors, so the AtomicFile is never finished.
        if (stay)
            ::pause();
        ::raise(SIGKILL);
        ::_exit(1);
    }
    char c = 0;
    (void)!::read(ready[0], &c, 1);
    ::close(ready[0]);
    ::close(ready[1]);
    if (!stay)
        ::waitpid(pid, nullptr, 0);
    // Gives -1 on a pipe failure, a failed open or write, or a read that got nothing, since c then
    // stays 0.
    return c == '1' ? int(pid) : -1;
}

ScopedFileSizeLimit::ScopedFileSizeLimit(qint64 bytes)
{
    // With SIGXFSZ ignored, writing past the limit fails with EFBIG instead of ending the process.
    previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit lim{};
    ::getrlimit(RLIMIT_FSIZE, &lim);
    softLimit_ = lim.rlim_cur;
    // Only the soft limit changes; the hard limit stays as it was.
    lim.rlim_cur = rlim_t(bytes);
    ::setrlimit(RLIMIT_FSIZE, &lim);
}

ScopedFileSizeLimit::~ScopedFileSizeLimit()
{
    rlimit lim{};
    ::getrlimit(RLIMIT_FSIZE, &lim);
    lim.rlim_cur = rlim_t(softLimit_);
    ::setrlimit(RLIMIT_FSIZE, &lim);
    std::signal(SIGXFSZ, previousHandler_);
}

QString EnglishReason(int err)
{
    // Made once and kept for the process, so the text stays English whatever locale a test sets.
    static const locale_t c = ::newlocale(LC_ALL_MASK, "C", locale_t(0));
    return QString::fromUtf8(::strerror_l(err, c));
}

QString fileTooLargeText() { return EnglishReason(EFBIG); }

QByteArray readFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

} // namespace fc::test
