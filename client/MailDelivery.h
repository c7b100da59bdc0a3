#pragma once
// A report's files sent by e-mail through the company's SMTP server (libcurl).
//
// The server is the settings' [mail] section: host, port, security (starttls, tls or none;
// none only towards this machine's loopback, where nothing crosses a network), user, password
// (under the same owner and permission rules as the database password), from, and ca (a file of
// the certificates the server's is checked against; the system's when it is not given). The
// server's certificate and name are always checked.
//
// The message is MIME: a Portuguese subject encoded for the header (RFC 2047), a text body,
// and each file as a base64 attachment; Date and Message-ID are set. Addresses and the subject
// are checked before anything runs, and a line break in either is refused: it would add
// headers or recipients of its own.

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>

struct MailSettings {
    QString host;
    int port = 0;  // 0: the security's own (587 starttls, 465 tls, 25 none)
    QString security = QStringLiteral("starttls");
    QString user;
    QString password;  // never printed, never part of a message
    QString from;
    QString caFile;
    int attempts = 3;           // tries of one delivery
    int firstRetrySeconds = 30;  // the wait before the second try, doubled before each next one

    bool Configured() const { return !host.isEmpty(); }
};

// The problem with the [mail] section (names the key at fault), or the empty text.
QString CheckMailSettings(const MailSettings& settings);

// The problem with one address ("fulano@exemplo.com.br"), or the empty text.
QString CheckMailAddress(const QString& address);

// "a@x, b@y" split and checked; throws nothing: the problem goes to *problem.
QStringList ParseMailRecipients(const QString& list, QString* problem);

// The problem with a subject (a line break, a control character), or the empty text.
QString CheckMailSubject(const QString& subject);

struct MailAttachment {
    QString name;  // as the recipient sees it
    QByteArray bytes;
    QString type = QStringLiteral("application/octet-stream");
};

struct MailMessage {
    QString from;
    QStringList to;
    QString subject;
    QString body;
    std::vector<MailAttachment> attachments;
};

// The message as sent: CRLF lines, the headers, the body and the attachments in base64.
QByteArray ComposeMail(const MailMessage& message, const QDateTime& date);

// An RFC 2047 encoded subject ("=?UTF-8?B?...?="), folded into words of at most 75
// characters; plain ASCII text is left as it is.
QByteArray EncodeHeaderText(const QString& text);

struct MailOutcome {
    bool sent = false;
    // What went wrong, for standard error: libcurl's reason and the server's last reply, and
    // the server's size limit when the message went over it. Never holds the password.
    QString error;
    bool permanent = false;  // the server refused for good (5xx): another try would too
    int attempts = 0;
};

// Sends the message with retries: a failure that may pass (no connection, a 4xx reply) is
// tried again after firstRetrySeconds, then twice that, up to `attempts` tries; each failed
// try is reported through `onRetry` (the text of the failure and the seconds until the next).
MailOutcome SendMail(const MailSettings& settings, const MailMessage& message,
                     const std::function<void(const QString&, int)>& onRetry = {});

// The server's greeting and the login, without sending anything (--check).
MailOutcome CheckMailServer(const MailSettings& settings);
