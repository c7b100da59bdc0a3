/*
 * Scans the kernel's text status file for one named line and returns its number, reading afresh on
 * each call.
 */
#include "ProcessMemory.h"

#include <QByteArray>
#include <QFile>

long ProcessMemoryKiB(const char* field, long long pid)
{
    QFile status(pid > 0 ? QStringLiteral("/proc/%1/status").arg(pid) : QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray prefix = QByteArray(field) + ':';
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed().split(' ').value(0).toLong();
    return -1;
}
