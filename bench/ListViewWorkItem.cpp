/*
 * Builds the closures that time the list's sorting, scrolling, clearing, End and reconnecting,
 * each call giving one run's milliseconds. For the pause items the client side opens the real
 * lookup dialog, drives it with header clicks and key presses, and returns the longest time the
 * event loop was held, while the bare side returns the time of a plain read. InDialog queues that
 * driving on a timer because ShowLookupList does not return until the dialog closes. TurnUntil
 * keeps events flowing while the list reads, and turns a wait of over a minute into an exception.
 */
#include "ListViewWorkItem.h"
#include "BenchCommon.h"
#include "EventLoopPause.h"
#include "data/Db.h"
#include "data/BackgroundSearch.h"
#include "data/DataModule.h"
#include "inhouse/LookupList.h"
#include "toolkit/Exceptions.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTableView>
#include <QTimer>

#include <algorithm>
#include <memory>

namespace {

// Both sides order by this column. It has to be among the fields given to ListViewWork, as its
// position there picks the header section to click.
constexpr const char* kSortColumn = "NMRAZSOCCLIE";

// The order goes inside the limited select, so the 200 rows are the first of the whole ordered
// list and not 200 arbitrary rows sorted afterwards. An empty order leaves the statement's own.
QString FirstPage(TDtmDBGeral& module, const QString& sql, const QString& order)
{
    const QString ordered = order.isEmpty() ? sql : QStringLiteral("SELECT * FROM (%1) L ORDER BY L.%2").arg(sql, order);
    if (module.Database().driverName() == QLatin1String("QIBASE"))
        return QStringLiteral("SELECT * FROM (%1) B FETCH FIRST 200 ROWS ONLY").arg(ordered);
    return QStringLiteral("SELECT * FROM (%1) B LIMIT 200").arg(ordered);
}

void BareRead(TDtmDBGeral& module, const QString& sql)
{
    QSqlQuery q = BareQuery(module.Database(), sql);
    ReadEveryValue(q);
}

// A query and its data source tied to each other. Both members have initialisers, so they exist
// before the constructor's body links them. The query is left closed, so that a caller can set a
// view or open it outside the timing.
struct ListQuery {
    ListQuery(TDtmDBGeral& module, const QString& sql, const std::vector<const char*>& fields)
    {
        query->SetModule(&module);
        query->SetSQL({AnsiString::FromQString(sql)});
        for (const char* name : fields) {
            auto* f = new TADOIBStringField(query.get());
            f->FieldName = AnsiString::FromBytes(name);
            query->ChildDeclared(f);
        }
        source.DataSet = query.get();
        query->DataSource = &source;
    }
    std::unique_ptr<TADOIBQuery> query = std::make_unique<TADOIBQuery>(nullptr);
    TDataSource source{nullptr};
};

// The event is delivered directly, so the target's handler has finished when this returns. No
// release follows the press.
void Key(QWidget* target, Qt::Key key, const QString& text = {})
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(target, &press);
}

// Turns the event loop until `done` holds; throws after a minute.
void TurnUntil(const std::function<bool()>& done)
{
    if (!TurnEventLoopUntil(done, 60000))
        throw Exception("the list did not show its rows within a minute");
}

// Opens the lookup dialog over the list and runs `inside` in its modal loop; what it returns.
double InDialog(ListQuery& list, const std::function<double(QDialog&, QTableView&, QLabel&)>& inside)
{
    double out = -1;
    std::exception_ptr failure;
    std::function<void()> poll;
    // Tries again every 5 ms until the dialog is there. It refers to this function's locals, which
    // stay alive because ShowLookupList holds the function in its modal loop meanwhile.
    poll = [&] {
        auto* dialog = dynamic_cast<QDialog*>(OpenList::Current());
        if (!dialog) {
            QTimer::singleShot(5, poll);
            return;
        }
        try {
            out = inside(*dialog, *dialog->findChild<QTableView*>(QStringLiteral("kwzLookupGrid")),
                         *dialog->findChild<QLabel*>(QStringLiteral("kwzLookupSearching")));
        } catch (...) {
            // An exception must not pass through Qt's event loop, so it is kept here and thrown
            // again once the dialog has closed.
            failure = std::current_exception();
        }
        // Reached after a failure too, as otherwise the modal loop would go on and ShowLookupList
        // would not return.
        dialog->reject();
    };
    QTimer::singleShot(0, poll);
    ShowLookupList(&list.source, "Clientes");
    if (failure)
        std::rethrow_exception(failure);
    return out;
}

}  // namespace

std::function<double()> ListViewWork(TDtmDBGeral& module, const std::string& item, bool client,
                                     const QString& listSql, const std::vector<const char*>& fields,
                                     const QString& lastCode)
{
    TDtmDBGeral* const m = &module;
    if (item == "search-reconnect") {
        // One customer by its code: the statement costs little beside the connection.
        const TPageStatement page{QStringLiteral("SELECT CDCLIENTE, NMRAZSOCCLIE FROM CLIENTE WHERE CDCLIENTE = ?"),
                                  {lastCode},
                                  200};
        // Both sides use the same class and differ in the idle time alone: zero makes the client's
        // connection close after a reading, so each of its runs pays for opening one. The search
        // is shared by the runs, so the bare side can find its connection still open.
        auto search = std::make_shared<BackgroundSearch>(client ? std::chrono::milliseconds(0)
                                                                : BackgroundSearch::kIdleClose);
        return [m, search, page, client] {
            // The connection closed after the last reading (the bare side's is kept from it).
            if (client)
                TurnUntil([&] { return !search->Connected(); });
            QObject context;
            bool done = false;
            QString error;
            QElapsedTimer clock;
            clock.start();
            search->Start(
                m->Database(), page, &context, [&](TFirstPage) { done = true; },
                [&](const QString& message) {
                    error = message;
                    done = true;
                });
            // Success and failure both set done, so a failed search ends the wait at once and is
            // told apart by its message.
            TurnUntil([&] { return done; });
            if (!error.isEmpty())
                throw EDatabaseError(AnsiString::FromQString(error));
            return static_cast<double>(clock.nsecsElapsed()) / 1e6;
        };
    }
    if (item == "end-pause") {
        if (!client)
            return [m, listSql] { return Timed([&] { BareRead(*m, listSql); }); };
        return [m, listSql, fields] {
            ListQuery list(*m, listSql, fields);
            list.query->Open();
            return InDialog(list, [&](QDialog& dialog, QTableView& grid, QLabel&) {
                auto* open = dynamic_cast<OpenList*>(&dialog);
                EventLoopPause meter;
                // Handles what opening the dialog left pending, so that the restarted meter counts
                // only what the key causes.
                QApplication::processEvents();
                meter.Restart();
                Key(&grid, Qt::Key_End);
                TurnUntil([&] { return !open->Reading(); });
                // Checks that nothing is left to fetch and that the cursor stands on the last row:
                // with 5000 rows, that is row 4999.
                if (list.query->CanFetchMore() || grid.currentIndex().row() != grid.model()->rowCount() - 1)
                    throw Exception("End did not reach the last row");
                return meter.LongestMs();
            });
        };
    }
    // The empty function tells the caller that the item is not one of these, and kwz_bench then
    // goes on to its other items.
    if (item != "sort-first" && item != "sort-pause" && item != "sort-scroll-pause" && item != "clear-pause")
        return {};
    // The four items left share this bare side, the first 200 rows in the new order, whatever the
    // client's part does.
    if (!client) {
        const QString order = QString::fromLatin1(kSortColumn);
        return [m, listSql, order] { return Timed([&] { BareRead(*m, FirstPage(*m, listSql, order)); }); };
    }
    if (item == "sort-first")
        return [m, listSql, fields] {
            ListQuery list(*m, listSql, fields);
            return Timed([&] {
                // The view is set before Open, so the first statement already carries the order.
                // The empty search column leaves the list unfiltered.
                list.query->SetListView({"", {}, kSortColumn, false});
                list.query->Open();
                for (int row = 0; row < 200 && list.query->MoveTo(row); ++row)
                    for (int c = 0; c < static_cast<int>(fields.size()); ++c)
                        (void)list.query->ValueAt(row, c).toString();
            });
        };
    // The index counts from zero: in the five fields that kwz_bench passes, NMRAZSOCCLIE is
    // section 3.
    const int sortSection =
        static_cast<int>(std::find_if(fields.begin(), fields.end(),
                                      [](const char* f) { return QLatin1String(f) == QLatin1String(kSortColumn); }) -
                         fields.begin());
    if (item == "sort-pause" || item == "sort-scroll-pause")
        return [m, listSql, fields, sortSection, scroll = item == "sort-scroll-pause"] {
            ListQuery list(*m, listSql, fields);
            list.query->Open();
            return InDialog(list, [&](QDialog&, QTableView& grid, QLabel& busy) {
                EventLoopPause meter;
                QApplication::processEvents();
                meter.Restart();
                emit grid.horizontalHeader()->sectionClicked(sortSection);
                // A hidden label alone could also mean that the sort has not begun, so the order
                // column has to have changed as well.
                TurnUntil([&] { return !busy.isVisible() && list.query->ListView().orderColumn == kSortColumn; });
                if (scroll) {
                    // Drops the sort's own pause, so that only the scrolling is measured.
                    meter.Restart();
                    // Row 200 is the first past the 200 rows of a first page, so getting there
                    // makes the list read on. Events are handled after each key, which gives the
                    // meter its turns.
                    while (grid.currentIndex().row() < 200) {
                        Key(&grid, Qt::Key_PageDown);
                        QApplication::processEvents();
                    }
                }
                return meter.LongestMs();
            });
        };
    return [m, listSql, fields, lastCode, sortSection] {
        ListQuery list(*m, listSql, fields);
        list.query->Open();
        return InDialog(list, [&](QDialog&, QTableView& grid, QLabel& busy) {
            // Ordered by the name, which moves the search to the name's column; the code's is
            // searched, in the list as ordered.
            emit grid.horizontalHeader()->sectionClicked(sortSection);
            TurnUntil([&] { return !busy.isVisible() && list.query->ListView().orderColumn == kSortColumn; });
            // Column 0 is the first field, CDCLIENTE as kwz_bench passes them, so the typed
            // characters search the code.
            grid.setCurrentIndex(grid.model()->index(0, 0));
            // Qt's key codes for letters are those of the capitals, so "a" is sent as Key_A, while
            // the text keeps the character as it is.
            for (QChar c : lastCode)
                Key(&grid, static_cast<Qt::Key>(c.toUpper().unicode()), QString(c));
            TurnUntil([&] { return !list.query->ListView().searchColumn.empty() && !busy.isVisible(); });
            if (grid.model()->rowCount() != 1)
                throw Exception("the search for the last customer's code did not find it alone");
            EventLoopPause meter;
            // One Backspace for each character typed, so a code of four characters takes four to
            // empty the search.
            for (int i = 0; i < lastCode.size(); ++i)
                Key(&grid, Qt::Key_Backspace);
            // Restarted after the keys, whose handlers have already run, so the figure covers the
            // return to the whole list.
            meter.Restart();
            // The search left a single row, so more than one shows that the whole list is back and
            // not just that the search was dropped.
            TurnUntil([&] { return list.query->ListView().searchColumn.empty() && grid.model()->rowCount() > 1; });
            return meter.LongestMs();
        });
    };
}
