/*
 * Reads a whole file into memory under a size limit and reports failure in the result instead of
 * throwing. Built-in resources go through QFile; other paths are opened as a descriptor, checked
 * for kind and size, then read in a loop that applies the limit again. Each early return leaves ok
 * false and a reason that BoundedReadMessage can put after the path.
 */
#include "toolkit/BoundedFile.h"
#include "toolkit/FileKind.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct Fd {
    int fd = -1;
    ~Fd()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

}  // namespace

BoundedRead ReadBoundedFile(const QString& path, qint64 limit)
{
    BoundedRead out;
    // A resource built into the program (":/db/schema-sqlite.sql") is the program's own.
    if (path.startsWith(QLatin1Char(':'))) {
        QFile resource(path);
        if (!resource.open(QIODevice::ReadOnly)) {
            out.missing = !resource.exists();
            out.reason = out.missing ? QStringLiteral("arquivo não encontrado") : resource.errorString();
            return out;
        }
        if (resource.size() > limit) {
            out.reason = QStringLiteral("tem mais de %1 bytes, o limite de um arquivo lido pelo programa").arg(limit);
            return out;
        }
        out.bytes = resource.readAll();
        out.ok = true;
        return out;
    }
    const QByteArray name = QFile::encodeName(path);
    // O_NONBLOCK: opening a FIFO returns at once instead of waiting for a writer; the check
    // below refuses it before any read.
    Fd f;
    f.fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (f.fd < 0) {
        out.missing = errno == ENOENT;
        out.reason = out.missing ? QStringLiteral("arquivo não encontrado") : SystemReason(errno);
        return out;
    }
    // fstat asks about the open descriptor, not the path, so the file checked is the one read even
    // if the name is replaced meanwhile.
    struct stat st {};
    if (::fstat(f.fd, &st) != 0) {
        out.reason = SystemReason(errno);
        return out;
    }
    if (!S_ISREG(st.st_mode)) {
        out.reason = NotARegularFile(st.st_mode);
        return out;
    }
    const auto tooLarge = [&] {
        out.bytes.clear();
        out.reason = QStringLiteral("tem mais de %1 bytes, o limite de um arquivo lido pelo programa").arg(limit);
    };
    if (st.st_size > limit) {
        tooLarge();
        return out;
    }
    // A file that grows while it is read is still held to the limit: one byte over it is read
    // to tell.
    out.bytes.resize(static_cast<qsizetype>(std::min<qint64>(st.st_size, limit) + 1));
    // A file of 100 bytes gets a buffer of 101: one read fills 100, the next returns 0 and ends
    // the loop. If it has grown, the full buffer goes to 4096 and then doubles, up to limit + 1.
    // It must grow before the read, as a read of length 0 would look like the end of the file.
    qint64 have = 0;
    while (have <= limit) {
        if (have == out.bytes.size())
            out.bytes.resize(static_cast<qsizetype>(std::min<qint64>(limit + 1, std::max<qint64>(have * 2, 4096))));
        const ssize_t n = ::read(f.fd, out.bytes.data() + have, static_cast<size_t>(out.bytes.size() - have));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            out.bytes.clear();
            out.reason = SystemReason(errno);
            return out;
        }
        if (n == 0)
            break;
        have += n;
    }
    // Reached with limit + 1 bytes in hand, which proves the file too large; exactly limit bytes
    // is still accepted.
    if (have > limit) {
        tooLarge();
        return out;
    }
    out.bytes.truncate(static_cast<qsizetype>(have));
    out.bytes.squeeze();
    out.ok = true;
    return out;
}

QString BoundedReadMessage(const QString& path, const BoundedRead& read)
{
    return QStringLiteral("%1: %2.").arg(path, read.reason);
}
