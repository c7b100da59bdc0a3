#include "Password.h"
#include "Settings.h"

#include <QFileInfo>

bool IsPrivateToOwner(const QString& file)
{
    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                                            QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    const QFileInfo info(file);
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
    const QString fromEnvironment = environment.value(QStringLiteral("KWZ_DB_PASSWORD"));
    if (!fromEnvironment.isEmpty())
        return fromEnvironment;
    return passwordInFile;
}

void RefusePasswordArguments(const QStringList& arguments)
{
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        QString option = arguments[i];
        if (option == QLatin1String("--"))
            return;
        if (!option.startsWith('-'))
            continue;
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
