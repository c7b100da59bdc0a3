/*
 * Turns the text of a scenario into ScenarioStep values, one for each line that holds words.
 * ParseScenario cuts the text into lines, SplitScenarioLine cuts a line into words and notes which
 * were quoted, and ParseScenarioLine hands these to ParseCheck after `expect` and to ParseAction
 * otherwise. A malformed line does not stop the reading: it becomes a step of kind Invalid with
 * its line number and reason, and the lines after it are still parsed. Nothing is run here; the
 * steps only carry names, texts and numbers.
 */
#include "scenario/ScenarioParser.h"

#include <QRegularExpression>
#include <cstring>
#include <map>

namespace {

using Words = std::vector<ScenarioWord>;

// A quoted word is never a keyword, so a value that looks like syntax, such as "=" or "null", can
// be written as a text by quoting it.
bool Is(const ScenarioWord& word, const char* keyword)
{
    return !word.quoted && word.text == QLatin1String(keyword);
}

bool IsEquals(const ScenarioWord& word)
{
    return Is(word, "=");
}

// A count or a row number as written: digits only.
bool Number(const ScenarioWord& word, int minimum, int* out)
{
    // Nine digits at most, so the largest value, 999999999, fits an int and toInt cannot overflow.
    // A sign, a blank or a tenth digit makes the word no number. `out` is written before the
    // minimum is tested, so it can change even when the result is false.
    static const QRegularExpression digits(QStringLiteral("^\\d{1,9}$"));
    if (!digits.match(word.text).hasMatch())
        return false;
    *out = word.text.toInt();
    return *out >= minimum;
}

// One of the words the format allows for a check's value (ran, minimized...).
bool OneOf(const ScenarioWord& word, const QStringList& allowed)
{
    // Case counts, quotes do not: "ran" in quotes is accepted like the bare word.
    return allowed.contains(word.text);
}

// Starts from a fresh step, so fields that a caller had already filled do not reach the result.
ScenarioStep Invalid(int line, const QString& why)
{
    ScenarioStep s;
    s.line = line;
    s.kind = StepKind::Invalid;
    s.error = why;
    return s;
}

// The form is set between backquotes. That is why a usage naming two forms has backquotes of its
// own in the middle: they close the first form and open the second.
QString Usage(const char* form)
{
    return QStringLiteral("malformed step, expected `%1`").arg(QLatin1String(form));
}

// Steps that act: everything but `expect`.
ScenarioStep ParseAction(const Words& w, int line)
{
    const QString& verb = w[0].text;
    ScenarioStep s;
    s.line = line;
    // The number of words after the verb. The verb itself is there, as ParseScenarioLine turns
    // away a line without words.
    const auto argc = w.size() - 1;
    // This helper and the next fill the shared `s` and return a copy of it; with the wrong number
    // of words they return an Invalid step and leave `s` alone.
    const auto plain = [&](StepKind kind, const char* form) {
        if (argc != 0)
            return Invalid(line, Usage(form));
        s.kind = kind;
        return s;
    };
    const auto oneWord = [&](StepKind kind, const char* form) {
        if (argc != 1)
            return Invalid(line, Usage(form));
        s.kind = kind;
        // The word goes into both fields, so one helper serves steps that name something (`focus
        // NAME`) and steps that carry a text (`type TEXT`).
        s.name = w[1].text;
        s.text = w[1].text;
        return s;
    };

    if (verb == QLatin1String("open")) {
        // The code may be left out, and then the step's name stays empty.
        if (argc > 1)
            return Invalid(line, Usage("open [CODE]"));
        s.kind = StepKind::Open;
        if (argc == 1)
            s.name = w[1].text;
        return s;
    }
    // The steps of no word or of one: the verb, the step, how many words, the usage shown.
    struct SimpleStep {
        const char* verb;
        StepKind kind;
        int words;
        const char* usage;
    };
    static constexpr SimpleStep kSimpleSteps[] = {
        {"close", StepKind::Close, 0, "close"},         {"minimize", StepKind::Minimize, 0, "minimize"},
        {"clear", StepKind::Clear, 0, "clear"},         {"cancel", StepKind::Cancel, 0, "cancel"},
        {"report", StepKind::Report, 0, "report"},      {"focus", StepKind::Focus, 1, "focus NAME"},
        {"click", StepKind::Click, 1, "click NAME"},    {"type", StepKind::Type, 1, "type TEXT"},
        {"paste", StepKind::Paste, 1, "paste TEXT"},    {"mark", StepKind::Mark, 1, "mark NAME"},
    };
    // The table is searched before the longer verbs below, so a verb listed in it does not reach
    // them.
    for (const SimpleStep& step : kSimpleSteps)
        if (verb == QLatin1String(step.verb))
            return step.words == 0 ? plain(step.kind, step.usage) : oneWord(step.kind, step.usage);
    if (verb == QLatin1String("shot")) {
        // `shot preview FILE.png` pictures the report preview opened last instead, and
        // `shot list FILE.png` the open list, `shot client FILE.png` the client's whole window.
        if (argc == 2 && (w[1].text == QLatin1String("preview") || w[1].text == QLatin1String("list") ||
                          w[1].text == QLatin1String("client"))) {
            s.kind = StepKind::Shot;
            s.name = w[1].text;
            s.text = w[2].text;
        } else {
            // Two words whose first is none of the three also come here, and oneWord turns them
            // down with the usage.
            s = oneWord(StepKind::Shot, "shot FILE.png");
        }
        // oneWord may have returned an Invalid step; the test of the kind keeps its usage message
        // from being replaced by this one. The ending is compared without case, so FILE.PNG is
        // accepted.
        if (s.kind == StepKind::Shot && !s.text.endsWith(QLatin1String(".png"), Qt::CaseInsensitive))
            return Invalid(line, QStringLiteral("a picture is saved as .png: %1").arg(s.text));
        return s;
    }
    if (verb == QLatin1String("key")) {
        if (argc != 1)
            return Invalid(line, Usage("key KEY"));
        if (!ScenarioKey(w[1].text, &s.key, &s.modifiers))
            return Invalid(line, QStringLiteral("unknown key \"%1\"").arg(w[1].text));
        s.kind = StepKind::Key;
        s.name = w[1].text;
        return s;
    }
    if (verb == QLatin1String("select")) {
        if (argc != 2)
            return Invalid(line, Usage("select NAME TEXT"));
        s.kind = StepKind::Select;
        s.name = w[1].text;
        s.text = w[2].text;
        return s;
    }
    if (verb == QLatin1String("pick")) {
        // "pick 1,3" as the format writes it; "pick 1, 3" and "pick 1 3" mean the same.
        QStringList parts;
        // `pick 1, 3` arrives as the words "1," and "3"; splitting and dropping the empty part
        // gives 1 and 3, the same as for "1,3".
        for (size_t i = 1; i < w.size(); ++i)
            parts += w[i].text.split(',', Qt::SkipEmptyParts);
        if (parts.isEmpty())
            return Invalid(line, Usage("pick ROW[,ROW...]"));
        for (const QString& part : parts) {
            int row = 0;
            // Number takes a word, so the part is wrapped as an unquoted one. Trimming allows for
            // blanks inside a quoted list such as "1, 3".
            if (!Number({part.trimmed(), false}, 1, &row))
                return Invalid(line, QStringLiteral("a row is a number from 1: \"%1\"").arg(part));
            // Rows stay counted from 1, in the order written and with repeats kept.
            s.rows.push_back(row);
        }
        s.kind = StepKind::Pick;
        return s;
    }
    if (verb == QLatin1String("preview")) {
        // The report preview opened last, as its tool bar's buttons: `preview last`,
        // `preview csv FILE.csv` (the CSV button with FILE as the answer to its dialog),
        // `preview close`.
        // `preview pdf|xlsx|save-csv` press the tool bar's button, which asks for the file in
        // its dialog (answered by the next steps).
        static const QStringList buttons = {QStringLiteral("last"), QStringLiteral("close"), QStringLiteral("pdf"),
                                            QStringLiteral("xlsx"), QStringLiteral("save-csv")};
        // `csv` is not among the buttons, so `preview csv` without its file falls through to the
        // usage.
        if (argc == 1 && buttons.contains(w[1].text)) {
            s.kind = StepKind::Preview;
            s.name = w[1].text;
            return s;
        }
        if (argc == 2 && w[1].text == QLatin1String("csv")) {
            s.kind = StepKind::Preview;
            s.name = w[1].text;
            s.text = w[2].text;
            return s;
        }
        return Invalid(line, Usage("preview last|close|pdf|xlsx|save-csv, preview csv FILE"));
    }
    if (verb == QLatin1String("filters")) {
        // Filter sets, by the screen's own actions: the name comes from the step, not from
        // the dialog that asks a user for it.
        static const std::map<QString, int> words = {
            {QStringLiteral("save"), 1},   {QStringLiteral("save-rules"), 1}, {QStringLiteral("load"), 1},
            {QStringLiteral("rename"), 2},
            {QStringLiteral("delete"), 1}, {QStringLiteral("restore"), 0}, {QStringLiteral("restore-at-opening"), 1}};
        // The map tells how many words follow each action. For a bare `filters` there is no w[1]
        // to read, so the search is skipped and counts as not found.
        const auto found = argc >= 1 ? words.find(w[1].text) : words.end();
        // argc also counts the action itself, hence the 1: `filters rename A B` has argc 3, which
        // is 2 + 1. `found` is tested first because the end of the map must not be read.
        if (found == words.end() || argc != static_cast<size_t>(found->second) + 1)
            return Invalid(line,
                           Usage("filters save NAME | save-rules NAME | load NAME-OR-FILE | rename OLD NEW | delete NAME | restore | "
                                 "restore-at-opening on|off"));
        if (found->first == QLatin1String("restore-at-opening") && w[2].text != QLatin1String("on") &&
            w[2].text != QLatin1String("off"))
            return Invalid(line, Usage("filters restore-at-opening on|off"));
        s.kind = StepKind::Filters;
        s.name = w[1].text;
        // Only the words after the action are kept, so for `rename` the old name is texts[0] and
        // the new one texts[1].
        for (size_t i = 2; i < w.size(); ++i)
            s.texts << w[i].text;
        return s;
    }
    if (verb == QLatin1String("declare")) {
        s.kind = StepKind::Declare;
        // Any number of words is accepted, even none; nothing is checked about them here.
        for (size_t i = 1; i < w.size(); ++i)
            s.texts << w[i].text;
        return s;
    }
    return Invalid(line, QStringLiteral("unknown step \"%1\"").arg(verb));
}

// Reads `expect ...` by trying the forms in turn: first NAME.PROP, then the table of simple
// checks, then the forms with words of their own. Each form tests the number of words before it
// looks at them, so no index passes the end of the line. A number is written straight into `s`,
// which is dropped if the form then fails.
ScenarioStep ParseCheck(const Words& w, int line)
{
    ScenarioStep s;
    s.line = line;
    // Counts `expect` as well: `expect rows = 3` has 4 words.
    const auto n = w.size();
    if (n < 2)
        return Invalid(line, Usage("expect WHAT = VALUE"));
    const ScenarioWord& what = w[1];

    // expect NAME.PROP = VALUE
    if (!what.quoted && what.text.contains('.')) {
        // Cut at the first dot, so a property can hold more of them: `A.B.C` gives the name A and
        // the property B.C. A first dot at either end of the word would leave one side empty and
        // is refused.
        const qsizetype dot = what.text.indexOf('.');
        if (n != 4 || !IsEquals(w[2]) || dot == 0 || dot == what.text.size() - 1)
            return Invalid(line, Usage("expect NAME.PROP = VALUE"));
        s.kind = StepKind::ExpectProperty;
        s.name = what.text.left(dot);
        s.property = what.text.mid(dot + 1);
        s.text = w[3].text;
        return s;
    }

    // The checks of the form `expect WHAT = VALUE` and the values they allow.
    struct Simple {
        StepKind kind;
        const char* form;
        QStringList values;  // empty: any text
        // When set, the value must be a whole number from 0 and is stored in the step's number
        // too.
        bool number = false;
    };
    // Built once, at the first check parsed. An entry gives the step's kind, the usage shown for a
    // malformed line and the values accepted.
    static const std::map<QString, Simple> simple = {
        {QStringLiteral("focus"), {StepKind::ExpectFocus, "expect focus = NAME", {}}},
        {QStringLiteral("title"), {StepKind::ExpectTitle, "expect title = TEXT", {}}},
        {QStringLiteral("rows"), {StepKind::ExpectRows, "expect rows = N", {}, true}},
        {QStringLiteral("screens"), {StepKind::ExpectScreens, "expect screens = N", {}, true}},
        {QStringLiteral("report"), {StepKind::ExpectReport, "expect report = ran|stopped", {"ran", "stopped"}}},
        {QStringLiteral("window"),
         {StepKind::ExpectWindow, "expect window = normal|minimized|closed", {"normal", "minimized", "closed"}}},
        {QStringLiteral("cursor"),
         {StepKind::ExpectCursor, "expect cursor = default|hourglass", {"default", "hourglass"}}},
        // The client's status line (its message on the left; empty when it shows none).
        {QStringLiteral("status"), {StepKind::ExpectStatus, "expect status = TEXT", {}}},
        // No two shortcuts that reach the focused control are alike.
        {QStringLiteral("shortcuts"), {StepKind::ExpectShortcuts, "expect shortcuts = distinct", {"distinct"}}},
        // The client's window with its frame (title bar, borders) lies on the screen's free area.
        {QStringLiteral("frame"), {StepKind::ExpectFrame, "expect frame = inside", {"inside"}}},
    };
    if (!what.quoted) {
        if (auto it = simple.find(what.text); it != simple.end()) {
            const Simple& form = it->second;
            if (n != 4 || !IsEquals(w[2]))
                return Invalid(line, Usage(form.form));
            // Refused here, a misspelt word such as `expect report = runs` is reported as
            // malformed instead of failing later as a wrong value.
            if (!form.values.isEmpty() && !OneOf(w[3], form.values))
                return Invalid(line, Usage(form.form));
            if (form.number && !Number(w[3], 0, &s.number))
                return Invalid(line, Usage(form.form));
            s.kind = form.kind;
            s.text = w[3].text;
            return s;
        }
    }

    if (Is(what, "message")) {
        // `=` asks for the whole text and `~` for a part of it; quoted, neither is an operator.
        if (n != 4 || !(IsEquals(w[2]) || Is(w[2], "~")))
            return Invalid(line, Usage("expect message = TEXT` or `expect message ~ TEXT"));
        s.kind = StepKind::ExpectMessage;
        s.match = IsEquals(w[2]) ? ScenarioStep::Match::Equals : ScenarioStep::Match::Contains;
        s.text = w[3].text;
        return s;
    }
    if (Is(what, "row")) {
        // Five words at least, so a row needs one text or more. In `expect row 2 = A B` the texts
        // start at index 4.
        if (n < 5 || !Number(w[2], 1, &s.number) || !IsEquals(w[3]))
            return Invalid(line, Usage("expect row N = TEXT TEXT ..."));
        s.kind = StepKind::ExpectRow;
        for (size_t i = 4; i < n; ++i)
            s.texts << w[i].text;
        return s;
    }
    if (Is(what, "cell")) {
        // The label is a single word, so a heading with a blank in it has to be quoted.
        if (n != 6 || !Number(w[2], 1, &s.number) || !IsEquals(w[4]))
            return Invalid(line, Usage("expect cell N LABEL = TEXT"));
        s.kind = StepKind::ExpectCell;
        s.name = w[3].text;
        s.text = w[5].text;
        return s;
    }
    // expect preview rows = N, expect preview cell N HEADING = TEXT: the report's result as
    // the last preview shows it.
    if (Is(what, "preview")) {
        // This form and the next are told apart by their word count and third word; a line that
        // fits none of the preview forms gets the shared usage at the end.
        if (n == 5 && Is(w[2], "rows") && IsEquals(w[3]) && Number(w[4], 0, &s.number)) {
            s.kind = StepKind::ExpectPreviewRows;
            s.text = w[4].text;
            return s;
        }
        if (n == 7 && Is(w[2], "cell") && Number(w[3], 1, &s.number) && IsEquals(w[5])) {
            s.kind = StepKind::ExpectPreviewCell;
            s.name = w[4].text;
            s.text = w[6].text;
            return s;
        }
        // expect preview page|zoom|status|hidden|window = TEXT: what the preview's window shows;
        // expect preview file = NAME: the name its save offers.
        static const QStringList states = {QStringLiteral("page"),   QStringLiteral("zoom"),   QStringLiteral("status"),
                                           QStringLiteral("hidden"), QStringLiteral("window"), QStringLiteral("file")};
        if (n == 5 && !w[2].quoted && states.contains(w[2].text) && (IsEquals(w[3]) || Is(w[3], "~"))) {
            s.kind = StepKind::ExpectPreviewState;
            s.name = w[2].text;
            s.match = IsEquals(w[3]) ? ScenarioStep::Match::Equals : ScenarioStep::Match::Contains;
            s.text = w[4].text;
            return s;
        }
        return Invalid(line, Usage("expect preview rows = N`, `expect preview cell N HEADING = TEXT` or "
                                   "`expect preview page|zoom|status|hidden|window|file = TEXT"));
    }
    if (Is(what, "param")) {
        // This form has no `=`, hence four words and not five. It leaves the step's text empty.
        if (n == 4 && Is(w[3], "absent")) {
            s.kind = StepKind::ExpectParam;
            s.name = w[2].text;
            s.match = ScenarioStep::Match::Absent;
            return s;
        }
        if (n != 5 || !IsEquals(w[3]))
            return Invalid(line, Usage("expect param NAME = TEXT` or `expect param NAME absent"));
        s.kind = StepKind::ExpectParam;
        s.name = w[2].text;
        s.text = w[4].text;
        // Unquoted, null is the null value; "null" in quotes is the text.
        s.match = Is(w[4], "null") ? ScenarioStep::Match::Null : ScenarioStep::Match::Equals;
        return s;
    }
    if (Is(what, "var")) {
        if (n != 5 || !IsEquals(w[3]))
            return Invalid(line, Usage("expect var NAME = TEXT"));
        s.kind = StepKind::ExpectVar;
        s.name = w[2].text;
        s.text = w[4].text;
        return s;
    }
    // A quoted check name such as "rows" ends here too, since each test above accepts the bare
    // word only.
    return Invalid(line, QStringLiteral("unknown check \"%1\"").arg(what.text));
}

}  // namespace

// Returns the words of one line, or none when the line is malformed, with the reason in `error`.
// `error` may be null, but then a malformed line looks the same as a blank one.
std::vector<ScenarioWord> SplitScenarioLine(const QString& line, QString* error)
{
    std::vector<ScenarioWord> words;
    qsizetype i = 0;
    const qsizetype n = line.size();
    while (i < n) {
        const QChar c = line[i];
        if (c.isSpace()) {
            ++i;
            continue;
        }
        // Outside quotes this starts a comment, even when glued to a word: `click OK#x` gives
        // `click` and `OK`. Inside quotes it is an ordinary character.
        if (c == '#')
            break;
        ScenarioWord word;
        if (c == '"') {
            // Noted before any text is read, so "" gives a word too: an empty text, not a missing
            // one.
            word.quoted = true;
            ++i;
            bool closed = false;
            while (i < n) {
                // Moves past the character it takes, so after the closing quote `i` stands on the
                // character behind it, which the test for a blank below relies on.
                const QChar q = line[i++];
                if (q == '"') {
                    closed = true;
                    break;
                }
                if (q == '\\') {
                    // The character after the backslash is taken as it is: "a\"b" gives a"b. A
                    // backslash meant as text has to be doubled, as in "C:\\TEMP", and one at the
                    // end of the line is an error.
                    if (i >= n || (line[i] != '"' && line[i] != '\\')) {
                        if (error)
                            *error = QStringLiteral("unknown escape in quoted text: only \\\" and \\\\ are allowed");
                        return {};
                    }
                    word.text += line[i++];
                    continue;
                }
                word.text += q;
            }
            if (!closed) {
                if (error)
                    *error = QStringLiteral("quoted text without its closing quote");
                return {};
            }
            // A quote glued to the next word ("a"b) is a typing error, not a new word.
            if (i < n && !line[i].isSpace() && line[i] != '#') {
                if (error)
                    *error = QStringLiteral("a quoted text must be followed by a blank");
                return {};
            }
        } else {
            // The first character is neither blank, quote nor comment sign here, so the word gets
            // at least one character and the outer loop moves on.
            while (i < n && !line[i].isSpace() && line[i] != '#') {
                if (line[i] == '"') {
                    if (error)
                        *error = QStringLiteral("a quote inside a word: quote the whole text");
                    return {};
                }
                word.text += line[i++];
            }
        }
        words.push_back(std::move(word));
    }
    return words;
}

// `blank` must not be null. It becomes true only for a line with neither words nor an error, and
// the Invalid step returned then has no reason and is meant to be dropped; a malformed line leaves
// it false, so that its step is kept.
ScenarioStep ParseScenarioLine(const QString& line, int lineNumber, bool* blank)
{
    QString error;
    const Words words = SplitScenarioLine(line, &error);
    *blank = words.empty() && error.isEmpty();
    if (!error.isEmpty())
        return Invalid(lineNumber, error);
    if (words.empty())
        return Invalid(lineNumber, QString());
    // Without this a quoted first word would pass as a verb, since the tests below compare its
    // text alone.
    if (words[0].quoted)
        return Invalid(lineNumber, QStringLiteral("a step starts with its name, not with a quoted text"));
    if (words[0].text == QLatin1String("expect"))
        return ParseCheck(words, lineNumber);
    return ParseAction(words, lineNumber);
}

std::vector<ScenarioStep> ParseScenario(const QString& text)
{
    std::vector<ScenarioStep> steps;
    QString body = text;
    // A byte order mark is not a blank, so it would stick to the first word and make that step
    // unknown.
    if (body.startsWith(QChar(0xFEFF)))
        body.remove(0, 1);
    // Empty lines stay in the list, so the index plus 1 is the line's number in the text.
    const QStringList lines = body.split('\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QString line = lines[i];
        // Files with Windows line ends keep a carriage return after the split.
        if (line.endsWith('\r'))
            line.chop(1);
        bool blank = false;
        ScenarioStep step = ParseScenarioLine(line, int(i + 1), &blank);
        // Blank and comment lines are dropped, while Invalid steps stay in their place among the
        // others.
        if (!blank)
            steps.push_back(std::move(step));
    }
    return steps;
}

// Looks up a key by its name, with case counting: `Ctrl+A` is known, `Ctrl+a` is not. `key` and
// `modifiers` are written only when the result is true.
bool ScenarioKey(const QString& name, int* key, int* modifiers)
{
    // Built once by the lambda and kept. The second number of a pair is the modifier that the key
    // brings along by itself.
    static const std::map<QString, std::pair<int, int>> keys = [] {
        std::map<QString, std::pair<int, int>> m = {
            {QStringLiteral("Tab"), {Qt::Key_Tab, Qt::NoModifier}},
            // A real keyboard sends Shift+Tab as Backtab with Shift held.
            {QStringLiteral("Backtab"), {Qt::Key_Backtab, Qt::ShiftModifier}},
            {QStringLiteral("Enter"), {Qt::Key_Return, Qt::NoModifier}},
            {QStringLiteral("Escape"), {Qt::Key_Escape, Qt::NoModifier}},
            {QStringLiteral("Delete"), {Qt::Key_Delete, Qt::NoModifier}},
            {QStringLiteral("Backspace"), {Qt::Key_Backspace, Qt::NoModifier}},
            {QStringLiteral("Home"), {Qt::Key_Home, Qt::NoModifier}},
            {QStringLiteral("End"), {Qt::Key_End, Qt::NoModifier}},
            {QStringLiteral("Left"), {Qt::Key_Left, Qt::NoModifier}},
            {QStringLiteral("Right"), {Qt::Key_Right, Qt::NoModifier}},
            {QStringLiteral("Up"), {Qt::Key_Up, Qt::NoModifier}},
            {QStringLiteral("Down"), {Qt::Key_Down, Qt::NoModifier}},
            {QStringLiteral("Space"), {Qt::Key_Space, Qt::NoModifier}},
            {QStringLiteral("PageUp"), {Qt::Key_PageUp, Qt::NoModifier}},
            {QStringLiteral("PageDown"), {Qt::Key_PageDown, Qt::NoModifier}},
            {QStringLiteral("Plus"), {Qt::Key_Plus, Qt::NoModifier}},
            {QStringLiteral("Minus"), {Qt::Key_Minus, Qt::NoModifier}},
        };
        // Qt's codes for these keys follow one another: F5 is Key_F1 + 5 - 1. The digits and
        // letters below are counted on from 0 and A in the same way.
        for (int f = 1; f <= 12; ++f)
            m[QStringLiteral("F%1").arg(f)] = {Qt::Key_F1 + f - 1, Qt::NoModifier};
        for (char c = '0'; c <= '9'; ++c)
            m[QString(QLatin1Char(c))] = {Qt::Key_0 + (c - '0'), Qt::NoModifier};
        for (char c = 'A'; c <= 'Z'; ++c)
            m[QString(QLatin1Char(c))] = {Qt::Key_A + (c - 'A'), Qt::NoModifier};
        return m;
    }();
    // Ctrl+, Alt+ and Shift+ before a key hold those keys down with it: Ctrl+1, Alt+Down.
    static const std::pair<const char*, int> held[] = {
        {"Ctrl+", Qt::ControlModifier}, {"Alt+", Qt::AltModifier}, {"Shift+", Qt::ShiftModifier}};
    QString rest = name;
    int with = 0;
    // Goes round until no prefix is left, so their order is free: `Shift+Ctrl+A` loses `Shift+` in
    // the first round and `Ctrl+` in the second, leaving A with both modifiers set.
    for (bool more = true; more;) {
        more = false;
        // Only a prefix with something behind it is taken off, so a bare `Ctrl+` stays whole and
        // is then found to be unknown.
        for (const auto& [prefix, modifier] : held)
            if (rest.size() > qsizetype(strlen(prefix)) && rest.startsWith(QLatin1String(prefix))) {
                rest.remove(0, qsizetype(strlen(prefix)));
                with |= modifier;
                more = true;
            }
    }
    // Held keys are added to the key's own modifier, so `Ctrl+Backtab` gives Control and Shift
    // together.
    auto it = keys.find(rest);
    // A letter or digit alone is typed, not pressed: `type` sends it.
    if (it == keys.end() || (with == 0 && rest.size() == 1))
        return false;
    *key = it->second.first;
    *modifiers = it->second.second | with;
    return true;
}
