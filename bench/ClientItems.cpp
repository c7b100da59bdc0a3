/*
 * Times an item by writing a scenario file, running the client on it once and reading the step
 * times it prints. The scenario is one opening followed by identical rounds, whose marks split the
 * counted part from the preparation. RunClientItem then picks the lines of the one mark that
 * MarkOf names for the item and side, drops the first round and returns the median with the
 * process's peak memory.
 */
#include "ClientItems.h"
#include "BenchCommon.h"

#include "toolkit/Exceptions.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdlib>
#include <sstream>
#include <vector>

namespace {

// One round of the item's scenario; `mark other` ends the part that counts.
QString Round(const std::string& item, const ClientFacts& facts)
{
    // Each round holds both marks, party-check for the client side and date-tab for the bare side.
    // date-tab is left open here; the `mark other` that starts the next round ends it.
    if (item == "tab-check")
        return QStringLiteral("mark other\nfocus medClienteReme\nclear\ntype %1\nmark party-check\nkey Tab\n"
                              "mark other\nexpect edtNmClienteReme.Text = \"%2\"\n"
                              "focus depEmissaoIni\nclear\ntype 01112026\nmark date-tab\nkey Tab\n")
            .arg(facts.lastNumber, facts.lastName);
    if (item == "dialog-end")
        return QStringLiteral("mark other\nclick btnClienteReme\nexpect title = Cliente\nmark end\nkey End\n"
                              "mark other\ncancel\n");
    return QStringLiteral("mark report\nreport\nmark other\nexpect report = ran\npreview close\n");
}

QString Opening(const std::string& item)
{
    if (item == "preview-first-page")
        return QStringLiteral("open\ntype 1\nkey Tab\ntype 110042490011\nkey Tab\nfocus depEmissaoIni\nclear\n"
                              "type 01052026\nfocus depEmissaoFim\nclear\ntype 31122026\nkey Tab\n");
    return QStringLiteral("open\nselect cbbSelReme Cliente\nfocus medClienteReme\n");
}

// The mark whose times are the figures.
std::string MarkOf(const std::string& item, bool client)
{
    if (item == "tab-check")
        return client ? "party-check" : "date-tab";
    return item == "dialog-end" ? "end" : "report";
}

}  // namespace

bool IsClientItem(const std::string& item)
{
    return item == "tab-check" || item == "dialog-end" || item == "preview-first-page";
}

std::string BareSideOf(const std::string& item)
{
    if (item == "dialog-end")
        return "list-end";
    if (item == "preview-first-page")
        return "first-page";
    return item;
}

ClientFigures RunClientItem(const std::string& item, bool client, const std::string& database, int runs,
                            const ClientFacts& facts)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("item.scn"));
    QString scenario = Opening(item);
    for (int i = 0; i <= runs; ++i)
        scenario += Round(item, facts);
    // Ends the last round's date-tab mark, which has no next round to end it.
    scenario += QStringLiteral("mark other\n");
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(scenario.toUtf8()) < 0)
        throw Exception("cannot write the item's scenario");
    file.close();

    const std::string bin = QCoreApplication::applicationDirPath().toStdString();
    const ProgramRun run = RunProgram({bin + "/kwz-client", "-platform", "offscreen", "--database", database,
                                       "--scenario", path.toStdString(), "--step-times", "-"});
    const std::string mark = MarkOf(item, client);
    std::vector<double> ms;
    std::istringstream lines(run.output);
    bool failed = run.exitStatus != 0;
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::string kind, name, status;
        double value = 0;
        // A line such as "step party-check 12.5 ok" gives 12.5 to that mark. Other lines are
        // passed over, since the output also carries standard error.
        if (!(words >> kind >> name >> value >> status) || kind != "step")
            continue;
        failed = failed || status != "ok";
        if (name == mark)
            ms.push_back(value);
    }
    // One time is expected per round, the warming one included: 7 runs need exactly 8. A step that
    // is not ok fails the item even under another mark.
    if (failed || ms.size() != static_cast<size_t>(runs) + 1)
        throw Exception(AnsiString("the client's scenario did not run through: " + run.output));
    // Must come before the sort, while index 0 is still the first round.
    ms.erase(ms.begin());  // the round that warmed the caches
    std::sort(ms.begin(), ms.end());
    return {ms[ms.size() / 2], run.peakMiB};
}
