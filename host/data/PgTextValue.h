#pragma once
// A value of PostgreSQL's text form (what libpq hands over for a result in text format) as
// Qt's PostgreSQL driver gives it, by the column's type number (pg_type.oid): int,
// qlonglong (qulonglong when it has no sign, as the driver has it), double, bool, QDate,
// QTime, QDateTime, QByteArray, otherwise QString; a null as a null of the same type. The list's server-side cursor keeps the text and converts
// a value only when it is read, so these must give what the driver would have given.

#include <QMetaType>
#include <QVariant>

// `text` is `length` bytes, followed by a NUL as libpq's values are (PQunescapeBytea needs it).
QVariant PgTextValue(const char* text, int length, unsigned type);
QVariant PgNullValue(unsigned type);
