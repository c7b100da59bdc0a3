/*
 * Puts texts in double quotes for messages.
 */
#include "scenario/TextFormat.h"

QString Quoted(const QString& text)
{
    QString out = text;
    // Backslashes go first, or those added for quotes would be doubled.
    out.replace('\\', QStringLiteral("\\\\"));
    out.replace('"', QStringLiteral("\\\""));
    return '"' + out + '"';
}

QString QuotedList(const QStringList& texts)
{
    QStringList quoted;
    for (const QString& t : texts)
        quoted << Quoted(t);
    return quoted.join(' ');
}
