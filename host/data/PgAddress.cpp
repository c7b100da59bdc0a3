/*
 * Turns a PostgreSQL address, a URL or a key=value string, into settings, and settings into the
 * option text for Qt's driver. libpq does the parsing; the code here then refuses a password,
 * checks hosts, ports and session attributes, and sorts the values into named fields, with the
 * rest kept as extra parameters. The way back quotes each value taken from the settings again and
 * adds a connect timeout, if none was given, and the read-only default. Problems found in an
 * address are thrown as exceptions with a message for the user.
 */
#include "data/PgAddress.h"
#include "toolkit/Exceptions.h"

#include <QRegularExpression>

#include <libpq-fe.h>

#include <memory>

namespace {

[[noreturn]] void Bad(const QString& shown, const QString& why)
{
    throw Exception(
        AnsiString::FromQString(QStringLiteral("Endereço de base de dados inválido: %1 (%2).").arg(shown, why)));
}

[[noreturn]] void RefusePassword(const QString& shown)
{
    throw Exception(AnsiString::FromQString(
        QStringLiteral("A senha não pode fazer parte do endereço da base de dados %1; use KWZ_DB_PASSWORD.")
            .arg(shown)));
}

// Decides only how messages show the address; libpq makes its own choice of syntax when it parses.
bool IsUrl(const QString& text)
{
    return text.startsWith(QLatin1String("postgresql://"), Qt::CaseInsensitive) ||
           text.startsWith(QLatin1String("postgres://"), Qt::CaseInsensitive);
}

const QStringList& SessionAttrs()
{
    // libpq 15's values of target_session_attrs.
    static const QStringList values{QStringLiteral("any"),       QStringLiteral("read-write"),
                                    QStringLiteral("read-only"), QStringLiteral("primary"),
                                    QStringLiteral("standby"),   QStringLiteral("prefer-standby")};
    return values;
}

// A value as libpq's key=value syntax quotes it.
QString Quoted(const QString& value)
{
    QString out = value;
    // Backslashes go first: done second, this would double the ones just added before quotes. The
    // value a'b becomes 'a\'b'.
    out.replace('\\', QLatin1String("\\\\"));
    out.replace('\'', QLatin1String("\\'"));
    return '\'' + out + '\'';
}

using Options = std::unique_ptr<PQconninfoOption, void (*)(PQconninfoOption*)>;

}  // namespace

bool IsPgKeywordAddress(const QString& text)
{
    static const QRegularExpression keyword(QStringLiteral("^\\s*[A-Za-z_]+\\s*="));
    return keyword.match(text).hasMatch();
}

DatabaseSettings PgSettingsFrom(const QString& text)
{
    // The address as messages show it: a URL's query may hold a password, and libpq's own
    // message may quote any part of a key=value string.
    const QString shown = IsUrl(text) ? text.left(text.indexOf('?')) : QStringLiteral("\"%1\"").arg(text);
    // libpq allocates the message, so it is copied into a QString and freed before anything is
    // thrown. A failure without a message means that memory ran out.
    char* error = nullptr;
    Options options(PQconninfoParse(text.toUtf8().constData(), &error), &PQconninfoFree);
    if (!options) {
        QString why = error ? QString::fromUtf8(error).trimmed() : QStringLiteral("sem memória");
        PQfreemem(error);
        // No option list exists after a failed parse, so the bare word anywhere in the text is
        // enough to take this path, before libpq's message is used.
        if (text.contains(QLatin1String("password"), Qt::CaseInsensitive))
            RefusePassword(IsUrl(text) ? shown : QStringLiteral("(texto chave=valor)"));
        // libpq's message may quote the address, or a value of the URL's query (a percent-code
        // it could not read): neither is shown, since a value may be a secret.
        why.replace(text, IsUrl(text) ? shown : QStringLiteral("..."));
        if (why.contains(QLatin1String("percent-encoded")))
            why = QStringLiteral("um código %XX inválido no endereço");
        Bad(shown, QStringLiteral("libpq: %1").arg(why));
    }
    DatabaseSettings s;
    s.engine = DatabaseSettings::Engine::PostgreSql;
    QString hosts;
    QString ports;
    QStringList kept;  // for messages: the key=value string without a password
    bool password = false;
    // The list holds the keywords libpq knows, with a null value for those the address does not
    // set, and ends at a null keyword. This pass runs to the end first, so that the checks of the
    // second pass, whose messages show the address, start only once the password option is known
    // to be absent.
    for (const PQconninfoOption* o = options.get(); o->keyword; ++o) {
        if (!o->val)
            continue;
        if (qstrcmp(o->keyword, "password") == 0)
            password = true;
        else
            kept << QString::fromUtf8(o->keyword) + '=' + Quoted(QString::fromUtf8(o->val));
    }
    if (password)
        RefusePassword(IsUrl(text) ? shown : QStringLiteral("\"%1\"").arg(kept.join(' ')));
    for (const PQconninfoOption* o = options.get(); o->keyword; ++o) {
        if (!o->val)
            continue;
        const QString key = QString::fromUtf8(o->keyword);
        const QString value = QString::fromUtf8(o->val);
        // Qt's driver turns every ';' of its options into a space before libpq reads them (a
        // host or port with one is refused below).
        if (value.contains(';') && key != QLatin1String("host") && key != QLatin1String("port"))
            Bad(shown, QStringLiteral("o valor de %1 não pode ter \";\"").arg(key));
        if (key == QLatin1String("host"))
            hosts = value;
        else if (key == QLatin1String("port"))
            ports = value;
        else if (key == QLatin1String("user"))
            s.user = value;
        else if (key == QLatin1String("dbname"))
            s.database = value;
        else if (key == QLatin1String("target_session_attrs")) {
            // The parse checks keywords, not their values, so a misspelt value would otherwise
            // surface only when connecting.
            if (!SessionAttrs().contains(value))
                Bad(shown, QStringLiteral("target_session_attrs=\"%1\" não é um valor do libpq (%2)")
                               .arg(value, SessionAttrs().join(QStringLiteral(", "))));
            s.targetSessionAttrs = value;
        } else {
            s.pgParameters.emplace_back(key, value);
        }
    }
    if (!hosts.isEmpty() || !ports.isEmpty()) {
        const QStringList hostList = hosts.split(',');
        const QStringList portList = ports.split(',');
        // One port serves all hosts, otherwise each host needs its own item: "a,b" goes with
        // "5432" or "5432,5433", but not with three ports. Splitting an empty text gives one empty
        // item, so a port without a host still makes one entry.
        if (portList.size() != 1 && portList.size() != hostList.size())
            Bad(shown, QStringLiteral("%1 hosts e %2 portas").arg(hostList.size()).arg(portList.size()));
        // Three forms pass: a name or IPv4 address, an IPv6 address without brackets, and a path
        // starting with "/", which libpq takes as a Unix socket directory.
        static const QRegularExpression name(
            QStringLiteral("^([A-Za-z0-9_]([A-Za-z0-9_.-]*[A-Za-z0-9_])?|[0-9A-Fa-f:.]*:[0-9A-Fa-f:.]*|/.*)$"));
        static const QRegularExpression digits(QStringLiteral("^[0-9]{1,5}$"));
        for (qsizetype i = 0; i < hostList.size(); ++i) {
            DatabaseHost h;
            h.host = hostList[i];
            if (h.host.isEmpty() && hostList.size() > 1)
                Bad(shown, QStringLiteral("lista de hosts malformada: um host vazio"));
            if (!h.host.isEmpty() && !name.match(h.host).hasMatch())
                Bad(shown, QStringLiteral("\"%1\" não é um nome de host").arg(h.host));
            const QString port = portList.size() == 1 ? portList[0] : portList[i];
            if (!port.isEmpty()) {
                h.port = port.toInt();
                // The pattern is needed beside the range, since toInt also accepts a sign, as in
                // "+5432".
                if (!digits.match(port).hasMatch() || h.port < 1 || h.port > 65535)
                    Bad(shown, QStringLiteral("a porta \"%1\" de %2 não é uma porta").arg(port, h.host));
            }
            s.hosts.push_back(h);
        }
        // The first entry is repeated in the single host and port fields.
        s.host = s.hosts.front().host;
        s.port = s.hosts.front().port;
    }
    return s;
}

QString PgConnectOptions(const DatabaseSettings& s, int connectTimeoutSeconds)
{
    std::vector<DatabaseHost> hosts = s.hosts;
    // Settings that carry only the single host and port are treated as a list of one.
    if (hosts.empty() && (!s.host.isEmpty() || s.port != 0))
        hosts.push_back({s.host, s.port});
    QStringList options;
    if (!hosts.empty()) {
        QStringList names;
        QStringList ports;
        bool anyPort = false;
        for (const DatabaseHost& h : hosts) {
            names << h.host;
            // A port of 0 means none given and leaves its place empty, so the positions still
            // match the hosts: a with 5433 and b without give "5433,", and libpq uses its default
            // port for b.
            ports << (h.port ? QString::number(h.port) : QString());
            anyPort = anyPort || h.port != 0;
        }
        if (!names.join(QString()).isEmpty())
            options << QStringLiteral("host=") + Quoted(names.join(','));
        if (anyPort)
            options << QStringLiteral("port=") + Quoted(ports.join(','));
    }
    if (!s.user.isEmpty())
        options << QStringLiteral("user=") + Quoted(s.user);
    if (!s.database.isEmpty())
        options << QStringLiteral("dbname=") + Quoted(s.database);
    if (!s.targetSessionAttrs.isEmpty())
        options << QStringLiteral("target_session_attrs=") + Quoted(s.targetSessionAttrs);
    bool timeout = false;
    QString serverOptions;
    for (const auto& [key, value] : s.pgParameters) {
        if (key == QLatin1String("options")) {
            // Held back to be merged below, because libpq keeps only the last value of a repeated
            // keyword. "-c work_mem=64MB" ends up as "-c work_mem=64MB -c
            // default_transaction_read_only=on".
            serverOptions = value + ' ';
            continue;
        }
        timeout = timeout || key == QLatin1String("connect_timeout");
        options << key + '=' + Quoted(value);
    }
    // A connect_timeout from the address takes precedence over the caller's.
    if (!timeout)
        options << QStringLiteral("connect_timeout=%1").arg(connectTimeoutSeconds);
    // After the address's own server options, so that it wins over them: every transaction of
    // the session is read only, enforced by the server (and checked after the connection opens).
    options << QStringLiteral("options=") + Quoted(serverOptions + QStringLiteral("-c default_transaction_read_only=on"));
    // Used unless application_name or PGAPPNAME names the program otherwise.
    options << QStringLiteral("fallback_application_name=kwz-client");
    // Qt's driver turns the semicolons into spaces, which makes this one key=value string for
    // libpq.
    return options.join(';');
}
