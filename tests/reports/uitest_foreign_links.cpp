// A folder that several accounts may write (the program folder shared so
// that all of them can save their settings and PDFs) lets any of them plant
// a link where the program writes. No writer follows a link that another
// account owns, wherever on the path it lies: it says so and writes nothing.
// A link of the user's own (or the system's) is followed as ever.
#include <QPrinter>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

#include "ReportsFixture.h"
#include "pdf/BatchPdf.h"
#include "pdf/PdfImages.h"
#include "platform/AtomicFile.h"
#include "platform/IniFile.h"
#include "platform/OfficeModel.h"
#include "platform/Printing.h"
#include "report/ARVFS.h"

using namespace rtest;

namespace {

// An account that is not this user's ("nobody" on most systems).
uid_t otherAccount() { return ::geteuid() == 65534 ? 65533 : 65534; }

// The account of the link at path becomes another's; false when this user
// may not give a file away (only the system's administrator may).
bool giveAway(const QString& path)
{
    return ::lchown(QFile::encodeName(path).constData(), otherAccount(), gid_t(-1)) == 0;
}

void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

QStringList entries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

class ForeignLinks : public ReportsTest {
protected:
    ForeignLinks()
    {
        fc::pdf::RegisterPdfClasses();
        models(3);
        Stato.VeloCalcolo = 2;
    }

    // Every writer of the program, each as it writes its file.
    struct Writer {
        const char* what;
        const char* name; // in the program folder
        std::function<void(const QString&)> write;
    };
    std::vector<Writer> writers()
    {
        using namespace fc::office::detail;
        return {
            {"common writer", "data.bin", [](const QString& p) { fc::WriteFileAtomically(p, "the new content\n"); }},
            {"settings", "select.ini", [](const QString& p) { fc::IniFile(p).WriteString("Default", "FUR", "47,4"); }},
            {"PDF", "pdf/Report.pdf", [this](const QString& p) { ExportReportToPdf(rep(), p); }},
            {"workbook", "Report.xlsx",
             [](const QString& p) {
                 XlBook book;
                 book.sheets.push_back(std::make_shared<XlSheet>());
                 WriteXlsx(book, p);
             }},
            {"grid export to a document", "Grid.docx", [](const QString& p) { WriteDocx(WdDoc{}, p); }},
            {"print to file", "Print.pdf",
             [](const QString& p) {
                 fc::QtPrinterService printers;
                 printers.Printer().setOutputFormat(QPrinter::PdfFormat);
                 printers.Printer().setOutputFileName(p);
                 auto job = printers.BeginJob(QStringLiteral("job"));
                 if (!job)
                     throw EFileError(printers.StartError());
                 if (!job->End())
                     throw EFileError(job->Reason());
             }},
            {"report template", "Report.rep",
             [](const QString& p) {
                 TStandardFileSystem fs;
                 fs.CreateWriteStream(p)->write("template");
                 fs.CloseWriteStream();
             }},
            {"new report template", "New.rep", [](const QString& p) { TStandardFileSystem().CreateFile(p); }},
        };
    }

    // What happened to the user's private file and the message, if any.
    struct Outcome {
        QString error;
        QByteArray secret;
    };
    Outcome run(const Writer& w, const QString& path, const QString& secretFile)
    {
        Outcome o;
        try {
            w.write(path);
        } catch (const EFileError& e) {
            o.error = e.Message();
        }
        o.secret = fc::test::readFile(secretFile);
        return o;
    }
};

} // namespace

TEST_F(ForeignLinks, NoWriterFollowsALinkOfAnotherAccount)
{
    ASSERT_TRUE(reportUnaVelocita(in, form));
    const QByteArray secret = "the user's private file\n";
    // Where another account may place its link: at the file's name, behind
    // a link of the user's own, or at the folder on the way.
    enum Place { AtTheName, BehindTheUsersLink, AtTheFolder };
    for (const Writer& w : writers()) {
        for (Place place : {AtTheName, BehindTheUsersLink, AtTheFolder}) {
            SCOPED_TRACE(std::string(w.what) + ", place " + std::to_string(int(place)));
            QTemporaryDir root;
            const QString priv = root.filePath("private"), prog = root.filePath("program");
            QDir().mkpath(priv);
            QDir().mkpath(prog + "/pdf");
            ::chmod(QFile::encodeName(priv).constData(), 0700);
            const QString name = QString::fromLatin1(w.name);
            const QString base = QFileInfo(name).fileName();
            const QString sub = QFileInfo(name).path() == "." ? QString() : QFileInfo(name).path() + '/';
            QString secretFile, foreign;
            if (place == AtTheFolder) {
                // The folder of the file is another's link to the private folder.
                secretFile = priv + '/' + base;
                foreign = prog + "/" + (sub.isEmpty() ? QStringLiteral("out/") : sub);
                foreign.chop(1);
                QDir(foreign).removeRecursively();
                ASSERT_TRUE(QFile::link(priv, foreign));
            } else {
                secretFile = priv + "/secret";
                foreign = place == AtTheName ? prog + '/' + name : root.filePath("theirs");
                ASSERT_TRUE(QFile::link(secretFile, foreign));
                if (place == BehindTheUsersLink) {
                    ASSERT_TRUE(QFile::link(foreign, prog + '/' + name));
                }
            }
            writeBytes(secretFile, secret);
            if (!giveAway(foreign))
                GTEST_SKIP() << "this account may not give a link to another account (only the administrator may)";
            const QString path = place == AtTheFolder && sub.isEmpty() ? foreign + '/' + base : prog + '/' + name;
            const QStringList before = entries(priv), beforeProg = entries(prog);

            const Outcome o = run(w, path, secretFile);
            EXPECT_EQ(o.secret, secret);
            EXPECT_TRUE(o.error.contains(QStringLiteral("\"%1\" is a link of another account").arg(foreign)))
                << o.error.toStdString();
            EXPECT_TRUE(o.error.contains(QStringLiteral("uid %1").arg(otherAccount()))) << o.error.toStdString();
            EXPECT_TRUE(o.error.contains("nothing was written")) << o.error.toStdString();
            EXPECT_TRUE(o.error.contains("was kept as it was")) << o.error.toStdString();
            // The folder it lies in, as found.
            const QString folder = QFileInfo(foreign).path();
            EXPECT_TRUE(o.error.contains(QStringLiteral("in \"%1\" (owner ").arg(folder))) << o.error.toStdString();
            EXPECT_TRUE(o.error.contains(", mode 0")) << o.error.toStdString();
            EXPECT_EQ(entries(priv), before) << "nothing made beside the private file";
            EXPECT_EQ(entries(prog), beforeProg) << "nothing made in the program folder";
        }
    }
}

TEST_F(ForeignLinks, ALinkOfTheUsersOwnIsFollowed)
{
    ASSERT_TRUE(reportUnaVelocita(in, form));
    for (const Writer& w : writers()) {
        SCOPED_TRACE(w.what);
        QTemporaryDir root;
        const QString elsewhere = root.filePath("elsewhere"), prog = root.filePath("program");
        QDir().mkpath(elsewhere);
        QDir().mkpath(prog + "/pdf");
        const QString target = elsewhere + "/kept-here";
        writeBytes(target, "old\n");
        ASSERT_TRUE(QFile::link(target, prog + '/' + QString::fromLatin1(w.name)));
        const Outcome o = run(w, prog + '/' + QString::fromLatin1(w.name), target);
        EXPECT_TRUE(o.error.isEmpty()) << o.error.toStdString();
        EXPECT_NE(o.secret, QByteArray("old\n"));
        EXPECT_TRUE(QFileInfo(prog + '/' + QString::fromLatin1(w.name)).isSymLink());
    }
}

namespace {

// Runs change once, at the given call of the save's step hook (counted from
// 0), and counts the calls.
struct StepTrigger {
    int at = -1;
    int calls = 0;
    std::function<void()> change;
    StepTrigger()
    {
        fc::SetSaveStepHook([this](fc::SaveStep, const QString&) {
            if (calls++ == at && change)
                change();
        });
    }
    ~StepTrigger() { fc::SetSaveStepHook({}); }
};

void setMode(const QString& path, mode_t mode) { ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0); }

void linkOfAnother(const QString& target, const QString& at)
{
    ASSERT_TRUE(QFile::link(target, at));
    ASSERT_EQ(::lchown(QFile::encodeName(at).constData(), otherAccount(), gid_t(-1)), 0);
}

void renameOrFail(const QString& from, const QString& to)
{
    ASSERT_EQ(::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()), 0)
        << from.toStdString() << " -> " << to.toStdString();
}

} // namespace

// Between any two steps of a save another account changes the shared
// folders: it plants its link at the file's name, swaps the user's folder for
// a link to the user's private folder, or moves the user's own link to the
// private file onto the name. Every writer then writes where its walk of the
// path checked, or refuses and says nothing was written; the private files
// stay byte for byte.
TEST_F(ForeignLinks, EveryStepOfASaveLandsWhereTheWalkCheckedOrIsRefused)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "another account's links and folders need the administrator to make them";
    ASSERT_TRUE(reportUnaVelocita(in, form));
    const QByteArray secret = "the user's private file\n", old = "the old file\n";
    enum Change { PlantLink, SwapFolder, MoveUsersLink };
    const char* changeNames[] = {"a link of another account at the name", "the folder swapped for a link",
                                 "the user's own link moved onto the name"};
    for (const Writer& w : writers()) {
        const QString base = QFileInfo(QString::fromLatin1(w.name)).fileName();
        // The layout: a shared folder open to all with the user's folder d/
        // in it (open to all too, as the program's pdf/ is), a private folder.
        struct Layout {
            QTemporaryDir root;
            QString priv, shared, d, moved, target, usersLink;
        };
        auto makeLayout = [&](Layout& l) {
            l.priv = l.root.filePath("private");
            l.shared = l.root.filePath("shared");
            l.d = l.shared + "/d";
            l.moved = l.shared + "/d.old";
            l.target = l.d + '/' + base;
            l.usersLink = l.shared + "/mine";
            QDir().mkpath(l.priv);
            QDir().mkpath(l.d);
            setMode(l.priv, 0700);
            setMode(l.shared, 0777);
            setMode(l.d, 0777);
            writeBytes(l.priv + '/' + base, secret);
            writeBytes(l.priv + "/secret", secret);
            writeBytes(l.target, old);
            ASSERT_TRUE(QFile::link(l.priv + "/secret", l.usersLink));
        };
        // How many steps the save has, when nothing changes.
        int steps = 0;
        {
            Layout l;
            makeLayout(l);
            StepTrigger t;
            const Outcome o = run(w, l.target, l.priv + "/secret");
            ASSERT_TRUE(o.error.isEmpty()) << w.what << ": " << o.error.toStdString();
            steps = t.calls;
        }
        ASSERT_GE(steps, 4) << w.what;
        for (Change change : {PlantLink, SwapFolder, MoveUsersLink}) {
            for (int at = 0; at < steps; ++at) {
                SCOPED_TRACE(std::string(w.what) + ", " + changeNames[change] + ", at step " + std::to_string(at));
                Layout l;
                makeLayout(l);
                const QStringList privBefore = entries(l.priv);
                bool swapped = false;
                StepTrigger t;
                t.at = at;
                t.change = [&] {
                    switch (change) {
                    case PlantLink:
                        QFile::remove(l.target);
                        linkOfAnother(l.priv + '/' + base, l.target);
                        break;
                    case SwapFolder:
                        renameOrFail(l.d, l.moved);
                        linkOfAnother(l.priv, l.d);
                        swapped = true;
                        break;
                    case MoveUsersLink:
                        QFile::remove(l.target);
                        renameOrFail(l.usersLink, l.target);
                        break;
                    }
                };
                const Outcome o = run(w, l.target, l.priv + "/secret");
                EXPECT_EQ(o.secret, secret);
                EXPECT_EQ(fc::test::readFile(l.priv + '/' + base), secret);
                EXPECT_EQ(entries(l.priv), privBefore);
                if (!o.error.isEmpty()) {
                    EXPECT_TRUE(o.error.contains("nothing was written")) << o.error.toStdString();
                    continue;
                }
                // Saved: in the folder the walk checked, the old d/ even
                // when its name now leads elsewhere.
                const QString landed = (swapped ? l.moved : l.d) + '/' + base;
                const QFileInfo fi(landed);
                EXPECT_TRUE(fi.isFile() && !fi.isSymLink()) << landed.toStdString();
                EXPECT_NE(fc::test::readFile(landed), old) << landed.toStdString();
            }
        }
    }
}

// The user's own link, moved by another account from a shared folder into
// the folder a save goes to, is not written through, even with no race: a
// link in a folder others may write is no longer the user's to vouch for.
TEST_F(ForeignLinks, TheUsersOwnLinkInAFolderOthersMayWriteIsNotFollowed)
{
    ASSERT_TRUE(reportUnaVelocita(in, form));
    const QByteArray secret = "the user's private settings\n";
    for (const Writer& w : writers()) {
        SCOPED_TRACE(w.what);
        QTemporaryDir root;
        const QString priv = root.filePath("private"), prog = root.filePath("program");
        QDir().mkpath(priv);
        QDir().mkpath(prog + "/pdf");
        setMode(priv, 0700);
        setMode(prog + "/pdf", 0777);
        writeBytes(priv + "/select.ini", secret);
        const QString target = prog + "/pdf/" + QFileInfo(QString::fromLatin1(w.name)).fileName();
        ASSERT_TRUE(QFile::link(priv + "/select.ini", target));
        const Outcome o = run(w, target, priv + "/select.ini");
        EXPECT_EQ(o.secret, secret);
        EXPECT_TRUE(o.error.contains(QStringLiteral("\"%1\"").arg(target))) << o.error.toStdString();
        EXPECT_TRUE(o.error.contains("mode 0777")) << o.error.toStdString();
        EXPECT_TRUE(o.error.contains("nothing was written")) << o.error.toStdString();
        EXPECT_TRUE(QFileInfo(target).isSymLink());
    }
}

// A folder another account owns and shares with all (a colleague's project
// folder) takes the save, and the file lands in it.
TEST_F(ForeignLinks, ASaveIntoAnotherAccountsSharedFolderLandsThere)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "a folder of another account needs the administrator to make it";
    ASSERT_TRUE(reportUnaVelocita(in, form));
    for (const Writer& w : writers()) {
        SCOPED_TRACE(w.what);
        QTemporaryDir root;
        const QString theirs = root.filePath("colleague");
        QDir().mkpath(theirs + "/project");
        for (const QString& f : {theirs, theirs + "/project"}) {
            ASSERT_EQ(::chown(QFile::encodeName(f).constData(), otherAccount(), gid_t(-1)), 0);
            setMode(f, f.endsWith("project") ? 01777 : 0777);
        }
        const QString target = theirs + "/project/" + QFileInfo(QString::fromLatin1(w.name)).fileName();
        const Outcome o = run(w, target, target);
        EXPECT_TRUE(o.error.isEmpty()) << o.error.toStdString();
        EXPECT_TRUE(QFileInfo(target).isFile());
    }
}
