/*
 * These checks decide whether the settings file and the password may be used, and throw
 * SettingsError when not; the messages name the file, line, key or option, never the value. They
 * keep no state between calls, so the order is up to the caller: the command line before it is
 * parsed, the file's permissions and raw text before a settings reader opens it, and
 * ResolvePassword once the file's password is known.
 */
#include "Password.h"
#include "Settings.h"

#include <QDir>
#include <QFileInfo>

#include <sys/prctl.h>
#include <sys/stat.h>

bool IsPrivateToOwner(const QString& file)
{
    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                                            QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    const QFileInfo info(file);
    // One bit for group or others is enough to fail: 0600 and 0400 pass, 0640 does not. A missing
    // file is not private either.
    return info.exists() && (info.permissions() & others) == 0;
}

QString ResolvePassword(const QProcessEnvironment& environment, const QString& settingsFile,
                        const QString& passwordInFile)
{
    if (!passwordInFile.isEmpty() && !IsPrivateToOwner(settingsFile))
        throw SettingsError(QStringLiteral("O arquivo de configuração %1 guarda a senha da base de dados e pode ser "
                                           "lido ou alterado por outros usuários; a senha foi recusada. "
                                           "Restrinja o arquivo ao dono (chmod 600 %1).")
                                .arg(settingsFile));
    // A variable set to an empty text counts as unset, and the file's password applies. With both
    // empty the result is empty and nothing is thrown.
    const QString fromEnvironment = environment.value(QStringLiteral("KWZ_DB_PASSWORD"));
    if (!fromEnvironment.isEmpty())
        return fromEnvironment;
    return passwordInFile;
}

void RefusePasswordArguments(const QStringList& arguments)
{
    // Starts at 1 because the first argument is the program itself.
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        QString option = arguments[i];
        // Nothing after `--` is taken as an option, but it is still refused and never echoed.
        if (option == QLatin1String("--") || !option.startsWith('-'))
            continue;
        // Any number of dashes, any case and an attached value lead to the same name:
        // --DB-Password=abc becomes db-password. Cutting at the equals sign also keeps the value
        // out of the message.
        while (option.startsWith('-'))
            option.remove(0, 1);
        option = option.section('=', 0, 0).toLower();
        if (option == QLatin1String("password") || option == QLatin1String("db-password") ||
            option == QLatin1String("pass") || option == QLatin1String("pwd"))
            throw SettingsError(QStringLiteral("A senha da base de dados não é aceita na linha de comando (--%1): "
                                               "use a variável de ambiente KWZ_DB_PASSWORD ou o arquivo de "
                                               "configuração, legível só pelo dono.")
                                    .arg(option));
    }
}

void RefuseSharedSettingsFile(const QString& file)
{
    // Made absolute first, so that a bare file name also has a folder to examine.
    const QString absolute = QFileInfo(file).absoluteFilePath();
    const QString folder = QFileInfo(absolute).absolutePath();
    struct stat fileStat {};
    struct stat folderStat {};
    if (::stat(QFile::encodeName(absolute).constData(), &fileStat) != 0 ||
        ::stat(QFile::encodeName(folder).constData(), &folderStat) != 0)
        return;  // the reader says what is missing
    // Only writing counts here: 0644 passes, 0664 is refused. Reading by others matters once the
    // file holds a password, and ResolvePassword checks that.
    if (fileStat.st_mode & (S_IWGRP | S_IWOTH))
        throw SettingsError(QStringLiteral("O arquivo de configuração %1 pode ser alterado por outros usuários e foi "
                                           "recusado: ele diz a que servidor a senha da base de dados é enviada. "
                                           "Restrinja-o ao dono (chmod 600 %1).")
                                .arg(file));
    // A folder with mode 0755 or 1777 passes, one with 0777 is refused.
    if ((folderStat.st_mode & (S_IWGRP | S_IWOTH)) && !(folderStat.st_mode & S_ISVTX))
        throw SettingsError(QStringLiteral("O arquivo de configuração %1 está numa pasta que outros usuários podem "
                                           "alterar (%2) e foi recusado: qualquer um deles poderia trocá-lo. "
                                           "Restrinja a pasta ao dono (chmod 700 %2).")
                                .arg(file, folder));
}

void RefuseRunawayValues(const QString& file, const QByteArray& content)
{
    const QList<QByteArray> lines = content.split('\n');
    for (qsizetype n = 0; n < lines.size(); ++n) {
        QByteArray line = lines[n];
        // With CRLF endings a closing backslash would otherwise stand before the carriage return
        // and not be seen as the last character.
        if (line.endsWith('\r'))
            line.chop(1);
        const qsizetype equals = line.indexOf('=');
        const QByteArray head = line.trimmed();
        if (equals < 0 || head.startsWith(';') || head.startsWith('#') || head.startsWith('['))
            continue;
        bool quoted = false;
        bool continued = false;
        // A backslash skips the character after it, so an escaped quote does not toggle quoted.
        // The value "x;y" in quotes ends with quoted off and passes; "x\" leaves it on, because
        // the second quote is escaped, and is refused. A lone backslash at the end sets continued.
        for (qsizetype i = equals + 1; i < line.size(); ++i) {
            const char c = line[i];
            if (c == '\\') {
                if (i + 1 == line.size())
                    continued = true;
                ++i;
            } else if (c == '"') {
                quoted = !quoted;
            } else if (!quoted && c == ';') {
                break;  // a comment to the end of the line
            }
        }
        if (quoted || continued)
            throw SettingsError(QStringLiteral("Arquivo de configuração %1, linha %2: o valor de %3 não termina na "
                                               "própria linha (aspas sem fechamento ou barra invertida no fim); "
                                               "o arquivo foi recusado.")
                                    .arg(file)
                                    .arg(n + 1)
                                    .arg(QString::fromUtf8(line.left(equals).trimmed())));
    }
}

// Takes effect from the call on, so it has to run before the password is read to cover it from the
// start.
void RefuseCoreDumps()
{
    ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
}
