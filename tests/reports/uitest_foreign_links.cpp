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
