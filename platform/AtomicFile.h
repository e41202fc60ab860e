#pragma once
// Every file the program writes goes through here, so that a write either
// replaces the old file whole or leaves it exactly as it was.
//
// The new content goes to a temporary file beside the target
// (".<name>.<pid>-<n>-<writer>-<tag>.tmp", the name cut to fit the folder's
// limit; the writer names the machine, its start and the pid namespace, the
// tag marks the name as this program's); every write is checked, the data
// is synced to disk, the temporary file is renamed over the target and the
// folder is synced. The path is walked one part at a time, each folder
// opened from the handle of the one before it and checked through its own
// handle; the file is then made, read, written and renamed through the last
// folder's handle alone, so that no name is resolved twice and a folder
// moved or replaced meanwhile is never followed. A failure anywhere removes
// the temporary file and leaves the target alone; the reason is the
// system's own ("No space left on device"). Opening removes the temporary
// files that a killed write left in the folder, and nothing else.

#include <QByteArray>
#include <QHash>
#include <QStringList>
#include <QIODevice>
#include <QString>
#include <functional>
#include <sys/stat.h>
#include <sys/types.h>

namespace fc {

class AtomicFile : public QIODevice {
public:
    // A link at the file's name: followed, so that the file it names is
    // replaced (a user's settings kept elsewhere), or replaced itself, for
    // files of the program's own folders that nobody else's link may steer.
    // A link that an account other than the user or the system owns, at the
    // name or on the way to it, is never followed: open() fails, naming the
    // link and its owner, and nothing is written. Nor is a link of the
    // user's own in a folder that another account may write (its others'
    // write bit, a group write bit of a group with another account in it, a
    // folder of another account's), where that account could have put it;
    // a sticky folder of the user's or the system's keeps the user's links
    // safe. A folder is never refused for its owner or mode alone.
    enum Links { FollowLink, ReplaceLink };
    // folder: a handle of the folder that holds fileName, opened and
    // checked by the caller; the file is then made, replaced and cleaned
    // up through it alone, and a link at the name is replaced itself.
    explicit AtomicFile(QString fileName, Links links = FollowLink, int folder = -1);
    ~AtomicFile() override; // an open file that was not committed is discarded

    const QString& FileName() const { return fileName_; }
    // The temporary file being written (empty unless open): for writers
    // that only take a file name. They write it by name; Commit() then
    // syncs and renames it like any other. The name reaches the file
    // through its own open handle, not through any folder's name.
    const QString& TempFileName() const { return tempName_; }

    // Creates the temporary file (QIODevice::WriteOnly only). False, with
    // the reason in errorString(), when it cannot.
    bool open(OpenMode mode) override;
    // Syncs and renames over the target. False, with the reason in
    // errorString(), when any write so far or the replacement failed; the
    // target is then unchanged and the temporary file gone.
    bool commit();
    // Drops what was written; the target is unchanged.
    void cancelWriting();

    bool isSequential() const override { return true; }

    // The file as it stands, opened for reading through the same walk of
    // the path that the write then uses (made here when open() has not made
    // it yet), for writers that keep part of what they replace.
    enum class Reading {
        None,       // no file at the name
        Opened,     // fd: the file, to read and close
        NotRegular, // a pipe, a device, a folder
        Refused,    // the walk refused the path: errorString() says why
        Failed,     // the file could not be opened: errorString() says why
    };
    Reading OpenForReading(int& fd);

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 len) override;

private:
    bool walk();
    QString targetPath() const;
    QString changedText(const struct stat& found) const;
    QString renameRefusedText(int err) const;
    bool flushBuffer();
    bool fail(const QString& why);
    void discard();

    QString fileName_;
    Links links_ = FollowLink;
    int givenFolder_ = -1;
    int dirFd_ = -1;
    QString folder_;      // the folder's path as walked, for messages
    QByteArray name_;     // the target's name in the folder
    QByteArray tempBase_; // the temporary file's name in the folder
    QString tempName_;
    int fd_ = -1;
    dev_t tempDev_ = 0;
    ino_t tempIno_ = 0;
    bool failed_ = false;
    QByteArray buffer_;
};

// Whether the user may write the file as it stands (true when there is
// none): its own protection counts, also for an account the system lets
// write anything. A file that may not be written is never replaced.
bool MayWrite(const QString& fileName);
// The reason a save of such a file gives: "the file is read-only", or the
// system's "Read-only file system" when the file system is mounted so.
QString ReadOnlyText();
QString ReadOnlyText(const QString& fileName);
// The reason a program file that is a pipe, a device or a socket is not
// read: "the file is not a regular file".
QString NotARegularFileText();

// Removes from folder the temporary files a killed write left: only names
// marked as this program's, only plain files of this user, never a link.
// A file of a writer of this machine and pid namespace goes when its
// process is gone; one of another machine or namespace (or of a name that
// does not tell) only when untouched for a day, as no save takes that long.
void RemoveStaleTemporaryFiles(const QString& folder);

// Stand-in for what tells this writer's machine and pid namespace apart,
// for tests of files of another machine; empty puts the real one back.
void SetWriterIdentity(const QByteArray& identity);

// Writes bytes to fileName as above; throws EFileError
// "Cannot save "<path>": <reason>" when it cannot.
void WriteFileAtomically(const QString& fileName, const QByteArray& bytes, AtomicFile::Links links = AtomicFile::FollowLink,
                         int folder = -1);

// The system's reason for the error err in the language of the program's
// sentences: the C library's own English text, whatever the desktop's
// locale, or its translation by the language in use.
QString SystemReason(int err);
// The common reasons a language file may translate, as the C library's
// English texts: permission, read-only file system, no space, no such
// file, not permitted, exists, is a folder, not a folder, quota, loops.
QStringList TranslatableReasons();
// The translations of the language in use (English text -> translation);
// empty: the English texts.
void SetReasonTranslations(const QHash<QString, QString>& translations);

// The message of a failed save of fileName, with the whole path.
QString SaveErrorText(const QString& fileName, const QString& why);

// The steps of a save, for tests that change the disk between two of them:
// after each part of the path is walked (place: the path walked so far),
// once the temporary file is made, and before the rename over the target.
enum class SaveStep { Walk, Created, Rename };
using SaveStepHook = std::function<void(SaveStep step, const QString& place)>;
// Runs hook at every step of every save of this process; empty stops it.
void SetSaveStepHook(SaveStepHook hook);

// Stand-in for write(2), for tests that need a write to fail the way a full
// disk fails it; nullptr puts the system call back.
using FileWriteFunction = ssize_t (*)(int fd, const void* data, size_t size);
void SetFileWriteFunction(FileWriteFunction fn);

// A file-size limit (RLIMIT_FSIZE) makes a write fail with "File too large"
// instead of killing the program.
void IgnoreFileSizeSignal();

} // namespace fc
