#pragma once
// The one way the program reads a file that comes from outside (settings, filter sets, report
// definitions, scenario files, SQL scripts): a regular file, whole, under a size limit.
// A device (/dev/zero), a FIFO, a folder or a link to any of them is refused before a byte is
// read, and the open never waits for a FIFO's writer.

#include <QByteArray>
#include <QString>

constexpr qint64 kOutsideFileLimit = 1024 * 1024;

struct BoundedRead {
    bool ok = false;
    QByteArray bytes;
    // When !ok: why, in a sentence of its own without the file's name ("não é um arquivo
    // comum", "tem mais de 1048576 bytes", the system's reason for an open that failed).
    QString reason;
    bool missing = false;  // the file does not exist (ENOENT)
};

// Reads the file at path, following links; a path that starts with ":" is one of the
// program's own resources. Never throws.
BoundedRead ReadBoundedFile(const QString& path, qint64 limit = kOutsideFileLimit);

// "<path>: <reason>", the message a caller shows when it has nothing more to say.
QString BoundedReadMessage(const QString& path, const BoundedRead& read);
