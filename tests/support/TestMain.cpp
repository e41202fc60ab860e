// Test entry: the application object the test kind needs, offscreen where
// a display would otherwise be required, and the separators a test may
// rely on reset to the C locale's before each program.
//
// Each run works in a temporary folder of its own inside the system's, made
// like it (anyone may write, only the owner removes) and removed when the
// run ends: what a test leaves there is named, and fails the run, so that a
// test cleans up what it made. Qt's runtime folder, which Qt would make in
// the temporary folder when the session names none, is a private one of
// the run's too.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <cstdio>
#include <memory>
#include <sys/stat.h>

#include "platform/Numbers.h"

namespace {

// What is in folder, each with a "/" when it is a folder.
QStringList entriesOf(const QString& folder)
{
    QStringList out;
    const QFileInfoList all =
        QDir(folder).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo& fi : all)
        out << fi.fileName() + (fi.isDir() && !fi.isSymLink() ? QStringLiteral("/") : QString());
    return out;
}

// Whether this run is the child a death test starts: it ends without
// unwinding, inside the folders of the run that started it.
bool deathTestChild(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
        if (QByteArray(argv[i]).startsWith("--gtest_internal_run_death_test"))
            return true;
    return false;
}

// The tests, under the application object of their kind.
int runTests(int argc, char** argv)
{
#if defined(FC_TESTMAIN_UI)
    QApplication app(argc, argv);
#elif defined(FC_TESTMAIN_GUI)
    QGuiApplication app(argc, argv);
#else
    QCoreApplication app(argc, argv);
#endif
    fc::SetDecimalSeparator(QChar('.'));
    fc::SetThousandSeparator(QChar(','));
    return RUN_ALL_TESTS();
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    const bool child = deathTestChild(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    if (child)
        return runTests(argc, argv);

    QTemporaryDir runtime(QDir::tempPath() + QStringLiteral("/fc-tests-runtime-XXXXXX"));
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
        if (!runtime.isValid()) {
            std::fprintf(stderr, "cannot make a runtime folder: %s\n", qPrintable(runtime.errorString()));
            return 1;
        }
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    }
    QTemporaryDir scratch(QDir::tempPath() + QStringLiteral("/fc-tests-XXXXXX"));
    if (!scratch.isValid()
        || ::chmod(QFile::encodeName(scratch.path()).constData(), S_ISVTX | S_IRWXU | S_IRWXG | S_IRWXO) != 0) {
        std::fprintf(stderr, "cannot make a temporary folder: %s\n", qPrintable(scratch.errorString()));
        return 1;
    }
    qputenv("TMPDIR", QFile::encodeName(scratch.path()));

    int rc = runTests(argc, argv);

    const QStringList left = entriesOf(scratch.path());
    if (!left.isEmpty()) {
        std::fprintf(stderr, "Left in the temporary folder by the tests: %s\n", qPrintable(left.join(QStringLiteral(", "))));
        if (rc == 0)
            rc = 1;
    }
    return rc;
}
