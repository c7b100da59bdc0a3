#pragma once
// The modal dialog of a lookup list, of both kinds: a search line over a grid of the list's
// rows (LookupModel), OK and Cancelar. In a lookup list typing narrows the rows to those
// whose current column holds the text, regardless of case and accents, and a heading click
// orders the list by its column: both are done by the engine over the whole result, the
// search a moment after the last key (data/SearchText.h). Each new list (a search, an order,
// the whole list again once the search is gone) is read off the window's thread
// (data/BackgroundSearch.h), with "Pesquisando...", "Ordenando..." or "Carregando a lista..."
// shown meanwhile, so that the window never waits for the engine; a newer request stops the
// one under way, and Escape closes the list at once. Meanwhile the keys act on the rows shown
// when the list to come holds them all (another order, the whole list): moving moves, Enter
// chooses; the cursor's row stays current if the new first page holds it. Anything that acts
// on a searched list (Enter, End, moving, a scenario's reading) runs a pending search here
// first. A selection list's search moves to the first row starting with the text. Enter
// chooses, Escape cancels; in a selection list Space marks a row.
//
// End, and the field's code looked for as the list opens, read on through the rows on the
// window's thread a slice at a time (a few milliseconds each), the event loop turning in
// between, with "Carregando..." and the busy cursor shown: a list of a million rows never
// stands still for the whole reading. A list in an order chosen by a heading or searched,
// whose rows after those held come from running its statement again, is read to its end on
// the background search's connection instead, its rows taken in a few thousand at a time.
// Meanwhile Escape closes the list at once, Home or typing stops the reading (the rows read
// stay), and the other keys (Enter, the moves) wait and act once the end is there, in the
// order they were pressed: End then Enter chooses the last row. End pressed while a new list
// is still to come waits for it in the same way. The selection list's search reads its rows
// in the same slices.

#include "inhouse/LookupList.h"
#include "inhouse/LookupModel.h"

#include <QDialog>
#include <QVariant>

#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <vector>

class BackgroundSearch;
class LookupGrid;

class QKeyEvent;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

// The dialog of both kinds of list. In the selection list the first column carries the
// check marks and Space toggles them; everything else is common.
class LookupDialog final : public QDialog, public OpenList {
public:
    enum class Mode { Single, Multiple };

    LookupDialog(TADOIBQuery* query, const AnsiString& title, Mode mode, QWidget* parent);

    ~LookupDialog() override;

    LookupModel* Model() const { return model_; }
    // Puts the current row on the first row whose value in the list's own column (the one it
    // is ordered by) starts with `text`, a field's text: its registered code when it has one.
    // The whole list stays; nothing is searched. While the whole list is still to come (the
    // list opened on a search left), the row is looked for once it is there.
    void StartAt(const QString& text);
    int CurrentRow() const;

    // OpenList
    AnsiString Title() const override { return title_; }
    int RowCount() override;
    std::vector<AnsiString> Headings() const override;
    AnsiString Cell(int row, int column) override;
    void Pick(const std::vector<int>& rows) override;
    void Cancel() override { reject(); }
    bool Reading() const override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void done(int result) override;

private:
    // Keys common to the grid and the search line: the line keeps its editing keys (Left,
    // Right, Backspace, typing); moving through the list works from both.
    bool KeyPressed(bool inGrid, QKeyEvent* key);

    bool HandleKey(bool inGrid, QKeyEvent* key);

    // Moves to the first row whose text in the current column starts with the text. A
    // longer text can only match at or after the row that the shorter one found, and not at
    // all when the shorter one found nothing, which keeps typing fast on a long list. The rows
    // are read a slice at a time.
    void Search(const QString& text, bool longer);

    void ResetSearch();

    // A lookup list: the search and order given to the engine, now or a moment after the
    // last key; Flush runs a pending one at once.
    void ScheduleView();
    void FlushView();
    // Here and now, or (`inBackground`) off the window's thread; the row under the cursor
    // stays current if the new list's first page holds it, unless `keepCurrent` is false.
    void ApplyView(bool inBackground = false, bool keepCurrent = true);
    bool ViewPending() const;
    // Whether every row shown is in that list too: another order, or a search taken away.
    bool KeepsRowsShown(const TListView& wanted) const;
    // A key that moves or chooses, while a list asked for is still to come: true when it was
    // handled here.
    bool SettleViewFor(bool inGrid, QKeyEvent* key);
    TListView WantedView() const;
    // The query was opened anew: its rows shown, the cursor on the row of those values if the
    // first rows hold it, otherwise on the first.
    void ShowOpened(const std::vector<QVariant>& kept);
    void ShowView();
    QString BusyText(const TListView& view) const;
    // The rows after those shown, read off the window's thread (LookupModel::readOnElsewhere).
    void ReadOn();
    void SetBusy(bool busy, const QString& text = {});
    void SortBy(int column);
    // The column the list is ordered by (the order chosen, else its statement's), or -1.
    int OrderColumn() const;
    std::string ColumnName(int column) const;

    void SetCurrent(int row, int column);

    void CurrentChanged(const QModelIndex& current);

    void Confirm();

    void UpdateOk();

    QString SearchHint(int column) const;
    int SearchHintWidth() const;
    void UpdateSearchHint();

    int PageRows() const;

    // Column widths follow the fields' display widths in characters of the list's font;
    // the dialog is as wide as its columns, within the screen.
    void SizeColumns();

    // A failure while the list shows itself (a text handler that raises, a lost connection)
    // is shown once, after the event that met it: painting would otherwise repeat it, and no
    // exception may cross Qt's event loop.
    void ReportFailure(std::exception_ptr error);

    AnsiString title_;
    Mode mode_;
    QLineEdit* search_ = nullptr;
    LookupGrid* grid_ = nullptr;
    LookupModel* model_ = nullptr;
    QPushButton* ok_ = nullptr;
    int currentColumn_ = 0;
    QString searchText_;
    int matchRow_ = -1;
    bool searchMatched_ = true;
    bool failureShown_ = false;
    QLabel* nothing_ = nullptr;
    QLabel* searching_ = nullptr;
    std::unique_ptr<BackgroundSearch> background_;
    QTimer* searchDelay_ = nullptr;

    // Reading on the window's thread, a slice at a time: `step` reads a few rows and says
    // whether the reading is over; the event loop turns between slices. `finished` runs once
    // it is over, then the keys held meanwhile act.
    void ReadInSlices(std::function<bool()> step, std::function<void()> finished,
                      const QString& busyText = QStringLiteral("Carregando..."));
    void ReadSlice();
    // The reading stops where it is; the rows read stay, the keys held are dropped.
    void StopReading();
    // The same, the keys held kept: a new list to come takes them up.
    void StopSlices();
    void ReadToEnd();
    // A list whose rows after those held come from running its statement again in an order
    // chosen by a heading or with a search (it was opened on a first page read elsewhere) is
    // read to its end on the background search's connection instead, the rows taken in a chunk
    // at a time: the statement's first row may cost the engine a sort of the whole register.
    void ReadToEndElsewhere();
    void TakeStreamed(const TListView& view, TFirstPage rows, bool last);
    // The stream is over (or stopped): the rows read are shown, the cursor on the last one
    // when `toLast`.
    void EndStream(bool toLast);
    // A key pressed while the list reads for an earlier one (or waits for a list to come
    // before End): true when it was dealt with here, held or acted on.
    bool KeyWhileReading(bool inGrid, QKeyEvent* key, bool typing);
    // The keys held act, in order, once nothing is being read for them any more.
    void ActOnHeldKeys();
    struct HeldKey {
        bool inGrid;
        int key;
        Qt::KeyboardModifiers modifiers;
        QString text;
    };
    QTimer* slices_ = nullptr;
    std::function<bool()> sliceStep_;
    std::function<void()> sliceFinished_;
    std::deque<HeldKey> heldKeys_;
    bool streaming_ = false;
    QString startText_;  // the field's code, for the whole list to come
    bool actingOnHeldKeys_ = false;

    int sortColumn_ = -1;
    bool descending_ = false;
};
