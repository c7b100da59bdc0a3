#pragma once
// How the scenario runner writes texts in its messages: in quotes, with the file's own
// escapes, so that an empty text or one with blanks reads unambiguously.

#include <QString>
#include <QStringList>

QString Quoted(const QString& text);
// "a" "b" "c"
QString QuotedList(const QStringList& texts);
