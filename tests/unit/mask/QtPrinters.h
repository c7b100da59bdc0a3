#pragma once

#include <QChar>
#include <QString>

#include <optional>
#include <ostream>

// Lets GoogleTest print Qt strings in failure messages instead of their bytes.
inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

inline void PrintTo(QChar c, std::ostream *os)
{
    *os << '\'' << QString(c).toStdString() << '\'';
}
