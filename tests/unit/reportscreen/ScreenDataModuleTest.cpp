// The report screen reads through the data module its form file names, as the client gives
// it to the application, while another module is alive: its fields' checks, its report run
// and the database its filter sets name all come from that one.

#include "data/DataModule.h"
#include "reportscreen/DadosGerRel.h"
#include "report/ReportCatalog.h"
#include "ScreenModule.h"
#include "toolkit/StdCtrls.h"

#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

namespace {

// A database of the project's schema whose one company has this legal name.
QString MakeDatabase(const QTemporaryDir& dir, const QString& file, const QString& companyName)
{
    const QString path = dir.filePath(file);
    {
        QSqlDatabase w = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("fill"));
        w.setDatabaseName(path);
        if (!w.open())
            throw std::runtime_error("cannot make " + path.toStdString());
        QFile schema(QStringLiteral(KWZ_SOURCE_DIR "/db/schema-sqlite.sql"));
        if (!schema.open(QIODevice::ReadOnly))
            throw std::runtime_error("cannot read the schema");
        for (QString s : QString::fromUtf8(schema.readAll()).split(QStringLiteral(";\n"))) {
            s = s.trimmed();
            while (s.startsWith(QStringLiteral("--")))
                s = s.mid(s.indexOf('\n') + 1).trimmed();
            if (!s.isEmpty() && !QSqlQuery(w).exec(s))
                throw std::runtime_error("schema statement failed: " + s.toStdString());
        }
        QSqlQuery insert(w);
        insert.prepare(QStringLiteral("INSERT INTO EMPRESA VALUES ('01', 'Empresa', ?)"));
        insert.addBindValue(companyName);
        if (!insert.exec())
            throw std::runtime_error("cannot insert the company");
    }
    QSqlDatabase::removeDatabase(QStringLiteral("fill"));
    return path;
}

DatabaseSettings Sqlite(const QString& path)
{
    DatabaseSettings s;
    s.engine = DatabaseSettings::Engine::Sqlite;
    s.path = path;
    return s;
}

TEST(ScreenDataModule, TheScreenReadsAndRunsThroughTheModuleItsFormFileNames)
{
    QTemporaryDir dir;
    const QString givenPath = MakeDatabase(dir, QStringLiteral("given.sqlite"), QStringLiteral("Alfa Transportes Ltda"));
    const QString otherPath = MakeDatabase(dir, QStringLiteral("other.sqlite"), QStringLiteral("Beta Cargas S.A."));
    TDtmDBGeral given(Sqlite(givenPath));
    given.Connect();
    Application->AddDataModule(&given);
    // Made last, alive all along, never given.
    TDtmDBGeral other(Sqlite(otherPath));
    other.Connect();
    ReportCatalog::SetFolder(QStringLiteral(KWZ_SOURCE_DIR "/reports"));

    {
        ScreenModule module(KWZ_MODULE);
        auto* screen = dynamic_cast<TfrmDadosGerRel*>(module.Open());
        ASSERT_NE(screen, nullptr);
        EXPECT_EQ(screen->DataModule(), &given);
        EXPECT_TRUE(screen->DatabaseIdentity().contains(givenPath)) << screen->DatabaseIdentity().toStdString();

        // The company's check reads the given database.
        auto* company = dynamic_cast<TMaskEdit*>(screen->FindComponent("medCdEmpresa"));
        auto* name = dynamic_cast<TEdit*>(screen->FindComponent("edtNmEmpresa"));
        ASSERT_NE(company, nullptr);
        ASSERT_NE(name, nullptr);
        QTest::keyClicks(company->FocusWidget(), "1");
        QTest::keyClick(company->FocusWidget(), Qt::Key_Tab);
        EXPECT_EQ(name->Text().ToUtf8(), "Alfa Transportes Ltda");

        // The report run is handed the same module.
        TDtmDBGeral* ran = nullptr;
        screen->rpddPadrao->BeforeGetQueryParams = [](TParams*, bool&) {};
        screen->rpddPadrao->Execute = [&](TReportDesignerDialog& dialog, const AnsiString&, TParams&,
                                          TReportDesignerDialog::Action) { ran = dialog.Module; };
        screen->RunReport(TReportDesignerDialog::Action::Preview);
        EXPECT_EQ(ran, &given);
    }
    ReportCatalog::SetFolder(QString());
    Application->RemoveDataModule(&given);
}

}  // namespace
