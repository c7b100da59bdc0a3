#pragma once
// The checks of a scenario (`expect ...`): each compares what the user would see with the
// file's value, as 8-bit texts of code page 1252 where the value is a text, exactly as
// the screen holds them.

#include <QString>

class PackageLoader;
struct ScenarioStep;

struct StepResult {
    enum class Status { Done, Passed, Failed, CannotRun };
    Status status = Status::Done;
    QString message;  // Failed: "expected X, got Y"; CannotRun: why

    static StepResult Done() { return {}; }
    static StepResult Passed() { return {Status::Passed, {}}; }
    static StepResult Failed(const QString& expected, const QString& got)
    {
        return {Status::Failed, QStringLiteral("expected %1, got %2").arg(expected, got)};
    }
    static StepResult CannotRun(const QString& why) { return {Status::CannotRun, why}; }
};

// Runs one check. The message check presses the box's OK, as the user does.
StepResult RunCheck(const ScenarioStep& step, const PackageLoader& loader);
