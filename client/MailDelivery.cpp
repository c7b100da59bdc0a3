/*
 * Checks mail settings, addresses and subjects, builds a MIME message and hands it to an SMTP
 * server through libcurl. The Check functions and ParseMailRecipients report a problem as text;
 * SendMail calls none of them, so a caller runs them first, and the composing code relies on their
 * result. SendMail composes the bytes once and gives them to Transfer for each try;
 * CheckMailServer uses the same Transfer without a message. During a transfer libcurl calls OnRead
 * for the bytes to send and OnDebug with the server's replies, from which Transfer builds the
 * error text of a failure.
 */
#include "MailDelivery.h"

#include <QRegularExpression>
#include <QUuid>

#include <curl/curl.h>

#include <arpa/inet.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <mutex>
#include <thread>

namespace {

constexpr const char* kCrlf = "\r\n";

bool HasLineBreakOrControl(const QString& text)
{
    for (const QChar c : text)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            return true;
    return false;
}

bool IsLoopback(const QString& host)
{
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QByteArray text = host.toLatin1();
    in_addr v4{};
    if (::inet_pton(AF_INET, text.constData(), &v4) == 1)
        return (ntohl(v4.s_addr) >> 24) == 127;
    in6_addr v6{};
    return ::inet_pton(AF_INET6, text.constData(), &v6) == 1 && IN6_IS_ADDR_LOOPBACK(&v6);
}

int DefaultPort(const QString& security)
{
    if (security == QLatin1String("tls"))
        return 465;
    if (security == QLatin1String("none"))
        return 25;
    return 587;
}

// Base64 in lines of 76 characters, as MIME bodies want them.
QByteArray Base64Lines(const QByteArray& bytes)
{
    const QByteArray all = bytes.toBase64();
    QByteArray out;
    // The line count is rounded down, and the last 2 make room for a short final line. 100 bytes
    // give 136 characters: a line of 76 and one of 60, with 4 bytes of line ends, 140 in all.
    out.reserve(all.size() + all.size() / 76 * 2 + 2);
    for (qsizetype i = 0; i < all.size(); i += 76)
        out += all.mid(i, 76) + kCrlf;
    return out;
}

bool IsAscii(const QString& text)
{
    for (const QChar c : text)
        if (c.unicode() > 0x7e || c.unicode() < 0x20)
            return false;
    return true;
}

// The attachment's name as header parameters, each on a folded line of its own: the plain form
// when it is printable ASCII, else an ASCII stand-in and the RFC 2231 form in continued pieces
// (a long name in another script would otherwise pass the 998 characters a line may have).
QByteArray NameParameters(const char* parameter, const QString& name)
{
    QString plain;
    for (const QChar c : name)
        plain += (c.unicode() < 0x20 || c.unicode() > 0x7e || c == '"' || c == '\\') ? QChar('_') : c;
    const bool exact = plain == name && plain.size() <= 200;
    QByteArray out = QByteArray(";") + kCrlf + ' ' + parameter + "=\"" + plain.left(200).toLatin1() + '"';
    if (exact)
        return out;
    const QByteArray encoded = name.toUtf8().toPercentEncoding();
    int piece = 0;
    for (qsizetype at = 0; at < encoded.size(); ++piece) {
        qsizetype length = std::min<qsizetype>(60, encoded.size() - at);
        // Never between the '%' of an escape and its digits.
        if (at + length < encoded.size()) {
            // With 60 characters taken, an escape that starts at the last one shortens the piece
            // to 59, and one that starts at the last but one to 58. The piece still moves forward,
            // so the loop ends.
            if (encoded[at + length - 1] == '%')
                length -= 1;
            else if (length >= 2 && encoded[at + length - 2] == '%')
                length -= 2;
        }
        out += QByteArray(";") + kCrlf + ' ' + parameter + '*' + QByteArray::number(piece) + "*=" +
               (piece == 0 ? QByteArray("UTF-8''") : QByteArray()) + encoded.mid(at, length);
        at += length;
    }
    return out;
}

QByteArray FoldAddresses(const QStringList& addresses)
{
    // Each address gets a folded line, so many recipients do not make one line too long. toLatin1
    // loses nothing as long as the addresses passed CheckMailAddress, which admits ASCII alone.
    QByteArray out;
    for (qsizetype i = 0; i < addresses.size(); ++i) {
        if (i > 0)
            out += QByteArray(",") + kCrlf + ' ';
        out += addresses[i].toLatin1();
    }
    return out;
}

QByteArray DomainOf(const QString& address)
{
    const qsizetype at = address.lastIndexOf('@');
    return at < 0 ? QByteArrayLiteral("localhost") : address.mid(at + 1).toLatin1();
}

void InitCurl()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// What one transfer heard from the server: its reply lines, for the message of a failure, and
// the size limit of its EHLO reply. Only what the server sent is kept: what the client sends
// holds the login.
struct Transcript {
    QStringList lines;
    qint64 sizeLimit = -1;
};

// The block from libcurl is not ended by a zero byte and may hold several lines, hence the
// explicit size and the split. From "250-SIZE 1000" the limit 1000 is taken.
int OnDebug(CURL*, curl_infotype type, char* data, size_t size, void* user)
{
    if (type != CURLINFO_HEADER_IN)
        return 0;
    auto* transcript = static_cast<Transcript*>(user);
    static const QRegularExpression sizeLine(QStringLiteral("^250[- ]SIZE\\s+(\\d+)"), QRegularExpression::CaseInsensitiveOption);
    for (const QByteArray& raw : QByteArray(data, qsizetype(size)).split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.isEmpty())
            continue;
        if (const auto m = sizeLine.match(line); m.hasMatch())
            transcript->sizeLimit = m.captured(1).toLongLong();
        transcript->lines << line;
        if (transcript->lines.size() > 40)
            transcript->lines.removeFirst();
    }
    return 0;
}

struct Upload {
    const QByteArray* bytes;
    qsizetype at = 0;
};

size_t OnRead(char* buffer, size_t size, size_t count, void* user)
{
    auto* upload = static_cast<Upload*>(user);
    const size_t left = size_t(upload->bytes->size() - upload->at);
    const size_t n = std::min(left, size * count);
    std::memcpy(buffer, upload->bytes->constData() + upload->at, n);
    upload->at += qsizetype(n);
    return n;
}

// Without this callback libcurl would print received data to standard output; returning less than
// it was given would end the transfer with an error.
size_t OnWrite(char*, size_t size, size_t count, void*)
{
    return size * count;
}

// The server's last reply with the code the transfer ended on (the lines after it are the
// goodbye to the QUIT that follows a failure).
QString LastReply(const Transcript& transcript, long code)
{
    const QString prefix = QString::number(code);
    // Searching backwards, a 550 is found behind the 221 that answers the QUIT.
    for (qsizetype i = transcript.lines.size() - 1; i >= 0; --i)
        if (transcript.lines[i].startsWith(prefix))
            return transcript.lines[i];
    return {};
}

// libcurl does not copy the recipient list, so it must live until the transfer is over; as a local
// of Transfer it is freed after curl_easy_cleanup.
struct CurlList {
    curl_slist* list = nullptr;
    ~CurlList() { curl_slist_free_all(list); }
    void Add(const QByteArray& item) { list = curl_slist_append(list, item.constData()); }
};

// One transfer: the message when there is one, else a NOOP after the login (--check).
MailOutcome Transfer(const MailSettings& s, const MailMessage* message, const QByteArray* bytes)
{
    InitCurl();
    MailOutcome outcome;
    CURL* curl = curl_easy_init();
    if (!curl) {
        outcome.error = QStringLiteral("não foi possível preparar o envio (libcurl)");
        return outcome;
    }
    // An IPv6 address needs brackets in a URL, or its colons would be taken for the port's.
    const QString host = s.host.contains(':') ? QStringLiteral("[%1]").arg(s.host) : s.host;
    // smtps speaks TLS from the first byte, while smtp starts in plain text and may upgrade. The
    // path after the port is the name libcurl gives in EHLO, here the sender's domain.
    const QString url = QStringLiteral("%1://%2:%3/%4")
                            .arg(s.security == QLatin1String("tls") ? QStringLiteral("smtps") : QStringLiteral("smtp"),
                                 host)
                            .arg(s.port > 0 ? s.port : DefaultPort(s.security))
                            .arg(QString::fromLatin1(DomainOf(s.from)));
    const QByteArray urlBytes = url.toUtf8();
    const QByteArray user = s.user.toUtf8();
    const QByteArray password = s.password.toUtf8();
    const QByteArray ca = s.caFile.toUtf8();
    const QByteArray from = '<' + s.from.toLatin1() + '>';
    // libcurl keeps pointers to this buffer, the transcript, the upload and the recipients, so
    // they must outlive curl_easy_cleanup, which can still bring replies to OnDebug.
    char errorBuffer[CURL_ERROR_SIZE] = {};
    Transcript transcript;
    Upload upload{bytes};
    CurlList recipients;

    curl_easy_setopt(curl, CURLOPT_URL, urlBytes.constData());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, 20L);
    // There is no limit on the whole time, as a large message may take long; the transfer ends
    // when it moves at under 1 byte a second for 60 seconds.
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, 60L);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorBuffer);
    // Without this OnDebug is not called.
    curl_easy_setopt(curl, CURLOPT_VERBOSE, 1L);
    curl_easy_setopt(curl, CURLOPT_DEBUGFUNCTION, OnDebug);
    curl_easy_setopt(curl, CURLOPT_DEBUGDATA, &transcript);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, OnWrite);
    // CURLUSESSL_ALL makes the transfer fail when the server offers no STARTTLS, instead of going
    // on and sending the login in the clear.
    curl_easy_setopt(curl, CURLOPT_USE_SSL, s.security == QLatin1String("none") ? long(CURLUSESSL_NONE)
                                                                                  : long(CURLUSESSL_ALL));
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!ca.isEmpty())
        curl_easy_setopt(curl, CURLOPT_CAINFO, ca.constData());
    if (!user.isEmpty()) {
        curl_easy_setopt(curl, CURLOPT_USERNAME, user.constData());
        curl_easy_setopt(curl, CURLOPT_PASSWORD, password.constData());
    }
    if (message) {
        curl_easy_setopt(curl, CURLOPT_MAIL_FROM, from.constData());
        for (const QString& to : message->to)
            recipients.Add('<' + to.toLatin1() + '>');
        curl_easy_setopt(curl, CURLOPT_MAIL_RCPT, recipients.list);
        curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
        curl_easy_setopt(curl, CURLOPT_READFUNCTION, OnRead);
        curl_easy_setopt(curl, CURLOPT_READDATA, &upload);
        curl_easy_setopt(curl, CURLOPT_INFILESIZE_LARGE, curl_off_t(bytes->size()));
    } else {
        curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, "NOOP");
    }

    const CURLcode code = curl_easy_perform(curl);
    // Stays 0 when no reply came. It must be read before the cleanup, which frees the handle.
    long reply = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &reply);
    curl_easy_cleanup(curl);
    outcome.sent = code == CURLE_OK;
    if (outcome.sent)
        return outcome;
    // A 550 is final; a 421, or 0 for no connection, lets SendMail try again.
    outcome.permanent = reply >= 500;
    QString reason = QString::fromUtf8(*errorBuffer ? errorBuffer : curl_easy_strerror(code));
    // An empty password is left out, because replacing the empty text would put the mask between
    // all the characters.
    if (!password.isEmpty())
        reason.replace(s.password, QStringLiteral("********"));
    outcome.error = QStringLiteral("%1:%2: %3").arg(s.host).arg(s.port > 0 ? s.port : DefaultPort(s.security)).arg(reason);
    if (const QString last = LastReply(transcript, reply); !last.isEmpty() && reply > 0)
        outcome.error += QStringLiteral("; o servidor respondeu: %1").arg(last);
    // Neither -1 (nothing heard) nor 0 (the server names no fixed limit) counts as a limit;
    // CheckMailServer passes no bytes.
    if (bytes && transcript.sizeLimit > 0 && bytes->size() > transcript.sizeLimit)
        outcome.error += QStringLiteral("; a mensagem tem %1 bytes e o limite do servidor (SIZE) é de %2 bytes")
                             .arg(bytes->size())
                             .arg(transcript.sizeLimit);
    // Masked again because the server's reply was added since, and it may repeat what it was sent.
    if (!password.isEmpty())
        outcome.error.replace(s.password, QStringLiteral("********"));
    return outcome;
}

}  // namespace

QString CheckMailAddress(const QString& address)
{
    // The plain form of an address, ASCII only: what every server takes, and nothing that could
    // close the SMTP command or the header it stands in.
    static const QRegularExpression shape(QStringLiteral(
        "^[A-Za-z0-9!#$%&'*+/=?^_`{|}~-]+(\\.[A-Za-z0-9!#$%&'*+/=?^_`{|}~-]+)*"
        "@[A-Za-z0-9]([A-Za-z0-9-]{0,61}[A-Za-z0-9])?(\\.[A-Za-z0-9]([A-Za-z0-9-]{0,61}[A-Za-z0-9])?)*$"));
    // Must come before the pattern, whose $ also matches ahead of a final line feed, so an address
    // ending in one would get through. The breaks are shown as \r and \n to keep the message on
    // one line.
    if (HasLineBreakOrControl(address))
        return QStringLiteral("o endereço de e-mail \"%1\" tem uma quebra de linha ou um caractere de controle")
            .arg(QString(address).replace('\r', QStringLiteral("\\r")).replace('\n', QStringLiteral("\\n")));
    if (address.size() > 254 || !shape.match(address).hasMatch())
        return QStringLiteral("endereço de e-mail inválido: \"%1\"").arg(address);
    return {};
}

// One bad address empties the whole result, so no caller sends to half a list. "a@x, A@X,, b@y"
// gives a@x and b@y: blanks are passed over and repeats are found without regard to case. problem
// must not be null.
QStringList ParseMailRecipients(const QString& list, QString* problem)
{
    QStringList out;
    problem->clear();
    for (const QString& part : list.split(',')) {
        const QString address = part.trimmed();
        if (address.isEmpty())
            continue;
        if (*problem = CheckMailAddress(address); !problem->isEmpty())
            return {};
        if (!out.contains(address, Qt::CaseInsensitive))
            out << address;
    }
    if (out.isEmpty())
        *problem = QStringLiteral("--mail-to não traz nenhum endereço de e-mail");
    return out;
}

QString CheckMailSubject(const QString& subject)
{
    if (HasLineBreakOrControl(subject))
        return QStringLiteral("o assunto do e-mail (--mail-subject) tem uma quebra de linha ou um caractere de "
                              "controle, que acrescentaria cabeçalhos à mensagem");
    if (subject.size() > 500)
        return QStringLiteral("o assunto do e-mail (--mail-subject) passa de 500 caracteres");
    return {};
}

QString CheckMailSettings(const MailSettings& s)
{
    // The host is put into a URL as it stands, where a slash would end it and an @ would turn what
    // precedes it into a login.
    if (s.host.isEmpty() || HasLineBreakOrControl(s.host) || s.host.contains('/') || s.host.contains('@'))
        return QStringLiteral("[mail] host: indique o servidor de e-mail (nome ou endereço)");
    if (s.security != QLatin1String("starttls") && s.security != QLatin1String("tls") &&
        s.security != QLatin1String("none"))
        return QStringLiteral("[mail] security: \"%1\" não é starttls, tls nem none").arg(s.security);
    if (s.security == QLatin1String("none") && !IsLoopback(s.host))
        return QStringLiteral("[mail] security = none só vale para um servidor desta máquina (127.0.0.1, ::1, "
                              "localhost): a senha e os relatórios passariam pela rede sem proteção");
    if (s.port < 0 || s.port > 65535)
        return QStringLiteral("[mail] port: %1 não é uma porta").arg(s.port);
    if (s.from.isEmpty())
        return QStringLiteral("[mail] from: indique o endereço do remetente");
    if (const QString problem = CheckMailAddress(s.from); !problem.isEmpty())
        return QStringLiteral("[mail] from: %1").arg(problem);
    if (HasLineBreakOrControl(s.user) || HasLineBreakOrControl(s.password))
        return QStringLiteral("[mail] user ou password tem uma quebra de linha");
    if (s.attempts < 1 || s.attempts > 10)
        return QStringLiteral("[mail] attempts: de 1 a 10 tentativas");
    // Together with the ten attempts this keeps the doubling in SendMail well inside an int: the
    // ninth and last wait is at most 3600 * 256 = 921600 seconds.
    if (s.firstRetrySeconds < 0 || s.firstRetrySeconds > 3600)
        return QStringLiteral("[mail] retry-seconds: de 0 a 3600 segundos");
    return {};
}

QByteArray EncodeHeaderText(const QString& text)
{
    // Plain text holding "=?" is encoded as well, or a reader could decode it as an encoded word.
    // Other plain text is not folded; the 500 characters of CheckMailSubject keep it within the
    // 998 of a line.
    if (IsAscii(text) && !text.contains(QLatin1String("=?")))
        return text.toLatin1();
    // Each encoded word holds at most 45 bytes of UTF-8 (60 of base64, 72 with its frame), cut
    // between characters, never inside one.
    QByteArray out;
    QByteArray chunk;
    auto flush = [&] {
        if (chunk.isEmpty())
            return;
        // Readers drop the white space between two encoded words, so the fold adds no blank to the
        // subject.
        if (!out.isEmpty())
            out += QByteArray(kCrlf) + ' ';
        out += "=?UTF-8?B?" + chunk.toBase64() + "?=";
        chunk.clear();
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A surrogate pair is taken whole, since half of one has no UTF-8 form.
        const qsizetype length = text[i].isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const QByteArray bytes = text.mid(i, length).toUtf8();
        i += length - 1;
        if (chunk.size() + bytes.size() > 45)
            flush();
        chunk += bytes;
    }
    flush();
    return out;
}

QByteArray ComposeMail(const MailMessage& message, const QDateTime& date)
{
    // Base64 has no underscore, so the boundary cannot turn up in an encoded part. Because of its
    // = it must stand in quotes in the header.
    const QByteArray boundary = "=_kwz_" + QUuid::createUuid().toByteArray(QUuid::Id128);
    QByteArray out;
    auto header = [&out](const char* name, const QByteArray& value) { out += QByteArray(name) + ": " + value + kCrlf; };
    header("From", message.from.toLatin1());
    header("To", FoldAddresses(message.to));
    header("Subject", EncodeHeaderText(message.subject));
    header("Date", date.toString(Qt::RFC2822Date).toLatin1());
    header("Message-ID", '<' + QUuid::createUuid().toByteArray(QUuid::Id128) + '.' +
                             QByteArray::number(date.toSecsSinceEpoch()) + "@kwz-client." + DomainOf(message.from) + '>');
    header("MIME-Version", "1.0");
    header("Content-Type", "multipart/mixed; boundary=\"" + boundary + '"');
    out += kCrlf;
    out += QByteArray("This is a MIME message.") + kCrlf;
    out += "--" + boundary + kCrlf;
    header("Content-Type", "text/plain; charset=UTF-8");
    header("Content-Transfer-Encoding", "base64");
    out += kCrlf;
    QString body = message.body;
    // Existing CRLFs go down to LF first; replacing LF straight away would turn them into CR CR
    // LF.
    body.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace('\n', QLatin1String("\r\n"));
    out += Base64Lines(body.toUtf8());
    for (const MailAttachment& file : message.attachments) {
        out += "--" + boundary + kCrlf;
        header("Content-Type", file.type.toLatin1() + NameParameters("name", file.name));
        header("Content-Disposition", "attachment" + NameParameters("filename", file.name));
        header("Content-Transfer-Encoding", "base64");
        out += kCrlf;
        out += Base64Lines(file.bytes);
    }
    out += "--" + boundary + "--" + kCrlf;
    return out;
}

MailOutcome SendMail(const MailSettings& settings, const MailMessage& message,
                     const std::function<void(const QString&, int)>& onRetry)
{
    // Composed once, before the loop: each try carries the same Message-ID and Date, so a message
    // that arrived although its try failed can be recognised as a repeat.
    const QByteArray bytes = ComposeMail(message, QDateTime::currentDateTime());
    int wait = settings.firstRetrySeconds;
    MailOutcome outcome;
    for (int attempt = 1; attempt <= settings.attempts; ++attempt) {
        outcome = Transfer(settings, &message, &bytes);
        outcome.attempts = attempt;
        // The last failure goes back in the outcome alone, with no onRetry and no wait. Three
        // tries from 30 seconds thus wait 30 and then 60, blocking the calling thread.
        if (outcome.sent || outcome.permanent || attempt == settings.attempts)
            return outcome;
        if (onRetry)
            onRetry(outcome.error, wait);
        std::this_thread::sleep_for(std::chrono::seconds(wait));
        wait *= 2;
    }
    return outcome;
}

MailOutcome CheckMailServer(const MailSettings& settings)
{
    // Transfer reads bytes whenever there is a message, so the two are null together. A failure
    // here is not tried again.
    MailOutcome outcome = Transfer(settings, nullptr, nullptr);
    outcome.attempts = 1;
    return outcome;
}
