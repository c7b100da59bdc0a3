#pragma once
// kwz_bench's items of a lookup list's order and of its return to the whole list, on the
// customer register (bench/run.sh):
//   sort-first   the list ordered by the name, which no index serves: the query opened with
//                that order and its first 200 rows read on the calling thread, as a heading
//                click once did on the window's; bare, the same ORDER BY with LIMIT 200.
//   sort-pause   the lookup dialog over the list, a click on the name's heading: the longest
//                pause of the window's event loop (a 1 ms timer) from the click until the
//                ordered rows show; bare, the same statement as sort-first's bare side, the
//                pause a click would cost if the statement ran on the window's thread.
//   sort-scroll-pause  the same, then PageDown past the first page: the longest pause from the
//                first key until the cursor stands on row 201; bare, as sort-first's.
//   clear-pause  the dialog searched for one customer's code, the search typed away with
//                Backspace: the longest pause from the last key until the whole list shows
//                again; bare, the list's first 200 rows.
//   end-pause    the lookup dialog over the list, End pressed: the longest pause of the
//                window's event loop (a 1 ms timer) from the key until the last row is
//                current; bare, the list read to its end by Qt's driver, forward only, every
//                value: the pause End would cost if it read the list on the window's thread.
//   search-reconnect  a list's reading of one customer on its own connection
//                (data/BackgroundSearch.h), from the request to the row delivered, the
//                connection closed after the reading before; bare, the same on the connection
//                kept open. The difference is what opening it again costs.
// The step returns the milliseconds that count, for Measure.

#include <QString>

#include <functional>
#include <string>
#include <vector>

class TDtmDBGeral;

// Nothing for another item. The step reads through `module`, which outlives it.
std::function<double()> ListViewWork(TDtmDBGeral& module, const std::string& item, bool client,
                                     const QString& listSql, const std::vector<const char*>& fields,
                                     const QString& lastCode);
