/*
 * Decides how an SQLite file can be opened read only and turns that decision into driver settings.
 * SqliteFileFactsOf gathers facts from the header, the folder and the companion files.
 * ChooseSqliteOpenMode maps those facts to a mode without touching the disk, and
 * SqliteOpenSettingsFor turns the mode into a database name and options. Nothing is cached:
 * SqliteRefusal and FileIdentityOf look at the disk again on each call.
 */
#include "data/SqliteFile.h"

#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace {

constexpr const char* kBusyTimeout = "QSQLITE_BUSY_TIMEOUT=2000";

// A file that cannot be opened, or is shorter than 20 bytes, counts as not WAL, so it gets the
// plain read-only mode and any error comes from the open itself.
bool HeaderSaysWal(const QString& path)
{
    // Bytes 18 and 19 of the header are the write and read versions: 2 for WAL.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray header = file.read(20);
    return header.size() == 20 && header.startsWith("SQLite format 3") && header[18] == 2 && header[19] == 2;
}

}  // namespace

// The order of the tests matters: a -wal with content is looked at before the media, so a
// read-only disk holding one without its -shm is refused instead of opened as immutable, which
// would skip those changes.
SqliteOpenMode ChooseSqliteOpenMode(const SqliteFileFacts& f)
{
    if (!f.wal || f.folderWritable)
        return SqliteOpenMode::ReadOnly;
    // SQLite reads a -wal through a -shm that it cannot write (it keeps its own copy in memory).
    if (f.walHasFrames)
        return f.shmPresent ? SqliteOpenMode::ReadOnly : SqliteOpenMode::Refused;
    return f.readOnlyMedia ? SqliteOpenMode::Immutable : SqliteOpenMode::Refused;
}

QString SqliteRefusal(const QString& path)
{
    // The facts are read afresh, so the message describes the file as it is now. The path should
    // be one that was just Refused: the mode is not checked here.
    const SqliteFileFacts f = SqliteFileFactsOf(path);
    if (f.walHasFrames)
        return QStringLiteral("o arquivo está em modo WAL com alterações no seu -wal, e sem o -shm, que não pode ser "
                              "criado nesta pasta, elas não podem ser lidas; copie o arquivo com o seu -wal para uma "
                              "pasta que possa ser gravada");
    return QStringLiteral("o arquivo está em modo WAL numa pasta que este usuário não pode gravar, onde o SQLite "
                          "não cria o -shm de que precisa; dê direito de gravação na pasta, ou passe o arquivo ao "
                          "modo DELETE (PRAGMA journal_mode=DELETE)");
}

SqliteFileFacts SqliteFileFactsOf(const QString& path)
{
    SqliteFileFacts f;
    f.wal = HeaderSaysWal(path);
    // The other facts stay false for a file outside WAL mode; ChooseSqliteOpenMode returns before
    // it looks at them.
    if (!f.wal)
        return f;
    const QByteArray folder = QFile::encodeName(QFileInfo(path).absolutePath());
    f.folderWritable = access(folder.constData(), W_OK) == 0;
    struct statvfs vfs {};
    // If statvfs fails, the media counts as writable, which leads to a refusal and not to an
    // immutable open.
    f.readOnlyMedia = statvfs(folder.constData(), &vfs) == 0 && (vfs.f_flag & ST_RDONLY) != 0;
    const QFileInfo wal(path + QStringLiteral("-wal"));
    f.walHasFrames = wal.exists() && wal.size() > 0;
    f.shmPresent = QFileInfo::exists(path + QStringLiteral("-shm"));
    return f;
}

SqliteOpenSettings SqliteOpenSettingsFor(const QString& path, SqliteOpenMode mode)
{
    if (mode != SqliteOpenMode::Immutable)
        return {path, QStringLiteral("QSQLITE_OPEN_READONLY;%1").arg(QLatin1String(kBusyTimeout))};
    // A URI names the file (its '?' and '#' encoded), and immutable=1 tells SQLite that
    // nothing changes it, so it takes no locks and needs no -shm.
    const QString uri = QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toString(QUrl::FullyEncoded) +
                        QStringLiteral("?immutable=1");
    return {uri, QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_OPEN_URI;%1").arg(QLatin1String(kBusyTimeout))};
}

// stat follows symbolic links, so the identity is that of the target, and pointing a link at
// another file changes it.
std::optional<FileIdentity> FileIdentityOf(const QString& path)
{
    struct stat st {};
    if (stat(QFile::encodeName(path).constData(), &st) != 0)
        return std::nullopt;
    return FileIdentity{st.st_dev, st.st_ino};
}
