/*
 * Turns a file mode's type bits or an errno value into text for a message; a mode that matches
 * none of the types tested, even a regular file's, gets the general wording.
 */
#include "toolkit/FileKind.h"

#include <cstring>
#include <sys/stat.h>

QString NotARegularFile(mode_t mode)
{
    if (S_ISDIR(mode))
        return QStringLiteral("é uma pasta, não um arquivo");
    if (S_ISFIFO(mode))
        return QStringLiteral("é um pipe (FIFO), não um arquivo comum");
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return QStringLiteral("é um dispositivo, não um arquivo comum");
    if (S_ISSOCK(mode))
        return QStringLiteral("é um socket, não um arquivo comum");
    return QStringLiteral("não é um arquivo comum");
}

QString SystemReason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}
