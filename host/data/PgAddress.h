#pragma once
// A PostgreSQL address as every libpq program reads it.
//
// libpq's own PQconninfoParse reads the URL (postgresql://...) or the key=value string, so
// every parameter libpq knows is taken (sslmode, sslrootcert, service, application_name,
// connect_timeout, ...) but the password, which is refused: it would show in process lists
// and shell histories. Host, port, user and database are set only when the address gives
// them, so PGHOST, PGPORT, PGUSER, PGSERVICE, pg_service.conf, ~/.pgpass and PGSSLMODE work
// as they do for psql.

#include "data/DataModule.h"

#include <QString>

// Whether `text` without "://" is a key=value string ("host=db dbname=kwz") rather than the
// path of an SQLite file.
bool IsPgKeywordAddress(const QString& text);

// The settings of a postgresql:// (or postgres://) URL or a key=value string. Throws
// Exception naming the address (never a password) when libpq cannot read it, when it holds
// a password, or when a host or port of it is not one.
DatabaseSettings PgSettingsFrom(const QString& text);

// The options that Qt's driver passes to libpq for these settings (everything but the
// password, which goes by QSqlDatabase::setPassword): the given parameters quoted for libpq,
// the client's read-only session, connect_timeout (unless given) and kwz-client as the
// application's name unless one is given (PGAPPNAME too).
QString PgConnectOptions(const DatabaseSettings& settings, int connectTimeoutSeconds);
