#pragma once
// How the program names, in a user's words, a path that is not a regular file and a failed
// system call: the atomic writer and the bounded reader refuse the same things alike.

#include <QString>

#include <sys/types.h>

// "é uma pasta, não um arquivo", "é um pipe (FIFO), não um arquivo comum", ...
QString NotARegularFile(mode_t mode);
// The system's text for errno `error`, in the user's language when the system has it.
QString SystemReason(int error);
