// The search folding: the engine's (SQLite's kwz_fold, the servers' expressions are checked
// by the engine tests) folds every letter as the typed text is folded, so a text typed with
// or without accents finds the same rows.

#include "data/SearchText.h"

#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlQuery>
#include <gtest/gtest.h>

namespace {

// Holds two foldings to the same answer: texts go through kwz_fold on an in-memory SQLite
// connection and through FoldForSearch in C++, and the results must match. A second, table-driven
// test checks which needles SearchNeedles makes from a typed text.
TEST(SearchText, SqliteFoldsEveryTextAsTheTypedTextIsFolded)
{
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("fold"));
        db.setDatabaseName(QStringLiteral(":memory:"));
        ASSERT_TRUE(db.open());
        const QVariant handle = db.driver()->handle();
        // The QVariant holds the driver's connection pointer, so constData() is the address of
        // that pointer. SQLite functions belong to one connection, so this must come after open()
        // and before the first query.
        ASSERT_TRUE(RegisterSqliteFold(*static_cast<void* const*>(handle.constData())));
        QStringList texts = {QStringLiteral("S\u00e3o Jos\u00e9"),
                             QStringLiteral("CONCEI\u00c7\u00c3O"),
                             QStringLiteral("Stra\u00dfe"),
                             QStringLiteral("\u00c6rø"),
                             QStringLiteral("a\u0301"),
                             QStringLiteral("\u0130stanbul \u0141\u00f3d\u017a"),
                             QStringLiteral("Plain ASCII 123"),
                             QString()};
        // Every character of U+0020 to U+017F, alone and inside a word.
        for (char16_t c = 0x20; c < 0x180; ++c) {
            // Two texts per character: U+00C9 gives "É" and "xÉY".
            texts << QString(QChar(c)) << QStringLiteral("x") + QChar(c) + QStringLiteral("Y");
        }
        for (const QString& text : texts) {
            QSqlQuery q(db);
            ASSERT_TRUE(q.prepare(QStringLiteral("SELECT kwz_fold(?)")));
            q.addBindValue(text);
            ASSERT_TRUE(q.exec());
            ASSERT_TRUE(q.next());
            // Comparing as std::string makes a null and an empty result equal, which the null
            // QString() relies on.
            EXPECT_EQ(q.value(0).toString().toStdString(), FoldForSearch(text).toStdString())
                << text.toStdString() << " U+" << std::hex << (text.isEmpty() ? 0 : text.at(0).unicode());
        }
    }
    // Must stay outside the block: Qt needs each QSqlDatabase and QSqlQuery on the connection
    // destroyed first.
    QSqlDatabase::removeDatabase(QStringLiteral("fold"));
}

struct NeedleCase {
    const char* typed;
    QStringList needles;
};

TEST(SearchText, ANumberTypedWithPunctuationIsAlsoLookedForBare)
{
    // The order counts: the folded text first, then the bare digits. "12 34" gives "12 34" and
    // "1234"; "903003" has nothing to strip and gives one needle, as do "Rua 1-2", with its
    // letters, and "-12".
    const NeedleCase cases[] = {
        {"90.300.300/0001-89", {QStringLiteral("90.300.300/0001-89"), QStringLiteral("90300300000189")}},
        {"123.456.789-09", {QStringLiteral("123.456.789-09"), QStringLiteral("12345678909")}},
        {"903003", {QStringLiteral("903003")}},
        {"S\u00c3O Jos\u00e9", {QStringLiteral("sao jose")}},
        {"Rua 1-2", {QStringLiteral("rua 1-2")}},
        {"12 34", {QStringLiteral("12 34"), QStringLiteral("1234")}},
        {"-12", {QStringLiteral("-12")}},
        {"", {}},
    };
    for (const NeedleCase& c : cases)
        EXPECT_EQ(SearchNeedles(QString::fromUtf8(c.typed)), c.needles) << c.typed;
}

}  // namespace
