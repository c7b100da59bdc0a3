/*
 * Opens the lookup and selection lists over an SQLite test database, plays keys, clicks and
 * searches into them, and checks what they show, what they return and where they leave the query.
 * Showing a list blocks in its modal loop, so a test first queues a step with WhenListOpens and
 * then calls ShowLookupList or ShowSelectionList. The step runs inside that loop, copies what it
 * sees into the test's locals and must close the list; most checks follow once the call has
 * returned. The database is shared by the run, while a test builds its own query. Lists remember
 * their searched column by title, so tests that depend on the starting column use a title of their
 * own.
 */
#include "inhouse/LookupList.h"
#include "HeapInUse.h"
#include "EventLoopPause.h"
#include "LookupTestDb.h"
#include "toolkit/Exceptions.h"
#include "NamedRow.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include <dlfcn.h>

#if defined(__SANITIZE_ADDRESS__)
// g++ 12 ships no allocator_interface.h, though its AddressSanitizer runtime exports the call.
#if __has_include(<sanitizer/allocator_interface.h>)
#include <sanitizer/allocator_interface.h>
#else
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif
#else
#include <malloc.h>
#endif

// Stands outside the anonymous namespace because googletest finds PrintTo by argument-dependent
// lookup, in the namespace of the argument's type. Failed comparisons then print the text as
// quoted UTF-8.
inline void PrintTo(const AnsiString& text, std::ostream* os)
{
    *os << '"' << text.ToUtf8() << '"';
}

namespace {

// IDs run from 0 to 99999, so a row's number is its ID and the last code is 099999. The searches
// count on this: "N09999" fits N099990 to N099999, ten rows.
constexpr int kBigRows = 100000;

// One database for the whole run: the 100,000-row table takes a moment to build.
class LookupEnvironment : public ::testing::Environment {
public:
    // The expected rows of the tests rest on this data. Ordered by code, 016 comes last, as row 6,
    // and shares the digit 1 with 001. Row 4 is in lower case, rows 3 and 6 carry accents, and the
    // numbers of 001 and 002 both contain 2345678. A change here moves expectations all over the
    // tests below.
    void SetUp() override
    {
        // The recursion starts at 0 and adds one while i is below the limit, so a limit of 99999
        // gives 100,000 rows. QString::arg replaces the lowest-numbered marker, %1, and leaves the
        // %06d of SQLite's printf as it is.
        db = std::make_unique<TestDatabase>(QStringList{
            QStringLiteral("CREATE TABLE CLIENTE (CDCLIENTE TEXT, IDTPIJURCLIE TEXT, NRINSJURCLIE TEXT,"
                           " NMRAZSOCCLIE TEXT, CHAVE TEXT)"),
            QStringLiteral("INSERT INTO CLIENTE VALUES"
                           " ('001', 'J', '12345678000190', 'Alfa Transportes', 'K1'),"
                           " ('002', 'F', '12345678901', 'Beta Cargas', 'K2'),"
                           " ('003', 'J', '98765432000110', 'Mariana Souza', 'K3'),"
                           " ('004', 'O', '555', 'M\u00e1rio Lima', 'K4'),"
                           " ('005', 'F', '11122233344', 'marcos', 'K5'),"
                           " ('006', 'I', '777', 'Zeta', 'K6'),"
                           " ('016', 'J', '11222333000144', '\u00d4mega', 'K7')"),
            QStringLiteral("CREATE TABLE BIG (ID INTEGER PRIMARY KEY, CODE TEXT, NAME TEXT)"),
            QStringLiteral("INSERT INTO BIG (ID, CODE, NAME)"
                           " WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < %1)"
                           " SELECT i, printf('%06d', i), 'N' || printf('%06d', i) FROM n")
                .arg(kBigRows - 1),
        });
    }
    // The database goes when the last test has run, rather than whenever googletest deletes the
    // environment object.
    void TearDown() override { db.reset(); }
    std::unique_ptr<TestDatabase> db;
};

// Registered during static initialization, before the tests are run. Googletest takes ownership of
// the object, so the pointer kept here must not be deleted.
LookupEnvironment* const environment = static_cast<LookupEnvironment*>(::testing::AddGlobalTestEnvironment(new LookupEnvironment));

// The data module of the run's database.
TDtmDBGeral& Module()
{
    // db is empty until SetUp has run, so this may be called from a running test but not from a
    // static initializer or from the parameter tables.
    return environment->db->Module();
}

constexpr int kClientRows = 7;
// In the order of CDCLIENTE, so that the index is the row number in ClientQuery's list. It must be
// kept in step with the rows inserted in SetUp.
const char* const kClientNames[kClientRows] = {"Alfa Transportes", "Beta Cargas", "Mariana Souza", "M\u00e1rio Lima",
                                               "marcos",           "Zeta",        "\u00d4mega"};

AnsiString Utf8(const char* text)
{
    return AnsiString::FromUtf8(text);
}

// The type names that the party lists show for a type letter.
AnsiString TypeName(const AnsiString& letter)
{
    if (letter == "F")
        return Utf8("F\u00edsica");
    if (letter == "I")
        return Utf8("Insc. Jur\u00eddica");
    if (letter == "J")
        return Utf8("Jur\u00eddica");
    if (letter == "O")
        return "Outros";
    // The letters in CLIENTE are J, F, O and I, so a question mark in a cell means that the
    // handler read something other than a row's type.
    return "?";
}

// The customer list: code, name and type (shown as a name), the key hidden.
struct ClientQuery : TestQuery {
    // The order of the Field calls gives the list's columns: 0 code, 1 name, 2 type, 3 number.
    // CHAVE is declared invisible and gets no column. The fields are declared before the query
    // opens.
    ClientQuery()
        : TestQuery(Module(), {"SELECT CDCLIENTE, NMRAZSOCCLIE, IDTPIJURCLIE, NRINSJURCLIE, CHAVE", "  FROM CLIENTE",
                     " ORDER BY CDCLIENTE"})
    {
        code = Field("CDCLIENTE", Utf8("C\u00f3digo"), 6);
        name = Field("NMRAZSOCCLIE", "Nome", 30);
        type = Field("IDTPIJURCLIE", "Tipo", 14);
        // The handler reads the type of the query's current row, whichever row is being painted,
        // so the list has to move the query first. It captures this, so a ClientQuery must stay
        // where it was built.
        type->OnGetText = [this](TField*, AnsiString& text, bool) { text = TypeName(type->AsString()); };
        number = Field("NRINSJURCLIE", Utf8("Inscri\u00e7\u00e3o"), 0, true, 20);
        Field("CHAVE", {}, 3, false);
        query->Open();
    }
    // Set by the constructor. Tests use them to change a label or a text handler before the list
    // opens, and to read the chosen row after it has closed.
    TField* code;
    TField* name;
    TField* type;
    TField* number;
};

// ID is selected for the order but not declared as a field, so CODE is column 0 and NAME column 1.
// One press of Right is enough to search by name.
struct BigQuery : TestQuery {
    BigQuery() : TestQuery(Module(), {"SELECT ID, CODE, NAME FROM BIG ORDER BY ID"})
    {
        Field("CODE", "Code", 6);
        Field("NAME", "Name", 10);
        query->Open();
    }
};

// OpenList is the interface the tests are handed; the object behind it is also a QDialog, reached
// with a cast across its bases. The result would be null for an object that is no dialog, and the
// helpers below use it unchecked.
QDialog* DialogOf(OpenList& list)
{
    return dynamic_cast<QDialog*>(&list);
}

QTableView* GridOf(OpenList& list)
{
    // Found by object name, like the search line, the labels and the mark buttons elsewhere in
    // these tests. A name changed in the list makes findChild return null here.
    return DialogOf(list)->findChild<QTableView*>(QStringLiteral("kwzLookupGrid"));
}

QLineEdit* SearchOf(OpenList& list)
{
    return DialogOf(list)->findChild<QLineEdit*>(QStringLiteral("kwzLookupSearch"));
}

// Gives -1 when the grid has no current cell, since an invalid index has row -1.
int CurrentRow(OpenList& list)
{
    return GridOf(list)->currentIndex().row();
}

void Press(QWidget* target, Qt::Key key)
{
    QTest::keyClick(target, key);
}

// Presses the key, and turns the event loop until what it reads is read (End reads to the
// last row a slice at a time).
void PressAndWait(OpenList& list, QWidget* target, Qt::Key key)
{
    Press(target, key);
    // The limit of 60 seconds turns a reading that never ends into a failed check instead of a
    // test that hangs.
    EXPECT_TRUE(TurnEventLoopUntil([&] { return !list.Reading(); }, 60000));
}

// Types the text one character at a time, as the keyboard sends it.
void Type(QWidget* target, const QString& text)
{
    for (QChar c : text) {
        // Qt's key codes for letters and digits equal the code of the upper-case character: "m"
        // gives 0x4D, which is Key_M. The case typed and any accent travel in the event's text, so
        // "MAR" and "mar" differ there and not in the key.
        const int key = c.toUpper().unicode();
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(c));
        QApplication::sendEvent(target, &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(c));
        QApplication::sendEvent(target, &release);
    }
}

using Step = std::function<void(OpenList&)>;

// Tries again every 10 ms, 300 times from WhenListOpens, so about three seconds before it gives
// up. The retries are timers and not a waiting loop, which leaves the event loop free to open the
// list meanwhile.
void Poll(const Step& step, int triesLeft)
{
    OpenList* list = OpenList::Current();
    if (!list) {
        if (triesLeft > 0)
            QTimer::singleShot(10, [step, triesLeft] { Poll(step, triesLeft - 1); });
        else
            ADD_FAILURE() << "no list opened";
        return;
    }
    // Runs on the stack of the list's own modal loop, so the show call cannot return before the
    // step does. Afterwards the pointer is compared with Current() before it is used again,
    // because the step normally has closed the list.
    step(*list);
    // A failed check returns from the step early; closing the list keeps the test from
    // waiting forever in its modal loop.
    if (OpenList::Current() == list) {
        ADD_FAILURE() << "the step left the list open";
        list->Cancel();
    }
}

// Runs the step inside the list's modal loop once the list is on screen.
void WhenListOpens(Step step)
{
    // Must come before the call that shows the list, which does not return until the list closes.
    // The timer fires once that call turns the event loop. The step is copied, but the lambdas
    // hold the test's locals by reference, so those must outlive the show call.
    QTimer::singleShot(0, [step] { Poll(step, 300); });
}

// The headings are taken both from the list's own interface and from the grid's model, and both
// must agree. Five fields are declared and four columns expected, since the key field is
// invisible.
TEST(LookupList, ShowsTheVisibleFieldsInFieldOrderUnderTheirLabels)
{
    ClientQuery q;
    q.name->DisplayLabel = {};  // a field without a label is headed by its name
    std::vector<AnsiString> headings;
    AnsiString title;
    QStringList shownHeadings;
    int columns = -1;
    WhenListOpens([&](OpenList& list) {
        headings = list.Headings();
        title = list.Title();
        QAbstractItemModel* model = GridOf(list)->model();
        columns = model->columnCount();
        for (int c = 0; c < columns; ++c)
            shownHeadings << model->headerData(c, Qt::Horizontal).toString();
        EXPECT_EQ(DialogOf(list)->objectName(), QStringLiteral("kwzLookupList"));
        EXPECT_EQ(DialogOf(list)->windowTitle(), QStringLiteral("Cliente"));
        EXPECT_NE(SearchOf(list), nullptr);
        EXPECT_EQ(DialogOf(list)->focusWidget(), GridOf(list));  // typing goes to the list
        EXPECT_EQ(CurrentRow(list), 0);
        list.Cancel();
    });

    ShowLookupList(&q.source, "Cliente");

    const std::vector<AnsiString> expected{Utf8("C\u00f3digo"), "NMRAZSOCCLIE", "Tipo", Utf8("Inscri\u00e7\u00e3o")};
    EXPECT_EQ(headings, expected);
    EXPECT_EQ(title, AnsiString("Cliente"));
    EXPECT_EQ(columns, 4);
    EXPECT_EQ(shownHeadings, (QStringList{QStringLiteral("C\u00f3digo"), QStringLiteral("NMRAZSOCCLIE"),
                                          QStringLiteral("Tipo"), QStringLiteral("Inscri\u00e7\u00e3o")}));
    EXPECT_EQ(OpenList::Current(), nullptr);
}

TEST(LookupList, ColumnsAreAsWideAsTheirDisplayWidthInCharacters)
{
    // The SELECT order differs from the order of the Field calls on purpose of the check: column 0
    // must be NMRAZSOCCLIE, the field declared first, though the statement names it second.
    TestQuery q(Module(), {"SELECT CDCLIENTE, NMRAZSOCCLIE, NRINSJURCLIE, IDTPIJURCLIE, CHAVE FROM CLIENTE"});
    q.Field("NMRAZSOCCLIE", "Nome", 30);
    q.Field("CDCLIENTE", "C", 3);
    q.Field("NRINSJURCLIE", "N", 0, true, 20);  // no display width: the size serves
    q.Field("IDTPIJURCLIE", "A heading far wider than its column", 1);
    q.Field("CHAVE", "Stretched", 2);  // the last column fills the rest of the list
    q.query->Open();
    std::vector<int> widths;
    int avg = 0;
    int headingWidth = 0;
    WhenListOpens([&](OpenList& list) {
        QTableView* grid = GridOf(list);
        avg = grid->fontMetrics().averageCharWidth();
        headingWidth = grid->horizontalHeader()->fontMetrics().horizontalAdvance(
            QStringLiteral("A heading far wider than its column"));
        for (int c = 0; c < grid->model()->columnCount(); ++c)
            widths.push_back(grid->columnWidth(c));
        list.Cancel();
    });

    ShowLookupList(&q.source, "Larguras");

    ASSERT_EQ(widths.size(), 5u);
    EXPECT_GE(widths[0], 30 * avg);
    // Leaves room for less than four characters of margin. With an average character of 7 pixels,
    // column 0 must measure from 210 to 237 pixels, and the three-character column must stay under
    // a third of that. The last column has no check, because it stretches with the window.
    EXPECT_LT(widths[0], 34 * avg);
    EXPECT_GE(widths[1], 3 * avg);
    EXPECT_LT(widths[1], widths[0] / 3);
    EXPECT_GE(widths[2], 20 * avg);
    EXPECT_LT(widths[2], widths[0]);
    EXPECT_GE(widths[3], headingWidth);
}

// The search line's hint names the column searched and its key; a list of narrow columns
// under long headings is still wide enough to show it whole, for every column it can search.
TEST(LookupList, TheSearchHintFitsItsLineForEveryColumn)
{
    TestQuery q(Module(), {"SELECT CDCLIENTE, NRINSJURCLIE FROM CLIENTE"});
    q.Field("CDCLIENTE", Utf8("Inscri\u00e7\u00e3o Estadual"), 12);
    q.Field("NRINSJURCLIE", Utf8("Inscri\u00e7\u00e3o Jur\u00eddica"), 14);
    q.query->Open();
    std::vector<std::pair<QString, int>> room;  // each hint and how many pixels it lacks
    WhenListOpens([&](OpenList& list) {
        QLineEdit* search = SearchOf(list);
        for (int column = 0; column < 2; ++column) {
            QStyleOptionFrame frame;
            frame.initFrom(search);
            // initFrom fills in the general state but not the frame's width, which the style needs
            // to work out the contents rectangle. Without it the room measured could be wider than
            // what the line really has.
            frame.lineWidth = search->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &frame, search);
            // QLineEdit keeps two pixels clear on each side of its text.
            const int width = search->style()->subElementRect(QStyle::SE_LineEditContents, &frame, search).width() - 4;
            const QString hint = search->placeholderText();
            // Positive when the hint is cut off: a hint of 300 pixels in a room of 310 gives -10
            // and fits, in a room of 290 it gives 10 and fails.
            room.emplace_back(hint, search->fontMetrics().horizontalAdvance(hint) - width);
            Press(GridOf(list), Qt::Key_Right);
        }
        list.Cancel();
    });

    ShowLookupList(&q.source, "Dica inteira");

    ASSERT_EQ(room.size(), 2u);
    for (const auto& [hint, lacking] : room)
        EXPECT_LE(lacking, 0) << hint.toStdString();
    // Proves that Right moved the search to the second column. Without this the loop could have
    // measured the same hint twice.
    EXPECT_NE(room[0].first, room[1].first);
}

TEST(LookupList, TextHandlersReadTheRowBeingShown)
{
    ClientQuery q;
    // The number column shows the type letter of its own row before the number: a list
    // that did not move the query to each row would show another row's letter.
    q.number->OnGetText = [&q](TField* sender, AnsiString& text, bool) {
        text = q.type->AsString() + " " + sender->AsString();
    };
    std::vector<QString> shownTypes(kClientRows), shownNumbers(kClientRows);
    std::vector<AnsiString> cells(kClientRows);
    WhenListOpens([&](OpenList& list) {
        QAbstractItemModel* model = GridOf(list)->model();
        // Asked bottom-up and interleaved, so that each answer follows a different row.
        for (int row = kClientRows - 1; row >= 0; --row) {
            shownNumbers[row] = model->index(row, 3).data().toString();
            // The type is asked of the opposite row: with row 6 the number comes from row 6 and
            // the type from row 0. The query must therefore jump between two rows for each pair of
            // answers, and shownTypes[6] is expected to hold the name for letters[0], a J.
            shownTypes[row] = model->index(kClientRows - 1 - row, 2).data().toString();
        }
        for (int row = 0; row < kClientRows; ++row)
            cells[row] = list.Cell(row, 3);
        list.Cancel();
    });

    ShowLookupList(&q.source, "Cliente");

    const char* numbers[kClientRows] = {"J 12345678000190", "F 12345678901", "J 98765432000110", "O 555",
                                        "F 11122233344",    "I 777",         "J 11222333000144"};
    const char* letters = "JFJOFIJ";
    for (int row = 0; row < kClientRows; ++row) {
        SCOPED_TRACE(row);
        const int typeRow = kClientRows - 1 - row;
        EXPECT_EQ(shownNumbers[row], QString::fromLatin1(numbers[row]));
        EXPECT_EQ(cells[row], AnsiString::FromBytes(numbers[row]));
        EXPECT_EQ(shownTypes[row], TypeName(std::string(1, letters[typeRow])).ToQString());
    }
}

TEST(LookupList, OpensOverAHundredThousandRowsWithOnlyAFewRead)
{
    BigQuery q;
    int fetchedWhenOpen = 0, shownWhenOpen = 0, fetchedAfterScroll = 0, rowsAtEnd = 0, currentAtEnd = -1;
    AnsiString lastCode;
    WhenListOpens([&](OpenList& list) {
        QTableView* grid = GridOf(list);
        // Taken before anything scrolls, so it counts what opening alone read from the engine.
        fetchedWhenOpen = q.query->FetchedRows();
        shownWhenOpen = grid->model()->rowCount();
        grid->scrollToBottom();
        QApplication::processEvents();
        fetchedAfterScroll = q.query->FetchedRows();
        PressAndWait(list, grid, Qt::Key_End);
        currentAtEnd = CurrentRow(list);
        rowsAtEnd = list.RowCount();
        lastCode = list.Cell(kBigRows - 1, 0);
        list.Cancel();
    });

    ShowLookupList(&q.source, "Grande");

    EXPECT_GT(fetchedWhenOpen, 0);
    EXPECT_LE(fetchedWhenOpen, 1000);
    // The model reports the rows read so far and not the size of the table. That is what lets the
    // list open without counting or reading the rest.
    EXPECT_EQ(shownWhenOpen, fetchedWhenOpen);
    EXPECT_GT(fetchedAfterScroll, fetchedWhenOpen);
    // Scrolling to the bottom of the rows known so far reads some more, but not the whole table;
    // End is what reads to the last row.
    EXPECT_LT(fetchedAfterScroll, kBigRows);
    EXPECT_EQ(currentAtEnd, kBigRows - 1);
    EXPECT_EQ(rowsAtEnd, kBigRows);
    EXPECT_EQ(lastCode, AnsiString("099999"));
}

TEST(LookupList, TheEngineSearchesTheWholeListAndEnterPositionsTheQuery)
{
    BigQuery q;
    int shown = 0;
    int fetched = 0;
    int cached = 0;
    WhenListOpens([&](OpenList& list) {
        QTableView* grid = GridOf(list);
        Press(grid, Qt::Key_Right);
        Type(grid, QStringLiteral("n09999"));
        // RowCount() answers for the text just typed, even when the search has not run yet, so it
        // must be asked before the two counters below. The grid's own model would still give the
        // old count at this point.
        shown = list.RowCount();
        fetched = q.query->FetchedRows();
        cached = q.query->CachedRows();
        Press(grid, Qt::Key_Return);
    });

    const std::optional<int> chosen = ShowLookupList(&q.source, "Grande");

    // N099990 to N099999: only those rows came from the engine.
    EXPECT_EQ(shown, 10);
    // The narrowing is done by the engine: had the list filtered the rows itself, it would have
    // fetched far more than the ten that match. The chosen row, 0, counts within the narrowed
    // list, where N099990 is the first.
    EXPECT_EQ(fetched, 10);
    EXPECT_LE(cached, 10);
    EXPECT_EQ(chosen, std::optional<int>(0));
    EXPECT_EQ(q.query->FieldByName("NAME")->AsString(), AnsiString("N099990"));
}

TEST(LookupList, ReadToItsEndAListHoldsABoundedNumberOfRows)
{
    BigQuery q;
    int cachedAtEnd = 0;
    AnsiString last;
    AnsiString first;
    WhenListOpens([&](OpenList& list) {
        QTableView* grid = GridOf(list);
        PressAndWait(list, grid, Qt::Key_End);
        cachedAtEnd = q.query->CachedRows();
        last = list.Cell(kBigRows - 1, 0);
        // The first rows were dropped from the cache on the way to the end, so Home has them read
        // again. FetchedRows is still expected to be 100,000 afterwards: it tells how far the list
        // was read, not how many reads there were.
        Press(grid, Qt::Key_Home);
        first = list.Cell(0, 0);
        list.Cancel();
    });

    ShowLookupList(&q.source, "Grande");

    EXPECT_EQ(q.query->FetchedRows(), kBigRows);
    // 40 blocks of 256 rows are 10,240 rows, about a tenth of the table.
    EXPECT_LE(cachedAtEnd, 40 * 256);
    EXPECT_LE(q.query->CachedRows(), 40 * 256);
    EXPECT_EQ(last, AnsiString("099999"));
    EXPECT_EQ(first, AnsiString("000000"));
}

// What End in a list of that many rows adds to the heap, the grid painted before and after.
size_t HeapGrowthOfEnd(int rows)
{
    TestQuery q(Module(), {AnsiString::FromQString(QStringLiteral("SELECT ID, CODE, NAME FROM BIG WHERE ID < %1 ORDER BY ID").arg(rows))});
    q.Field("CODE", "Code", 6);
    q.Field("NAME", "Name", 10);
    q.query->Open();
    size_t before = 0, after = 0;
    int current = -1;
    WhenListOpens([&](OpenList& list) {
        QTableView* grid = GridOf(list);
        // Painted once before the first measurement, so that what a first painting allocates is
        // not charged to End.
        DialogOf(list)->grab();
        before = HeapInUse();
        PressAndWait(list, grid, Qt::Key_End);
        // The view lays its rows out once the events of End are over.
        QApplication::processEvents();
        DialogOf(list)->grab();
        after = HeapInUse();
        current = CurrentRow(list);
        list.Cancel();
    });
    ShowLookupList(&q.source, "Grande");
    // Guards the measurement: growth measured with the cursor short of the last row would say
    // nothing about End.
    EXPECT_EQ(current, rows - 1);
    // The sizes are unsigned: if the heap shrank, a plain subtraction would wrap round to a huge
    // number, so the growth counts as 0.
    return after > before ? after - before : 0;
}

TEST(LookupList, EndAllocatesNothingPerRowOfTheList)
{
    // Both lists end with the query's cache full (40 blocks of 256 rows): whatever else End
    // adds for ten times the rows is the view's, or the model's, per row. Qt's own table view
    // adds 8 bytes a row in its vertical header, 720 KiB here.
    const size_t small = HeapGrowthOfEnd(kBigRows / 10);
    const size_t large = HeapGrowthOfEnd(kBigRows);
    // The larger list has 90,000 rows more, so an allowance of 128 KiB is less than 1.5 bytes a
    // row. Even one 4-byte number kept per row would add 360,000 bytes and fail.
    EXPECT_LT(large, small + 128 * 1024) << "End over " << kBigRows / 10 << " rows added " << small
                                         << " bytes, over " << kBigRows << " rows " << large;
}

// One search and the rows it must leave. The tables below fill it by position, so a field added or
// moved here changes the meaning of each case.
struct SearchCase : NamedRow {
    int column;                      // Right presses before typing: 0 code, 1 name, 2 type (a text handler), 3 number
    const char* typed;               // UTF-8
    int backspaces;                  // pressed after typing
    bool inSearchLine;               // typed into the search line instead of the grid
    std::vector<const char*> names;  // the rows shown then, by name, in list order
};

class LookupSearch : public ::testing::TestWithParam<SearchCase> {};

TEST_P(LookupSearch, NarrowsTheListToTheRowsHoldingWhatWasTyped)
{
    const SearchCase& c = GetParam();
    ClientQuery q;
    QString shownSearch;
    std::vector<AnsiString> names;
    bool nothingShown = false;
    WhenListOpens([&](OpenList& list) {
        QTableView* grid = GridOf(list);
        for (int i = 0; i < c.column; ++i)
            Press(grid, Qt::Key_Right);
        QWidget* target = c.inSearchLine ? static_cast<QWidget*>(SearchOf(list)) : grid;
        Type(target, QString::fromUtf8(c.typed));
        for (int i = 0; i < c.backspaces; ++i)
            Press(target, Qt::Key_Backspace);
        shownSearch = SearchOf(list)->text();
        // Brings the pending search to its end before the rows, the label for an empty result and
        // the chosen row are looked at.
        const int rows = list.RowCount();
        for (int r = 0; r < rows; ++r)
            names.push_back(list.Cell(r, 1));
        nothingShown = DialogOf(list)->findChild<QLabel*>(QStringLiteral("kwzLookupNothing"))->isVisible();
        // With no row left there is nothing for Enter to choose, so the list is closed with Escape
        // and the result must be empty.
        Press(target, rows > 0 ? Qt::Key_Return : Qt::Key_Escape);
    });

    // A list of its own: each list remembers the column it searched last.
    const std::optional<int> chosen = ShowLookupList(&q.source, AnsiString(std::string("Cliente ") + c.name));

    QString expectedSearch = QString::fromUtf8(c.typed);
    // What the search line should still hold: "marx" less one backspace is "mar", "zz" less two is
    // empty.
    expectedSearch.chop(c.backspaces);
    EXPECT_EQ(shownSearch, expectedSearch);
    std::vector<AnsiString> expected;
    for (const char* n : c.names)
        expected.push_back(Utf8(n));
    EXPECT_EQ(names, expected);
    EXPECT_EQ(nothingShown, expected.empty());
    if (expected.empty()) {
        EXPECT_EQ(chosen, std::nullopt);
    } else {
        EXPECT_EQ(chosen, std::optional<int>(0));
        EXPECT_EQ(q.name->AsString(), expected.front());
    }
}

// The case names contain spaces, which googletest does not accept in a test name, so the cases are
// numbered from case0 and the written name goes into the list's title. Two cases show a match
// inside the text: "1" finds codes 001 and 016, and "2345678" finds the numbers 12345678000190 and
// 12345678901.
INSTANTIATE_TEST_SUITE_P(
    Cases, LookupSearch,
    ::testing::Values(
        SearchCase{"code anywhere in it", 0, "03", 0, false, {"Mariana Souza"}},
        SearchCase{"code part shared by several rows", 0, "1", 0, false, {"Alfa Transportes", "\u00d4mega"}},
        SearchCase{"name regardless of case", 1, "MAR", 0, false, {"Mariana Souza", "M\u00e1rio Lima", "marcos"}},
        SearchCase{"name without its accent", 1, "mario", 0, false, {"M\u00e1rio Lima"}},
        SearchCase{"accent typed where there is none", 1, "m\u00e1rcos", 0, false, {"marcos"}},
        SearchCase{"accented capital", 1, "\u00f4MEGA", 0, false, {"\u00d4mega"}},
        SearchCase{"middle of a name", 1, "cargas", 0, false, {"Beta Cargas"}},
        SearchCase{"nothing found", 1, "xyz", 0, false, {}},
        SearchCase{
            "backspace widens the list again", 1, "marx", 1, false, {"Mariana Souza", "M\u00e1rio Lima", "marcos"}},
        SearchCase{
            "backspace to nothing shows every row",
            1,
            "zz",
            2,
            false,
            {"Alfa Transportes", "Beta Cargas", "Mariana Souza", "M\u00e1rio Lima", "marcos", "Zeta", "\u00d4mega"}},
        SearchCase{"search line", 1, "souza", 0, true, {"Mariana Souza"}},
        SearchCase{"search line backspace", 1, "zetx", 1, true, {"Zeta"}},
        SearchCase{"text handler column searches the stored code",
                   2,
                   "j",
                   0,
                   false,
                   {"Alfa Transportes", "Mariana Souza", "\u00d4mega"}},
        SearchCase{"CNPJ with its punctuation", 3, "12.345.678/0001-90", 0, false, {"Alfa Transportes"}},
        SearchCase{"CPF with its punctuation", 3, "123.456.789-01", 0, false, {"Beta Cargas"}},
        SearchCase{"number bare, part of it", 3, "2345678", 0, false, {"Alfa Transportes", "Beta Cargas"}}),
    [](const ::testing::TestParamInfo<SearchCase>& info) { return "case" + std::to_string(info.index); });

TEST(LookupList, TheListNarrowsAMomentAfterTheLastKeyWithoutEnter)
{
    ClientQuery q;
    int rowsWhileTyping = 0;
    int rowsAfterPause = 0;
    WhenListOpens([&](OpenList& list) {
        QTableView* grid = GridOf(list);
        Press(grid, Qt::Key_Right);
        Type(grid, QStringLiteral("zet"));
        // Asks the grid's model and not list.RowCount(), which would run the pending search at
        // once and hide the pause being tested. All seven rows must still be there straight after
        // the last key.
        rowsWhileTyping = grid->model()->rowCount();
        // Turns the event loop for longer than the list's pause after a key, so its timer fires
        // and the search finishes without Enter.
        QTest::qWait(600);
        rowsAfterPause = grid->model()->rowCount();
        list.Cancel();
    });

    ShowLookupList(&q.source, "Cliente digitado");

    EXPECT_EQ(rowsWhileTyping, kClientRows);
    EXPECT_EQ(rowsAfterPause, 1);
}

TEST(LookupList, ASearchRunsOffTheWindowsThreadAndANewerKeyReplacesIt)
{
    BigQuery q;
    bool searchingShown = false;
    int rowsWhileSearching = 0;
    bool nothingEverShown = false;
    bool settled = false;
    int rowsAtEnd = -1;
    WhenListOpens([&](OpenList& list) {
        QTableView* grid = GridOf(list);
        auto* searching = DialogOf(list)->findChild<QLabel*>(QStringLiteral("kwzLookupSearching"));
        auto* nothing = DialogOf(list)->findChild<QLabel*>(QStringLiteral("kwzLookupNothing"));
        // Looks at the label every millisecond while the waits below turn the event loop. A check
        // at the end alone would miss a "nothing found" that the dropped search showed for a
        // moment.
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&] { nothingEverShown |= nothing->isVisible(); });
        watch.start(1);
        Press(grid, Qt::Key_Right);
        // No name of the 100,000 holds it: the engine reads them all, and the window goes on.
        Type(grid, QStringLiteral("zzz"));
        searchingShown = QTest::qWaitFor([&] { return searching->isVisible(); }, 5000);
        // The rows from before the search stay on screen while the engine works, so the list must
        // not be empty here.
        rowsWhileSearching = grid->model()->rowCount();
        // Newer keys: the search for "zzz" is dropped, never shown, and the list ends as searched last.
        for (int i = 0; i < 3; ++i)
            Press(grid, Qt::Key_Backspace);
        Type(grid, QStringLiteral("N09999"));
        // Waits for both conditions: the label alone could be hidden between two searches, and the
        // row count alone says nothing about work still under way.
        settled = QTest::qWaitFor([&] { return !searching->isVisible() && grid->model()->rowCount() == 10; }, 10000);
        rowsAtEnd = grid->model()->rowCount();
        watch.stop();
        list.Cancel();
    });

    ShowLookupList(&q.source, "Grande pesquisada");

    EXPECT_TRUE(searchingShown);
    EXPECT_GT(rowsWhileSearching, 0);
    EXPECT_TRUE(settled);
    EXPECT_EQ(rowsAtEnd, 10);
    EXPECT_FALSE(nothingEverShown);
}

TEST(LookupList, AHeadingClickOrdersTheListByItsColumnAndAgainTheOtherWay)
{
    ClientQuery q;
    std::vector<AnsiString> ascending;
    std::vector<AnsiString> descending;
    QString searchAfterClick;
    WhenListOpens([&](OpenList& list) {
        QTableView* grid = GridOf(list);
        // Narrows the list first, so that the click has a search to clear. Both orders are then
        // expected to hold all seven rows.
        Type(grid, QStringLiteral("00"));
        QHeaderView* header = grid->horizontalHeader();
        // The middle of the name's heading, in the coordinates of the header's viewport, away from
        // the edges where a press would resize the column.
        const int x = header->sectionViewportPosition(1) + header->sectionSize(1) / 2;
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(x, header->height() / 2));
        searchAfterClick = SearchOf(list)->text();
        for (int r = 0; r < list.RowCount(); ++r)
            ascending.push_back(list.Cell(r, 1));
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(x, header->height() / 2));
        for (int r = 0; r < list.RowCount(); ++r)
            descending.push_back(list.Cell(r, 1));
        // The column clicked is the one searched now.
        Type(grid, QStringLiteral("z"));
        Press(grid, Qt::Key_Return);
    });

    const std::optional<int> chosen = ShowLookupList(&q.source, "Cliente ordenado");

    EXPECT_EQ(searchAfterClick, QString());
    // The engine's order of the stored texts (SQLite compares them byte by byte).
    const std::vector<AnsiString> expected = {Utf8("Alfa Transportes"), Utf8("Beta Cargas"), Utf8("Mariana Souza"),
                                              Utf8("M\u00e1rio Lima"),  Utf8("Zeta"),        Utf8("marcos"),
                                              Utf8("\u00d4mega")};
    EXPECT_EQ(ascending, expected);
    EXPECT_EQ(descending, std::vector<AnsiString>(expected.rbegin(), expected.rend()));
    // Two names hold a z, those of codes 003 and 006. In the descending order left by the second
    // click Zeta comes before the other, so it is row 0. Had the code column still been searched,
    // nothing would have been found.
    EXPECT_EQ(chosen, std::optional<int>(0));
    EXPECT_EQ(q.name->AsString(), Utf8("Zeta"));
}

TEST(LookupList, AnOrderKeepsTheCursorOnItsRowWhenTheFirstRowsHoldIt)
{
    ClientQuery q;
    std::vector<int> rows;
    std::vector<AnsiString> names;
    WhenListOpens([&](OpenList& list) {
        QTableView* grid = GridOf(list);
        auto* busy = DialogOf(list)->findChild<QLabel*>(QStringLiteral("kwzLookupSearching"));
        // Row 5 in code order is Zeta, a row that is not the first one in either order by name, so
        // a cursor reset to the top would be noticed.
        grid->setCurrentIndex(grid->model()->index(5, 1));
        for (int click = 0; click < 2; ++click) {
            // Emits the header's signal directly, which does what a click does without needing the
            // heading's position.
            emit grid->horizontalHeader()->sectionClicked(1);
            EXPECT_TRUE(QTest::qWaitFor([&] { return !busy->isVisible(); }, 10000));
            rows.push_back(CurrentRow(list));
            names.push_back(list.Cell(CurrentRow(list), 1));
        }
        Press(grid, Qt::Key_Return);
    });

    const std::optional<int> chosen = ShowLookupList(&q.source, "Cliente ordenado e mantido");

    // Zeta: sixth by code, fifth by name (SQLite compares the bytes), third the other way.
    EXPECT_EQ(rows, (std::vector<int>{4, 2}));
    EXPECT_EQ(names, (std::vector<AnsiString>{"Zeta", "Zeta"}));
    // The number returned counts in the order the list had when Enter was pressed, not in the one
    // it opened with.
    EXPECT_EQ(chosen, std::optional<int>(2));
    EXPECT_EQ(q.name->AsString(), AnsiString("Zeta"));
}

// Three lists over one query. The first moves to the name column and is cancelled, which is enough
// for the column to be remembered. The second has the same title and finds "zeta" by name without
// pressing Right. The third has another title and starts at the code column.
TEST(LookupList, EachListRemembersTheColumnItSearched)
{
    ClientQuery q;
    WhenListOpens([&](OpenList& list) {
        Press(GridOf(list), Qt::Key_Right);
        list.Cancel();
    });
    ShowLookupList(&q.source, "Lembrada");

    QString hint;
    QString otherHint;
    WhenListOpens([&](OpenList& list) {
        hint = SearchOf(list)->placeholderText();
        Type(GridOf(list), QStringLiteral("zeta"));
        Press(GridOf(list), Qt::Key_Return);
    });
    const std::optional<int> chosen = ShowLookupList(&q.source, "Lembrada");
    WhenListOpens([&](OpenList& list) {
        otherHint = SearchOf(list)->placeholderText();
        list.Cancel();
    });
    ShowLookupList(&q.source, "Outra lista");

    EXPECT_EQ(hint, QStringLiteral("Pesquisar em Nome (F3: ordenar por Nome)"));
    EXPECT_EQ(chosen, std::optional<int>(0));
    EXPECT_EQ(q.name->AsString(), Utf8("Zeta"));
    EXPECT_EQ(otherHint, QStringLiteral("Pesquisar em C\u00f3digo (F3: ordenar por C\u00f3digo)"));
}

TEST(LookupList, ASearchCancelledLeavesTheQueryOnItsRowOfTheWholeList)
{
    ClientQuery q;
    ASSERT_TRUE(q.query->MoveTo(3));
    WhenListOpens([&](OpenList& list) {
        Press(GridOf(list), Qt::Key_Right);
        Type(GridOf(list), QStringLiteral("zeta"));
        // Besides checking the count, this makes the search run, so that Escape has a narrowed
        // query to take back.
        EXPECT_EQ(list.RowCount(), 1);
        Press(GridOf(list), Qt::Key_Escape);
    });

    EXPECT_EQ(ShowLookupList(&q.source, "Cliente cancelado"), std::nullopt);
    // RecNo counts from 0, as the list's rows do: 3 is the fourth customer, code 004, where the
    // query stood before the list opened.
    EXPECT_EQ(q.query->RecNo(), 3);
    EXPECT_EQ(q.name->AsString(), Utf8("M\u00e1rio Lima"));
}

TEST(LookupList, ASearchCancelledGoesBackToARowWhoseFirstRowsAreNoLongerHeld)
{
    // The query stands on its last row: the blocks of its first rows were given up on the way.
    BigQuery q;
    ASSERT_TRUE(q.query->MoveTo(kBigRows - 1));
    WhenListOpens([&](OpenList& list) {
        Press(GridOf(list), Qt::Key_Right);
        Type(GridOf(list), QStringLiteral("n00012"));
        // N000120 to N000129. Reading these replaces the rows the query held, so Escape has to get
        // back to row 99999 of the whole list.
        EXPECT_EQ(list.RowCount(), 10);
        Press(GridOf(list), Qt::Key_Escape);
    });

    EXPECT_EQ(ShowLookupList(&q.source, "Grande cancelado"), std::nullopt);
    EXPECT_EQ(q.query->RecNo(), kBigRows - 1);
    EXPECT_EQ(q.query->FieldByName("CODE")->AsString(), AnsiString("099999"));
    // Being on the right row is not enough: the query's view must hold no search either, or its
    // next user would see a narrowed list.
    EXPECT_TRUE(q.query->ListView().searchColumn.empty());
}

struct MoveCase : NamedRow {
    std::vector<Qt::Key> keys;
    bool fromSearchLine;
    int expectedRow;
};

class LookupMoves : public ::testing::TestWithParam<MoveCase> {};

TEST_P(LookupMoves, EnterChoosesTheRowTheKeysMovedTo)
{
    const MoveCase& c = GetParam();
    ClientQuery q;
    WhenListOpens([&](OpenList& list) {
        QWidget* target = c.fromSearchLine ? static_cast<QWidget*>(SearchOf(list)) : GridOf(list);
        for (Qt::Key key : c.keys)
            Press(target, key);
        // The keypad's Enter, while the other tests press Return, so both keys are covered as a
        // way to choose.
        Press(target, Qt::Key_Enter);
    });

    const std::optional<int> chosen = ShowLookupList(&q.source, "Cliente");

    EXPECT_EQ(chosen, std::optional<int>(c.expectedRow));
    EXPECT_EQ(q.query->RecNo(), c.expectedRow);
    EXPECT_EQ(q.name->AsString(), Utf8(kClientNames[c.expectedRow]));
}

// The expected rows hold for a list of seven rows, all of which fit on one page: PageDown
// therefore goes straight to the last row, 6, and PageUp back to 0. The two cases from the search
// line check that it passes the movement keys on to the grid.
INSTANTIATE_TEST_SUITE_P(
    Cases, LookupMoves,
    ::testing::Values(MoveCase{"first row is current", {}, false, 0},
                      MoveCase{"down twice", {Qt::Key_Down, Qt::Key_Down}, false, 2},
                      MoveCase{"down and up", {Qt::Key_Down, Qt::Key_Up}, false, 0},
                      MoveCase{"up at the top", {Qt::Key_Up}, false, 0},
                      MoveCase{"end", {Qt::Key_End}, false, kClientRows - 1},
                      MoveCase{"end then home", {Qt::Key_End, Qt::Key_Home}, false, 0},
                      MoveCase{"page down", {Qt::Key_PageDown}, false, kClientRows - 1},
                      MoveCase{"page down then page up", {Qt::Key_PageDown, Qt::Key_PageUp}, false, 0},
                      MoveCase{"right keeps the row", {Qt::Key_Down, Qt::Key_Right}, false, 1},
                      MoveCase{"down from the search line", {Qt::Key_Down, Qt::Key_Down}, true, 2},
                      MoveCase{"end from the search line", {Qt::Key_End}, true, kClientRows - 1}),
    [](const ::testing::TestParamInfo<MoveCase>& info) { return "case" + std::to_string(info.index); });

TEST(LookupList, DoubleClickChoosesTheRowClicked)
{
    ClientQuery q;
    WhenListOpens([&](OpenList& list) {
        QTableView* grid = GridOf(list);
        // visualRect answers in the viewport's coordinates, so the clicks go to the viewport and
        // not to the grid itself.
        const QPoint at = grid->visualRect(grid->model()->index(3, 1)).center();
        // A window system sends the first click before the double click; QTest sends only
        // the second part.
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, at);
    });

    const std::optional<int> chosen = ShowLookupList(&q.source, "Cliente");

    EXPECT_EQ(chosen, std::optional<int>(3));
    EXPECT_EQ(q.query->RecNo(), 3);
}

TEST(LookupList, TheButtonsChooseAndCancel)
{
    for (const char* button : {"OK", "Cancelar"}) {
        SCOPED_TRACE(button);
        ClientQuery q;
        WhenListOpens([&](OpenList& list) {
            Press(GridOf(list), Qt::Key_Down);
            // The buttons are matched by their whole caption. If no caption matches, nothing is
            // clicked, and Poll reports the list as left open and cancels it.
            for (QPushButton* b : DialogOf(list)->findChildren<QPushButton*>())
                if (b->text() == QLatin1String(button))
                    QTest::mouseClick(b, Qt::LeftButton);
        });

        const std::optional<int> chosen = ShowLookupList(&q.source, "Cliente");

        EXPECT_EQ(chosen, std::string(button) == "OK" ? std::optional<int>(1) : std::nullopt);
    }
}

TEST(LookupList, EscapeReturnsNothingAndLeavesTheQueryWhereItWas)
{
    ClientQuery q;
    // A row other than the first and other than those the keys reach, so that a query left at the
    // top or on the list's row would show.
    q.query->MoveTo(4);
    WhenListOpens([&](OpenList& list) {
        QTableView* grid = GridOf(list);
        Press(grid, Qt::Key_Down);
        Press(grid, Qt::Key_Down);
        grid->model()->index(6, 2).data();  // the type handler moves the query while painting
        Press(grid, Qt::Key_Escape);
    });

    const std::optional<int> chosen = ShowLookupList(&q.source, "Cliente");

    EXPECT_EQ(chosen, std::nullopt);
    EXPECT_TRUE(q.query->Active());
    EXPECT_EQ(q.query->RecNo(), 4);
    EXPECT_EQ(OpenList::Current(), nullptr);
}

TEST(LookupList, PickTakesExactlyOneRowOfASingleChoiceList)
{
    ClientQuery q;
    int failures = 0;
    WhenListOpens([&](OpenList& list) {
        // Three picks that must be refused: no row, two rows, and row 7 where the last is 6. Each
        // throws and must leave the list open, so that the valid pick after them can still close
        // it.
        for (const std::vector<int>& rows :
             {std::vector<int>{}, std::vector<int>{1, 2}, std::vector<int>{kClientRows}}) {
            try {
                list.Pick(rows);
            } catch (const Exception&) {
                ++failures;
            }
        }
        EXPECT_EQ(OpenList::Current(), &list);
        list.Pick({5});
    });

    const std::optional<int> chosen = ShowLookupList(&q.source, "Cliente");

    EXPECT_EQ(failures, 3);
    EXPECT_EQ(chosen, std::optional<int>(5));
    EXPECT_EQ(q.name->AsString(), AnsiString("Zeta"));
}

TEST(LookupList, AFailingTextHandlerIsReportedOnceAndTheListGoesOn)
{
    ClientQuery q;
    // Fails on one row alone, found by the query's position, so the cells of the other rows show
    // that the list goes on working.
    q.type->OnGetText = [&q](TField*, AnsiString& text, bool) {
        if (q.query->RecNo() == 2)
            throw Exception("tipo ilegivel");
        text = "ok";
    };
    int messages = 0;
    QString messageText;
    AnsiString goodCell;
    WhenListOpens([&](OpenList& list) {
        QTableView* grid = GridOf(list);
        // The error message is a modal box of its own, opened while the step is still running.
        // Without a timer to accept it, the step would wait for ever inside one of the calls
        // below.
        QTimer closer;
        QObject::connect(&closer, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (box && box->objectName() == QStringLiteral("kwzMessage")) {
                ++messages;
                messageText = box->text();
                box->accept();
            }
        });
        closer.start(5);
        // Each round asks for the failing cell, repaints the grid and turns the event loop. A list
        // that reported each failure would open a message again and again; one in all is expected,
        // and the cell reads as empty.
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(grid->model()->index(2, 2).data().toString(), QString());
            grid->viewport()->repaint();
            QTest::qWait(60);
        }
        goodCell = list.Cell(3, 2);
        list.Cancel();
    });

    ShowLookupList(&q.source, "Cliente");

    EXPECT_EQ(messages, 1);
    EXPECT_EQ(messageText, QStringLiteral("tipo ilegivel"));
    EXPECT_EQ(goodCell, AnsiString("ok"));
}

TEST(SelectionList, StartsWithTheGivenMarksAndSpaceTogglesThem)
{
    ClientQuery q;
    std::vector<int> shownChecked;
    QString hint;
    WhenListOpens([&](OpenList& list) {
        QTableView* grid = GridOf(list);
        hint = SearchOf(list)->placeholderText();
        for (int row = 0; row < kClientRows; ++row)
            if (grid->model()->index(row, 0).data(Qt::CheckStateRole).toInt() == Qt::Checked)
                shownChecked.push_back(row);
        // From marks 1 and 3, the keys mark row 0, unmark row 1, and mark and unmark row 6, which
        // leaves 0 and 3. The given order {3, 1} does not matter to the result.
        Press(grid, Qt::Key_Space);  // row 0 marked
        Press(grid, Qt::Key_Down);
        Press(grid, Qt::Key_Space);  // row 1 unmarked
        Press(grid, Qt::Key_End);
        Press(grid, Qt::Key_Space);  // row 6 marked
        Press(grid, Qt::Key_Space);  // and unmarked again
        Press(grid, Qt::Key_Return);
    });

    const auto chosen = ShowSelectionList(&q.source, "Tipos", {3, 1});

    EXPECT_EQ(shownChecked, (std::vector<int>{1, 3}));
    ASSERT_TRUE(chosen.has_value());
    EXPECT_EQ(*chosen, (std::vector<int>{0, 3}));
    // The hint line names the key that marks, as a single list's names F3.
    EXPECT_EQ(hint, QStringLiteral("Pesquisar em C\u00f3digo (Espa\u00e7o: marcar ou desmarcar)"));
}

// An empty set and no value mean different things here: the first is a list confirmed with nothing
// marked, the second a list cancelled.
struct SelectionCase : NamedRow {
    std::vector<int> marked;
    std::optional<std::vector<int>> picked;  // nothing: cancel with Escape
    std::optional<std::vector<int>> expected;
};

class SelectionResult : public ::testing::TestWithParam<SelectionCase> {};

TEST_P(SelectionResult, ReturnsTheMarkedRowsInListOrder)
{
    const SelectionCase& c = GetParam();
    ClientQuery q;
    WhenListOpens([&](OpenList& list) {
        if (c.picked)
            list.Pick(*c.picked);
        else
            Press(GridOf(list), Qt::Key_Escape);
    });

    const auto chosen = ShowSelectionList(&q.source, "Tipos", c.marked);

    // Marks given at the start do not leak into a cancelled list's result, and Pick's rows come
    // back sorted: {4, 2} returns {2, 4}.
    EXPECT_EQ(chosen, c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SelectionResult,
    ::testing::Values(SelectionCase{"picked out of order", {}, std::vector<int>{4, 2}, std::vector<int>{2, 4}},
                      SelectionCase{"pick replaces the marks given", {0, 1}, std::vector<int>{5}, std::vector<int>{5}},
                      SelectionCase{"nothing picked", {3}, std::vector<int>{}, std::vector<int>{}},
                      SelectionCase{"escape after marks", {1, 3}, std::nullopt, std::nullopt}),
    [](const ::testing::TestParamInfo<SelectionCase>& info) { return "case" + std::to_string(info.index); });

TEST(SelectionList, ASearchFarDownALongListReadsOnAndSpaceWaitsForIt)
{
    BigQuery q;
    int found = -1, missing = -1;
    bool readingAfterPaste = false;
    WhenListOpens([&](OpenList& list) {
        QTableView* grid = GridOf(list);
        // Pasted whole, the code is searched from the first row: 99,990 rows to read.
        QApplication::clipboard()->setText(QStringLiteral("09999"));
        SearchOf(list)->paste();
        // Still true right after the paste, as the search reads the rows in slices from the event
        // loop. The next key therefore arrives while the row it is meant for has not been reached.
        readingAfterPaste = list.Reading();
        // Space behind the search marks the row it finds.
        Press(grid, Qt::Key_Space);
        EXPECT_TRUE(TurnEventLoopUntil([&] { return !list.Reading(); }, 60000));
        found = CurrentRow(list);
        // A text nobody starts with reads to the end and leaves the row where it was.
        Type(grid, QStringLiteral("x"));
        EXPECT_TRUE(TurnEventLoopUntil([&] { return !list.Reading(); }, 60000));
        missing = CurrentRow(list);
        Press(grid, Qt::Key_Return);
    });

    // A title of its own: a list remembers the column searched last by its title.
    const auto chosen = ShowSelectionList(&q.source, "Grande para marcar", {});

    EXPECT_TRUE(readingAfterPaste);
    // A selection list keeps all its rows and moves the cursor to the first one that starts with
    // the text: "09999" leads to code 099990, which is row 99990.
    EXPECT_EQ(found, 99990);
    EXPECT_EQ(missing, 99990);
    // The one mark is on the row found. Had Space acted at once, it would have marked the row the
    // cursor stood on when the search began.
    EXPECT_EQ(chosen, std::optional<std::vector<int>>(std::vector<int>{99990}));
}

TEST(SelectionList, ADoubleClickTogglesTheMarkInsteadOfConfirming)
{
    ClientQuery q;
    bool openAfterDoubleClick = false;
    WhenListOpens([&](OpenList& list) {
        QTableView* grid = GridOf(list);
        const QPoint at = grid->visualRect(grid->model()->index(2, 1)).center();
        // The plain click must leave the mark alone: if both this click and the double click
        // toggled it, row 2 would end up unmarked.
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, at);
        openAfterDoubleClick = OpenList::Current() == &list;
        Press(grid, Qt::Key_Return);
    });

    const auto chosen = ShowSelectionList(&q.source, "Tipos", {5});

    EXPECT_TRUE(openAfterDoubleClick);
    EXPECT_EQ(chosen, std::optional<std::vector<int>>(std::vector<int>{2, 5}));
}

TEST(SelectionList, MarksBeyondTheEndOfTheListAreDropped)
{
    ClientQuery q;
    WhenListOpens([&](OpenList& list) { Press(GridOf(list), Qt::Key_Return); });

    // Row 10 does not exist in a list of seven rows, while row 2 does and must survive.
    const auto chosen = ShowSelectionList(&q.source, "Tipos", {kClientRows + 3, 2});

    EXPECT_EQ(chosen, std::optional<std::vector<int>>(std::vector<int>{2}));
}

TEST(SelectionList, EnterConfirmsEvenWithTheSearchLineFocused)
{
    ClientQuery q;
    WhenListOpens([&](OpenList& list) {
        QTableView* grid = GridOf(list);
        Press(grid, Qt::Key_Space);
        // Typing in the search line looks for a row and changes no mark, so the result is still
        // the row 0 that Space marked before.
        Type(SearchOf(list), QStringLiteral("Z"));
        Press(SearchOf(list), Qt::Key_Return);
    });

    const auto chosen = ShowSelectionList(&q.source, "Tipos", {});

    EXPECT_EQ(chosen, std::optional<std::vector<int>>(std::vector<int>{0}));
}

// "Marcar todos" marks every row of the register, also those the list has not read yet.
TEST(SelectionList, MarkAllMeansEveryRowAndMarkNoneClearsThem)
{
    BigQuery q;
    std::optional<std::vector<int>> chosen;
    int readAtOpen = 0;
    WhenListOpens([&](OpenList& list) {
        readAtOpen = q.query->FetchedRows();
        auto* all = DialogOf(list)->findChild<QPushButton*>(QStringLiteral("kwzLookupMarkAll"));
        // A failed ASSERT leaves the step early, before any key closes the list; Poll then cancels
        // it, so the show call below still returns.
        ASSERT_NE(all, nullptr);
        QTest::mouseClick(all, Qt::LeftButton);
        Press(GridOf(list), Qt::Key_Return);
    });
    chosen = ShowSelectionList(&q.source, "Tipos", {});
    ASSERT_TRUE(chosen.has_value());
    // Shows that rows were unread when the button was pressed. Otherwise the result would not
    // prove that marking all goes beyond the rows already shown.
    EXPECT_LT(readAtOpen, kBigRows);
    ASSERT_EQ(chosen->size(), static_cast<size_t>(kBigRows));
    EXPECT_EQ(chosen->back(), kBigRows - 1);

    WhenListOpens([&](OpenList& list) {
        QTest::mouseClick(DialogOf(list)->findChild<QPushButton*>(QStringLiteral("kwzLookupMarkNone")), Qt::LeftButton);
        Press(GridOf(list), Qt::Key_Return);
    });
    chosen = ShowSelectionList(&q.source, "Tipos", {1, 4, 9});
    // The list was confirmed, so the answer is an empty set and not a missing one: all three marks
    // given at the start are gone.
    EXPECT_EQ(chosen, std::optional<std::vector<int>>(std::vector<int>{}));
}

}  // namespace
