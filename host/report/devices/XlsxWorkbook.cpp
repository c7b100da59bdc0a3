// The Excel workbook written through libxlsxwriter, in the report devices' module.

#include "report/ReportDevices.h"
#include "report/ReportExport.h"
#include "report/ReportXlsx.h"

#include <QDate>
#include <QDir>
#include "toolkit/AtomicFile.h"

#include <QFile>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QTemporaryFile>

#include <xlsxwriter.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>

namespace {
constexpr int kMaxCellText = 32767;  // characters a cell holds

// Builds the exception without throwing it; the callers write the throw, so the compiler sees
// where control ends.
Exception WriteError(const QString& path, const QString& why)
{
    return Exception(AnsiString::FromQString(QStringLiteral("Não foi possível gravar %1: %2").arg(path, why)));
}

// Makes a name Excel accepts: without the characters it forbids, at most 31 long and with no
// apostrophe at either end. "Vendas/2024: 'A'" becomes "Vendas2024 'A". The cut comes before the
// apostrophes are stripped, so one that the cut leaves at the end goes too. A name with nothing
// left becomes "Relatório".
QString SheetName(QString name)
{
    name.remove(QRegularExpression(QStringLiteral("[\\[\\]:*?/\\\\]")));
    name = name.trimmed().left(31);
    while (name.startsWith('\''))
        name.remove(0, 1);
    while (name.endsWith('\''))
        name.chop(1);
    return name.isEmpty() ? QStringLiteral("Relatório") : name;
}

double ToDouble(const ReportDecimal& d)
{
    return d.Format(ReportDecimal::kScale, false).replace(',', '.').toDouble();
}

// The format code for a number column: 3 decimals give "#,##0.000", 0 gives "#,##0". A negative
// count gives an empty code, which NumberFormatOf takes as the General format.
QString NumberFormat(const ReportColumn& column)
{
    if (column.kind == ReportColumn::Kind::Money)
        return QStringLiteral("#,##0.00");
    if (column.decimals > 0)
        return QStringLiteral("#,##0.") + QString(column.decimals, '0');
    if (column.decimals == 0)
        return QStringLiteral("#,##0");
    return {};
}

// Reads the date back from the text FormatDate gives. When that text is not a valid dd/MM/yyyy
// date the result is empty, and WriteCell writes the value as text instead.
std::optional<QDate> DateOf(const QVariant& value)
{
    if (value.isNull() || !value.isValid())
        return std::nullopt;
    const QDate d = QDate::fromString(FormatDate(value), QStringLiteral("dd/MM/yyyy"));
    return d.isValid() ? std::optional<QDate>(d) : std::nullopt;
}

// libxlsxwriter prints its own "[ERROR] ..." lines to standard error; the failure reaches the
// user once, as the export's message. While it lives, standard error goes nowhere.
class QuietStandardError {
public:
    QuietStandardError()
    {
        // Text buffered before this point still belongs on the real standard error, so it goes out
        // before the switch.
        std::fflush(stderr);
        saved_ = ::dup(STDERR_FILENO);
        const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        // Without a saved copy there would be no way back, so standard error is then left as it
        // is.
        if (saved_ >= 0 && null >= 0)
            ::dup2(null, STDERR_FILENO);
        if (null >= 0)
            ::close(null);
    }
    ~QuietStandardError()
    {
        // Flushed while the descriptor still points at /dev/null; otherwise the library's buffered
        // lines would come out after the switch back.
        std::fflush(stderr);
        if (saved_ >= 0) {
            ::dup2(saved_, STDERR_FILENO);
            ::close(saved_);
        }
    }
    QuietStandardError(const QuietStandardError&) = delete;
    QuietStandardError& operator=(const QuietStandardError&) = delete;

private:
    int saved_ = -1;
};

// The workbook and its formats; closes (and so writes) the file once.
class Book {
public:
    Book(const QString& tempPath, const QString& target, const QString& sheetName) : target_(target)
    {
        lxw_workbook_options options{};
        // In this mode a row is flushed once a later one is begun, so cells have to be written
        // from the top row down: headings, rows, totals.
        options.constant_memory = LXW_TRUE;
        {
            QuietStandardError quiet;
            book_ = workbook_new_opt(QFile::encodeName(tempPath).constData(), &options);
        }
        if (!book_)
            throw WriteError(target_, QStringLiteral("a planilha não pôde ser criada."));
        sheet_ = workbook_add_worksheet(book_, SheetName(sheetName).toUtf8().constData());
        bold_ = workbook_add_format(book_);
        format_set_bold(bold_);
        date_ = workbook_add_format(book_);
        format_set_num_format(date_, "dd/mm/yyyy");
        if (!sheet_)
            throw WriteError(target_, QStringLiteral("a planilha não pôde ser criada."));
    }
    ~Book()
    {
        // book_ is still set here when Close has not run, as when an exception cuts the export
        // short. Closing frees the workbook; its result is dropped because a destructor must not
        // throw, and the caller does not reach Commit in that case.
        if (book_) {
            QuietStandardError quiet;
            workbook_close(book_);
        }
    }
    Book(const Book&) = delete;
    Book& operator=(const Book&) = delete;

    lxw_worksheet* Sheet() const { return sheet_; }
    lxw_format* Bold() const { return bold_; }
    lxw_format* Date() const { return date_; }
    // Gives the format for the column's number code, plain or bold, and makes each combination
    // once: "#,##0.00" and "#,##0.00|b" are two keys. A null result is valid and means the default
    // format. The formats belong to the workbook, so they are not freed here and must not be used
    // after it closes.
    lxw_format* NumberFormatOf(const ReportColumn& column, bool bold)
    {
        const QString code = NumberFormat(column);
        if (code.isEmpty() && !bold)
            return nullptr;
        const QString key = code + (bold ? QStringLiteral("|b") : QString());
        auto it = numbers_.find(key);
        if (it != numbers_.end())
            return it->second;
        lxw_format* format = workbook_add_format(book_);
        if (!code.isEmpty())
            format_set_num_format(format, code.toUtf8().constData());
        if (bold)
            format_set_bold(format);
        numbers_.emplace(key, format);
        return format;
    }
    void Check(lxw_error error) const
    {
        if (error != LXW_NO_ERROR)
            throw WriteError(target_, QString::fromUtf8(lxw_strerror(error)));
    }
    // Closes the workbook, which is when the file is put together, and turns a failure into an
    // exception. The destructor cannot report one, so a successful export has to come through
    // here.
    void Close()
    {
        lxw_workbook* book = book_;
        // Cleared before the close, so the destructor does not close the workbook a second time,
        // even when this method throws.
        book_ = nullptr;
        lxw_error error = LXW_NO_ERROR;
        int system = 0;
        {
            QuietStandardError quiet;
            // workbook_close need not touch errno, so an old value left there would be reported as
            // the reason for this failure.
            errno = 0;
            error = workbook_close(book);
            // Read before QuietStandardError's destructor runs, since its own system calls may
            // change errno.
            system = errno;
        }
        // The zip writer's failures (a full disk) carry the system's reason in errno.
        if (error != LXW_NO_ERROR && system != 0)
            throw WriteError(target_, QString::fromLocal8Bit(std::strerror(system)));
        Check(error);
    }

private:
    QString target_;
    lxw_workbook* book_ = nullptr;
    lxw_worksheet* sheet_ = nullptr;
    lxw_format* bold_ = nullptr;
    lxw_format* date_ = nullptr;
    std::map<QString, lxw_format*> numbers_;
};

// An empty text leaves the cell unwritten. Longer texts are cut to the cell limit, because
// libxlsxwriter returns an error for them and Check would turn that into a failed export.
void WriteText(Book& book, lxw_row_t row, lxw_col_t col, const QString& text, lxw_format* format = nullptr)
{
    if (text.isEmpty())
        return;
    book.Check(worksheet_write_string(book.Sheet(), row, col, text.left(kMaxCellText).toUtf8().constData(), format));
}

// Writes a typed cell where the value converts to the column's kind. A number or date that does
// not convert falls through to the text FormatCell gives, so it still shows in the sheet. A null
// value leaves the cell empty.
void WriteCell(Book& book, lxw_row_t row, lxw_col_t col, const ReportColumn& column, const QVariant& value)
{
    if (value.isNull() || !value.isValid())
        return;
    if (IsNumeric(column)) {
        if (const std::optional<ReportDecimal> d = ReportDecimal::From(value)) {
            book.Check(
                worksheet_write_number(book.Sheet(), row, col, ToDouble(*d), book.NumberFormatOf(column, false)));
            return;
        }
    } else if (column.kind == ReportColumn::Kind::Date) {
        if (const std::optional<QDate> d = DateOf(value)) {
            lxw_datetime when{d->year(), d->month(), d->day(), 0, 0, 0};
            book.Check(worksheet_write_datetime(book.Sheet(), row, col, &when, book.Date()));
            return;
        }
    }
    WriteText(book, row, col, FormatCell(column, value));
}

// Turns a zero-based column into its letters. There is no zero digit in this numbering, hence the
// step to one-based and the "- 1" in each round: 0 gives "A" and 25 gives "Z"; 26 becomes 27,
// which gives "A" with 1 left over, then another "A", so "AA".
QString ColumnLetters(int col)
{
    QString letters;
    for (++col; col > 0; col = (col - 1) / 26)
        letters.prepend(QChar('A' + (col - 1) % 26));
    return letters;
}
}  // namespace

// Writes headings, rows and totals in one trip through the pass, adding up the totals on the way.
// The count returned leaves out the heading and the totals line.
qint64 WriteXlsxWorkbook(ReportPass& pass, const QString& path, const QString& sheetName, const ReportProgress& progress)
{
    const std::vector<ReportColumn>& columns = pass.Columns();
    // libxlsxwriter writes the workbook by the temporary file's name when it closes it.
    AtomicFile temp(path);
    temp.Open();

    // A sum is present just for the columns that carry a total; the code below tests the optional
    // to tell them apart.
    std::vector<std::optional<ReportDecimal>> sums(columns.size());
    qint64 rows = 0;
    {
        // The inner block closes the workbook before the commit. On an exception too, Book is
        // destroyed before the temporary file's object is.
        Book book(temp.TemporaryPath(), path, sheetName);
        for (size_t c = 0; c < columns.size(); ++c) {
            const auto col = static_cast<lxw_col_t>(c);
            WriteText(book, 0, col, columns[c].heading, book.Bold());
            // A column of width 10 under a 14-letter heading gets 16: the larger of the two plus 2
            // of margin.
            const double width = std::max<double>(columns[c].width, columns[c].heading.size()) + 2;
            book.Check(worksheet_set_column(book.Sheet(), col, col, width, nullptr));
            if (columns[c].total)
                sums[c] = ReportDecimal{};
        }
        ReportRow row;
        while (pass.Next(row)) {
            // The heading takes sheet row 0 and the data rows 1 to 1048574, so the totals line
            // still fits on row 1048575, the last of the sheet. Tested before the count goes up,
            // so a report with exactly kXlsxMaxRows rows passes.
            if (rows >= kXlsxMaxRows)
                throw Exception(AnsiString::FromQString(
                    QStringLiteral("O relatório tem mais linhas do que uma planilha comporta (%1); nada foi gravado.")
                        .arg(QLocale(QLocale::Portuguese, QLocale::Brazil).toString(kXlsxMaxRows))));
            ++rows;
            // A row shorter than the column list leaves its last cells empty, and values beyond
            // the columns are ignored.
            for (size_t c = 0; c < columns.size() && c < row.size(); ++c) {
                WriteCell(book, static_cast<lxw_row_t>(rows), static_cast<lxw_col_t>(c), columns[c], row[c]);
                if (sums[c]) {
                    bool tooLarge = false;
                    // A value that gives no decimal adds nothing, unless it was too large. That
                    // case, and a sum that no longer fits, stop the export rather than leave a
                    // wrong total in the sheet.
                    const std::optional<ReportDecimal> d = ReportDecimal::From(row[c], &tooLarge);
                    if (tooLarge || (d && !sums[c]->Add(*d)))
                        throw Exception(AnsiString::FromQString(TotalOverflowText(columns[c])));
                }
            }
            if (rows % kReportProgressStep == 0)
                ReportProgressAt(progress, rows);
        }
        // Reports the final count as well, which the loop misses when it is not a multiple of
        // kReportProgressStep.
        ReportProgressAt(progress, rows);
        // The filter covers the rows, not the totals; in constant-memory mode it must be set
        // before anything is written below them.
        if (!columns.empty()) {
            worksheet_freeze_panes(book.Sheet(), 1, 0);
            book.Check(worksheet_autofilter(book.Sheet(), 0, 0, static_cast<lxw_row_t>(rows),
                                            static_cast<lxw_col_t>(columns.size() - 1)));
        }

        const bool anyTotal = std::any_of(sums.begin(), sums.end(), [](const auto& s) { return s.has_value(); });
        if (anyTotal && !columns.empty()) {
            const auto line = static_cast<lxw_row_t>(rows + 1);
            // With a total in the first column, its cell holds the formula and the label is left
            // out.
            if (!sums[0])
                WriteText(book, line, 0, QStringLiteral("Totais"), book.Bold());
            for (size_t c = 0; c < columns.size(); ++c) {
                if (!sums[c])
                    continue;
                const QString letters = ColumnLetters(static_cast<int>(c));
                // Spreadsheet rows count from 1 and the heading is row 1, so 3 rows in column B
                // give "=SUM(B2:B4)". With no rows the range would be B2:B1, which takes in the
                // formula's own cell, so the formula is "=0".
                const QString formula = rows > 0 ? QStringLiteral("=SUM(%1%2:%1%3)").arg(letters).arg(2).arg(rows + 1)
                                                 : QStringLiteral("=0");
                book.Check(worksheet_write_formula_num(book.Sheet(), line, static_cast<lxw_col_t>(c),
                                                       formula.toUtf8().constData(),
                                                       book.NumberFormatOf(columns[c], true), ToDouble(*sums[c])));
            }
        }
        book.Close();
    }
    // Reached after Close has returned without an error, so an incomplete workbook does not
    // replace the target.
    temp.Commit();
    return rows;
}
