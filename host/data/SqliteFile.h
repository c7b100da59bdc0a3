#pragma once
// What the data module needs to know about an SQLite file before and while it reads it.
//
// How to open it read only. A file in WAL mode needs its -shm beside it, which SQLite makes
// when the folder can be written, and reads when it is there with its -wal. On read-only
// media neither may hold: such a file opens as immutable (no locks, no -shm), which is exact
// since nothing can change it, as long as no -wal holds changes that immutable would pass
// over. A folder that only this user cannot write is not read-only media: its owner may
// write the file while the client reads, and an immutable reader would then read torn
// pages, so that case is refused with a message saying what would make it readable.
//
// Which file is open. A file moved over the path of the open one leaves the connection on
// the old file; the module compares the path's device and inode with those of the file it
// opened at each use (one stat) and reopens when they differ.

#include <QString>
#include <optional>
#include <sys/types.h>

struct SqliteFileFacts {
    bool wal = false;             // the header says WAL mode (read and write versions 2)
    bool folderWritable = false;  // the -shm could be made beside the file
    bool readOnlyMedia = false;   // the file system is mounted read only
    bool walHasFrames = false;    // a -wal beside the file that is not empty
    bool shmPresent = false;      // a -shm beside the file
};

enum class SqliteOpenMode {
    ReadOnly,   // SQLite's read-only open, with its locks and its -shm
    Immutable,  // read only, no locks, no -shm: for a file that nothing can change
    Refused,    // cannot be read whole; SqliteRefusal says why
};

SqliteOpenMode ChooseSqliteOpenMode(const SqliteFileFacts& facts);
// Why a Refused file cannot be opened and what would make it readable, for the message.
QString SqliteRefusal(const QString& path);
// The facts of the file at path, read from its header, its folder and its companions.
SqliteFileFacts SqliteFileFactsOf(const QString& path);

// The database name and connect options of Qt's SQLite driver for the mode (ReadOnly or
// Immutable), with the driver's busy time-out.
struct SqliteOpenSettings {
    QString databaseName;
    QString connectOptions;
};
SqliteOpenSettings SqliteOpenSettingsFor(const QString& path, SqliteOpenMode mode);

// The device and inode of the file at path; nothing when it cannot be read (gone).
struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    bool operator==(const FileIdentity&) const = default;
};
std::optional<FileIdentity> FileIdentityOf(const QString& path);
