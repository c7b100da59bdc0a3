// Measures the lookup list over a large query: how long until it shows its first rows, and
// how the process's resident memory grows as the list is opened, scrolled and searched.
//
//   lookup_bench [ROWS] [--end-first]
//
// ROWS defaults to 1,000,000; QT_QPA_PLATFORM=offscreen is the default. With --end-first the
// list reads every row with End before the search, which separates the cost of reading the
// query from the cost of searching it. The rows column is the rows read until the search,
// and the rows the narrowed list holds after it.

#include "BenchCommon.h"
#include "inhouse/LookupList.h"
#include "LookupTestDb.h"
#include "toolkit/Forms.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <cstdlib>

namespace {

void Report(const char* what, double ms, int fetched, long rss)
{
    std::printf("| %-44s | %10.1f | %9d | %9.1f |\n", what, ms, fetched, rss / 1024.0);
}

}  // namespace

int main(int argc, char** argv)
{
    BenchProgram program(argc, argv, "lookup_bench [ROWS] [--end-first]", 0);
    const int rows = program.IntArg(0, 1000000);
    const bool endFirst = program.Arg(1) == QStringLiteral("--end-first");

    QElapsedTimer clock;
    clock.start();
    TestDatabase db({
        QStringLiteral("CREATE TABLE BIG (ID INTEGER PRIMARY KEY, CODE TEXT, NAME TEXT, TYPE TEXT)"),
        QStringLiteral("INSERT INTO BIG (ID, CODE, NAME, TYPE)"
                       " WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < %1)"
                       " SELECT i, printf('%07d', i), 'Cliente ' || printf('%07d', i),"
                       " substr('FIJO', 1 + i % 4, 1) FROM n")
            .arg(rows - 1),
    });
    std::printf("database of %d rows built in %.0f ms (%s)\n\n", rows, double(clock.elapsed()), qPrintable(db.Path()));

    // The list of a party lookup: code, name, and a type column whose text handler reads
    // the row being shown.
    TestQuery q(db.Module(), {"SELECT ID, CODE, NAME, TYPE FROM BIG ORDER BY ID"});
    q.Field("CODE", "Codigo", 7);
    TField* name = q.Field("NAME", "Nome", 30);
    TField* type = q.Field("TYPE", "Tipo", 10);
    type->OnGetText = [type](TField*, AnsiString& text, bool) { text = "Tipo " + type->AsString(); };

    std::printf("| %-44s | %10s | %9s | %9s |\n", "step", "ms", "rows", "RSS MiB");
    std::printf("|%s|%s|%s|%s|\n", std::string(46, '-').c_str(), std::string(12, '-').c_str(),
                std::string(11, '-').c_str(), std::string(11, '-').c_str());
    Report("before opening the query", 0, 0, RssKiB());
    clock.restart();
    q.query->Open();
    Report("query opened (first row read)", clock.nsecsElapsed() / 1e6, q.query->FetchedRows(), RssKiB());

    QElapsedTimer listClock;
    listClock.start();
    QTimer::singleShot(0, [&] {
        auto* dialog = dynamic_cast<QDialog*>(OpenList::Current());
        auto* grid = dialog->findChild<QTableView*>(QStringLiteral("kwzLookupGrid"));
        dialog->grab();  // paints the first screenful, as the first frame on screen does
        Report("list shown with its first rows painted", listClock.nsecsElapsed() / 1e6, q.query->FetchedRows(),
               RssKiB());
        std::printf("  first row shown: %s | %s | %s\n", qPrintable(grid->model()->index(0, 0).data().toString()),
                    qPrintable(grid->model()->index(0, 1).data().toString()),
                    qPrintable(grid->model()->index(0, 2).data().toString()));

        clock.restart();
        for (int i = 0; i < 100; ++i) {
            QKeyEvent key(QEvent::KeyPress, Qt::Key_PageDown, Qt::NoModifier);
            QApplication::sendEvent(grid, &key);
            QApplication::processEvents();
        }
        dialog->grab();
        Report("100 x PageDown", clock.nsecsElapsed() / 1e6, q.query->FetchedRows(), RssKiB());

        if (endFirst) {
            clock.restart();
            QKeyEvent end(QEvent::KeyPress, Qt::Key_End, Qt::NoModifier);
            QApplication::sendEvent(grid, &end);
            dialog->grab();
            Report("End (reads every row)", clock.nsecsElapsed() / 1e6, q.query->FetchedRows(), RssKiB());
        }

        // A search for the last row: the list narrows to the rows whose name holds the text,
        // searched by the engine over the whole result a moment after the last key. Counting
        // the rows runs the pending search at once, as a scenario's reading does, so the time
        // is the search's, not the typing's.
        clock.restart();
        QKeyEvent right(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
        QApplication::sendEvent(grid, &right);
        const QString last = QStringLiteral("cliente %1").arg(rows - 1, 7, 10, QLatin1Char('0'));
        for (QChar c : last) {
            QKeyEvent key(QEvent::KeyPress, c.toUpper().unicode(), Qt::NoModifier, QString(c));
            QApplication::sendEvent(grid, &key);
        }
        int shown = OpenList::Current()->RowCount();
        dialog->grab();
        Report("search typed for the last row (whole query)", clock.nsecsElapsed() / 1e6, shown, RssKiB());
        std::printf("  current row after the search: %d\n", grid->currentIndex().row());

        // Backspace searches the shorter text again, which ten rows hold (the last among them).
        clock.restart();
        QKeyEvent backspace(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier);
        QApplication::sendEvent(grid, &backspace);
        shown = OpenList::Current()->RowCount();
        dialog->grab();
        Report("Backspace: the shorter text searched again", clock.nsecsElapsed() / 1e6, shown, RssKiB());
        std::printf("  current row after Backspace: %d\n", grid->currentIndex().row());
        // The last customer is the narrowed list's last row, not the whole list's.
        OpenList::Current()->Pick({shown - 1});
    });
    const std::optional<int> chosen = ShowLookupList(&q.source, "Clientes");
    std::printf("\nchosen row %d, query on row %d: %s\n", chosen.value_or(-1), q.query->RecNo(),
                name->AsString().c_str());
    return 0;
}
