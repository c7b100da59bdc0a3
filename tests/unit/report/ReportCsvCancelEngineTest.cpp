// A CSV export over a million rows cancelled in the middle (and a workbook's, which reads the
// driver's values as the PDF does), on the engine under test: control
// comes back within 200 ms of the cancel (the engine stops producing the rest, rather than
// having them read and dropped, also when the rows left lie far apart in what the engine
// scans), with the cancel's own message; the folder holds the earlier file as it was and
// nothing else; and the same connection, not one opened anew, serves the next export at once.
//
// The bound is a wall-clock one: KWZ_TEST_TIME_SCALE (a factor, 1 unless set) widens it for
// builds that run everything slower (the sanitizers'); the test is labelled "timing".

#include "EngineTestDb.h"
#include "ExportFiles.h"
#include "ReportRuns.h"
#include "report/ReportExportCsv.h"
#include "report/ReportXlsx.h"
#include "toolkit/Forms.h"
#include "toolkit/Exceptions.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using Kind = ReportColumn::Kind;

constexpr qint64 kStopWithinMs = 200;

qint64 StopBoundMs()
{
    bool ok = false;
    const double scale = qEnvironmentVariable("KWZ_TEST_TIME_SCALE").toDouble(&ok);
    return ok && scale >= 1 ? static_cast<qint64>(kStopWithinMs * scale) : kStopWithinMs;
}

// The engine's own name for the session a connection holds: a connection opened again after
// a failure has another.
QString SessionOf(QSqlDatabase db)
{
    QString sql;
    switch (EngineUnderTest()) {
    case TestEngine::Sqlite: {
        // The handle of the file opened: a pointer, which QVariant holds as its own type.
        const QVariant handle = db.driver()->handle();
        return handle.isValid() ? QString::number(reinterpret_cast<quintptr>(*static_cast<void* const*>(handle.constData())))
                                : QStringLiteral("(none)");
    }
    case TestEngine::PostgreSql: sql = QStringLiteral("SELECT pg_backend_pid()"); break;
    case TestEngine::Firebird: sql = QStringLiteral("SELECT CURRENT_CONNECTION FROM RDB$DATABASE"); break;
    }
    QSqlQuery q(db);
    if (!q.exec(sql) || !q.next())
        return QStringLiteral("(none: %1)").arg(q.lastError().text());
    return q.value(0).toString();
}

// Ten countries crossed six times, a million rows whose code K runs from 000000 to 999999,
// those that `condition` keeps.
QString MillionRows(const char* extraColumns, const char* condition)
{
    return QStringLiteral("SELECT A.CDPAIS || B.CDPAIS || C.CDPAIS || D.CDPAIS || E.CDPAIS || F.CDPAIS AS K, "
                          "F.NMPAIS AS T, CAST(F.CDPAISBACEN AS INTEGER) * 1.25 AS N%1 "
                          "FROM PAIS A CROSS JOIN PAIS B CROSS JOIN PAIS C CROSS JOIN PAIS D "
                          "CROSS JOIN PAIS E CROSS JOIN PAIS F WHERE A.CDPAIS <> :P_NOT%2")
        .arg(QLatin1String(extraColumns), QLatin1String(condition));
}

// Crossed once more: ten million rows, for an export that still has most of them to read
// when the progress dialog shows (after 400 ms, when a million may be nearly written).
QString TenMillionRows()
{
    return MillionRows(", G.CDPAIS AS G", "").replace(QStringLiteral(" WHERE "),
                                                       QStringLiteral(" CROSS JOIN PAIS G WHERE "));
}

class CsvCancel : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        db_ = std::make_unique<TestDatabase>(MakeTestDatabase(
            QStringLiteral("engine_csv_cancel"),
            {QStringLiteral(KWZ_SOURCE_DIR "/tests/unit/report/fixtures/ten-countries.sql")}));
    }
    static void TearDownTestSuite() { db_.reset(); }
    void SetUp() override
    {
        module_ = std::make_unique<TDtmDBGeral>(db_->reader);
        module_->Connect();
    }
    void TearDown() override { module_.reset(); }

    ReportRun Run(const QString& sql, const ReportDefinition& def) const
    {
        ReportRun run = MakeRun(*module_, sql, {{"P_NOT", "x"}}, def);
        run.module = module_.get();
        return run;
    }

    static inline std::unique_ptr<TestDatabase> db_;
    std::unique_ptr<TDtmDBGeral> module_;
};

struct CancelCase {
    const char* name;
    const char* extraColumns;  // a time stamp: the rows are written from the driver's values
    const char* condition;     // of the million rows, those exported
    qint64 rows;               // how many that is
    qint64 cancelAt;           // rows read when the user cancels
    qint64 (*save)(const ReportSession&, const QString&, const ReportProgress&) = SaveCsv;
};

// Every 2000th row: the engine scans 2000 rows for each it sends.
constexpr const char* kFarApart = " AND CAST(A.CDPAIS || B.CDPAIS || C.CDPAIS || D.CDPAIS || E.CDPAIS || F.CDPAIS "
                                  "AS INTEGER) - CAST(A.CDPAIS || B.CDPAIS || C.CDPAIS || D.CDPAIS || E.CDPAIS || "
                                  "F.CDPAIS AS INTEGER) / 2000 * 2000 = 0";

class CsvCancelAt : public CsvCancel, public ::testing::WithParamInterface<CancelCase> {};

TEST_P(CsvCancelAt, StopsWithinTheBoundLeavesTheOldFileAndTheConnectionServesTheNext)
{
    const CancelCase& c = GetParam();
    const ReportDefinition def = MakeDefinition({Column("K"), Column("T"), Column("N", Kind::Money)});
    ReportSession session(Run(MillionRows(c.extraColumns, c.condition), def));
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("r.csv"));
    const QByteArray old = "o arquivo de antes\r\n";
    WriteFile(path, old);
    const QString sessionBefore = SessionOf(module_->ReportDatabase());

    QElapsedTimer sinceCancel;
    qint64 rowsAtCancel = 0;
    std::string message;
    try {
        c.save(session, path, [&](qint64 rows) {
            if (rows < c.cancelAt)
                return true;
            rowsAtCancel = rows;
            sinceCancel.start();
            return false;
        });
        ADD_FAILURE() << "the export ended without being cancelled";
    } catch (const EReportCancelled& e) {
        message = e.Message().ToUtf8();
    }
    const qint64 stoppedMs = sinceCancel.isValid() ? sinceCancel.elapsed() : -1;
    RecordProperty("stopped_ms", std::to_string(stoppedMs));
    ASSERT_GE(rowsAtCancel, c.cancelAt);
    ASSERT_LT(rowsAtCancel, c.rows / 2) << "too few rows were left to read for the bound to tell";
    EXPECT_LE(stoppedMs, StopBoundMs()) << "ms from the cancel at row " << rowsAtCancel << " to the export stopped";
    EXPECT_EQ(message, "Operação cancelada pelo usuário.");
    EXPECT_EQ(FilesIn(folder.path()), QStringList{QStringLiteral("r.csv")}) << "a temporary file was left behind";
    EXPECT_EQ(ReadFile(path), old);

    // The same connection, with nothing of the cancelled statement left on it, reads the next
    // export whole.
    QElapsedTimer next;
    next.start();
    ReportSession again(Run(QStringLiteral("SELECT CDPAIS AS K, NMPAIS AS T, 1.25 AS N FROM PAIS "
                                           "WHERE CDPAIS <> :P_NOT ORDER BY CDPAIS"),
                            def));
    EXPECT_EQ(SaveCsv(again, path), 10);
    EXPECT_LE(next.elapsed(), StopBoundMs()) << "ms for the next export of ten rows";
    const QByteArray written = ReadFile(path);
    EXPECT_EQ(written.count('\n'), 11);
    EXPECT_TRUE(written.contains("9;País 9;1,25\r\n")) << written.toStdString();
    EXPECT_EQ(FilesIn(folder.path()), QStringList{QStringLiteral("r.csv")});
    EXPECT_EQ(SessionOf(module_->ReportDatabase()), sessionBefore) << "the connection was opened again";
}

INSTANTIATE_TEST_SUITE_P(
    Exports, CsvCancelAt,
    ::testing::Values(CancelCase{"AfterTheFirstRows", "", "", 1000000, 1},
                      CancelCase{"FromTheDriversValues", ", CAST(NULL AS TIMESTAMP) AS TS", "", 1000000, 1},
                      CancelCase{"MidExport", "", "", 1000000, 200000},
                      // The rest is a long scan for a few rows: Firebird's client had asked for
                      // the next batch of them ahead, and the close waited for the scan.
                      CancelCase{"RowsFarApart", "", kFarApart, 500, 1},
                      // A workbook reads the driver's values, as the PDF and the printer do.
                      CancelCase{"Workbook", "", "", 1000000, 1, SaveXlsx}),
    [](const auto& info) { return std::string(info.param.name); });

// As the user does it: the file named in the save dialog (and its replacing confirmed), then
// the progress dialog's Cancel button pressed once the dialog shows; the export's own message
// follows at once, and the folder holds the earlier file alone.
TEST_F(CsvCancel, TheProgressDialogsCancelButtonStopsTheExportAtOnce)
{
    const ReportDefinition def = MakeDefinition({Column("K"), Column("T"), Column("N", Kind::Money)});
    ReportSession session(Run(TenMillionRows(), def));
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("r.csv"));
    const QByteArray old = "o arquivo de antes\r\n";
    WriteFile(path, old);
    QStringList messages;
    Application->MessageHook = [&messages](const AnsiString& text) { messages << text.ToQString(); };

    QElapsedTimer sinceClick;
    bool named = false;
    QTimer user;
    QObject::connect(&user, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (!w->isVisible())
                continue;
            if (auto* save = qobject_cast<QFileDialog*>(w); save && !named) {
                named = true;
                save->selectFile(path);
                // Queued: the question whether to replace the file is a dialog of its own.
                QMetaObject::invokeMethod(save, "accept", Qt::QueuedConnection);
            } else if (auto* replace = qobject_cast<QMessageBox*>(w); replace && replace->button(QMessageBox::Yes)) {
                // The earlier file is there: the dialog asks whether to replace it.
                replace->button(QMessageBox::Yes)->click();
            } else if (auto* progress = qobject_cast<QProgressDialog*>(w); progress && !sinceClick.isValid()) {
                for (QPushButton* button : progress->findChildren<QPushButton*>())
                    if (button->text() == QStringLiteral("Cancelar")) {
                        sinceClick.start();
                        button->click();
                    }
            }
        }
    });
    user.start(5);
    const QString written = SaveCsvInteractive(session, nullptr);
    const qint64 stoppedMs = sinceClick.isValid() ? sinceClick.elapsed() : -1;
    user.stop();
    Application->MessageHook = nullptr;
    RecordProperty("stopped_ms", std::to_string(stoppedMs));

    ASSERT_GE(stoppedMs, 0) << "the progress dialog never showed";
    EXPECT_LE(stoppedMs, StopBoundMs()) << "ms from the click on Cancelar to the export stopped";
    EXPECT_TRUE(written.isEmpty()) << written.toStdString();
    EXPECT_EQ(messages, QStringList{QStringLiteral("Exportação para CSV cancelada: nenhum arquivo foi gravado.")});
    EXPECT_EQ(FilesIn(folder.path()), QStringList{QStringLiteral("r.csv")});
    EXPECT_EQ(ReadFile(path), old);
}

}  // namespace
