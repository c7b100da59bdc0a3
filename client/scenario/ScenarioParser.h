#pragma once
// Scenario files: one step a line, `#` to the end of the line a comment, words separated
// by blanks, "quoted text" with \" and \\ for texts with blanks or empty texts. A line that
// does not make a step becomes an Invalid step: it fails when the run reaches it, so the
// steps before it still run and the failure names its line.

#include <QString>
#include <QStringList>
#include <vector>

struct ScenarioWord {
    QString text;
    bool quoted = false;
};

// The words of one line; an unterminated quote or an unknown escape gives an error.
std::vector<ScenarioWord> SplitScenarioLine(const QString& line, QString* error);

enum class StepKind {
    Invalid,
    Open,
    Close,
    Minimize,
    Focus,
    Type,
    Paste,
    Clear,
    Key,
    Click,
    Select,
    Pick,
    Cancel,
    Report,
    Declare,
    Shot,
    Preview,
    Mark,
    Filters,
    ExpectProperty,
    ExpectFocus,
    ExpectMessage,
    ExpectRows,
    ExpectRow,
    ExpectCell,
    ExpectTitle,
    ExpectParam,
    ExpectReport,
    ExpectPreviewRows,
    ExpectPreviewCell,
    ExpectPreviewState,
    ExpectShortcuts,
    ExpectFrame,
    ExpectVar,
    ExpectWindow,
    ExpectScreens,
    ExpectCursor,
    ExpectStatus,
};

struct ScenarioStep {
    enum class Match { Equals, Contains, Null, Absent };

    int line = 0;
    StepKind kind = StepKind::Invalid;
    QString name;           // control, parameter, variable, column heading, screen code
    QString property;       // ExpectProperty
    QString text;           // typed or chosen text, expected value, picture file
    QStringList texts;      // expected row texts; declared parameter names
    std::vector<int> rows;  // pick: 1-based, as shown
    int number = 0;         // rows, row, cell, screens
    Match match = Match::Equals;
    int key = 0;        // Qt::Key
    int modifiers = 0;  // Qt::KeyboardModifiers
    QString error;      // Invalid: why the line makes no step

    bool IsCheck() const { return kind >= StepKind::ExpectProperty; }
};

std::vector<ScenarioStep> ParseScenario(const QString& text);
ScenarioStep ParseScenarioLine(const QString& line, int lineNumber, bool* blank);

// Qt key and modifiers of a key name of the format (Tab, Backtab, Enter, F1...); false for
// a name the format does not know.
bool ScenarioKey(const QString& name, int* key, int* modifiers);
