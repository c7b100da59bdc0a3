/*
 * Decides whether others could have changed a path, by walking it from the root with a queue of
 * names still to visit. Links put their target's names at the front of that queue, so targets go
 * through the same checks as the path itself. The walk stops at the first name that is missing or
 * fails, and the status of the last name judged is handed back with a trusted result.
 */
#include "TrustedPath.h"

#include <QDir>
#include <QFile>
#include <QList>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

namespace {

constexpr int kMaxLinks = 40;  // as the kernel's own limit on a path's links

QString Shown(const QByteArray& path)
{
    return QFile::decodeName(path.isEmpty() ? QByteArray("/") : path);
}

// The reason a folder fails, or nothing.
QString JudgeFolder(const QByteArray& folder, const struct stat& st, uid_t uid)
{
    if (st.st_uid != uid && st.st_uid != 0)
        return QStringLiteral("a pasta %1 pertence a outro usuário (uid %2)").arg(Shown(folder)).arg(st.st_uid);
    // Mode 0775 fails for its group write bit; 01777 passes because of the sticky bit.
    if ((st.st_mode & (S_IWGRP | S_IWOTH)) && !(st.st_mode & S_ISVTX))
        return QStringLiteral("a pasta %1 pode ser alterada por outros usuários").arg(Shown(folder));
    return {};
}

QString JudgeFile(const QByteArray& file, const struct stat& st, uid_t uid)
{
    if (st.st_uid != uid && st.st_uid != 0)
        return QStringLiteral("o arquivo %1 pertence a outro usuário (uid %2)").arg(Shown(file)).arg(st.st_uid);
    // No sticky exception here: on a file that bit does not stop others from writing its contents.
    if (st.st_mode & (S_IWGRP | S_IWOTH))
        return QStringLiteral("o arquivo %1 pode ser alterado por outros usuários").arg(Shown(file));
    return {};
}

QList<QByteArray> NamesOf(const QByteArray& path)
{
    // "//a/./b/" gives a, b. ".." is kept, because its meaning depends on links before it and only
    // the walk can resolve it.
    QList<QByteArray> names;
    for (const QByteArray& name : path.split('/'))
        if (!name.isEmpty() && name != ".")
            names.append(name);
    return names;
}

}  // namespace

PathTrust JudgePath(const QString& path, uid_t uid)
{
    PathTrust out;
    QByteArray start = QFile::encodeName(path);
    if (!start.startsWith('/'))
        start = QFile::encodeName(QDir::currentPath()) + '/' + start;

    // `resolved` is always a folder reached from the root through folders judged already, so a
    // name is looked up only in a folder that passed.
    QByteArray resolved;  // empty: the root
    QList<QByteArray> pending = NamesOf(start);
    int links = 0;
    struct stat st {};
    if (::stat("/", &st) != 0)
        return out;
    if (QString why = JudgeFolder(resolved, st, uid); !why.isEmpty()) {
        out.verdict = PathTrust::Verdict::Untrusted;
        out.reason = why;
        return out;
    }
    while (!pending.isEmpty()) {
        const QByteArray name = pending.takeFirst();
        if (name == "..") {
            // "/a/b" becomes "/a" and "/a" becomes empty, the root; at the root lastIndexOf gives
            // -1, which qMax turns into 0, so ".." stays there.
            resolved.truncate(qMax<qsizetype>(0, resolved.lastIndexOf('/')));
            continue;
        }
        const QByteArray candidate = resolved + '/' + name;
        if (::lstat(candidate.constData(), &st) != 0) {
            // Only a name that does not exist counts as missing; another error, such as a denied
            // lookup, leaves the path unjudged and so untrusted.
            out.verdict = errno == ENOENT || errno == ENOTDIR ? PathTrust::Verdict::Missing
                                                              : PathTrust::Verdict::Untrusted;
            if (out.verdict == PathTrust::Verdict::Untrusted)
                out.reason = QStringLiteral("%1: %2").arg(Shown(candidate), QString::fromLocal8Bit(strerror(errno)));
            return out;
        }
        if (S_ISLNK(st.st_mode)) {
            // Counts links over the whole walk, so two links naming each other end at the 41st
            // step instead of looping forever.
            if (++links > kMaxLinks) {
                out.verdict = PathTrust::Verdict::Untrusted;
                out.reason = QStringLiteral("%1: links demais").arg(Shown(candidate));
                return out;
            }
            QByteArray target(PATH_MAX, '\0');
            const ssize_t n = ::readlink(candidate.constData(), target.data(), target.size());
            // readlink cuts a long target silently and adds no terminator: a full buffer may be a
            // cut name, so it is refused.
            if (n < 0 || n >= target.size()) {
                out.verdict = PathTrust::Verdict::Untrusted;
                out.reason = QStringLiteral("%1: o link não pôde ser lido").arg(Shown(candidate));
                return out;
            }
            target.truncate(n);
            if (target.startsWith('/'))
                resolved.clear();
            // A relative target continues from the link's own folder: at /a/l/f with l -> ../b,
            // resolved stays "/a" and the queue becomes "..", "b", "f".
            pending = NamesOf(target) + pending;
            continue;
        }
        const bool last = pending.isEmpty();
        // The path may itself end at a folder, which is then judged by the folder rule.
        const QString why = last && !S_ISDIR(st.st_mode) ? JudgeFile(candidate, st, uid) : JudgeFolder(candidate, st, uid);
        if (!why.isEmpty()) {
            out.verdict = PathTrust::Verdict::Untrusted;
            out.resolved = QFile::decodeName(candidate);
            out.reason = why;
            return out;
        }
        if (!last && !S_ISDIR(st.st_mode)) {
            out.verdict = PathTrust::Verdict::Missing;  // a name under a file: nothing there
            return out;
        }
        resolved = candidate;
    }
    out.resolved = Shown(resolved);
    out.fileStat = st;
    out.verdict = PathTrust::Verdict::Trusted;
    return out;
}
