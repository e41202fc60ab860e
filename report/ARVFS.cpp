/*
 * Stores report templates as files on disk behind the virtual file-system interface.
 * CreateReadStream opens a QFile and keeps it in readStream_. CreateWriteStream opens an
 * AtomicFile and keeps it in writeStream_, and nothing reaches the target until CloseWriteStream
 * commits it. SetParams turns a comma list of extensions into the filter and default extension
 * that dialogRequest passes to the open and save dialogs, and the chosen name becomes FileName. A
 * process-wide runner, when one is set, lets ExecuteSetup extend the extension list.
 */
#include "ARVFS.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "platform/AtomicFile.h"
#include "platform/Dialogs.h"

TVirtualFileSystem::~TVirtualFileSystem() = default;

void TVirtualFileSystem::CloseReadStream() { readStream_.reset(); }

void TVirtualFileSystem::CloseWriteStream()
{
    // The stream is moved out first, so the member is empty even when commit fails and the
    // exception leaves; the local pointer then destroys the device, which is all a read stream or
    // a non-atomic device gets.
    std::unique_ptr<QIODevice> s = std::move(writeStream_);
    if (auto* save = dynamic_cast<fc::AtomicFile*>(s.get())) {
        if (!save->commit())
            throw EFileError(QStringLiteral("Cannot write file %1: %2")
                                 .arg(QDir::toNativeSeparators(save->FileName()), save->errorString()));
    }
}

void TVirtualFileSystem::ExecuteSetup()
{
    // With no handler set this does nothing.
    if (OnExecuteSetup)
        OnExecuteSetup(this);
}

// ---- standard storage ----

namespace {
// One runner shared by every instance, empty until SetSetupDialogRunner stores one.
TStandardFileSystem::SetupDialogRunner& runner()
{
    static TStandardFileSystem::SetupDialogRunner r;
    return r;
}
} // namespace

void TStandardFileSystem::SetSetupDialogRunner(SetupDialogRunner r) { runner() = std::move(r); }

// Kept sorted, so the default extension taken from index 0 in SetParams is the first in sort
// order, not the first one given.
TStandardFileSystem::TStandardFileSystem() { extList_.SetSorted(true); }

TStandardFileSystem::~TStandardFileSystem() = default;

void TStandardFileSystem::SetParams(const QString& text)
{
    // An empty text falls back to AR and ART. For example, "dat,ar" gives the filter "Reports
    // (*.ar;*.dat)|*.ar;*.dat|All files (*.*)|*.*" and DefaultExt "ar".
    extList_.SetCommaText(text);
    if (extList_.Count() == 0) {
        extList_.Add(QStringLiteral("AR"));
        extList_.Add(QStringLiteral("ART"));
    }
    // Once parameters are set, the save dialog always asks before overwriting.
    Options |= ofOverwritePrompt;
    DefaultExt.clear();
    QStringList patterns;
    for (int i = 0; i < extList_.Count(); ++i)
        patterns << QStringLiteral("*.") + extList_[i];
    const QString s = patterns.join(u';');
    Filter = QStringLiteral("Reports (%1)|%1|").arg(s);
    DefaultExt = extList_[0];
    Filter += QStringLiteral("All files (*.*)|*.*");
}

QString TStandardFileSystem::GetParams() const { return extList_.CommaText(); }

QIODevice* TStandardFileSystem::CreateReadStream(const QString& name)
{
    // FileName takes the requested name before any check, so it holds that name even when the open
    // raises.
    FileName = name;
    auto f = std::make_unique<QFile>(name);
    // A directory is refused here as an unopenable file.
    if (QFileInfo(name).isDir() || !f->open(QIODevice::ReadOnly))
        throw EFileError(QStringLiteral("Cannot open file %1").arg(QDir::toNativeSeparators(name)));
    readStream_ = std::move(f);
    return readStream_.get();
}

QIODevice* TStandardFileSystem::CreateWriteStream(const QString& name)
{
    FileName = name;
    // Written beside the target and renamed on close, so that a failed
    // write never leaves half a template behind.
    auto f = std::make_unique<fc::AtomicFile>(name);
    if (!f->open(QIODevice::WriteOnly))
        throw EFileError(QStringLiteral("Cannot create file %1: %2").arg(QDir::toNativeSeparators(name), f->errorString()));
    writeStream_ = std::move(f);
    return writeStream_.get();
}

// Copies the dialog fields of the storage into a request; only the overwrite flag is taken from
// Options.
static TFileDialogRequest dialogRequest(const TStandardFileSystem& fs)
{
    TFileDialogRequest r;
    r.Title = fs.Title;
    r.Filter = fs.Filter;
    r.DefaultExt = fs.DefaultExt;
    r.InitialDir = fs.InitialDir;
    r.FileName = fs.FileName;
    r.OverwritePrompt = (fs.Options & ofOverwritePrompt) != 0;
    return r;
}

bool TStandardFileSystem::OpenDialogExecute()
{
    TFileDialogRequest r = dialogRequest(*this);
    const bool ok = fc::Dialogs().OpenFile(r);
    // files_ is emptied even on cancel and then holds at most the one chosen name.
    files_.clear();
    if (ok) {
        files_ << r.FileName;
        // Opening a name that does not exist yet starts a new template; a
        // cancelled dialog leaves the disk alone.
        if (!r.FileName.isEmpty() && !FileExists(r.FileName))
            CreateFile(r.FileName);
        // If CreateFile raises, files_ already lists the name but FileName keeps its previous
        // value.
        FileName = r.FileName;
    }
    return ok;
}

bool TStandardFileSystem::SaveDialogExecute()
{
    TFileDialogRequest r = dialogRequest(*this);
    const bool ok = fc::Dialogs().SaveFile(r);
    if (ok)
        FileName = r.FileName;
    return ok;
}

void TStandardFileSystem::CreateFile(const QString& name)
{
    // As every file the program writes: never through another account's link.
    fc::AtomicFile f(name);
    // Opening and committing with nothing written leaves an empty file under the name. An empty
    // name fails before open is tried, and its message has no error text.
    if (name.isEmpty() || !f.open(QIODevice::WriteOnly) || !f.commit())
        throw EFileError(QStringLiteral("Cannot create file %1%2")
                             .arg(QDir::toNativeSeparators(name), name.isEmpty() ? QString() : ": " + f.errorString()));
}

bool TStandardFileSystem::FileExists(const QString& name) const
{
    const QFileInfo fi(name);
    // An empty name, a missing path and a directory all count as absent.
    return !name.isEmpty() && fi.exists() && !fi.isDir();
}

static int lastSeparator(const QString& name)
{
    // Either separator counts, so Windows and Unix paths split alike; the result is -1 when
    // neither occurs.
    return int(std::max(name.lastIndexOf(u'/'), name.lastIndexOf(u'\\')));
}

QString TStandardFileSystem::ExtractPath(const QString& name) const
{
    // Keeps the trailing separator: "dir/sub/a.ar" gives "dir/sub/", and a name with no separator
    // gives an empty string because -1 + 1 is 0.
    return name.left(lastSeparator(name) + 1);
}

QString TStandardFileSystem::ExtractFileNameOnly(const QString& name) const
{
    QString base = name.mid(lastSeparator(name) + 1);
    // Cuts at the first dot, not the last: "x/a.b.ar" gives "a", and a name with no dot is
    // returned whole.
    const int dot = int(base.indexOf(u'.'));
    return dot >= 0 ? base.left(dot) : base;
}

void TStandardFileSystem::ExecuteSetup()
{
    // The base hook fires even when no runner is set.
    TVirtualFileSystem::ExecuteSetup();
    if (!runner())
        return;
    // The runner edits a copy; when it returns false the extension list stays exactly as it was.
    QStringList exts = extList_.Strings();
    if (runner()(*this, exts))
        for (const QString& e : exts)
            extList_.Add(e); // sorted list: duplicates ignored, deleted ones stay
}
