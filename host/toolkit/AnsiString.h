#pragma once
// An 8-bit text in code page 1252, the form every text of a screen takes in memory.
//
// The screen code compares, joins and stores these texts byte by byte, as its original
// platform did; conversion to Unicode happens only where a text meets Qt or a database
// (ToQString / FromQString). A character that code page 1252 cannot hold becomes "?".
// Literals in C++ source are taken as code page 1252 bytes, so source code keeps to ASCII
// and accented texts come from form files, the catalogue or the database.

#include <QString>
#include <string>

class AnsiString {
public:
    AnsiString() = default;
    AnsiString(const char* bytes) : bytes_(bytes ? bytes : "") {}
    AnsiString(std::string bytes) : bytes_(std::move(bytes)) {}

    static AnsiString FromQString(const QString& text);
    static AnsiString FromUtf8(const std::string& utf8) { return FromQString(QString::fromStdString(utf8)); }
    QString ToQString() const;
    std::string ToUtf8() const { return ToQString().toStdString(); }

    const std::string& Bytes() const { return bytes_; }
    const char* c_str() const { return bytes_.c_str(); }
    int Length() const { return static_cast<int>(bytes_.size()); }
    bool IsEmpty() const { return bytes_.empty(); }
    // 1-based, as the original string type counts.
    AnsiString SubString(int index, int count) const;
    AnsiString Trim() const;

    AnsiString& operator+=(const AnsiString& other)
    {
        bytes_ += other.bytes_;
        return *this;
    }
    friend AnsiString operator+(AnsiString a, const AnsiString& b)
    {
        a += b;
        return a;
    }
    friend bool operator==(const AnsiString& a, const AnsiString& b) = default;
    friend auto operator<=>(const AnsiString& a, const AnsiString& b) = default;

private:
    std::string bytes_;
};

// Code page 1252 mapping of one byte, and back; used by the form reader for #nnn codes.
QChar Cp1252ToUnicode(unsigned char byte);
char UnicodeToCp1252(QChar ch);
