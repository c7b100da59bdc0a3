#include "data/SearchText.h"
#include "toolkit/AnsiString.h"

#include <QRegularExpression>

#include <optional>
#include <sqlite3.h>

namespace {

// Letters of Portuguese and its neighbours that the servers' own LOWER may leave as they are
// (a database in the C locale folds only ASCII), each beside its folded form.
const QString kAccented = QStringLiteral(
    "\u00c1\u00c0\u00c2\u00c3\u00c4\u00c5\u00c9\u00c8\u00ca\u00cb\u00cd\u00cc\u00ce\u00cf\u00d3\u00d2\u00d4\u00d5"
    "\u00d6\u00da\u00d9\u00db\u00dc\u00c7\u00d1\u00dd"
    "\u00e1\u00e0\u00e2\u00e3\u00e4\u00e5\u00e9\u00e8\u00ea\u00eb\u00ed\u00ec\u00ee\u00ef\u00f3\u00f2\u00f4\u00f5"
    "\u00f6\u00fa\u00f9\u00fb\u00fc\u00e7\u00f1\u00fd");
const QString kPlain = QStringLiteral("aaaaaaeeeeiiiiooooouuuucny"
                                      "aaaaaaeeeeiiiiooooouuuucny");

// The folded ASCII letter of U+00C0 to U+00FF (the second byte of their UTF-8 form, 0xC3
// first, less 0x80), or 0 where folding gives something else (ß, æ, ø, þ, ×, ÷): those take
// the general path.
constexpr char kLatin1Folded[64] = {
    'a', 'a', 'a', 'a', 'a', 'a', 0,   'c', 'e', 'e', 'e', 'e', 'i', 'i', 'i', 'i',  // C0-CF
    0,   'n', 'o', 'o', 'o', 'o', 'o', 0,   0,   'u', 'u', 'u', 'u', 'y', 0,   0,    // D0-DF
    'a', 'a', 'a', 'a', 'a', 'a', 0,   'c', 'e', 'e', 'e', 'e', 'i', 'i', 'i', 'i',  // E0-EF
    0,   'n', 'o', 'o', 'o', 'o', 'o', 0,   0,   'u', 'u', 'u', 'u', 'y', 0,   'y',  // F0-FF
};

// The folding of FoldForSearch over UTF-8: ASCII and the Latin-1 letters in one pass over
// the bytes, anything else through QString.
void SqliteFold(sqlite3_context* context, int argc, sqlite3_value** argv)
{
    if (argc != 1 || sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(context);
        return;
    }
    const auto* text = reinterpret_cast<const unsigned char*>(sqlite3_value_text(argv[0]));
    const int bytes = sqlite3_value_bytes(argv[0]);
    char* out = static_cast<char*>(sqlite3_malloc(bytes + 1));
    if (!out) {
        sqlite3_result_error_nomem(context);
        return;
    }
    int n = 0;
    bool general = false;
    for (int i = 0; i < bytes && !general; ++i) {
        const unsigned char c = text[i];
        if (c < 0x80) {
            out[n++] = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : static_cast<char>(c);
        } else if (c == 0xC3 && i + 1 < bytes && text[i + 1] >= 0x80 && text[i + 1] <= 0xBF &&
                   kLatin1Folded[text[i + 1] - 0x80] != 0) {
            out[n++] = kLatin1Folded[text[i + 1] - 0x80];
            ++i;
        } else {
            general = true;
        }
    }
    if (!general) {
        out[n] = 0;
        sqlite3_result_text(context, out, n, sqlite3_free);
        return;
    }
    sqlite3_free(out);
    const QByteArray folded = FoldForSearch(QString::fromUtf8(reinterpret_cast<const char*>(text), bytes)).toUtf8();
    sqlite3_result_text(context, folded.constData(), static_cast<int>(folded.size()), SQLITE_TRANSIENT);
}

}  // namespace

QString FoldForSearch(const QString& text)
{
    const QString decomposed = text.normalized(QString::NormalizationForm_D);
    QString out;
    out.reserve(decomposed.size());
    for (const QChar c : decomposed)
        if (c.category() != QChar::Mark_NonSpacing)
            out.append(c);
    return out.toCaseFolded();
}

QStringList SearchNeedles(const QString& typed)
{
    const QString folded = FoldForSearch(typed);
    if (folded.isEmpty())
        return {};
    QStringList out{folded};
    static const QRegularExpression number(QStringLiteral("^[0-9][0-9./\\- ]*[0-9]$"));
    if (number.match(folded).hasMatch()) {
        QString digits = folded;
        digits.remove(QRegularExpression(QStringLiteral("[^0-9]")));
        if (digits != folded)
            out.append(digits);
    }
    return out;
}

namespace {

// The regular expression of a needle for PostgreSQL: each letter in both cases and with
// every accented letter that folds to it, ASCII digits as they are, anything else literal.
QString NeedlePattern(const QString& needle)
{
    QString pattern;
    for (const QChar c : needle) {
        if (c.isDigit() && c.unicode() < 0x80) {
            pattern += c;
            continue;
        }
        if (c.isLetter()) {
            QString forms = QString(c) + c.toUpper();
            for (qsizetype i = 0; i < kAccented.size(); ++i)
                if (kPlain[i] == c)
                    forms += kAccented[i];
            pattern += '[' + forms + ']';
            continue;
        }
        // A backslash before any other character makes it literal.
        pattern += '\\';
        pattern += c;
    }
    return pattern;
}

// The ILIKE pattern that every text matching NeedlePattern(needle) matches too: one pattern
// character for each needle character, the character itself where the expression takes it
// or its ASCII capital only (ILIKE folds ASCII case in every locale), `_` elsewhere (an
// accented or non-ASCII letter), wildcards and the escape taken literally. Nothing when no
// character is kept, since such a pattern lets every long enough text through.
std::optional<QString> NeedleLikePattern(const QString& needle)
{
    QString like = QStringLiteral("%");
    bool kept = false;
    for (const QChar c : needle) {
        const bool asciiLetter = c.unicode() < 0x80 && c.isLetter();
        if (c.isLetter() && !(asciiLetter && c.isLower() && !kPlain.contains(c))) {
            like += '_';
            continue;
        }
        if (c == '%' || c == '_' || c == '\\')
            like += '\\';
        like += c;
        kept = true;
    }
    if (!kept)
        return std::nullopt;
    return like + '%';
}

}  // namespace

SearchCondition ContainsCondition(SqlDialect dialect, const QString& column, const QStringList& needles)
{
    SearchCondition out;
    QStringList alternatives;
    for (const QString& needle : needles) {
        switch (dialect) {
        case SqlDialect::Sqlite:
            alternatives << QStringLiteral("instr(kwz_fold(%1), ?) > 0").arg(column);
            out.values << needle;
            break;
        case SqlDialect::PostgreSql:
            if (const std::optional<QString> like = NeedleLikePattern(needle)) {
                alternatives << QStringLiteral("(CAST(%1 AS TEXT) ILIKE ? AND CAST(%1 AS TEXT) ~ ?)").arg(column);
                out.values << *like;
            } else {
                alternatives << QStringLiteral("CAST(%1 AS TEXT) ~ ?").arg(column);
            }
            out.values << NeedlePattern(needle);
            break;
        case SqlDialect::Firebird:
            // The connection's WIN1252 cannot hold it ("Cannot transliterate character
            // between character sets"): a text no column of it holds, so it finds nothing.
            if (AnsiString::FromQString(needle).ToQString() != needle) {
                alternatives << QStringLiteral("1 = 0");
                break;
            }
            alternatives << QStringLiteral("CAST(%1 AS VARCHAR(8191) CHARACTER SET WIN1252) COLLATE WIN_PTBR "
                                           "CONTAINING CAST(? AS VARCHAR(8191) CHARACTER SET WIN1252)")
                                .arg(column);
            out.values << needle;
            break;
        }
    }
    out.sql = alternatives.isEmpty() ? QStringLiteral("1 = 1") : '(' + alternatives.join(QStringLiteral(" OR ")) + ')';
    return out;
}

bool RegisterSqliteFold(void* handle)
{
    auto* db = static_cast<sqlite3*>(handle);
    return db && sqlite3_create_function_v2(db, "kwz_fold", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, &SqliteFold,
                                            nullptr, nullptr, nullptr) == SQLITE_OK;
}
