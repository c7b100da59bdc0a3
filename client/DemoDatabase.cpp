/*
 * Keeps a generated SQLite database in step with the SQL it is built from. Ensure reads the
 * scripts, adds one that shifts the document dates when a date is given, and derives a fingerprint
 * from the scripts and that date. An existing file is reused only if it passes the damage check
 * and the fingerprint stored beside it matches. Otherwise it is built again, after a damaged file
 * has been renamed out of the way. The fingerprint is written last, once the build has succeeded.
 */
#include "DemoDatabase.h"
#include "toolkit/AtomicFile.h"
#include "toolkit/Exceptions.h"
#include "SqlScript.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>

#include <atomic>
#include <cstdio>

namespace {

QString HashFileOf(const QString& databaseFile)
{
    return databaseFile + QStringLiteral(".sha256");
}

// An unreadable or missing hash file gives an empty text, which equals no fingerprint, so the
// database is built again. Trimming removes the newline that Ensure writes.
QString StoredHash(const QString& databaseFile)
{
    QFile file(HashFileOf(databaseFile));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromLatin1(file.readAll()).trimmed();
}

// The tables the SQL creates, which a sound file holds.
QStringList TablesOf(const std::vector<SqlSource>& sources)
{
    // Anchored to the start of the statement, with TABLE directly after CREATE. The CREATE TEMP
    // TABLE of MoveDocumentsTo therefore does not match; if it did, its dropped table would be
    // reported missing at each check.
    static const QRegularExpression create(
        QStringLiteral("^CREATE\\s+TABLE\\s+(?:IF\\s+NOT\\s+EXISTS\\s+)?\"?([A-Za-z_][A-Za-z0-9_]*)"),
        QRegularExpression::CaseInsensitiveOption);
    QStringList tables;
    for (const SqlSource& source : sources)
        for (const SqlStatement& statement : SplitSqlScript(source.script))
            if (const QRegularExpressionMatch m = create.match(statement.text); m.hasMatch())
                tables << m.captured(1);
    return tables;
}

// The file, and the journal files SQLite may have left beside it, renamed with the time. A
// journal left where a new file takes the old one's name would be played back into it.
QString KeepAside(const QString& file)
{
    const QString stamp = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString aside = QStringLiteral("%1.damaged-%2").arg(file, stamp);
    // A second copy within the same second gets "-2" at the end, the next "-3", so an earlier copy
    // is not overwritten by the rename.
    for (int n = 2; QFileInfo::exists(aside); ++n)
        aside = QStringLiteral("%1.damaged-%2-%3").arg(file, stamp).arg(n);
    // The suffix goes at the end of the new name too, so SQLite still finds the journal files that
    // belong to the kept copy.
    for (const char* suffix : {"", "-journal", "-wal", "-shm"}) {
        const QString from = file + QLatin1String(suffix);
        if (!QFileInfo::exists(from))
            continue;
        // Throwing here stops Ensure before it builds anything over a file that could not be set
        // aside.
        if (std::rename(QFile::encodeName(from).constData(),
                        QFile::encodeName(aside + QLatin1String(suffix)).constData()) != 0)
            throw SqlScriptError(QStringLiteral("A base de demonstração %1 está danificada e não pôde ser guardada "
                                                "como %2")
                                     .arg(from, aside + QLatin1String(suffix)));
    }
    // The last damaged copy is the one worth a look: those kept before it go.
    const QFileInfo kept(aside);
    QDir folder = kept.absoluteDir();
    // The pattern also matches the copy just made and its journals, hence the four names spared. A
    // removal that fails is ignored, and the next call tries it again.
    for (const QString& name :
         folder.entryList({QFileInfo(file).fileName() + QStringLiteral(".damaged-*")}, QDir::Files | QDir::Hidden))
        if (name != kept.fileName() && name != kept.fileName() + QLatin1String("-journal") &&
            name != kept.fileName() + QLatin1String("-wal") && name != kept.fileName() + QLatin1String("-shm"))
            folder.remove(name);
    return aside;
}

QString DamageOfOpen(QSqlDatabase& db, const QStringList& tables)
{
    QSqlQuery q(db);
    // SQLite may open a file that is no database without complaint and fail only at the first
    // statement, so an error here counts as damage.
    if (!q.exec(QStringLiteral("PRAGMA quick_check")) || !q.next())
        return q.lastError().text();
    // quick_check gives "ok", or one row per fault found; the first says enough.
    if (const QString verdict = q.value(0).toString(); verdict != QLatin1String("ok"))
        return verdict;
    // An empty file is a valid SQLite database and passes quick_check; only the comparison of
    // tables reveals it.
    QStringList present;
    if (!q.exec(QStringLiteral("SELECT name FROM sqlite_schema WHERE type = 'table'")))
        return q.lastError().text();
    while (q.next())
        present << q.value(0).toString();
    QStringList missing;
    // SQLite does not distinguish case in table names, so neither does this.
    for (const QString& table : tables)
        if (!present.contains(table, Qt::CaseInsensitive))
            missing << table;
    if (!missing.isEmpty())
        return QStringLiteral("faltam as tabelas %1").arg(missing.join(QStringLiteral(", ")));
    return {};
}

}  // namespace

// Qt builds this folder from the application's name, which must be set before the call.
QString DemoDatabase::DefaultFile()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation))
        .absoluteFilePath(QStringLiteral("demo.sqlite"));
}

// Covers the script texts in the order given, so changing the order of the files changes the hash
// as well.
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

QString DemoDatabase::DamageOf(const QString& file, const QStringList& tables)
{
    // Qt's connection names are global to the process, and reusing one would replace a connection
    // still in use. The counter gives each check its own name.
    static std::atomic<int> serial{0};
    const QString connection = QStringLiteral("kwz-demo-check-%1").arg(++serial);
    QString damage;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setDatabaseName(file);
        // Read-only, so the check neither alters the file nor creates one that is missing.
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (db.open())
            damage = DamageOfOpen(db, tables);
        else
            damage = db.lastError().text();
        db.close();
    }
    // Must come after the inner block: `db` has to be gone by then, or Qt warns that the
    // connection is still in use.
    QSqlDatabase::removeDatabase(connection);
    return damage;
}

// Needs a valid `day`, which Ensure tests first. If the last document is dated 2020-03-10 and
// `day` is 2020-03-25, the shift is 15 and a document of 2020-01-31 moves to 2020-02-15. A later
// last date gives a negative shift, and a shift of 0 updates no row.
QString DemoDatabase::MoveDocumentsTo(const QDate& day)
{
    // The shift is read once into a table of its own, before any date moves: the last date
    // changes as the rows are updated. SQLite keeps ISO date texts, which date() moves.
    return QStringLiteral("CREATE TEMP TABLE KWZ_DEMO_SHIFT AS SELECT CAST(julianday('%1') - julianday(MAX(DTEMISSAO)) "
                          "AS INTEGER) AS DIAS FROM CONHECTRANSP;\n"
                          "UPDATE CONHECTRANSP SET DTEMISSAO = date(DTEMISSAO, (SELECT DIAS FROM KWZ_DEMO_SHIFT) || ' days') "
                          "WHERE (SELECT DIAS FROM KWZ_DEMO_SHIFT) <> 0;\n"
                          "DROP TABLE KWZ_DEMO_SHIFT;\n")
        .arg(day.toString(Qt::ISODate));
}

DemoDatabase::Ready DemoDatabase::Ensure(const QString& file, const QStringList& sqlFiles, const QDate& documentsUpTo)
{
    std::vector<SqlSource> sources;
    for (const QString& path : sqlFiles)
        sources.push_back(ReadSqlFile(path));
    QString wanted = HashOf(sqlFiles);
    // HashOf sees only the SQL files, so the date is added to the fingerprint separately. Opening
    // on another date then no longer matches, and the database is built again.
    if (documentsUpTo.isValid()) {
        sources.push_back({QStringLiteral("datas dos documentos"), MoveDocumentsTo(documentsUpTo)});
        wanted += QLatin1Char(' ') + documentsUpTo.toString(Qt::ISODate);
    }
    Ready ready{file, {}};
    if (QFileInfo::exists(file)) {
        const QString damage = DamageOf(file, TablesOf(sources));
        // Both conditions are needed: a sound file may come from older SQL, and a matching hash
        // says nothing about the state of the file.
        if (damage.isEmpty() && StoredHash(file) == wanted)
            return ready;
        // A damaged file is kept, whether or not its SQL was the current one.
        if (!damage.isEmpty())
            ready.notice = QStringLiteral("A base de demonstração estava danificada (%1); foi guardada como %2 e "
                                          "criada de novo.")
                               .arg(damage, KeepAside(file));
    }
    // Reached when the file is missing, out of date or just set aside.
    BuildSqliteDatabase(file, sources);
    try {
        // Written after the build on purpose of order: were it first, a failed build could leave
        // the new fingerprint beside the old database, which would then pass as current.
        WriteFileAtomically(HashFileOf(file), wanted.toLatin1() + '\n');
    } catch (const Exception& e) {
        // Converted so that callers have a single exception type to handle for a failed build.
        throw SqlScriptError(e.Message().ToQString());
    }
    return ready;
}
