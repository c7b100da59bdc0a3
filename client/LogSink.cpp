/*
 * Masks registered texts in log lines and routes them: lines of the "kwz." categories go to
 * standard error and to a size-capped file, the rest to the handler that was there before. Install
 * fills one shared State under its mutex and hooks Handle into Qt; Handle, ToFile, AddSecret and
 * Uninstall take the same mutex. ToFile writes to the file alone and skips what Handle has just
 * said. A text is masked from its AddSecret call on, so it must be registered before a line that
 * holds it.
 */
#include "LogSink.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cstdio>
#include <memory>
#include <mutex>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

CappedLogFile::CappedLogFile(const QString& path, qint64 limit) : path_(path), limit_(limit) {}

bool CappedLogFile::Append(const QByteArray& line)
{
    const QByteArray name = QFile::encodeName(path_);
    struct stat st {};
    // The + 1 is the newline. With a limit of 100 and 90 bytes in the file, a line of 9 makes
    // exactly 100 and stays, while a line of 10 makes 101 and moves the file aside first. An empty
    // file is not moved, as that would replace the older one with nothing.
    if (::stat(name.constData(), &st) == 0 && st.st_size > 0 && st.st_size + line.size() + 1 > limit_) {
        const QByteArray older = name + ".1";
        ::rename(name.constData(), older.constData());
    }
    // Never through a link, never anything but a plain file of this user's.
    const int fd = ::open(name.constData(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0600);
    // O_NONBLOCK makes the open fail on a named pipe without a reader instead of hanging; S_ISREG
    // below turns away what opens without being a plain file.
    if (fd < 0)
        return false;
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    QByteArray text = line;
    // A line longer than the whole limit is cut, so the file keeps under it all the same.
    if (text.size() + 1 > limit_)
        text.truncate(qMax<qint64>(0, limit_ - 1));
    text.append('\n');
    ok = ok && ::write(fd, text.constData(), size_t(text.size())) == text.size();
    ::close(fd);
    return ok;
}

namespace {

struct State {
    std::mutex mutex;
    LogSink::Options options;
    bool journal = false;
    QtMessageHandler previous = nullptr;
    QStringList secrets;
    std::unique_ptr<CappedLogFile> file;
    QString last;  // the text of the last line, so that ToFile does not say it twice
    bool rulesGiven = false;  // QT_LOGGING_RULES is set: its lines go to standard error
};

State& TheState()
{
    static State* state = new State;  // outlives every thread that may still log at exit
    return *state;
}

int JournalPriority(QtMsgType type)
{
    switch (type) {
    case QtDebugMsg: return 7;
    case QtInfoMsg: return 6;
    case QtWarningMsg: return 4;
    case QtCriticalMsg: return 3;
    case QtFatalMsg: return 2;
    }
    return 6;
}

const char* LevelWord(QtMsgType type)
{
    switch (type) {
    case QtDebugMsg: return "depuração";
    case QtInfoMsg: return "info";
    case QtWarningMsg: return "aviso";
    case QtCriticalMsg: return "erro";
    case QtFatalMsg: return "fatal";
    }
    return "info";
}

void Handle(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    State& s = TheState();
    std::unique_lock lock(s.mutex);
    QString text = message;
    for (const QString& secret : s.secrets)
        text.replace(secret, QStringLiteral("********"));
    const char* category = context.category ? context.category : "default";
    const bool ours = qstrncmp(category, "kwz.", 4) == 0;
    if (!ours) {
        const QtMessageHandler previous = s.previous;
        // The previous handler runs unlocked: the mutex is not recursive, and a handler that
        // logged something itself would wait for this thread for ever. It gets the masked text.
        lock.unlock();
        if (previous)
            previous(type, context, text);
        return;
    }
    QString oneLine = text;
    // The journal reads a priority prefix on each line, so a message broken over several would
    // lose its level after the first.
    oneLine.replace('\n', ' ');
    if (s.journal) {
        std::fprintf(stderr, "<%d>%s: %s\n", JournalPriority(type), category, oneLine.toLocal8Bit().constData());
    } else if (s.options.window || s.rulesGiven) {
        std::fprintf(stderr, "kwz-client: %s: %s\n", category, oneLine.toLocal8Bit().constData());
    }
    if (s.file)
        s.file->Append(LogSink::FileLine(type, category, oneLine));
    s.last = oneLine;
}

}  // namespace

namespace LogSink {

bool StandardErrorIsJournal()
{
    const QByteArray stream = qgetenv("JOURNAL_STREAM");
    const qsizetype colon = stream.indexOf(':');
    if (colon <= 0)
        return false;
    bool okDevice = false;
    bool okInode = false;
    const qulonglong device = stream.left(colon).toULongLong(&okDevice);
    const qulonglong inode = stream.mid(colon + 1).toULongLong(&okInode);
    struct stat st {};
    // A child process inherits the variable even when its standard error was redirected, so the
    // numbers must match what the descriptor is now: "8:1234" needs device 8 and inode 1234.
    return okDevice && okInode && ::fstat(STDERR_FILENO, &st) == 0 && qulonglong(st.st_dev) == device &&
           qulonglong(st.st_ino) == inode;
}

QString DefaultFile()
{
    QString state = qEnvironmentVariable("XDG_STATE_HOME");
    if (state.isEmpty() || !QDir::isAbsolutePath(state))
        state = QDir::homePath() + QStringLiteral("/.local/state");
    return QDir(state).absoluteFilePath(QStringLiteral("kwz-client/kwz-client.log"));
}

QByteArray FileLine(QtMsgType type, const char* category, const QString& text)
{
    return QDateTime::currentDateTime().toString(Qt::ISODateWithMs).toUtf8() + ' ' + LevelWord(type) + ' ' +
           category + ": " + text.toUtf8();
}

void Install(const Options& options)
{
    State& s = TheState();
    {
        std::lock_guard lock(s.mutex);
        s.options = options;
        s.journal = StandardErrorIsJournal();
        s.rulesGiven = !qEnvironmentVariableIsEmpty("QT_LOGGING_RULES");
        // With the mutex held, a message from another thread waits in Handle until the file is set
        // too. A second Install would get Handle itself back as the previous handler, and foreign
        // lines would then call it without end.
        s.previous = qInstallMessageHandler(Handle);
        if (!options.file.isEmpty()) {
            const QString folder = QFileInfo(options.file).absolutePath();
            QDir().mkpath(folder);
            QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
            s.file = std::make_unique<CappedLogFile>(options.file, options.fileLimit);
        }
    }
}

void Uninstall()
{
    State& s = TheState();
    std::lock_guard lock(s.mutex);
    qInstallMessageHandler(s.previous);
    s.previous = nullptr;
    s.file.reset();
    s.secrets.clear();
    s.options = {};
}

void ToFile(QtMsgType type, const char* category, const QString& text)
{
    State& s = TheState();
    std::lock_guard lock(s.mutex);
    if (!s.file)
        return;
    QString line = text;
    for (const QString& secret : s.secrets)
        line.replace(secret, QStringLiteral("********"));
    line.replace('\n', ' ');
    // Containing is enough, and simplified() evens out runs of spaces: after a last line "falha:
    // sem  rede", the text "sem rede" is skipped.
    if (!s.last.isEmpty() && s.last.simplified().contains(line.simplified()))
        return;  // a start-up failure that a category has just told
    s.file->Append(FileLine(type, category, line));
}

void AddSecret(const QString& secret)
{
    // Replacing an empty text would put the mask between all the characters of a line.
    if (secret.isEmpty())
        return;
    State& s = TheState();
    std::lock_guard lock(s.mutex);
    if (!s.secrets.contains(secret))
        s.secrets.append(secret);
}

}  // namespace LogSink
