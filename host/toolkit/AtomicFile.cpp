/*
 * Builds a file's content under a temporary name and puts it in the target's place in one step, so
 * that a reader finds the old content or the new, not a part. The order is Open, then Write or the
 * device, then Commit; fd_, the QFile over it and the temporary name are the state these share.
 * Once the temporary file is open, errors go through Fail, which cancels and throws, and done_
 * tells the destructor whether a cancel is still due. Links are followed at Open, and the rename
 * goes to the path found there.
 */
#include "toolkit/AtomicFile.h"
#include "toolkit/FileKind.h"
#include "toolkit/Exceptions.h"

#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool IsStdout(const QString& target)
{
    return target == QLatin1String("-");
}

// The file a path writes to: the path itself, or, for a symbolic link, what it points at
// (followed to the end, relative links from their own folder). Empty with *why when the
// links go round.
QString FollowLinks(const QString& path, QString* why)
{
    QString at = QFileInfo(path).absoluteFilePath();
    // Each pass follows one link, and a pass that finds no link returns; a chain of 40 links or
    // more therefore counts as a loop.
    for (int hops = 0; hops < 40; ++hops) {
        const QByteArray name = QFile::encodeName(at);
        struct stat st {};
        // A path that lstat cannot read is returned as it is, since a new file does not exist yet;
        // the stat in TargetProblem then tells ENOENT from other errors.
        if (::lstat(name.constData(), &st) != 0 || !S_ISLNK(st.st_mode))
            return at;
        QByteArray buffer(4096, '\0');
        const ssize_t n = ::readlink(name.constData(), buffer.data(), buffer.size() - 1);
        if (n < 0) {
            *why = SystemReason(errno);
            return {};
        }
        // readlink adds no NUL and returns the length, so the buffer is cut to it.
        buffer.truncate(n);
        const QString link = QFile::decodeName(buffer);
        at = QDir::cleanPath(QFileInfo(link).isAbsolute() ? link : QFileInfo(at).absolutePath() + QLatin1Char('/') + link);
    }
    *why = SystemReason(ELOOP);
    return {};
}

// A rename changes the folder, so the folder needs its own fsync for the new name to outlast a
// power cut. Errors are ignored: the new content is already in place when Commit calls this.
void SyncFolder(const QString& folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// ".NAME.PID.XXXXXX.part" files of the target whose process is gone.
void RemoveLeftovers(const QString& resolved)
{
    const QFileInfo info(resolved);
    QDir folder(info.absolutePath());
    const QString prefix = QLatin1Char('.') + info.fileName() + QLatin1Char('.');
    for (const QString& name :
         folder.entryList({prefix + QStringLiteral("*.part")}, QDir::Files | QDir::Hidden | QDir::System)) {
        // For the target a.csv, the name .a.csv.812.Qx7f2Z.part leaves 812, Qx7f2Z and part. A
        // file of the target a.csv.b leaves four parts and is kept.
        const QStringList parts = name.mid(prefix.size()).split(QLatin1Char('.'));
        if (parts.size() != 3)
            continue;
        bool ok = false;
        const pid_t pid = static_cast<pid_t>(parts[0].toLong(&ok));
        if (!ok || pid <= 0 || pid == ::getpid())
            continue;
        // Signal 0 sends nothing and only tests whether the process exists. EPERM means it runs
        // under another user, so the file goes only on ESRCH.
        if (::kill(pid, 0) != 0 && errno == ESRCH)
            folder.remove(name);
    }
}

}  // namespace

QString AtomicWriteMessage(const QString& target, const QString& reason, const QString& what)
{
    const QString name = IsStdout(target) ? QStringLiteral("a saída padrão") : target;
    return QStringLiteral("Não foi possível gravar %1%2: %3")
        .arg(what.isEmpty() ? QString() : what + QLatin1Char(' '), name, reason);
}

AtomicFile::AtomicFile(const QString& target, const QString& what) : target_(target), what_(what) {}

AtomicFile::~AtomicFile()
{
    if (!done_)
        Cancel();
}

// Callers turn errno or the device's error into a text before the call, because the close and
// unlink in Cancel may change errno and the device is gone after it.
void AtomicFile::Fail(const QString& reason)
{
    Cancel();
    throw Exception(AnsiString::FromQString(AtomicWriteMessage(target_, reason, what_)));
}

QString AtomicFile::TargetProblem(const QString& target)
{
    if (IsStdout(target))
        return {};
    if (target.isEmpty())
        return QStringLiteral("nenhum arquivo foi dado");
    QString why;
    const QString resolved = FollowLinks(target, &why);
    if (resolved.isEmpty())
        return why;
    struct stat st {};
    // ENOENT is accepted, as the file will be new. Permission to write in the folder is not tested
    // here; it shows when Open creates the temporary file.
    if (::stat(QFile::encodeName(resolved).constData(), &st) == 0) {
        if (!S_ISREG(st.st_mode))
            return NotARegularFile(st.st_mode);
    } else if (errno != ENOENT) {
        return SystemReason(errno);
    }
    const QFileInfo folder(QFileInfo(resolved).absolutePath());
    if (!folder.isDir())
        return QStringLiteral("a pasta %1 não existe").arg(folder.filePath());
    return {};
}

void AtomicFile::Open(QIODevice::OpenMode extra)
{
    done_ = false;
    if (const QString problem = TargetProblem(target_); !problem.isEmpty())
        throw Exception(AnsiString::FromQString(AtomicWriteMessage(target_, problem, what_)));
    QString folder;
    QString base;
    struct stat old {};
    bool replaces = false;
    if (IsStdout(target_)) {
        folder = QDir::tempPath();
        base = QStringLiteral("kwz-saida");
    } else {
        QString why;
        resolved_ = FollowLinks(target_, &why);
        folder = QFileInfo(resolved_).absolutePath();
        base = QFileInfo(resolved_).fileName();
        replaces = ::stat(QFile::encodeName(resolved_).constData(), &old) == 0;
        RemoveLeftovers(resolved_);
    }
    // For /x/a.csv and process 812 this is /x/.a.csv.812.XXXXXX.part. mkostemps replaces the six X
    // in the buffer itself, and its 5 is the length of ".part" after them.
    QByteArray pattern = QFile::encodeName(
        QDir(folder).filePath(QStringLiteral(".%1.%2.XXXXXX.part").arg(base).arg(::getpid())));
    // mkstemps makes the file 0600; a new file then takes the umask's mode, a replaced one
    // its own, as every format does.
    fd_ = ::mkostemps(pattern.data(), 5, O_CLOEXEC);
    if (fd_ < 0)
        throw Exception(AnsiString::FromQString(AtomicWriteMessage(target_, SystemReason(errno), what_)));
    temp_ = QFile::decodeName(pattern);
    mode_t mode = 0666;
    if (replaces) {
        mode = old.st_mode & 0777;
    } else {
        // umask can be read only by setting it, so the old value is put back at once. With 022 a
        // new file gets 0644.
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode &= ~mask;
    }
    if (::fchmod(fd_, mode) != 0)
        Fail(SystemReason(errno));
    device_ = std::make_unique<QFile>();
    // DontCloseHandle leaves fd_ to this class: Commit closes the device and still needs the
    // descriptor for fsync and for reading the content back.
    if (!device_->open(fd_, QIODevice::WriteOnly | extra, QFileDevice::DontCloseHandle))
        Fail(device_->errorString());
}

void AtomicFile::Write(const QByteArray& bytes)
{
    // A write that takes nothing counts as a failure too, or the loop would never end.
    for (qint64 written = 0; written < bytes.size();) {
        const qint64 n = device_->write(bytes.constData() + written, bytes.size() - written);
        if (n <= 0)
            Fail(device_->errorString());
        written += n;
    }
}

void AtomicFile::Commit()
{
    if (!device_ || fd_ < 0)
        Fail(QStringLiteral("o arquivo não foi aberto"));
    // The flush comes before close because it reports an error, which close does not return. It
    // hands Qt's buffer to the system, and fsync then brings it to the disk before the rename can
    // make it visible.
    if (!device_->flush())
        Fail(device_->errorString());
    device_->close();
    // A writer that wrote by name has closed its own handle; the data is in the same file.
    if (::fsync(fd_) != 0)
        Fail(SystemReason(errno));
    if (IsStdout(target_)) {
        // mkostemps opened the file for reading and writing, so the same descriptor can be rewound
        // and copied out.
        if (::lseek(fd_, 0, SEEK_SET) != 0)
            Fail(SystemReason(errno));
        char buffer[64 * 1024];
        for (;;) {
            const ssize_t n = ::read(fd_, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                Fail(SystemReason(errno));
            if (n == 0)
                break;
            for (ssize_t done = 0; done < n;) {
                const ssize_t w = ::write(STDOUT_FILENO, buffer + done, static_cast<size_t>(n - done));
                if (w < 0 && errno == EINTR)
                    continue;
                // A write that returns 0 sets no errno, so EIO stands in for the reason.
                if (w <= 0)
                    Fail(SystemReason(w < 0 ? errno : EIO));
                done += w;
            }
        }
        Cancel();
        done_ = true;
        return;
    }
    // The descriptor counts as gone even when close fails. Setting fd_ to -1 keeps Cancel from
    // closing a number that may already belong to another file.
    if (::close(fd_) != 0) {
        fd_ = -1;
        Fail(SystemReason(errno));
    }
    fd_ = -1;
    // What was checked at Open may have changed meanwhile: a FIFO put in the target's place
    // is still not replaced.
    if (const QString problem = TargetProblem(target_); !problem.isEmpty())
        Fail(problem);
    if (std::rename(QFile::encodeName(temp_).constData(), QFile::encodeName(resolved_).constData()) != 0)
        Fail(SystemReason(errno));
    // The temporary name no longer exists; with it cleared, a later Cancel has nothing to unlink.
    temp_.clear();
    done_ = true;
    SyncFolder(QFileInfo(resolved_).absolutePath());
}

// Resets each thing it releases, so it can run again, or before Open, without effect.
void AtomicFile::Cancel()
{
    if (device_)
        device_->close();
    device_.reset();
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
    if (!temp_.isEmpty())
        ::unlink(QFile::encodeName(temp_).constData());
    temp_.clear();
    done_ = true;
}

void WriteFileAtomically(const QString& target, const QByteArray& bytes, const QString& what)
{
    AtomicFile file(target, what);
    file.Open();
    file.Write(bytes);
    file.Commit();
}
