/*
 * Checks the places a database password can come from and clears the traces it leaves in the
 * process. The Refuse functions for files and arguments return quietly or throw SettingsError,
 * with a text made of file names, option names or keys. They share no state, so each can be called
 * by itself. One order matters: ForgetPasswordEnvironment must come after the environment was
 * copied into the QProcessEnvironment that ResolvePassword reads.
 */
#include "Password.h"
#include "Settings.h"
#include "TrustedPath.h"

#include <QDir>
#include <QFile>

#include <cstdlib>
#include <cstring>
#include <QFileInfo>

#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

bool IsPrivateToOwner(const QString& file)
{
    // Any one of these six bits is enough to fail: mode 600 or 400 passes, 640 does not. A missing
    // file fails as well.
    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                                            QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    const QFileInfo info(file);
    return info.exists() && (info.permissions() & others) == 0;
}

void RefuseExposedPassword(const QString& settingsFile, SettingsScope scope, const QString& what)
{
    if (scope == SettingsScope::User) {
        if (IsPrivateToOwner(settingsFile))
            return;
        throw SettingsError(QStringLiteral("O arquivo de configuração %1 guarda %2 e pode ser "
                                           "lido ou alterado por outros usuários; a senha foi recusada. "
                                           "Restrinja o arquivo ao dono (chmod 600 %1).")
                                .arg(settingsFile, what));
    }
    // The desks' common file: root's, readable by the group of the users who may use the
    // password, by nobody else.
    struct stat st {};
    // Mode 640 passes; 644 fails because others may read, 660 because the group may write. A file
    // that stat cannot reach falls through to the refusal.
    if (::stat(QFile::encodeName(settingsFile).constData(), &st) == 0 && !(st.st_mode & (S_IROTH | S_IWOTH | S_IWGRP)))
        return;
    throw SettingsError(QStringLiteral("O arquivo de configuração do sistema %1 guarda %2 e "
                                       "pode ser lido por todos os usuários; a senha foi recusada. Restrinja-o a "
                                       "root e ao grupo dos usuários do cliente (chown root:GRUPO %1; chmod 640 %1).")
                            .arg(settingsFile, what));
}

QString ResolvePassword(const QProcessEnvironment& environment, const QString& passwordInFile)
{
    // A variable that is set but empty counts as not set, and the file's password is used.
    const QString fromEnvironment = environment.value(QStringLiteral("KWZ_DB_PASSWORD"));
    if (!fromEnvironment.isEmpty())
        return fromEnvironment;
    return passwordInFile;
}

void ForgetPasswordEnvironment()
{
    // Overwritten before unsetenv, which only drops the entry from the list and leaves the bytes
    // in memory.
    if (char* value = std::getenv("KWZ_DB_PASSWORD"))
        std::memset(value, 0, std::strlen(value));
    ::unsetenv("KWZ_DB_PASSWORD");
}

void RefusePasswordArguments(const QStringList& arguments)
{
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        QString option = arguments[i];
        // Nothing after `--` is taken as an option, but it is still refused and never echoed.
        if (option == QLatin1String("--") || !option.startsWith('-'))
            continue;
        // Any number of dashes and any case are accepted: "--DB-Password=x" becomes
        // "DB-Password=x" here and "db-password" below, so the message can name the option without
        // the value.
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
    // Judged for the effective user, the one whose rights the process reads the file with.
    const PathTrust trust = JudgePath(file, ::geteuid());
    if (trust.verdict != PathTrust::Verdict::Untrusted)
        return;  // a missing file: the reader says so
    throw SettingsError(QStringLiteral("O arquivo de configuração %1 foi recusado: %2. Ele diz a que servidor a senha "
                                       "da base de dados é enviada, e só o seu usuário ou root podem ser donos dele e "
                                       "das pastas acima dele e alterá-los (chmod go-w).")
                            .arg(file, trust.reason));
}

void RefuseRunawayValues(const QString& file, const QByteArray& content)
{
    const QList<QByteArray> lines = content.split('\n');
    for (qsizetype n = 0; n < lines.size(); ++n) {
        QByteArray line = lines[n];
        // Without this, a backslash before a Windows line end would seem to escape the carriage
        // return and the continued line would go unnoticed.
        if (line.endsWith('\r'))
            line.chop(1);
        const qsizetype equals = line.indexOf('=');
        const QByteArray head = line.trimmed();
        // Only lines with a key and a value are scanned; comments, section heads and lines without
        // "=" are skipped.
        if (equals < 0 || head.startsWith(';') || head.startsWith('#') || head.startsWith('['))
            continue;
        // Walks the value once. For a="x;y" the semicolon lies within quotes and the quotes close,
        // so the line passes; for a="x;y without the last quote, quoted is still true at the end
        // and the file is refused.
        bool quoted = false;
        bool continued = false;
        for (qsizetype i = equals + 1; i < line.size(); ++i) {
            const char c = line[i];
            if (c == '\\') {
                if (i + 1 == line.size())
                    continued = true;
                // Skips the escaped character, so that \" neither opens nor closes a quoted part.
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

// Clearing the dumpable flag covers both core dumps and ptrace by unprivileged processes. The
// kernel sets the flag anew at execve, so programs the client starts are not bound by it.
void RefuseCoreDumps()
{
    ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
}
