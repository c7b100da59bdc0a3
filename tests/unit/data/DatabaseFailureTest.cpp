// A database failure inside a field's check: the database's own message shows once, the
// focus stays in the field, the client goes on, and the next check works once the database
// is back.

#include "inhouse/Consiste.h"
#include "data/DataModule.h"
#include "toolkit/Forms.h"
#include "ScreenModule.h"
#include "toolkit/StdCtrls.h"

#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

void RunSql(QSqlDatabase& db, const QString& path)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    for (const QString& statement : QString::fromUtf8(f.readAll()).split(QStringLiteral(";\n"))) {
        QString s = statement.trimmed();
        while (s.startsWith(QStringLiteral("--")))
            s = s.mid(s.indexOf('\n') + 1).trimmed();
        if (!s.isEmpty())
            ASSERT_TRUE(QSqlQuery(db).exec(s)) << s.toStdString();
    }
}

TEST(DatabaseFailure, ALockedDatabaseKeepsTheUserInTheFieldAndRecovers)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("locked.sqlite");
    {
        QSqlDatabase w = QSqlDatabase::addDatabase("QSQLITE", "writer");
        w.setDatabaseName(path);
        ASSERT_TRUE(w.open());
        RunSql(w, KWZ_SOURCE_DIR "/db/schema-sqlite.sql");
        ASSERT_TRUE(QSqlQuery(w).exec("INSERT INTO EMPRESA VALUES ('01', 'Exemplo', 'Transportes Exemplo Ltda')"));
    }
    DatabaseSettings settings;
    settings.path = path;
    TDtmDBGeral dataModule(settings);
    Application->AddDataModule(&dataModule);
    dataModule.Connect();
    ScreenModule screen(KWZ_MODULE);
    TForm* form = screen.Open();
    ASSERT_NE(form, nullptr);
    std::vector<std::string> messages;
    Application->MessageHook = [&](const AnsiString& m) { messages.push_back(m.ToUtf8()); };

    auto* company = dynamic_cast<TMaskEdit*>(form->FindComponent("medCdEmpresa"));
    auto* name = dynamic_cast<TEdit*>(form->FindComponent("edtNmEmpresa"));
    ASSERT_NE(company, nullptr);
    QSqlDatabase writer = QSqlDatabase::database("writer");
    ASSERT_TRUE(QSqlQuery(writer).exec("BEGIN EXCLUSIVE"));
    QTest::keyClicks(company->FocusWidget(), "1");
    QTest::keyClick(company->FocusWidget(), Qt::Key_Tab);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("locked"), std::string::npos) << messages[0];
    EXPECT_EQ(form->ActiveControl()->Name(), "medCdEmpresa");
    EXPECT_EQ(company->Text().Bytes(), "01");

    ASSERT_TRUE(QSqlQuery(writer).exec("COMMIT"));
    QTest::keyClick(company->FocusWidget(), Qt::Key_Tab);
    EXPECT_EQ(messages.size(), 1u);
    EXPECT_EQ(name->Text().Bytes(), "Transportes Exemplo Ltda");
    EXPECT_EQ(form->ActiveControl()->Name(), "medInscrEstad");

    writer.close();
}

}  // namespace
