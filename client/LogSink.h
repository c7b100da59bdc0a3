#pragma once
// Where the client's log lines go (the categories: toolkit/Log.h).
//
//   - Standard error. When it is the journal (systemd's JOURNAL_STREAM names it), every line
//     with the journal's priority prefix ("<3>", "<4>", "<6>", "<7>"), so journalctl -p
//     tells errors from the rest; otherwise a window's lines all, and a run without a window
//     (--run-report, a scenario, --check) none unless QT_LOGGING_RULES asks for some: such
//     a run says what fails in its own messages, and a script's standard error keeps
//     holding those alone.
//   - For the window, also a file: $XDG_STATE_HOME/kwz-client/kwz-client.log (mode 600),
//     kept under a size: when a line would take it over, it becomes kwz-client.log.1 (the
//     one before is dropped) and a new file begins, so the two never hold more than twice
//     the size.
// Qt's own messages go where they went before, and to the journal with its prefix. No line
// holds a text given to AddSecret (the password, the settings' [database] values).

#include <QByteArray>
#include <QString>
#include <QStringList>

// A file that keeps under `limit` bytes, with one older file beside it.
class CappedLogFile {
public:
    CappedLogFile(const QString& path, qint64 limit);
    // Appends one line (the newline added); false when it cannot be written.
    bool Append(const QByteArray& line);
    const QString& Path() const { return path_; }

private:
    QString path_;
    qint64 limit_;
};

namespace LogSink {

struct Options {
    bool window = false;  // an interactive window: every line to standard error, and the file
    QString file;         // empty: no file
    qint64 fileLimit = 1024 * 1024;
};

// Installs the message handler. Call once, before the Qt application is made.
void Install(const Options& options);
// Puts back the handler that was there before Install, with no file (for the tests).
void Uninstall();
// Texts that no line may hold.
void AddSecret(const QString& secret);
// Whether standard error is the journal's stream (JOURNAL_STREAM="device:inode").
bool StandardErrorIsJournal();
// $XDG_STATE_HOME/kwz-client/kwz-client.log (~/.local/state/...).
QString DefaultFile();
// A line for the file alone (a start-up failure, which standard error shows already).
void ToFile(QtMsgType type, const char* category, const QString& text);
// One line as the file holds it: time, level, category, text.
QByteArray FileLine(QtMsgType type, const char* category, const QString& text);

}  // namespace LogSink
