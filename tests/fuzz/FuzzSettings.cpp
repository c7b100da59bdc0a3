// Settings files, command lines and database addresses. Whatever the input, no message
// holds the password: the one in KWZ_DB_PASSWORD, the one in the file, or one in the URL.

#include "FuzzSupport.h"
#include "Settings.h"
#include "data/DataModule.h"
#include "toolkit/Exceptions.h"

#include <QFile>
#include <QUrl>

namespace {
const QString kSecret = QStringLiteral("Zq8-pw-!x");

void CheckClean(const QString& message, const QStringList& secrets, const char* where)
{
    for (const QString& s : secrets)
        if (s.size() >= 3 && message.contains(s))
            fuzz::Broken(where, message);
}

// What the settings make of a file and a command line: the message a reader sees, and which.
struct Outcome {
    QString message;
    const char* where = nullptr;
};

// The values of `password=` lines of the file's [database] group, as a reader would take
// them (roughly): each is a secret that the messages must not show. One that the input holds
// elsewhere too (the same text as a host name, say) may rightly show from there: not taken.
QStringList FilePasswords(const QString& content, const QString& elsewhere)
{
    QStringList out;
    bool database = false;
    for (QString line : content.split('\n')) {
        line = line.trimmed();
        if (line.startsWith('['))
            database = line.compare(QLatin1String("[database]"), Qt::CaseInsensitive) == 0;
        if (database && line.startsWith(QLatin1String("password"), Qt::CaseInsensitive)) {
            const qsizetype eq = line.indexOf('=');
            if (eq > 0) {
                const QString value = line.mid(eq + 1).trimmed();
                QString rest = content + elsewhere;
                rest.remove(rest.indexOf(line), line.size());
                if (!rest.contains(value))
                    out.append(value);
            }
        }
    }
    return out;
}

// Reads `content` as the settings file, with `arguments` on the command line.
Outcome Evaluate(const QString& content, const QStringList& arguments, QString* path)
{
    static QTemporaryDir dir;
    // Each input is a file of its own name, the one before it removed: Qt keeps a settings
    // file it has read, by its path, and reads it again only when its size or time changed,
    // and a time set on the file while it was open was reset by the write at its close, so
    // inputs written in the same millisecond with the same size were judged by the one before.
    static qint64 inputs = 0;
    static QString previous;
    if (!previous.isEmpty())
        QFile::remove(previous);
    const QString file = dir.filePath(QStringLiteral("kwz-client-%1.ini").arg(++inputs));
    previous = file;
    *path = file;
    {
        QFile out(file);
        if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            return {};
        out.write(content.toUtf8());
        out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("KWZ_DB_PASSWORD"), kSecret);
    QStringList args = arguments;
    args.prepend(QStringLiteral("kwz-client"));
    args << QStringLiteral("--settings") << file;
    try {
        const ClientSettings s = LoadSettings({args, file, environment, QDate(2026, 12, 18), dir.path()});
        if (s.password != kSecret)
            fuzz::Broken("the environment's password did not win", s.password);
        try {
            return {DatabaseSettings::FromUrl(s.database).Describe(), "a description holds a password"};
        } catch (const Exception& e) {
            return {e.Message().ToQString(), "an address error holds a password"};
        }
    } catch (const SettingsError& e) {
        return {e.Message(), "a settings error holds a password"};
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::App();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = fuzz::Text(data, size);
    // The file, then after a line "--" the arguments, one a line; the last of them also
    // serves as a database address.
    const qsizetype cut = text.indexOf(QStringLiteral("\n--\n"));
    const QString content = cut < 0 ? text : text.left(cut);
    const QStringList arguments = cut < 0 ? QStringList() : text.mid(cut + 4).split('\n');
    QString file;
    const Outcome outcome = Evaluate(content, arguments, &file);
    if (!outcome.where)
        return 0;
    CheckClean(outcome.message, {kSecret}, outcome.where);
    // The settings file's own path is rightly shown in its errors: a password that is a part
    // of it (say "/kwz") cannot be told apart there. Nor can one that the program's own words
    // hold ("asp" of "aspas"): the same input with that password changed gives a message that
    // still holds it.
    for (const QString& secret : FilePasswords(content, arguments.join('\n') + '\n' + file)) {
        if (secret.size() < 3 || !outcome.message.contains(secret))
            continue;
        const QString changed = QString(secret.size(), QChar(0x2603));
        QString unused;
        const Outcome again = Evaluate(QString(content).replace(secret, changed), arguments, &unused);
        if (!again.message.contains(secret))
            fuzz::Broken(outcome.where, outcome.message);
    }
    // An address on its own: a password in it is refused without being repeated.
    if (!arguments.isEmpty()) {
        const QString url = arguments.last();
        const QUrl parsed(url);
        QStringList urlSecrets;
        // Without "://" the text is a file's path, whatever QUrl would make of it.
        if (!url.contains(QStringLiteral("://")))
            return 0;
        for (const QString& p : {parsed.password(), parsed.password(QUrl::FullyEncoded)}) {
            QString rest = url;
            const qsizetype at = rest.indexOf(':' + p + '@');
            if (!p.isEmpty() && at >= 0 && !rest.remove(at, p.size() + 2).contains(p))
                urlSecrets << p;
        }
        try {
            const DatabaseSettings settings = DatabaseSettings::FromUrl(url);
            CheckClean(settings.Describe(), urlSecrets, "a description holds the address's password");
        } catch (const Exception& e) {
            CheckClean(e.Message().ToQString(), urlSecrets, "an address error holds its password");
        }
    }
    return 0;
}
