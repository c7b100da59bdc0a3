#pragma once
// The bare PostgreSQL read that a list to its end is measured against: libpq alone on the
// connection's handle, the statement's rows streamed one at a time (single-row mode, so the
// client holds one row, as psql's \copy holds one line), every value read as text.

#include <QSqlDatabase>
#include <QString>

// Rows read; throws EDatabaseError with the server's message.
qint64 BarePgStream(const QSqlDatabase& db, const QString& sql);
