#pragma once
// The modal list of a lookup: the rows of a data source's query, its visible fields as
// columns (display label as heading, display width in characters), each cell the field's
// display text (OnGetText). Rows are fetched from the query as the list scrolls.
// Typing searches the current column incrementally; Enter chooses, Escape cancels.

#include "toolkit/AnsiString.h"
#include <optional>
#include <vector>

class QWidget;
class TDataSource;

// Single choice: the chosen row (0-based), or nothing when the user cancelled. The query
// stands on the chosen row afterwards; after a cancel it stands where it stood before.
// `start`, a field's text, puts the current row on the first row whose value in the list's
// ordering column starts with it (the field's code when it is registered); the list is whole.
std::optional<int> ShowLookupList(TDataSource* source, const AnsiString& title, const AnsiString& start = {});

// Multiple choice with the given rows marked at first: the marked rows in list order, or
// nothing when the user cancelled. The first column carries the marks; Space or a double
// click toggles the mark of a row, Enter confirms. A given row past the end of the list is
// dropped.
std::optional<std::vector<int>> ShowSelectionList(TDataSource* source, const AnsiString& title,
                                                  const std::vector<int>& marked);

// The list that is open now, for the scenario runner and tests.
class OpenList {
public:
    virtual ~OpenList() = default;
    static OpenList* Current();
    virtual AnsiString Title() const = 0;
    // Every row of the list (fetched to the end for the count).
    virtual int RowCount() = 0;
    virtual std::vector<AnsiString> Headings() const = 0;
    // Text shown in a cell, row and column 0-based over the visible columns; empty outside
    // the list.
    virtual AnsiString Cell(int row, int column) = 0;
    // Marks these rows (0-based) and confirms, as the user does with the mouse and Enter.
    // In a selection list the rows given become the marks, replacing those it had; a
    // single-choice list takes exactly one row. A row the list lacks raises Exception and
    // leaves the list open.
    virtual void Pick(const std::vector<int>& rows) = 0;
    virtual void Cancel() = 0;
    // The list is still reading for a key already pressed (End reads to the last row a slice
    // at a time, between turns of the event loop): what the key does is not done yet.
    virtual bool Reading() const { return false; }
};
