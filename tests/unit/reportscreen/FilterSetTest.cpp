// Filter-set files: what is read, what is refused (with the line), the date rules, the
// atomic write and the user's store of named sets.

#include "reportscreen/FilterSet.h"
#include "NamedRow.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// Turns an Exception into its message so that tests can compare it as text. An empty result means
// that nothing was thrown; exceptions of other types pass through and fail the test.
QString Message(const std::function<void()>& run)
{
    try {
        run();
    } catch (const Exception& e) {
        return e.Message().ToQString();
    }
    return {};
}

// A text that must be refused, with the place and the reason the user is to be told. NamedRow's
// name becomes the name of the test.
struct RefusedCase : NamedRow {
    const char* text;
    int line;            // the line the message names; 0: none
    const char* reason;  // a part of the message
};

class RefusedFilterSet : public ::testing::TestWithParam<RefusedCase> {};

// The path is given only to be named in the message; the test creates no such file.
TEST_P(RefusedFilterSet, NamesTheFileAndTheLine)
{
    const RefusedCase& c = GetParam();
    const QString message =
        Message([&] { ParseFilterSet(QString::fromUtf8(c.text), QStringLiteral("/x/diario.ini")); });
    ASSERT_FALSE(message.isEmpty()) << "accepted";
    const QString where = c.line > 0 ? QStringLiteral("Conjunto de filtros /x/diario.ini, linha %1: ").arg(c.line)
                                     : QStringLiteral("Conjunto de filtros /x/diario.ini: ");
    EXPECT_TRUE(message.startsWith(where)) << message.toStdString();
    EXPECT_TRUE(message.contains(QString::fromUtf8(c.reason))) << message.toStdString();
}

// Kept at namespace scope because the case below stores only its c_str(), which must stay valid
// until the test has run. The long line is the second one, with 14 characters before the 5000
// digits.
const std::string kLongLine = "[filtros]\nmedInscrEstad=" + std::string(5000, '1') + "\n";

INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedFilterSet,
    ::testing::Values(
        RefusedCase{"no_filters_section", "[conjunto]\nversao=1\n", 0, "falta a seção [filtros]"},
        RefusedCase{"empty_file", "", 0, "falta a seção [filtros]"},
        RefusedCase{"newer_version", "[conjunto]\nversao=2\n[filtros]\nmedCdEmpresa=01\n", 2, "mais nova"},
        RefusedCase{"version_not_a_number", "[conjunto]\nversao=um\n[filtros]\n", 2, "versão inválida"},
        RefusedCase{"line_without_equals", "[filtros]\nmedCdEmpresa 01\n", 2, "esperava NOME=VALOR"},
        RefusedCase{"line_before_a_section", "medCdEmpresa=01\n[filtros]\n", 1, "fora de uma seção"},
        RefusedCase{"unknown_section", "[filtros]\nmedCdEmpresa=01\n[outros]\n", 3, "seção inesperada"},
        RefusedCase{"header_after_filters", "[filtros]\n[conjunto]\nversao=1\n", 2, "seção inesperada"},
        RefusedCase{"unclosed_section", "[filtros\n", 1, "seção mal formada"},
        RefusedCase{"control_named_twice", "[filtros]\nmedCdEmpresa=01\n\nmedCdEmpresa=02\n", 4, "repetido"},
        RefusedCase{"not_a_control_name", "[filtros]\nmed.CdEmpresa=01\n", 2, "nome de controle inválido"},
        RefusedCase{"no_name", "[filtros]\n=01\n", 2, "falta o nome"},
        // A set never carries a password: the header knows no such key.
        RefusedCase{"password_in_header", "[conjunto]\nsenha=segredo\n[filtros]\n", 2, "chave desconhecida"},
        RefusedCase{"line_too_long", kLongLine.c_str(), 2, "linha longa demais"}),
    ::testing::PrintToStringParamName());

// A file given by mistake (a password file, a .pgpass) is refused by its line and reason; the
// line's text, which may be a secret, is never part of the message.
class RefusedFilterSetLine : public ::testing::TestWithParam<const char*> {};

// The message must start with the place, which proves a refusal at a line, and must not contain
// the word that plays the secret.
TEST_P(RefusedFilterSetLine, NeverShowsTheLinesText)
{
    const QString message =
        Message([&] { ParseFilterSet(QString::fromUtf8(GetParam()), QStringLiteral("/x/diario.ini")); });
    ASSERT_TRUE(message.startsWith(QStringLiteral("Conjunto de filtros /x/diario.ini, linha "))) << message.toStdString();
    EXPECT_FALSE(message.contains(QStringLiteral("segredo"))) << message.toStdString();
}

// The word stands in different roles, since each leads to a refusal of its own: a line without
// "=", a section name, a header's value, a header's key and a name before any section. A reason
// that quoted the offending part would fail here, for example an invalid version shown with its
// value.
INSTANTIATE_TEST_SUITE_P(Secrets, RefusedFilterSetLine,
                         ::testing::Values("root:x:0:0:segredo:/root:/bin/bash\n",
                                           "[filtros]\nbase.exemplo:5432:kwz:leitor:segredo\n",
                                           "[segredo]\n", "[segredo\n", "[conjunto]\nversao=segredo\n[filtros]\n",
                                           "[conjunto]\nsegredo=1\n[filtros]\n", "[filtros]\nsegr.edo=1\n",
                                           "segredo=1\n[filtros]\n"));

// Opening a FIFO for reading blocks until a writer comes, and /dev/zero never ends, so a reader
// that did not look at the kind of file first would hang here and not merely fail.
TEST(FilterSetFile, AnythingButARegularFileIsRefusedUnread)
{
    QTemporaryDir dir;
    const QString fifo = dir.filePath(QStringLiteral("fifo.ini"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // A link has to be judged by its target: the name looks like an ordinary .ini file, but
    // reading it would read the device.
    const QString link = dir.filePath(QStringLiteral("zero.ini"));
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), link));
    for (const QString& path : {QStringLiteral("/dev/zero"), fifo, link, dir.path()}) {
        const QString message = Message([&] { ReadFilterSetFile(path); });
        // The colon right after the path shows that no line is named, as nothing was parsed.
        EXPECT_TRUE(message.startsWith(QStringLiteral("Conjunto de filtros %1: ").arg(path))) << message.toStdString();
    }
}

TEST(FilterSetFile, ReadsWhatAPersonWrites)
{
    const FilterSet set = ParseFilterSet(QString::fromUtf8("; feito à mão\r\n"
                                                           "[conjunto]\r\n"
                                                           "versao = 1\r\n"
                                                           "tela=KWZ36000\r\n"
                                                           "base=SQLite /dados/kwz.sqlite\r\n"
                                                           "\r\n"
                                                           "[filtros]\r\n"
                                                           "# o mês corrente\r\n"
                                                           "medCdEmpresa = 01 \r\n"
                                                           "depEmissaoIni=inicio-do-mes\r\n"
                                                           "edtVazio=\r\n"
                                                           "stListaTipoOper=S01,S05\r\n"),
                                         QStringLiteral("a.ini"));
    EXPECT_EQ(set.screen, QStringLiteral("KWZ36000"));
    // The line of the tela key is kept beside its value, so that a later complaint about the
    // screen can name it.
    EXPECT_EQ(set.screenLine, 4);
    EXPECT_EQ(set.database, QStringLiteral("SQLite /dados/kwz.sqlite"));
    ASSERT_EQ(set.entries.size(), 4u);
    EXPECT_EQ(set.entries[0].name, "medCdEmpresa");
    EXPECT_EQ(set.entries[0].value, QStringLiteral("01"));
    EXPECT_EQ(set.entries[0].line, 9);
    // A control with nothing after "=" is an entry with an empty value. It differs from a control
    // that is not named at all, for which Find gives a null pointer.
    EXPECT_EQ(set.entries[2].value, QString());
    // A list stays one text; the commas are not split at this level.
    EXPECT_EQ(set.entries[3].value, QStringLiteral("S01,S05"));
    ASSERT_NE(set.Find("depEmissaoIni"), nullptr);
    EXPECT_EQ(set.Find("depEmissaoIni")->line, 10);
    EXPECT_EQ(set.Find("depEmissaoFim"), nullptr);
}

TEST(FilterSetFile, TwoLinesAreASet)
{
    // The [conjunto] header is optional, and the last line needs no line end.
    const FilterSet set = ParseFilterSet(QStringLiteral("[filtros]\nmedCdEmpresa=01"), QStringLiteral("b.ini"));
    ASSERT_EQ(set.entries.size(), 1u);
    EXPECT_TRUE(set.screen.isEmpty());
    EXPECT_TRUE(set.database.isEmpty());
}

TEST(FilterSetFile, WrittenAndReadBack)
{
    QTemporaryDir dir;
    FilterSet set;
    set.name = QStringLiteral("Contabilidade diário");
    set.screen = QStringLiteral("KWZ36000");
    set.database = QStringLiteral("PostgreSQL kwz@db/kwz");
    // The third member is the line in the file, 0 here because the set was built in memory.
    // Reading gives real line numbers, which is why the comparison below leaves them out.
    set.entries = {{"medCdEmpresa", QStringLiteral("01"), 0},
                   {"cbbSelReme", QStringLiteral("Cliente"), 0},
                   {"medNmAlgo", QString(), 0}};
    // Neither sub nor pasta exists yet, so the write has to create the folders on the way.
    const QString path = dir.filePath(QStringLiteral("sub/pasta/a.ini"));
    WriteFilterSetFile(set, path);
    const FilterSet back = ReadFilterSetFile(path);
    EXPECT_EQ(back.name, set.name);
    EXPECT_EQ(back.screen, set.screen);
    EXPECT_EQ(back.database, set.database);
    // An ASSERT, since the loop below indexes both lists by the size of the first. Entries must
    // come back in the order they were given.
    ASSERT_EQ(back.entries.size(), set.entries.size());
    for (size_t i = 0; i < set.entries.size(); ++i) {
        EXPECT_EQ(back.entries[i].name, set.entries[i].name);
        EXPECT_EQ(back.entries[i].value, set.entries[i].value);
    }
    // Nothing of the temporary file stays beside it.
    EXPECT_EQ(QDir(dir.filePath(QStringLiteral("sub/pasta"))).entryList(QDir::Files),
              QStringList{QStringLiteral("a.ini")});
}

TEST(FilterSetFile, AFailedWriteSaysWhereAndLeavesNothing)
{
    QTemporaryDir dir;
    // A file stands where the folder would be.
    const QString blocker = dir.filePath(QStringLiteral("pasta"));
    // A regular file in the folder's place makes the write fail for any user, whereas a folder
    // without write permission would not stop root.
    QFile file(blocker);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    FilterSet set;
    set.entries = {{"medCdEmpresa", QStringLiteral("02"), 0}};
    const QString path = blocker + QStringLiteral("/a.ini");
    const QString message = Message([&] { WriteFilterSetFile(set, path); });
    EXPECT_TRUE(message.startsWith(QStringLiteral("Não foi possível gravar o conjunto de filtros %1").arg(path)))
        << message.toStdString();
    // Hidden files are listed too, so that a temporary file whose name starts with a dot would be
    // seen.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("pasta")});
}

TEST(FilterSetFile, RefusesTextThatIsNotUtf8AtItsLine)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.ini"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[filtros]\nmedCdEmpresa=01\nedtNome=Jo\xe3o\n");
    file.close();
    const QString message = Message([&] { ReadFilterSetFile(path); });
    EXPECT_EQ(message, QStringLiteral("Conjunto de filtros %1, linha 3: o texto não é UTF-8.").arg(path))
        << message.toStdString();
    // A missing file has its own reason and no line.
    EXPECT_EQ(Message([&] { ReadFilterSetFile(dir.filePath(QStringLiteral("nao-ha.ini"))); }),
              QStringLiteral("Conjunto de filtros %1: arquivo não encontrado.")
                  .arg(dir.filePath(QStringLiteral("nao-ha.ini"))));
}

// A rule's text, the processing date it is applied to and the day it must give. It has no NamedRow
// base, so the tests are numbered and not named.
struct DateRuleCase {
    const char* rule;
    QDate processing;
    QDate expected;  // invalid: not a rule
};

class FilterDateRules : public ::testing::TestWithParam<DateRuleCase> {};

TEST_P(FilterDateRules, GiveTheirDay)
{
    const DateRuleCase& c = GetParam();
    const auto date = FilterDateRule(QString::fromLatin1(c.rule), c.processing);
    // An invalid expected date asks for an empty result, so an unknown rule is told apart from one
    // that gives a day.
    if (!c.expected.isValid()) {
        EXPECT_FALSE(date.has_value());
        return;
    }
    ASSERT_TRUE(date.has_value());
    EXPECT_EQ(*date, c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FilterDateRules,
    ::testing::Values(DateRuleCase{"data-de-processamento", QDate(2026, 12, 18), QDate(2026, 12, 18)},
                      DateRuleCase{"inicio-do-mes", QDate(2026, 12, 18), QDate(2026, 12, 1)},
                      DateRuleCase{"inicio-do-mes-anterior", QDate(2026, 12, 18), QDate(2026, 11, 1)},
                      DateRuleCase{"fim-do-mes-anterior", QDate(2026, 12, 18), QDate(2026, 11, 30)},
                      // Across a year, and a leap February.
                      DateRuleCase{"inicio-do-mes-anterior", QDate(2027, 1, 31), QDate(2026, 12, 1)},
                      DateRuleCase{"fim-do-mes-anterior", QDate(2028, 3, 1), QDate(2028, 2, 29)},
                      DateRuleCase{"Inicio-do-mes", QDate(2026, 12, 18), QDate()},
                      DateRuleCase{"amanha", QDate(2026, 12, 18), QDate()}));

// The reverse of FilterDateRule: given a day and the processing date, it finds the rule that would
// give that day. The last argument says whether the day is the end of a range.
TEST(FilterDateRules, ARangeIsSavedAsTheRulesThatGiveIt)
{
    const QDate processing(2026, 12, 18);
    EXPECT_EQ(FilterDateRuleFor(QDate(2026, 12, 1), processing, false), QStringLiteral("inicio-do-mes"));
    EXPECT_EQ(FilterDateRuleFor(processing, processing, true), QStringLiteral("data-de-processamento"));
    EXPECT_EQ(FilterDateRuleFor(QDate(2026, 11, 1), processing, false), QStringLiteral("inicio-do-mes-anterior"));
    EXPECT_EQ(FilterDateRuleFor(QDate(2026, 11, 30), processing, true), QStringLiteral("fim-do-mes-anterior"));
    // A day in the middle of the month before fits no rule, and the result is an empty string.
    EXPECT_EQ(FilterDateRuleFor(QDate(2026, 11, 17), processing, true), QString());
    // On the first of a month the end of a range is the processing date, its start the month's.
    const QDate first(2026, 12, 1);
    // Here one day fits two rules and the last argument decides. A range saved on the first and
    // loaded on the 18th then runs from the 1st to the 18th, where swapped rules would turn it
    // round.
    EXPECT_EQ(FilterDateRuleFor(first, first, true), QStringLiteral("data-de-processamento"));
    EXPECT_EQ(FilterDateRuleFor(first, first, false), QStringLiteral("inicio-do-mes"));
}

// Gives each test an empty store for a screen of its own and removes it afterwards.
class FilterSetStoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Test mode sends QStandardPaths to locations apart from the user's. It is switched on
        // before the folder is asked for, and off again only after the removal in TearDown, so
        // that both removals work on the test folder.
        QStandardPaths::setTestModeEnabled(true);
        // Clears what an interrupted run may have left, which would otherwise show up in the lists
        // of names.
        QDir(FilterSetStore::Folder(screen)).removeRecursively();
    }
    void TearDown() override
    {
        QDir(FilterSetStore::Folder(screen)).removeRecursively();
        QStandardPaths::setTestModeEnabled(false);
    }
    // The company is the only entry, so a test can tell by its value which of several sets was
    // loaded. The name goes both into the set and, through NamedFile, into the path.
    void Save(const QString& name, const QString& company)
    {
        FilterSet set;
        set.name = name;
        set.entries = {{"medCdEmpresa", company, 0}};
        WriteFilterSetFile(set, FilterSetStore::NamedFile(screen, name));
    }
    const QString screen = QStringLiteral("KWZTESTE");
};

TEST_F(FilterSetStoreTest, NamesRenameAndRemove)
{
    Save(QStringLiteral("diário"), QStringLiteral("01"));
    Save(QStringLiteral("Contábil"), QStringLiteral("02"));
    // The last filters of a database live beside the named sets but are not one of them.
    WriteFilterSetFile(FilterSet{}, FilterSetStore::LastFile(screen, QStringLiteral("SQLite /a")));
    EXPECT_EQ(FilterSetStore::Names(screen), (QStringList{QStringLiteral("Contábil"), QStringLiteral("diário")}));

    // Renaming has to change two things, the file and the name written inside it; the checks below
    // read the renamed file to see both, and that its filters are unchanged.
    FilterSetStore::Rename(screen, QStringLiteral("diário"), QStringLiteral("Semanal"));
    EXPECT_EQ(FilterSetStore::Names(screen), (QStringList{QStringLiteral("Contábil"), QStringLiteral("Semanal")}));
    const FilterSet renamed = ReadFilterSetFile(FilterSetStore::NamedFile(screen, QStringLiteral("Semanal")));
    EXPECT_EQ(renamed.name, QStringLiteral("Semanal"));
    EXPECT_EQ(renamed.entries.at(0).value, QStringLiteral("01"));

    // A name already taken is refused, so a rename cannot overwrite another set. The last list of
    // this test still shows Semanal, which proves that the refused rename left its source in
    // place.
    EXPECT_EQ(Message([&] { FilterSetStore::Rename(screen, QStringLiteral("Semanal"), QStringLiteral("Contábil")); }),
              QStringLiteral("Já existe um conjunto de filtros \"Contábil\"."));
    EXPECT_EQ(Message([&] { FilterSetStore::Rename(screen, QStringLiteral("nenhum"), QStringLiteral("outro")); }),
              QStringLiteral("Não há conjunto de filtros \"nenhum\"."));

    FilterSetStore::Remove(screen, QStringLiteral("Contábil"));
    EXPECT_EQ(FilterSetStore::Names(screen), QStringList{QStringLiteral("Semanal")});
    // Removing a set that is no longer there is an error and not a silent success.
    EXPECT_EQ(Message([&] { FilterSetStore::Remove(screen, QStringLiteral("Contábil")); }),
              QStringLiteral("Não há conjunto de filtros \"Contábil\"."));
}

TEST_F(FilterSetStoreTest, LastFiltersAreKeptPerDatabase)
{
    // Two databases must not share a file, and the same text must give the same path at each call,
    // or the filters saved for a database would not be found again.
    EXPECT_NE(FilterSetStore::LastFile(screen, QStringLiteral("SQLite /a")),
              FilterSetStore::LastFile(screen, QStringLiteral("SQLite /b")));
    EXPECT_EQ(FilterSetStore::LastFile(screen, QStringLiteral("SQLite /a")),
              FilterSetStore::LastFile(screen, QStringLiteral("SQLite /a")));
}

TEST_F(FilterSetStoreTest, ResolvesANameOrAFile)
{
    // No set has been saved here, so a plain name resolves to the path it would have in the store,
    // existing or not.
    EXPECT_EQ(FilterSetStore::Resolve(screen, QStringLiteral("diário")),
              FilterSetStore::NamedFile(screen, QStringLiteral("diário")));
    EXPECT_EQ(FilterSetStore::Resolve(screen, QStringLiteral("/tmp/a.ini")), QStringLiteral("/tmp/a.ini"));
    // A text that looks like a file name, and is not the name of a saved set, is taken from the
    // working folder.
    EXPECT_EQ(FilterSetStore::Resolve(screen, QStringLiteral("a.ini")), QDir::current().absoluteFilePath("a.ini"));
}

// A name is shown as typed and stored under a file name of its own in the sets' folder: one
// with ":" or a dot is listed and loaded back by that name, never read from the working folder.
TEST_F(FilterSetStoreTest, NamesWithSignsAreStoredInTheFolderAndLoadedByName)
{
    QTemporaryDir work;
    // The working folder belongs to the whole process, so it is put back at the end for the tests
    // that follow.
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(work.path()));
    // A file of the working folder under the same name, which must not be the one read.
    {
        // The block closes the file, and so flushes it, before anything reads it. Its 99 differs
        // from the 02 of the set saved under the same name, so the value read shows which of the
        // two was used.
        QFile f(QStringLiteral("mensal.ini"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[filtros]\nmedCdEmpresa=99\n");
    }
    Save(QStringLiteral(":diario"), QStringLiteral("01"));
    Save(QStringLiteral("mensal.ini"), QStringLiteral("02"));

    EXPECT_EQ(FilterSetStore::Names(screen), (QStringList{QStringLiteral(":diario"), QStringLiteral("mensal.ini")}));
    // The signs are written as "%" and their code in hexadecimal: ":" is 3A and "." is 2E. The
    // only dot left is that of the .ini ending.
    EXPECT_EQ(QDir(FilterSetStore::Folder(screen)).entryList(QDir::Files | QDir::Hidden),
              (QStringList{QStringLiteral("%3Adiario.ini"), QStringLiteral("mensal%2Eini.ini")}));
    // The working folder still has just the file made above, so neither save went there by taking
    // the name as a relative path.
    EXPECT_EQ(QDir(work.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("mensal.ini")});
    // Qt reads a path that starts with ":" as a resource, so this name could not be opened if it
    // were used as a path.
    EXPECT_EQ(ReadFilterSetFile(FilterSetStore::Resolve(screen, QStringLiteral(":diario"))).entries.at(0).value,
              QStringLiteral("01"));
    // A saved set wins over a file of the same name in the working folder.
    EXPECT_EQ(ReadFilterSetFile(FilterSetStore::Resolve(screen, QStringLiteral("mensal.ini"))).entries.at(0).value,
              QStringLiteral("02"));
    // Without a saved set of that name, the file is read.
    FilterSetStore::Remove(screen, QStringLiteral("mensal.ini"));
    EXPECT_EQ(ReadFilterSetFile(FilterSetStore::Resolve(screen, QStringLiteral("mensal.ini"))).entries.at(0).value,
              QStringLiteral("99"));
    QDir::setCurrent(before);
}

// Sets saved under the earlier file names (the name as typed, then ".ini") are still listed
// and found by their names, now under the file names the mapping gives.
TEST_F(FilterSetStoreTest, SetsSavedUnderTheEarlierFileNamesAreKept)
{
    // The files are written directly and not through the store, so the folder has to be made
    // first.
    ASSERT_TRUE(QDir().mkpath(FilterSetStore::Folder(screen)));
    const QDir folder(FilterSetStore::Folder(screen));
    // Writes no [conjunto] header, so the name of the set can come only from the file's name. The
    // QFile closes when the lambda returns, before the store looks at the folder.
    const auto write = [&](const QString& file, const QString& company) {
        QFile f(folder.absoluteFilePath(file));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QStringLiteral("[filtros]\nmedCdEmpresa=%1\n").arg(company).toUtf8());
    };
    write(QStringLiteral("Contabilidade (mensal).ini"), QStringLiteral("01"));
    write(QStringLiteral("a.b.ini"), QStringLiteral("02"));
    // A set named "mensal.ini" under the earlier scheme: only the last .ini is the ending, the
    // first is part of the name.
    write(QStringLiteral("mensal.ini.ini"), QStringLiteral("03"));

    // Asked for before any listing, so finding an earlier file must not depend on Names() having
    // run.
    EXPECT_EQ(ReadFilterSetFile(FilterSetStore::Resolve(screen, QStringLiteral("Contabilidade (mensal)"))).entries.at(0).value,
              QStringLiteral("01"));
    // Names are sorted without regard to case, or the capital C would come before the "a".
    EXPECT_EQ(FilterSetStore::Names(screen),
              (QStringList{QStringLiteral("a.b"), QStringLiteral("Contabilidade (mensal)"), QStringLiteral("mensal.ini")}));
    EXPECT_EQ(ReadFilterSetFile(FilterSetStore::Resolve(screen, QStringLiteral("a.b"))).entries.at(0).value,
              QStringLiteral("02"));
    EXPECT_EQ(ReadFilterSetFile(FilterSetStore::Resolve(screen, QStringLiteral("mensal.ini"))).entries.at(0).value,
              QStringLiteral("03"));
    // Still three files, so the earlier ones were moved and not copied; "(" is 28 and ")" is 29 in
    // hexadecimal. This listing is QDir's and does regard case, which puts the capital C first,
    // unlike the list of names above.
    EXPECT_EQ(folder.entryList(QDir::Files, QDir::Name),
              (QStringList{QStringLiteral("Contabilidade %28mensal%29.ini"), QStringLiteral("a%2Eb.ini"),
                           QStringLiteral("mensal%2Eini.ini")}));
}

struct FileNameCase : NamedRow {
    const char* fileName;
};

class FilterSetFileNames : public ::testing::TestWithParam<FileNameCase> {};

// Checks the mapping in both directions, as the list of sets is made from file names and each must
// give back exactly the name that was typed.
TEST_P(FilterSetFileNames, AreSafeAndGiveTheNameBack)
{
    const QString name = QString::fromUtf8(GetParam().name);
    const QString file = FilterSetStore::FileNameOf(name);
    EXPECT_EQ(file.toStdString(), GetParam().fileName);
    EXPECT_EQ(FilterSetStore::NameOfFile(file), name);
    EXPECT_FALSE(file.startsWith(QLatin1Char('.')));
    // With no separator, colon or dot left in it, the file name can neither lead out of the folder
    // nor be taken for a path or for another ending.
    EXPECT_FALSE(file.contains(QLatin1Char('/')) || file.contains(QLatin1Char(':')) || file.contains(QLatin1Char('.')));
}

// The "%" is itself escaped, or a typed "%25" could not be told from an escape. CON and NUL are
// device names on Windows in either case, so their first letter is escaped: C is 43 and n is 6E.
// Letters stay readable in any script, while the emoji, which is not a letter, becomes its four
// UTF-8 bytes.
INSTANTIATE_TEST_SUITE_P(Cases, FilterSetFileNames,
                         ::testing::Values(FileNameCase{{"Contabilidade diário"}, "Contabilidade diário"},
                                           FileNameCase{{":diario"}, "%3Adiario"},
                                           FileNameCase{{"mensal.ini"}, "mensal%2Eini"},
                                           FileNameCase{{".oculto"}, "%2Eoculto"},
                                           FileNameCase{{"100%"}, "100%25"},
                                           FileNameCase{{"CON"}, "%43ON"},
                                           FileNameCase{{"nul"}, "%6Eul"},
                                           FileNameCase{{"Ω ok"}, "Ω ok"},
                                           FileNameCase{{"a😀"}, "a%F0%9F%98%80"},
                                           // A letter beyond the first 65,536 (two UTF-16 units).
                                           FileNameCase{{"a\xF0\xA9\xA6\xA9" "b"}, "a\xF0\xA9\xA6\xA9" "b"}));

// Eighty signs are a name the list could hold but not a file name: refused as a name.
TEST(FilterSetFileNames, ANameWhoseFileNameIsTooLongIsRefused)
{
    // Forty emoji are 80 UTF-16 units, within the length allowed for a name. Each becomes 12
    // characters when escaped, 480 in all, beyond the 255 that common file systems allow for a
    // file name. Eighty plain letters map to themselves and are accepted.
    QString signs;
    for (int i = 0; i < 40; ++i)
        signs += QString::fromUtf8("😀");
    EXPECT_FALSE(FilterSetStore::NameProblem(signs).isEmpty());
    EXPECT_TRUE(FilterSetStore::NameProblem(QString(80, QLatin1Char('a'))).isEmpty());
}

// Each name has exactly one file name, so a file spelt in any other way gives an empty name: an
// unescaped dot, digits that are not hexadecimal, an escape cut short, a letter that needs no
// escape (61 is "a"), and a byte that is only the start of a UTF-8 character.
TEST(FilterSetFileNames, OtherSpellingsAreNoSetsName)
{
    for (const char* file : {"a.b", "%zz", "%4", "%61bc", "%C3", ""})
        EXPECT_TRUE(FilterSetStore::NameOfFile(QString::fromUtf8(file)).isEmpty()) << file;
}

TEST_F(FilterSetStoreTest, RestoreAtOpeningIsOffUntilSet)
{
    // The option is kept in a file of its own, so it is removed first to see the default; a value
    // left by an earlier run would hide it.
    QFile::remove(QDir(QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation))
                      .absoluteFilePath(QStringLiteral("filtros/opcoes.ini")));
    EXPECT_FALSE(FilterSetStore::RestoreAtOpening());
    // Set and read through separate static calls, with both values tried, so that a stored "off"
    // is seen to work as well as a missing file.
    FilterSetStore::SetRestoreAtOpening(true);
    EXPECT_TRUE(FilterSetStore::RestoreAtOpening());
    FilterSetStore::SetRestoreAtOpening(false);
    EXPECT_FALSE(FilterSetStore::RestoreAtOpening());
}

// A name as the user might type it, and whether the store accepts it.
struct NameCase : NamedRow {
    bool good;
};

class FilterSetNames : public ::testing::TestWithParam<NameCase> {};

// NameProblem returns the reason for a refusal, so an empty text means that the name is good.
TEST_P(FilterSetNames, AreFileNamesOfTheFolderOnly)
{
    const NameCase& c = GetParam();
    EXPECT_EQ(FilterSetStore::NameProblem(QString::fromUtf8(c.name)).isEmpty(), c.good) << c.name;
}

// Some refused names could be mapped to a file name, such as ".oculto", so this rule is stricter
// than the mapping. "ultimos-abc" and "Últimos filtros" are refused although they hold no
// forbidden sign. The last case has 81 digits, one more than the longest name accepted above.
INSTANTIATE_TEST_SUITE_P(Cases, FilterSetNames,
                         ::testing::Values(NameCase{"Contabilidade diário", true}, NameCase{"01-2026", true},
                                           NameCase{"", false}, NameCase{"   ", false}, NameCase{" lado", false},
                                           NameCase{"../fora", false}, NameCase{"a/b", false}, NameCase{"a\\b", false},
                                           NameCase{".oculto", false}, NameCase{"ultimos-abc", false},
                                           NameCase{"Últimos filtros", false}, NameCase{"tab\tdentro", false},
                                           NameCase{"123456789012345678901234567890123456789012345678901234567890"
                                                    "123456789012345678901",
                                                    false}));

}  // namespace
