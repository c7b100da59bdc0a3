#pragma once
// Whether a file may be trusted by this user: nobody but the user (or root) could have written
// it or put another file in its place.
//
// The path is walked from the root one name at a time, every symbolic link followed where it
// stands (at most 40), so every folder that a name of the path, or of a link's target, is
// looked up in is judged, not only the file's last folder: a link in a private folder to a
// file in a folder all may change, or a private folder under a grandparent that all may
// change, is found out. A folder passes when it belongs to the user or to root and nobody else
// may change it, or when only the sticky bit (as /tmp) keeps others from replacing what is in
// it; the file passes when it belongs to the user or to root and nobody else may change it.

#include <QString>

#include <sys/stat.h>
#include <sys/types.h>

struct PathTrust {
    enum class Verdict { Trusted, Missing, Untrusted };
    Verdict verdict = Verdict::Missing;
    QString resolved;  // the file's own path, every link resolved (Trusted and Untrusted)
    QString reason;    // Untrusted: why, in Portuguese, naming the folder or file at fault
    struct stat fileStat {};  // Trusted: the file's own status
};

// `uid` is the user the file is judged for (the process's effective user).
PathTrust JudgePath(const QString& path, uid_t uid);
