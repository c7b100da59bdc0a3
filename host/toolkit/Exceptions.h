#pragma once
// The exception family of the component library. Everything a handler may raise derives
// from Exception; EAbort is the silent one: it ends an operation whose message the user
// has already seen, and the application's handler swallows it without a word.

#include "toolkit/AnsiString.h"
#include <exception>
#include <string>

class Exception : public std::exception {
public:
    explicit Exception(AnsiString message) : message_(std::move(message)), what_(message_.ToUtf8()) {}
    const AnsiString& Message() const { return message_; }
    const char* what() const noexcept override { return what_.c_str(); }

private:
    AnsiString message_;
    std::string what_;
};

class EAbort : public Exception {
public:
    EAbort() : Exception("Operation aborted") {}
};

// A database failure: its text is the engine's own, shown once by the application handler.
class EDatabaseError : public Exception {
public:
    using Exception::Exception;
};

// A form file that cannot be read: names file, line and the offending name.
class EFormLoadError : public Exception {
public:
    using Exception::Exception;
};
