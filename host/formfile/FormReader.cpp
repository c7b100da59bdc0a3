/*
 * Reads the text of a form file into a tree of FormNode by recursive descent, in one pass over the
 * characters. ParseObject reads properties and calls itself for child objects; ParseValue picks
 * the kind of a value from its first character and calls itself for collection items. The methods
 * share a position and a line count, which must move together, so characters that may be line
 * breaks are taken through Next. The first error throws EFormLoadError and no partial tree is
 * returned.
 */
#include "formfile/FormReader.h"
#include "toolkit/Exceptions.h"

#include <QStringList>
#include <cctype>

namespace {

class Parser {
public:
    Parser(const QString& text, std::string file) : text_(text), file_(std::move(file)) {}

    FormNode ParseRoot()
    {
        SkipBlanks();
        FormNode root = ParseObject();
        SkipBlanks();
        if (pos_ < text_.size())
            Fail("text after the last 'end'");
        return root;
    }

private:
    // Reports the line the reader stands on now, which may be below the start of the faulty
    // construct: a missing 'end' is reported at the end of the text.
    [[noreturn]] void Fail(const std::string& what, const std::string& name = {}) const
    {
        std::string msg = file_ + ":" + std::to_string(line_) + ": " + what;
        if (!name.empty())
            msg += " '" + name + "'";
        throw EFormLoadError(AnsiString::FromUtf8(msg));
    }

    // Gives a null character at the end of the text, so comparing it with a bracket or quote is
    // simply false there. Next has no such check: callers make sure a character is left.
    QChar Peek() const { return pos_ < text_.size() ? text_[pos_] : QChar(); }
    bool AtEnd() const { return pos_ >= text_.size(); }
    QChar Next()
    {
        QChar c = text_[pos_++];
        if (c == '\n')
            ++line_;
        return c;
    }

    void SkipBlanks()
    {
        while (!AtEnd()) {
            QChar c = Peek();
            if (c == '\n' || c == ' ' || c == '\t' || c == '\r')
                Next();
            else if (c == '/' && pos_ + 1 < text_.size() && text_[pos_ + 1] == '/') {
                while (!AtEnd() && Peek() != '\n')
                    Next();
            } else
                break;
        }
    }

    // The dot counts as part of a word, so a reference such as dtmDBGeral.adcGeral is read as one
    // identifier.
    static bool IsIdentChar(QChar c) { return c.isLetterOrNumber() || c == '_' || c == '.'; }

    std::string Identifier()
    {
        SkipBlanks();
        if (AtEnd() || !(Peek().isLetter() || Peek() == '_'))
            Fail("identifier expected");
        // One conversion of the whole word (no identifier character is a line break, so the
        // line count stays as it is): a form file is thousands of words.
        const qsizetype start = pos_;
        while (!AtEnd() && IsIdentChar(text_[pos_]))
            ++pos_;
        return QStringView(text_).sliced(start, pos_ - start).toUtf8().toStdString();
    }

    void Expect(QChar c)
    {
        SkipBlanks();
        if (AtEnd() || Peek() != c)
            Fail(std::string("'") + static_cast<char>(c.unicode()) + "' expected");
        Next();
    }

    FormNode ParseObject()
    {
        const Nesting nesting(*this);
        FormNode node;
        node.line = line_;
        const std::string word = Identifier();
        if (word == "inherited")
            node.inherited = true;
        else if (word != "object")
            Fail("'object' or 'inherited' expected, found", word);
        const std::string first = Identifier();
        SkipBlanks();
        // Without a colon the single word is the class and the object stays unnamed: 'object
        // TPage' gives className TPage and an empty name.
        if (Peek() == ':') {
            Next();
            node.name = first;
            node.className = Identifier();
        } else {
            node.className = first;
        }
        for (;;) {
            SkipBlanks();
            if (AtEnd())
                Fail("'end' expected for", node.name.empty() ? node.className : node.name);
            // A word here may open a child object or name a property. For a child the position and
            // the line both go back, since ParseObject reads the keyword again itself; restoring
            // only the position would count line breaks twice.
            const qsizetype save = pos_;
            const int saveLine = line_;
            const std::string word2 = Identifier();
            if (word2 == "end")
                break;
            if (word2 == "object" || word2 == "inherited") {
                pos_ = save;
                line_ = saveLine;
                node.children.push_back(ParseObject());
                continue;
            }
            FormValue::Property prop;
            prop.name = word2;
            prop.line = saveLine;
            Expect('=');
            prop.value = ParseValue();
            node.properties.push_back(std::move(prop));
        }
        return node;
    }

    FormValue ParseValue()
    {
        const Nesting nesting(*this);
        SkipBlanks();
        FormValue v;
        // The value's own line, which can be below the property's when the value starts on the
        // next line.
        v.line = line_;
        if (AtEnd())
            Fail("value expected");
        QChar c = Peek();
        if (c == '\'' || c == '#') {
            v.kind = FormValue::Kind::String;
            v.string = ParseStringExpression();
        } else if (c == '-' || c.isDigit()) {
            v.kind = FormValue::Kind::Integer;
            QString digits;
            // The first character is taken unseen, as it is either the minus or a digit. Only
            // whole numbers are read: in 1.5 the value ends at 1, and the dot then fails as the
            // start of the next word.
            digits.append(Next());
            while (!AtEnd() && Peek().isDigit())
                digits.append(Next());
            bool ok = false;
            v.integer = digits.toLongLong(&ok);
            // Reached by a lone '-' and by a number that does not fit in 64 bits.
            if (!ok)
                Fail("bad number", digits.toStdString());
        } else if (c == '[') {
            v.kind = FormValue::Kind::Set;
            Next();
            for (;;) {
                SkipBlanks();
                // An empty set [] ends here at once. At the end of the text neither this nor the
                // comma matches, and Identifier reports the error, so the loop cannot run on.
                if (Peek() == ']') {
                    Next();
                    break;
                }
                v.set.push_back(Identifier());
                SkipBlanks();
                if (Peek() == ',')
                    Next();
            }
        } else if (c == '(') {
            v.kind = FormValue::Kind::StringList;
            Next();
            for (;;) {
                SkipBlanks();
                if (AtEnd())
                    Fail("')' expected");
                if (Peek() == ')') {
                    Next();
                    break;
                }
                // Entries have no separator: 'a' 'b' gives two strings, while 'a' + 'b' gives one,
                // because only a plus sign carries an expression on past a blank.
                v.strings.push_back(ParseStringExpression());
            }
        } else if (c == '<') {
            v.kind = FormValue::Kind::Collection;
            Next();
            for (;;) {
                SkipBlanks();
                if (Peek() == '>') {
                    Next();
                    break;
                }
                // Each entry runs from 'item' to its own 'end', with name = value lines between
                // them, and '>' closes the collection. The values go through ParseValue, so an
                // item can hold a collection of its own.
                if (Identifier() != "item")
                    Fail("'item' expected");
                std::vector<FormValue::Property> item;
                for (;;) {
                    SkipBlanks();
                    const int l = line_;
                    const std::string name = Identifier();
                    if (name == "end")
                        break;
                    Expect('=');
                    item.push_back({name, ParseValue(), l});
                }
                v.items.push_back(std::move(item));
            }
        } else if (c.isLetter() || c == '_') {
            v.kind = FormValue::Kind::Identifier;
            v.identifier = Identifier();
        } else {
            Fail("value expected");
        }
        return v;
    }

    // 'abc'#243'def' + 'more', possibly across lines; quoted text is UTF-8 in the file and
    // becomes code page 1252, #nnn is a code-page byte.
    AnsiString ParseStringExpression()
    {
        std::string bytes;
        for (;;) {
            SkipBlanks();
            // Reset for each round, so that a plus sign with no string after it fails instead of
            // being passed over.
            bool any = false;
            // Blanks are not skipped between these pieces: quoted text and character codes belong
            // together only when they touch.
            while (!AtEnd() && (Peek() == '\'' || Peek() == '#')) {
                any = true;
                if (Peek() == '#') {
                    Next();
                    QString digits;
                    while (!AtEnd() && Peek().isDigit())
                        digits.append(Next());
                    const int code = digits.toInt();
                    if (digits.isEmpty() || code > 255)
                        Fail("bad character code");
                    // The code goes in as a raw byte, past the conversion that quoted text gets
                    // below.
                    bytes.push_back(static_cast<char>(code));
                } else {
                    Next();
                    QString piece;
                    for (;;) {
                        if (AtEnd() || Peek() == '\n')
                            Fail("unterminated string");
                        QChar ch = Next();
                        if (ch == '\'') {
                            // Two quotes in a row stand for one quote inside the string: 'it''s'
                            // gives it's, and '''' gives a single quote.
                            if (Peek() == '\'') {
                                Next();
                                piece.append('\'');
                                continue;
                            }
                            break;
                        }
                        piece.append(ch);
                    }
                    bytes += AnsiString::FromQString(piece).Bytes();
                }
            }
            if (!any)
                Fail("string expected");
            SkipBlanks();
            if (Peek() == '+') {
                Next();
                continue;
            }
            return AnsiString(bytes);
        }
    }

    // Held by reference, not copied: the caller's text must outlive the parser, as it does in
    // ParseFormText.
    const QString& text_;
    std::string file_;
    qsizetype pos_ = 0;
    int line_ = 1;
    // Objects inside objects, collections inside collections: a real form nests a dozen
    // deep; a file nested without end would run the reader out of stack.
    static constexpr int kMaxNesting = 200;
    // Objects and values count alike. With the limit at 200, 200 objects inside one another pass
    // while the innermost has no property; a property value there would be level 201 and fails.
    int nesting_ = 0;
    struct Nesting {
        explicit Nesting(Parser& p) : parser(p)
        {
            if (++parser.nesting_ > kMaxNesting) {
                // A constructor that throws gets no destructor call, so the count is taken back
                // here.
                --parser.nesting_;
                parser.Fail("nested more than " + std::to_string(kMaxNesting) + " deep");
            }
        }
        ~Nesting() { --parser.nesting_; }
        Parser& parser;
    };
};

}  // namespace

FormNode ParseFormText(const QString& text, const std::string& fileName)
{
    Parser parser(text, fileName);
    return parser.ParseRoot();
}
