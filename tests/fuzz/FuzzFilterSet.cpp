// Filter sets: a set file read as the screen reads one, then loaded into the CT-e screen
// through its own path (LoadFilters: the checks against the screen, the question about
// another database, each control entered, typed and left). Besides crashes:
//  - a set that is read, written back and read again is the same set;
//  - a refused set, and every refusal of one of its values, names the file, and a line of
//    it unless the fault is the whole file's;
//  - no message (refusals, the screen's own messages, the question about another database)
//    holds the database's password;
//  - what the screen holds after a set applied cleanly, saved and loaded again, gives the
//    same filters (the last filters brought back are the filters left).

#include "FuzzSupport.h"
#include "DemoDatabase.h"
#include "PackageLoader.h"
#include "data/DataModule.h"
#include "inhouse/Consiste.h"
#include "reportscreen/DadosGerRel.h"
#include "toolkit/Exceptions.h"

#include <QCoreApplication>
#include <QFile>
#include <QRegularExpression>

#include <algorithm>
#include <optional>
#include <string_view>

namespace {

// Not registered with the application's scrubbing of messages: the set code must keep the
// password out of its texts by itself, not rely on the last net.
const QString kSecret = QStringLiteral("Fs-9q!pw-secreta");

QTemporaryDir& Dir()
{
    static QTemporaryDir dir;
    return dir;
}

// The data module, the module and its screen live as long as the process: freed at exit,
// after Qt's own globals, they would crash the run's end.
TDtmDBGeral* g_dataModule = nullptr;
PackageLoader* g_loader = nullptr;
TfrmDadosGerRel* g_screen = nullptr;
QStringList g_messages;

TfrmDadosGerRel* OpenScreen()
{
    // The user's store of sets (named sets, last filters) goes to a folder of the run's.
    qputenv("XDG_DATA_HOME", QFile::encodeName(Dir().filePath(QStringLiteral("data"))));
    const QString db = DemoDatabase::Ensure(Dir().filePath(QStringLiteral("kwz.sqlite")),
                                            {QStringLiteral(KWZ_SOURCE_DIR "/db/schema-sqlite.sql"),
                                             QStringLiteral(KWZ_SOURCE_DIR "/tests/scenarios/fixtures/kwz360.sql")})
                           .file;
    DatabaseSettings settings;
    settings.engine = DatabaseSettings::Engine::Sqlite;
    settings.path = db;
    settings.user = QStringLiteral("leitor");
    settings.password = kSecret;
    g_dataModule = new TDtmDBGeral(settings);
    Application->AddDataModule(g_dataModule);
    g_dataModule->Connect();
    Varnika::Configure("01", QDate(2026, 11, 30));
    TfrmDadosGerRel::UserFilters = false;
    g_loader = new PackageLoader;
    QString error;
    const LoadedPackage* package = g_loader->Load(PackageLoader::DefaultModuleFile(), &error);
    if (!package)
        fuzz::Broken("the screen's module does not load", error);
    PackageLoader::Open(*package);
    QCoreApplication::processEvents();
    for (TForm* form : PackageLoader::OpenScreens(*package))
        if (auto* screen = dynamic_cast<TfrmDadosGerRel*>(form))
            return screen;
    fuzz::Broken("the screen does not open", g_messages.join('\n'));
}

bool SameSet(const FilterSet& a, const FilterSet& b)
{
    if (a.name != b.name || a.screen != b.screen || a.database != b.database || a.entries.size() != b.entries.size())
        return false;
    for (size_t i = 0; i < a.entries.size(); ++i)
        if (a.entries[i].name != b.entries[i].name || a.entries[i].value != b.entries[i].value)
            return false;
    return true;
}

// A message about a set names its file and a line of it; only a fault of the whole file (no
// [filtros] section at all) names none.
void CheckNamesFileAndLine(const QString& message, const QString& file, int lines)
{
    const QString head = QStringLiteral("Conjunto de filtros %1").arg(file);
    if (!message.startsWith(head))
        fuzz::Broken("a refusal does not name the file", message);
    static const QRegularExpression line(QStringLiteral("^, linha ([0-9]+): "));
    const QString rest = message.mid(head.size());
    const QRegularExpressionMatch m = line.match(rest);
    if (m.hasMatch()) {
        const int n = m.captured(1).toInt();
        if (n < 1 || n > lines)
            fuzz::Broken("a refusal names a line the file does not have", message);
    } else if (rest != QStringLiteral(": falta a seção [filtros].")) {
        fuzz::Broken("a refusal of one line does not name it", message);
    }
}

void CheckNoSecret(const QString& message, const char* where)
{
    if (message.contains(kSecret))
        fuzz::Broken(where, message);
}

void WriteFile(const QString& path, const uint8_t* data, size_t size)
{
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        fuzz::Broken("the run's folder cannot be written", path);
    out.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::App();
    Application->MessageHook = [](const AnsiString& text) { g_messages << text.ToQString(); };
    g_screen = OpenScreen();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString file = Dir().filePath(QStringLiteral("conjunto.ini"));
    WriteFile(file, data, size);
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const int lines = static_cast<int>(std::count(bytes.begin(), bytes.end(), '\n')) + 1;
    // An input that holds the password itself may rightly be quoted back.
    const bool secretInInput = bytes.find(kSecret.toStdString()) != std::string_view::npos;

    std::optional<FilterSet> read;
    try {
        read = ReadFilterSetFile(file);
    } catch (const EFilterSet& e) {
        CheckNamesFileAndLine(e.Message().ToQString(), file, lines);
    }
    if (read) {
        const FilterSet again = ParseFilterSet(FormatFilterSet(*read), file);
        if (!SameSet(*read, again))
            fuzz::Broken("a set written back reads different", FormatFilterSet(again));
        const QString copy = Dir().filePath(QStringLiteral("copia.ini"));
        WriteFilterSetFile(*read, copy);
        try {
            if (!SameSet(*read, ReadFilterSetFile(copy)))
                fuzz::Broken("a set saved reads back different", FormatFilterSet(*read));
        } catch (const EFilterSet& e) {
            fuzz::Broken("a set saved does not read back", e.Message().ToQString());
        }
    }

    // The screen's own path: read again, checked, asked about, applied.
    g_messages.clear();
    QString question;
    const auto result = g_screen->LoadFilters(file, [&question](const QString& text) {
        question = text;
        return true;
    });
    if (!secretInInput) {
        CheckNoSecret(question, "the question about another database holds the password");
        for (const QString& m : g_messages)
            CheckNoSecret(m, "a message holds the password");
    }
    for (const QString& m : g_messages)
        if (m.startsWith(QStringLiteral("Conjunto de filtros ")))
            CheckNamesFileAndLine(m, file, lines);
    if (result == TfrmDadosGerRel::LoadResult::Refused && g_messages.isEmpty())
        fuzz::Broken("a set refused without a word");
    if (!read && result != TfrmDadosGerRel::LoadResult::Refused)
        fuzz::Broken("the screen took a set that does not read");

    if (result == TfrmDadosGerRel::LoadResult::Applied) {
        // Kept as the screen keeps its last filters, and brought back.
        const FilterSet left = g_screen->CaptureFilters(false);
        const QString last = Dir().filePath(QStringLiteral("ultimos.ini"));
        WriteFilterSetFile(left, last);
        g_messages.clear();
        if (g_screen->LoadFilters(last, {}) != TfrmDadosGerRel::LoadResult::Applied)
            fuzz::Broken("the filters a set left do not load again",
                         g_messages.join('\n') + '\n' + FormatFilterSet(left));
        const FilterSet back = g_screen->CaptureFilters(false);
        if (!SameSet(left, back))
            fuzz::Broken("the filters a set left load again different",
                         FormatFilterSet(left) + "--\n" + FormatFilterSet(back));
    }
    return 0;
}
