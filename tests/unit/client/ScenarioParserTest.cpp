/*
 * Tests the scenario language from the smallest piece up: splitting a line into words, turning one
 * line into a step, naming keys, and parsing a whole text into numbered steps. The first three are
 * driven by tables, each row holding an input and what must come out of it. Errors do not stop the
 * parser: a bad line becomes a step of kind Invalid that carries its message and line number, and
 * the lines after it are still parsed.
 */
#include "scenario/ScenarioParser.h"
#include "NamedRow.h"

#include <gtest/gtest.h>

#include <ostream>

namespace {

// One line to split, with either the words it must give or part of the error it must report. Rows
// with an error leave the words empty.
struct WordsCase {
    const char* line;
    std::vector<std::pair<const char*, bool>> words;  // text, quoted
    const char* error;                                // part of the error; nullptr: none
};

// Lets GoogleTest print the scenario line when a case fails, in place of the struct's raw bytes.
// It has to stay in the namespace of the struct to be found.
std::ostream& operator<<(std::ostream& os, const WordsCase& c)
{
    return os << c.line;
}

class SplitLine : public ::testing::TestWithParam<WordsCase> {};

TEST_P(SplitLine, GivesTheWordsOrTheError)
{
    const WordsCase& c = GetParam();
    QString error;

    const auto words = SplitScenarioLine(QString::fromUtf8(c.line), &error);

    // On an error the words read before the fault are dropped too: type "a\n" yields no words at
    // all, not a lone type.
    if (c.error) {
        EXPECT_TRUE(error.contains(QString::fromUtf8(c.error))) << error.toStdString();
        EXPECT_TRUE(words.empty());
        return;
    }
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    // Stops here on a wrong count, since the loop indexes both lists by the same position.
    ASSERT_EQ(words.size(), c.words.size());
    for (size_t i = 0; i < words.size(); ++i) {
        EXPECT_EQ(words[i].text.toStdString(), c.words[i].first) << "word " << i;
        EXPECT_EQ(words[i].quoted, c.words[i].second) << "word " << i;
    }
}

// Blanks and tabs separate words, and a # outside quotes ends the line even in the middle of a
// word, so type 1#2 gives type and 1. Inside quotes a # is plain text and a backslash may stand
// only before a quote or another backslash. A backslash as the very last character is reported as
// an unknown escape, not as a missing closing quote. An empty pair of quotes still counts as a
// word, with the quoted flag set.
INSTANTIATE_TEST_SUITE_P(
    Quoting, SplitLine,
    ::testing::Values(
        WordsCase{"type 1", {{"type", false}, {"1", false}}, nullptr},
        WordsCase{"  type\t\t1  ", {{"type", false}, {"1", false}}, nullptr},
        WordsCase{"type \"a b\"", {{"type", false}, {"a b", true}}, nullptr},
        WordsCase{"type \"\"", {{"type", false}, {"", true}}, nullptr},
        WordsCase{"type \"say \\\"hi\\\"\"", {{"type", false}, {"say \"hi\"", true}}, nullptr},
        WordsCase{"type \"back\\\\slash\"", {{"type", false}, {"back\\slash", true}}, nullptr},
        WordsCase{"type \"a#b\" # a comment", {{"type", false}, {"a#b", true}}, nullptr},
        WordsCase{
            "expect x.Text = 1 # why", {{"expect", false}, {"x.Text", false}, {"=", false}, {"1", false}}, nullptr},
        WordsCase{"# only a comment", {}, nullptr}, WordsCase{"type 1#2", {{"type", false}, {"1", false}}, nullptr},
        WordsCase{"type \"Município\"", {{"type", false}, {"Município", true}}, nullptr},
        WordsCase{"type \"a\\n\"", {}, "unknown escape"}, WordsCase{"type \"trailing\\", {}, "unknown escape"},
        WordsCase{"type \"no end", {}, "closing quote"}, WordsCase{"type a\"b", {}, "quote inside a word"},
        WordsCase{"type \"a\"b", {}, "followed by a blank"}));

// What a parsed line must hold; only the fields a case names are compared.
struct StepCase {
    // The rows use designated initialisers, which C++ requires in the order of declaration, so
    // moving a field here breaks the rows that name it together with its neighbours.
    const char* line;
    StepKind kind;
    // A null pointer leaves the field unchecked, while an empty string demands an empty result:
    // plain open is checked to have no name.
    const char* name = nullptr;
    const char* property = nullptr;
    const char* text = nullptr;
    std::vector<const char*> texts = {};
    std::vector<int> rows = {};
    // A negative number means not compared. Zero is a real expectation, as in expect rows = 0.
    int number = -1;
    ScenarioStep::Match match = ScenarioStep::Match::Equals;
    // Part of the message expected. An Invalid row without it checks only that the line is
    // refused.
    const char* error = nullptr;
};

std::ostream& operator<<(std::ostream& os, const StepCase& c)
{
    return os << c.line;
}

class ParseLine : public ::testing::TestWithParam<StepCase> {};

TEST_P(ParseLine, MakesTheStep)
{
    const StepCase& c = GetParam();
    // Starts as true so that the test fails unless the parser clears it for a line that holds a
    // step.
    bool blank = true;

    // The 7 is an arbitrary line number; the parser has to hand it on unchanged in the step.
    const ScenarioStep step = ParseScenarioLine(QString::fromUtf8(c.line), 7, &blank);

    EXPECT_FALSE(blank);
    EXPECT_EQ(step.line, 7);
    // The enums are compared as integers so that a failure prints readable values. A wrong kind
    // ends the test, because the other fields are judged by the kind, and the parser's message is
    // shown with it.
    ASSERT_EQ(int(step.kind), int(c.kind)) << step.error.toStdString();
    if (c.error)
        EXPECT_TRUE(step.error.contains(QString::fromUtf8(c.error))) << step.error.toStdString();
    if (c.name)
        EXPECT_EQ(step.name.toStdString(), c.name);
    if (c.property)
        EXPECT_EQ(step.property.toStdString(), c.property);
    if (c.text)
        EXPECT_EQ(step.text.toStdString(), c.text);
    // An empty list normally means not compared. For declare it is an expectation of its own,
    // since a declare without names is valid and must give no texts.
    if (!c.texts.empty() || c.kind == StepKind::Declare) {
        ASSERT_EQ(step.texts.size(), qsizetype(c.texts.size()));
        for (size_t i = 0; i < c.texts.size(); ++i)
            EXPECT_EQ(step.texts[qsizetype(i)].toStdString(), c.texts[i]);
    }
    if (!c.rows.empty())
        EXPECT_EQ(step.rows, c.rows);
    if (c.number >= 0)
        EXPECT_EQ(step.number, c.number);
    // Equals is the default of every row, so the match is compared just for the two kinds whose
    // rows set it on purpose.
    if (c.kind == StepKind::ExpectParam || c.kind == StepKind::ExpectMessage)
        EXPECT_EQ(int(step.match), int(c.match));
}

using K = StepKind;
using M = ScenarioStep::Match;

// A step with the wrong number of words is refused with its usage text, so the error strings here
// are pieces of that usage. Row lists count from 1 and may have blanks after the commas: pick 1, 3
// reaches the parser as two words and still gives rows 1 and 3, while pick 0 and pick 1,x are
// refused. The step name has to be a bare word, so "open" in quotes is not a step.
INSTANTIATE_TEST_SUITE_P(
    Steps, ParseLine,
    ::testing::Values(
        StepCase{.line = "open", .kind = K::Open, .name = ""},
        StepCase{.line = "open KWZ36000", .kind = K::Open, .name = "KWZ36000"},
        StepCase{.line = "close", .kind = K::Close},
        StepCase{.line = "filters save \"Contabilidade diário\"",
                 .kind = K::Filters,
                 .name = "save",
                 .texts = {"Contabilidade diário"}},
        StepCase{.line = "filters load a/b.ini", .kind = K::Filters, .name = "load", .texts = {"a/b.ini"}},
        StepCase{.line = "filters rename A B", .kind = K::Filters, .name = "rename", .texts = {"A", "B"}},
        StepCase{.line = "filters restore", .kind = K::Filters, .name = "restore", .texts = {}},
        StepCase{
            .line = "filters restore-at-opening on", .kind = K::Filters, .name = "restore-at-opening", .texts = {"on"}},
        StepCase{.line = "filters restore-at-opening yes", .kind = K::Invalid, .error = "on|off"},
        StepCase{.line = "filters rename A", .kind = K::Invalid, .error = "filters save NAME"},
        StepCase{.line = "filters", .kind = K::Invalid, .error = "filters save NAME"},
        StepCase{.line = "filters open A", .kind = K::Invalid, .error = "filters save NAME"},
        StepCase{.line = "close now", .kind = K::Invalid, .error = "`close`"},
        StepCase{.line = "minimize", .kind = K::Minimize},
        StepCase{.line = "focus medCdEmpresa", .kind = K::Focus, .name = "medCdEmpresa"},
        StepCase{.line = "focus", .kind = K::Invalid, .error = "focus NAME"},
        StepCase{.line = "type \"Transportes Exemplo\"", .kind = K::Type, .text = "Transportes Exemplo"},
        StepCase{.line = "type a b", .kind = K::Invalid, .error = "type TEXT"},
        StepCase{.line = "paste \"12.ABC.345/01DE-35\"", .kind = K::Paste, .text = "12.ABC.345/01DE-35"},
        StepCase{.line = "paste", .kind = K::Invalid, .error = "paste TEXT"},
        StepCase{.line = "clear", .kind = K::Clear},
        StepCase{.line = "click btnEmpresa", .kind = K::Click, .name = "btnEmpresa"},
        StepCase{.line = "select cbbSelReme Fornecedor", .kind = K::Select, .name = "cbbSelReme", .text = "Fornecedor"},
        StepCase{.line = "select cbbSelReme", .kind = K::Invalid, .error = "select NAME TEXT"},
        StepCase{.line = "pick 3", .kind = K::Pick, .rows = {3}},
        StepCase{.line = "pick 1,3", .kind = K::Pick, .rows = {1, 3}},
        StepCase{.line = "pick 1, 3", .kind = K::Pick, .rows = {1, 3}},
        StepCase{.line = "pick 0", .kind = K::Invalid, .error = "from 1"},
        StepCase{.line = "pick 1,x", .kind = K::Invalid, .error = "from 1"},
        StepCase{.line = "pick", .kind = K::Invalid, .error = "pick ROW"},
        StepCase{.line = "cancel", .kind = K::Cancel}, StepCase{.line = "report", .kind = K::Report},
        StepCase{.line = "declare", .kind = K::Declare, .texts = {}},
        StepCase{
            .line = "declare P_CDEMPRESA P_DTEMISINI", .kind = K::Declare, .texts = {"P_CDEMPRESA", "P_DTEMISINI"}},
        StepCase{.line = "shot tela.png", .kind = K::Shot, .text = "tela.png"},
        StepCase{.line = "shot tela.jpg", .kind = K::Invalid, .error = ".png"},
        StepCase{.line = "preview last", .kind = K::Preview, .name = "last"},
        StepCase{.line = "preview close", .kind = K::Preview, .name = "close"},
        StepCase{.line = "expect preview file = KWZ360_empresa-01.pdf",
                 .kind = K::ExpectPreviewState,
                 .name = "file",
                 .text = "KWZ360_empresa-01.pdf"},
        StepCase{.line = "expect preview file KWZ360.pdf", .kind = K::Invalid, .error = "window|file"},
        StepCase{.line = "preview csv /tmp/r.csv", .kind = K::Preview, .name = "csv", .text = "/tmp/r.csv"},
        StepCase{.line = "preview csv", .kind = K::Invalid, .error = "preview csv FILE"},
        StepCase{.line = "preview first", .kind = K::Invalid, .error = "preview last|close"},
        StepCase{.line = "preview pdf", .kind = K::Preview, .name = "pdf"},
        StepCase{.line = "expect preview page = 2", .kind = K::ExpectPreviewState, .name = "page", .text = "2"},
        StepCase{.line = "expect preview status ~ \"— Abrir\"", .kind = K::ExpectPreviewState, .name = "status",
                 .text = "— Abrir", .match = ScenarioStep::Match::Contains},
        StepCase{.line = "expect preview colour = red", .kind = K::Invalid, .error = "expect preview page|zoom"},
        StepCase{.line = "expect shortcuts = distinct", .kind = K::ExpectShortcuts, .text = "distinct"},
        StepCase{.line = "expect shortcuts = some", .kind = K::Invalid},
        StepCase{.line = "expect frame = inside", .kind = K::ExpectFrame, .text = "inside"},
        StepCase{.line = "mark relatorio", .kind = K::Mark, .name = "relatorio"},
        StepCase{.line = "mark", .kind = K::Invalid, .error = "mark NAME"},
        StepCase{.line = "frobnicate", .kind = K::Invalid, .error = "unknown step \"frobnicate\""},
        StepCase{.line = "\"open\"", .kind = K::Invalid, .error = "starts with its name"}));

// Quoting decides meaning in the checks. A bare null asks for a null parameter, while "null" in
// quotes is a text of four letters; a bare absent is a keyword, and the quoted one is refused, as
// is a quoted equals sign. Row and cell numbers count from 1, so row 0 is refused, but a count of
// rows may be 0. Values stay text: 000123 keeps its leading zeros. In expect row 2 = 01
// "Rodoviário Ipiranga" the number is 2 and the texts are the two cells.
INSTANTIATE_TEST_SUITE_P(
    Checks, ParseLine,
    ::testing::Values(
        StepCase{.line = "expect medCdEmpresa.Text = 01",
                 .kind = K::ExpectProperty,
                 .name = "medCdEmpresa",
                 .property = "Text",
                 .text = "01"},
        StepCase{.line = "expect edtNmEmpresa.Text = \"\"",
                 .kind = K::ExpectProperty,
                 .name = "edtNmEmpresa",
                 .property = "Text",
                 .text = ""},
        StepCase{.line = "expect medCdEmpresa.Text 01", .kind = K::Invalid, .error = "NAME.PROP = VALUE"},
        StepCase{.line = "expect .Text = 01", .kind = K::Invalid, .error = "NAME.PROP = VALUE"},
        StepCase{.line = "expect medCdEmpresa. = 01", .kind = K::Invalid, .error = "NAME.PROP = VALUE"},
        StepCase{.line = "expect medCdEmpresa.Text \"=\" 01", .kind = K::Invalid, .error = "NAME.PROP = VALUE"},
        StepCase{.line = "expect focus = medInscrEstad", .kind = K::ExpectFocus, .text = "medInscrEstad"},
        StepCase{.line = "expect focus medInscrEstad", .kind = K::Invalid, .error = "expect focus = NAME"},
        StepCase{.line = "expect message = \"Empresa não cadastrada.\"",
                 .kind = K::ExpectMessage,
                 .text = "Empresa não cadastrada.",
                 .match = M::Equals},
        StepCase{
            .line = "expect message ~ cadastrad", .kind = K::ExpectMessage, .text = "cadastrad", .match = M::Contains},
        StepCase{.line = "expect message", .kind = K::Invalid},
        StepCase{.line = "expect rows = 12", .kind = K::ExpectRows, .number = 12},
        StepCase{.line = "expect rows = 0", .kind = K::ExpectRows, .number = 0},
        StepCase{.line = "expect rows = -1", .kind = K::Invalid},
        StepCase{.line = "expect rows = many", .kind = K::Invalid},
        StepCase{.line = "expect row 2 = 01 \"Rodoviário Ipiranga\"",
                 .kind = K::ExpectRow,
                 .texts = {"01", "Rodoviário Ipiranga"},
                 .number = 2},
        StepCase{.line = "expect row 0 = 01", .kind = K::Invalid},
        StepCase{.line = "expect row 1 =", .kind = K::Invalid},
        StepCase{.line = "expect cell 3 Nome = \"Pampa Cargas\"",
                 .kind = K::ExpectCell,
                 .name = "Nome",
                 .text = "Pampa Cargas",
                 .number = 3},
        StepCase{.line = "expect cell 3 \"Razão Social\" = x",
                 .kind = K::ExpectCell,
                 .name = "Razão Social",
                 .text = "x",
                 .number = 3},
        StepCase{.line = "expect cell 3 Nome x", .kind = K::Invalid},
        StepCase{.line = "expect title = \"Empresas\"", .kind = K::ExpectTitle, .text = "Empresas"},
        StepCase{.line = "expect param P_CDEMPRESA = 01",
                 .kind = K::ExpectParam,
                 .name = "P_CDEMPRESA",
                 .text = "01",
                 .match = M::Equals},
        StepCase{
            .line = "expect param P_CDEMPRESA = null", .kind = K::ExpectParam, .name = "P_CDEMPRESA", .match = M::Null},
        StepCase{.line = "expect param P_CDEMPRESA = \"null\"",
                 .kind = K::ExpectParam,
                 .name = "P_CDEMPRESA",
                 .text = "null",
                 .match = M::Equals},
        StepCase{.line = "expect param P_CDEMPRESA absent",
                 .kind = K::ExpectParam,
                 .name = "P_CDEMPRESA",
                 .match = M::Absent},
        StepCase{.line = "expect param P_CDEMPRESA \"absent\"", .kind = K::Invalid},
        StepCase{.line = "expect report = ran", .kind = K::ExpectReport, .text = "ran"},
        StepCase{.line = "expect report = stopped", .kind = K::ExpectReport, .text = "stopped"},
        StepCase{.line = "expect report = maybe", .kind = K::Invalid, .error = "ran|stopped"},
        StepCase{.line = "expect var stCdClienteReme = 000123",
                 .kind = K::ExpectVar,
                 .name = "stCdClienteReme",
                 .text = "000123"},
        StepCase{.line = "expect var stCdClienteReme 000123", .kind = K::Invalid},
        StepCase{.line = "expect window = minimized", .kind = K::ExpectWindow, .text = "minimized"},
        StepCase{.line = "expect window = hidden", .kind = K::Invalid},
        StepCase{.line = "expect screens = 1", .kind = K::ExpectScreens, .number = 1},
        StepCase{.line = "expect cursor = hourglass", .kind = K::ExpectCursor, .text = "hourglass"},
        StepCase{.line = "expect cursor = busy", .kind = K::Invalid},
        StepCase{.line = "expect nothing = 1", .kind = K::Invalid, .error = "unknown check"},
        StepCase{.line = "expect", .kind = K::Invalid}));

// The inherited name is the input itself: the text handed to ScenarioKey, not just a label for the
// case.
struct KeyCase : NamedRow {
    int key;
    int modifiers;
};

class KeyNames : public ::testing::TestWithParam<KeyCase> {};

TEST_P(KeyNames, MapToTheKeyAKeyboardSends)
{
    const KeyCase& c = GetParam();
    int key = 0, modifiers = 0;
    // Ends the test on a refusal, so the comparisons below run only on values of an accepted name.
    ASSERT_TRUE(ScenarioKey(QString::fromLatin1(c.name), &key, &modifiers));
    EXPECT_EQ(key, c.key);
    EXPECT_EQ(modifiers, c.modifiers);
}

// Enter stands for Key_Return, the main key, not for Qt's Key_Enter of the keypad. Backtab brings
// the Shift modifier with it, as Qt reports Shift+Tab. Since + joins the parts, the plus key is
// spelt out: Ctrl+Plus. Modifiers add up, so Ctrl+Shift+P gives Key_P with both flags. The cases
// run under their index, because GoogleTest does not accept a + in a test name.
INSTANTIATE_TEST_SUITE_P(Keys, KeyNames,
                         ::testing::Values(KeyCase{"Tab", Qt::Key_Tab, Qt::NoModifier},
                                           KeyCase{"Backtab", Qt::Key_Backtab, Qt::ShiftModifier},
                                           KeyCase{"Enter", Qt::Key_Return, Qt::NoModifier},
                                           KeyCase{"Escape", Qt::Key_Escape, Qt::NoModifier},
                                           KeyCase{"Space", Qt::Key_Space, Qt::NoModifier},
                                           KeyCase{"F1", Qt::Key_F1, Qt::NoModifier},
                                           KeyCase{"F2", Qt::Key_F2, Qt::NoModifier},
                                           KeyCase{"F12", Qt::Key_F12, Qt::NoModifier},
                                           KeyCase{"PageDown", Qt::Key_PageDown, Qt::NoModifier},
                                           KeyCase{"Ctrl+1", Qt::Key_1, Qt::ControlModifier},
                                           KeyCase{"Ctrl+Plus", Qt::Key_Plus, Qt::ControlModifier},
                                           KeyCase{"Ctrl+End", Qt::Key_End, Qt::ControlModifier},
                                           KeyCase{"Alt+Down", Qt::Key_Down, Qt::AltModifier},
                                           KeyCase{"Ctrl+Shift+P", Qt::Key_P, Qt::ControlModifier | Qt::ShiftModifier}));

// Names are matched exactly: tab in lower case fails even after Ctrl+, and Return fails because
// the format calls that key Enter. Function keys run from F1 to F12, hence F0 and F13 on either
// side. An unknown modifier and an empty name are refused as well.
TEST(KeyNames, OutsideTheFormatAreRefused)
{
    int key = 0, modifiers = 0;
    // A letter or digit alone is typed with `type`; a held key needs a key after it.
    for (const char* name : {"F0", "F13", "tab", "Return", "A", "1", "Ctrl+", "Ctrl+tab", "Hyper+1", ""})
        EXPECT_FALSE(ScenarioKey(QString::fromLatin1(name), &key, &modifiers)) << name;
}

TEST(ParseScenario, NumbersStepsByTheirLineAndSkipsBlanksAndComments)
{
    const QString text = QString::fromUtf8("\xEF\xBB\xBF# header\r\nopen\r\n\r\n   # indented comment\r\n"
                                           "type 1\r\nkey Tab\r\nbogus\n");

    const auto steps = ParseScenario(text);

    ASSERT_EQ(steps.size(), 4u);
    EXPECT_EQ(steps[0].line, 2);
    EXPECT_EQ(int(steps[0].kind), int(StepKind::Open));
    EXPECT_EQ(steps[1].line, 5);
    // An exact 1 also shows that the carriage return at the end of the line is not kept as part of
    // the word.
    EXPECT_EQ(steps[1].text.toStdString(), "1");
    EXPECT_EQ(steps[2].line, 6);
    EXPECT_EQ(steps[3].line, 7);
    EXPECT_EQ(int(steps[3].kind), int(StepKind::Invalid));
}

TEST(ParseScenario, KeepsAMalformedLineAsAStepThatFailsWhenReached)
{
    const auto steps = ParseScenario(QStringLiteral("open\ntype \"open ended\nexpect screens = 1\n"));

    ASSERT_EQ(steps.size(), 3u);
    // The bad line keeps its place between the good ones, so the steps before it come first and
    // its error can be reported with line number 2.
    EXPECT_EQ(int(steps[1].kind), int(StepKind::Invalid));
    EXPECT_EQ(steps[1].line, 2);
    EXPECT_EQ(int(steps[2].kind), int(StepKind::ExpectScreens));
}

}  // namespace
