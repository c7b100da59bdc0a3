// The e-mail of a report run: recipients and subject from the command line, the attachment's
// name and bytes. Whatever passes the checks must make a message whose headers are what was
// asked and nothing more: no line break of the input reaches a header (no added header, no
// added recipient), every header line is a header or its folded continuation, no line is
// longer than SMTP takes, and the subject decodes back to the text given.
//
// Input: recipients, subject, file name and body, split at the first three NUL bytes.

#include "FuzzSupport.h"
#include "MailDelivery.h"

#include <QList>

namespace {

// The encoded words of a Subject header back to text.
QString DecodedSubject(const QByteArray& value)
{
    if (!value.startsWith("=?UTF-8?B?"))
        return QString::fromLatin1(value);
    QByteArray bytes;
    for (QByteArray word : value.split(' ')) {
        word = word.trimmed();
        if (!word.startsWith("=?UTF-8?B?") || !word.endsWith("?="))
            fuzz::Broken("an encoded word is not one", QString::fromLatin1(value));
        if (word.size() > 75)
            fuzz::Broken("an encoded word is longer than 75 characters", QString::fromLatin1(word));
        bytes += QByteArray::fromBase64(word.mid(10, word.size() - 12));
    }
    return QString::fromUtf8(bytes);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QList<QByteArray> parts = QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)).split('\0');
    const QString to = QString::fromUtf8(parts.value(0));
    const QString subject = QString::fromUtf8(parts.value(1));
    const QString name = QString::fromUtf8(parts.value(2));
    QString problem;
    const QStringList recipients = ParseMailRecipients(to, &problem);
    if (!problem.isEmpty() || !CheckMailSubject(subject).isEmpty())
        return 0;
    for (const QString& r : recipients)
        if (r.contains('\n') || r.contains('\r') || r.contains(',') || r.contains('<') || r.contains('>'))
            fuzz::Broken("an address that passed holds a separator", r);

    MailMessage message;
    message.from = QStringLiteral("relatorios@exemplo.com.br");
    message.to = recipients;
    message.subject = subject;
    message.body = QString::fromUtf8(parts.value(3));
    message.attachments.push_back({name, parts.value(3), QStringLiteral("application/pdf")});
    const QByteArray mail = ComposeMail(message, QDateTime::fromSecsSinceEpoch(1798761600));

    const qsizetype end = mail.indexOf("\r\n\r\n");
    if (end < 0)
        fuzz::Broken("no end of the headers");
    const QByteArray head = mail.left(end);
    if (head.count('\n') != head.count("\r\n") || head.count('\r') != head.count("\r\n"))
        fuzz::Broken("a bare line break in the headers", QString::fromLatin1(head));
    QStringList names;
    QByteArray subjectValue;
    QByteArray *current = nullptr;
    for (const QByteArray& line : head.split('\n')) {
        const QByteArray text = line.endsWith('\r') ? line.chopped(1) : line;
        if (text.size() > 998)
            fuzz::Broken("a header line longer than 998", QString::fromLatin1(text));
        if (text.startsWith(' ')) {
            if (current)
                *current += text;
            continue;
        }
        const qsizetype colon = text.indexOf(": ");
        if (colon <= 0)
            fuzz::Broken("a header line that is no header", QString::fromLatin1(text));
        names << QString::fromLatin1(text.left(colon));
        current = nullptr;
        if (names.last() == QLatin1String("Subject")) {
            subjectValue = text.mid(colon + 2);
            current = &subjectValue;
        }
    }
    const QStringList expected = {QStringLiteral("From"), QStringLiteral("To"),           QStringLiteral("Subject"),
                                  QStringLiteral("Date"), QStringLiteral("Message-ID"),   QStringLiteral("MIME-Version"),
                                  QStringLiteral("Content-Type")};
    if (names != expected)
        fuzz::Broken("headers other than the message's own", names.join(' '));
    if (DecodedSubject(subjectValue) != subject)
        fuzz::Broken("the subject does not decode back", subject);
    for (const QByteArray& line : mail.split('\n'))
        if (line.size() > 1000)
            fuzz::Broken("a line longer than SMTP takes");
    return 0;
}
