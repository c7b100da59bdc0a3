#pragma once
// The one way the program writes a file: filter sets, the last filters at closing, a copy of
// a report definition, every export, the demo database and its hash.
//
// The content goes to a temporary file beside the target (".NAME.PID.XXXXXX.part", the
// target's own folder, so the rename stays on one file system), written, flushed and synced;
// only then is it renamed over the target and the folder synced. Any failure on the way
// leaves the old file as it was and the temporary file gone, and says the system's reason
// once, with the target's name ("Não foi possível gravar /x/a.csv: No space left on device").
//
//   - A target that exists and is not a regular file (a device, a FIFO, a folder, a socket)
//     is refused before anything is written: /dev/null or a FIFO is never replaced.
//   - A symbolic link is written through: its target gets the content and the link stays.
//   - "-" is standard output: the content is made in a temporary file first, as for any
//     target, and copied out whole at Commit (an export that fails writes nothing there).
//   - A new file has the mode the umask gives (0666 & ~umask); a replaced file keeps its own.
//   - Temporary files of the same target left by a process that is gone (killed midway) are
//     removed when the next write of that target begins.

#include <QFile>
#include <QString>

#include <memory>

class AtomicFile {
public:
    // what: how messages call the file before its name ("o conjunto de filtros"), or none.
    explicit AtomicFile(const QString& target, const QString& what = {});
    ~AtomicFile();  // cancels when not committed
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    // Why the target cannot be written, or the empty text: an existing target that is not a
    // regular file (after links), a missing folder. Nothing is touched.
    static QString TargetProblem(const QString& target);

    // Creates the temporary file; throws Exception with the target and the reason.
    void Open(QIODevice::OpenMode extra = QIODevice::NotOpen);
    // The open temporary file, for writers that take a device.
    QFile& Device() { return *device_; }
    // Its name, for writers that open a file by name themselves (it exists, empty).
    QString TemporaryPath() const { return temp_; }
    // Writes all of bytes, a short write tried again for the rest; throws on failure.
    void Write(const QByteArray& bytes);
    // Flushes, syncs and renames over the target; throws Exception, the old file untouched.
    void Commit();
    // Removes the temporary file; the target is as it was.
    void Cancel();

    const QString& Target() const { return target_; }
    [[noreturn]] void Fail(const QString& reason);

private:
    QString target_;    // as given, for messages
    QString what_;
    QString resolved_;  // the file that gets the content (links followed); empty for "-"
    QString temp_;
    std::unique_ptr<QFile> device_;
    int fd_ = -1;
    bool done_ = false;
};

// The message of a write that failed: "Não foi possível gravar [WHAT ]TARGET: REASON".
QString AtomicWriteMessage(const QString& target, const QString& reason, const QString& what = {});

// Writes bytes to target through an AtomicFile; throws Exception.
void WriteFileAtomically(const QString& target, const QByteArray& bytes, const QString& what = {});
