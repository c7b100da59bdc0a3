#pragma once
// An 8-bit text in code page 1252, the form every text of a screen takes in memory.
//
// The screen code compares, joins and stores these texts byte by byte, as its original
// platform did; conversion to Unicode happens only where a text meets Qt or a database
// (ToQString / FromQString). A character that code page 1252 cannot hold becomes "?".
//
// A literal of the source converts implicitly only when it is ASCII, where its UTF-8 bytes
// and its code page 1252 bytes are the same: the implicit constructor is consteval and
// refuses, when the code is compiled, a literal with any other byte, which it would have
// taken for code page 1252 ("Não" would show "NÃ£o"). An accented literal says what it is:
// AnsiString::FromUtf8("Não"). Bytes that are code page 1252 already, known only at run
// time, come in through FromBytes or a std::string. A literal handed on through a template
// (std::pair's constructor, emplace_back) is a pointer there, no longer a constant: the
// conversion is written where the literal is, AnsiString("T").

#include <QString>
#include <string>
#include <string_view>
#include <variant>

QChar Cp1252ToUnicode(unsigned char byte);
char UnicodeToCp1252(QChar ch);

class AnsiString {
public:
    AnsiString() = default;
    consteval AnsiString(const char* literal) : text_(std::in_place_index<0>, AsciiLiteral(literal)) {}
    AnsiString(std::string bytes) : text_(std::in_place_index<1>, std::move(bytes)) {}

    // Code page 1252 bytes known at run time; a null pointer is the empty text.
    static AnsiString FromBytes(const char* bytes) { return AnsiString(std::string(bytes ? bytes : "")); }
    static AnsiString FromQString(const QString& text);
    // A UTF-8 text, such as an accented literal of the source, converted to code page 1252.
    static AnsiString FromUtf8(std::string_view utf8)
    {
        return FromQString(QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())));
    }
    QString ToQString() const;
    std::string ToUtf8() const { return ToQString().toStdString(); }

    std::string_view Bytes() const
    {
        return text_.index() == 0 ? std::get<0>(text_) : std::string_view(std::get<1>(text_));
    }
    const char* c_str() const { return text_.index() == 0 ? std::get<0>(text_).data() : std::get<1>(text_).c_str(); }
    int Length() const { return static_cast<int>(Bytes().size()); }
    bool IsEmpty() const { return Bytes().empty(); }
    // 1-based, as the original string type counts.
    AnsiString SubString(int index, int count) const;
    AnsiString Trim() const;

    AnsiString& operator+=(const AnsiString& other);
    friend AnsiString operator+(AnsiString a, const AnsiString& b)
    {
        a += b;
        return a;
    }
    friend bool operator==(const AnsiString& a, const AnsiString& b) { return a.Bytes() == b.Bytes(); }
    friend auto operator<=>(const AnsiString& a, const AnsiString& b) { return a.Bytes() <=> b.Bytes(); }

private:
    // Throws, which ends the constant evaluation and so the compilation, at a byte that is
    // not ASCII.
    static consteval std::string_view AsciiLiteral(const char* literal)
    {
        const std::string_view text(literal);
        for (const char c : text)
            if (static_cast<unsigned char>(c) >= 0x80)
                throw "a literal that is not ASCII converts only through AnsiString::FromUtf8";
        return text;
    }

    // A literal's bytes (static storage, NUL-terminated) until the text is changed, else the
    // text's own.
    std::variant<std::string_view, std::string> text_{std::in_place_index<0>, std::string_view("", 0)};
};

// Code page 1252 mapping of one byte, and back; used by the form reader for #nnn codes.
QChar Cp1252ToUnicode(unsigned char byte);
char UnicodeToCp1252(QChar ch);
