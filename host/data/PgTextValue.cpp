#include "data/PgTextValue.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>
#include <QtNumeric>

#include <cstdlib>

#include <libpq-fe.h>

namespace {

// The types by the server's type numbers as Qt's driver sorts them. Its list names 2278 as
// "oid", which is the pseudo-type void, so a real oid (26) comes as text there, and so here.
QMetaType::Type TypeOf(unsigned oid)
{
    switch (oid) {
    case 16: return QMetaType::Bool;
    case 17: return QMetaType::QByteArray;
    case 20: return QMetaType::LongLong;
    case 21:    // int2
    case 23:    // int4
    case 24:    // regproc
    case 28:    // xid
    case 29:    // cid
    case 2278:  // void
        return QMetaType::Int;
    case 700:   // float4
    case 701:   // float8
    case 1700:  // numeric
        return QMetaType::Double;
    case 702:   // abstime, gone from the server since version 12
    case 703:   // reltime, likewise
    case 1082:  // date
        return QMetaType::QDate;
    case 1083:  // time
    case 1266:  // timetz
        return QMetaType::QTime;
    case 1114:  // timestamp
    case 1184:  // timestamptz
        return QMetaType::QDateTime;
    default: return QMetaType::QString;
    }
}

}  // namespace

QVariant PgNullValue(unsigned type)
{
    return QVariant(QMetaType(TypeOf(type)));
}

QVariant PgTextValue(const char* text, int length, unsigned type)
{
    switch (TypeOf(type)) {
    case QMetaType::Bool: return QVariant(text[0] == 't');
    // As the driver does: a number without a sign as unsigned, and int by atoi().
    case QMetaType::LongLong:
        return text[0] == '-' ? QVariant(QByteArray::fromRawData(text, length).toLongLong())
                              : QVariant(QByteArray::fromRawData(text, length).toULongLong());
    case QMetaType::Int: return QVariant(std::atoi(text));
    case QMetaType::Double: {
        bool ok = false;
        const double value = QByteArray::fromRawData(text, length).toDouble(&ok);
        if (ok)
            return QVariant(value);
        // The server spells these out.
        if (qstricmp(text, "NaN") == 0)
            return QVariant(qQNaN());
        if (qstricmp(text, "Infinity") == 0)
            return QVariant(qInf());
        if (qstricmp(text, "-Infinity") == 0)
            return QVariant(-qInf());
        return {};
    }
    case QMetaType::QDate: return QVariant(QDate::fromString(QString::fromLatin1(text, length), Qt::ISODate));
    case QMetaType::QTime: return QVariant(QTime::fromString(QString::fromLatin1(text, length), Qt::ISODate));
    case QMetaType::QDateTime:
        return QVariant(QDateTime::fromString(QString::fromLatin1(text, length), Qt::ISODateWithMs));
    case QMetaType::QByteArray: {
        size_t size = 0;
        unsigned char* bytes = PQunescapeBytea(reinterpret_cast<const unsigned char*>(text), &size);
        QByteArray out(reinterpret_cast<const char*>(bytes), static_cast<qsizetype>(size));
        PQfreemem(bytes);
        return QVariant(out);
    }
    default: return QVariant(QString::fromUtf8(text, length));
    }
}
