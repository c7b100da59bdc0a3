// Copies the rows of one table of a SQLite file into the same table of a Firebird database,
// for bench/load-large-register.sh: one prepared EXECUTE BLOCK of many INSERTs, executed
// with the values of as many rows bound (one round trip for them all), a commit every 20,000
// rows. isql's alternative, blocks of INSERTs with the values written into their text, makes
// the server parse and compile every row's statement anew, which is where its time went.
//
//   firebird_bulk_load SQLITE_FILE TABLE KEY AFTER HOST PORT PATH
//
// Copies the rows whose KEY is greater than AFTER, in the order of KEY. The user and password
// are ISC_USER (SYSDBA unless set) and ISC_PASSWORD, as for Firebird's own tools. Every value
// goes as text (of the column's declared length in the SQLite schema, which is the Firebird
// schema's) and the server converts it to the column's type, as it converts isql's literals:
// a NUMERIC column is read from SQLite as its text (15 digits, as many as the column holds)
// rather than as a double, so that no value is rounded on the way. Prints the rows copied.

#include <QCoreApplication>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

[[noreturn]] void Fail(const QString& what, const QSqlError& error)
{
    std::fprintf(stderr, "firebird_bulk_load: %s: %s\n", qPrintable(what), qPrintable(error.text()));
    std::exit(1);
}

bool IsName(const QString& name)
{
    if (name.isEmpty() || !(name[0].isLetter() || name[0] == '_'))
        return false;
    for (QChar c : name)
        if (!(c.isLetterOrNumber() || c == '_') || c.unicode() > 127)
            return false;
    return true;
}

// The SQLite columns of the table, NUMERIC ones read as their text; `widths` gets the
// characters each holds (its declared VARCHAR length; 40 for a number).
QStringList SelectedColumns(const QSqlDatabase& source, const QString& table, QStringList& names, QList<int>& widths)
{
    QSqlQuery info(source);
    info.prepare(QStringLiteral("SELECT name, type FROM pragma_table_info(?) ORDER BY cid"));
    info.addBindValue(table);
    if (!info.exec())
        Fail(QStringLiteral("reading the columns of %1").arg(table), info.lastError());
    QStringList selected;
    while (info.next()) {
        const QString name = info.value(0).toString();
        if (!IsName(name))
            Fail(QStringLiteral("a column name of %1 is not a plain name").arg(table), {});
        names << name;
        const QString type = info.value(1).toString();
        const qsizetype open = type.indexOf('(');
        widths << (type.startsWith(QStringLiteral("VARCHAR"), Qt::CaseInsensitive) && open > 0
                       ? type.mid(open + 1, type.indexOf(')') - open - 1).toInt()
                       : 40);
        selected << (info.value(1).toString().startsWith(QStringLiteral("NUMERIC"), Qt::CaseInsensitive)
                         ? QStringLiteral("CAST(%1 AS TEXT)").arg(name)
                         : name);
    }
    if (names.isEmpty())
        Fail(QStringLiteral("%1 has no columns in the SQLite file").arg(table), {});
    return selected;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() != 7) {
        std::fprintf(stderr, "usage: firebird_bulk_load SQLITE_FILE TABLE KEY AFTER HOST PORT PATH\n");
        return 2;
    }
    const QString table = args[1], key = args[2];
    if (!IsName(table) || !IsName(key)) {
        std::fprintf(stderr, "firebird_bulk_load: the table and the key are plain names\n");
        return 2;
    }

    QSqlDatabase source = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("source"));
    source.setDatabaseName(args[0]);
    source.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
    if (!source.open())
        Fail(QStringLiteral("opening %1").arg(args[0]), source.lastError());

    QSqlDatabase target = QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), QStringLiteral("target"));
    target.setHostName(args[4]);
    target.setPort(args[5].toInt());
    target.setDatabaseName(args[6]);
    const QByteArray user = qgetenv("ISC_USER");
    target.setUserName(user.isEmpty() ? QStringLiteral("SYSDBA") : QString::fromLocal8Bit(user));
    target.setPassword(QString::fromLocal8Bit(qgetenv("ISC_PASSWORD")));
    target.setConnectOptions(QStringLiteral("ISC_DPB_LC_CTYPE=UTF8"));
    if (!target.open())
        Fail(QStringLiteral("connecting to %1").arg(args[6]), target.lastError());

    QStringList names;
    QList<int> widths;
    const QStringList selected = SelectedColumns(source, table, names, widths);
    QSqlQuery rows(source);
    rows.setForwardOnly(true);
    rows.prepare(QStringLiteral("SELECT %1 FROM %2 WHERE %3 > ? ORDER BY %3").arg(selected.join(", "), table, key));
    rows.addBindValue(args[3]);
    if (!rows.exec())
        Fail(QStringLiteral("reading %1").arg(table), rows.lastError());

    // A block's input message holds every value of its rows, at most 4 bytes a character
    // (UTF-8) and 64 KiB in all: as many rows as fit in about 48 KiB, at most 200.
    const int columns = names.size();
    int rowBytes = 0;
    for (int w : widths)
        rowBytes += 4 * w + 4;
    const int blockRows = std::clamp(48 * 1024 / rowBytes, 1, 200);
    QStringList declared, inserts;
    for (int r = 0; r < blockRows; ++r) {
        QStringList values;
        for (int c = 0; c < columns; ++c) {
            declared << QStringLiteral("V%1_%2 VARCHAR(%3) CHARACTER SET UTF8 = ?").arg(r).arg(c).arg(widths[c]);
            values << QStringLiteral(":V%1_%2").arg(r).arg(c);
        }
        inserts << QStringLiteral("INSERT INTO %1 (%2) VALUES (%3);").arg(table, names.join(", "), values.join(", "));
    }
    const QString blockSql =
        QStringLiteral("EXECUTE BLOCK (%1) AS BEGIN\n%2\nEND").arg(declared.join(", "), inserts.join('\n'));
    QStringList single;
    for (int c = 0; c < columns; ++c)
        single << QStringLiteral("CAST(? AS VARCHAR(%1) CHARACTER SET UTF8)").arg(widths[c]);
    const QString singleSql =
        QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(table, names.join(", "), single.join(", "));

    // Qt's driver ties a prepared statement to the transaction it first ran in: each
    // transaction gets its statements prepared anew.
    QSqlQuery block(target), one(target);
    auto begin = [&] {
        if (!target.transaction())
            Fail(QStringLiteral("starting a transaction"), target.lastError());
        block = QSqlQuery(target);
        one = QSqlQuery(target);
        if (!block.prepare(blockSql))
            Fail(QStringLiteral("preparing the inserts into %1").arg(table), block.lastError());
        if (!one.prepare(singleSql))
            Fail(QStringLiteral("preparing the insert into %1").arg(table), one.lastError());
    };
    auto commit = [&] {
        block = QSqlQuery();
        one = QSqlQuery();
        if (!target.commit())
            Fail(QStringLiteral("committing"), target.lastError());
    };
    auto value = [&](int c) {
        const QVariant v = rows.value(c);
        return v.isNull() ? QVariant(QMetaType::fromType<QString>()) : QVariant(v.toString());
    };
    const int commitRows = 20000 / blockRows * blockRows;
    begin();
    qint64 copied = 0;
    int inBlock = 0;
    std::vector<QVariant> held;  // the rows of a block not yet full, for the single inserts at the end
    held.reserve(static_cast<size_t>(blockRows * columns));
    while (rows.next()) {
        for (int c = 0; c < columns; ++c)
            held.push_back(value(c));
        if (++inBlock < blockRows)
            continue;
        for (int i = 0; i < blockRows * columns; ++i)
            block.bindValue(i, held[static_cast<size_t>(i)]);
        if (!block.exec())
            Fail(QStringLiteral("inserting rows %1 to %2 of %3").arg(copied + 1).arg(copied + blockRows).arg(table),
                 block.lastError());
        held.clear();
        inBlock = 0;
        copied += blockRows;
        if (copied % commitRows == 0) {
            commit();
            begin();
        }
    }
    for (int r = 0; r < inBlock; ++r) {
        for (int c = 0; c < columns; ++c)
            one.bindValue(c, held[static_cast<size_t>(r * columns + c)]);
        if (!one.exec())
            Fail(QStringLiteral("inserting row %1 of %2").arg(copied + 1).arg(table), one.lastError());
        ++copied;
    }
    if (rows.lastError().isValid())
        Fail(QStringLiteral("reading %1").arg(table), rows.lastError());
    commit();
    std::printf("%lld\n", static_cast<long long>(copied));
    return 0;
}
