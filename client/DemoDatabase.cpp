#include "DemoDatabase.h"
#include "SqlScript.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

namespace {

QString HashFileOf(const QString& databaseFile)
{
    return databaseFile + QStringLiteral(".sha256");
}

QString StoredHash(const QString& databaseFile)
{
    QFile file(HashFileOf(databaseFile));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromLatin1(file.readAll()).trimmed();
}

}  // namespace

QString DemoDatabase::DefaultFile()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation))
        .absoluteFilePath(QStringLiteral("demo.sqlite"));
}

QString DemoDatabase::HashOf(const QStringList& sqlFiles)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    for (const QString& path : sqlFiles) {
        const SqlSource source = ReadSqlFile(path);
        const QByteArray bytes = source.script.toUtf8();
        // The length keeps "ab"+"c" and "a"+"bc" apart.
        hash.addData(QByteArray::number(bytes.size()) + '\n');
        hash.addData(bytes);
    }
    return QString::fromLatin1(hash.result().toHex());
}

QString DemoDatabase::Ensure(const QString& file, const QStringList& sqlFiles)
{
    const QString wanted = HashOf(sqlFiles);
    if (QFileInfo::exists(file) && StoredHash(file) == wanted)
        return file;
    std::vector<SqlSource> sources;
    for (const QString& path : sqlFiles)
        sources.push_back(ReadSqlFile(path));
    BuildSqliteDatabase(file, sources);
    QSaveFile hashFile(HashFileOf(file));
    if (!hashFile.open(QIODevice::WriteOnly) || hashFile.write(wanted.toLatin1() + '\n') < 0 || !hashFile.commit())
        throw SqlScriptError(QStringLiteral("Não foi possível gravar %1").arg(HashFileOf(file)));
    return file;
}
