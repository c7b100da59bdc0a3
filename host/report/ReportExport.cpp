#include "report/ReportExport.h"
#include "report/ReportCsv.h"
#include "report/ReportCsvServerText.h"
#include "report/ReportDevices.h"
#include "report/ReportXlsx.h"
#include "toolkit/Forms.h"
#include "toolkit/ModalDialog.h"
#include "toolkit/ScopedChild.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLocale>
#include <QMessageBox>
#include <QPainter>
#include <QPdfWriter>
#include <QProgressDialog>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStandardPaths>

namespace {
void Report(const ReportProgress& progress, qint64 rows)
{
    if (progress && !progress(rows))
        throw EReportCancelled();
}

void OpenForWriting(QSaveFile& file, const QString& path, QIODevice::OpenMode mode = QIODevice::WriteOnly)
{
    if (!file.open(mode))
        throw Exception(
            AnsiString::FromQString(QStringLiteral("Não foi possível gravar %1: %2").arg(path, file.errorString())));
}

void Commit(QSaveFile& file, const QString& path)
{
    if (!file.commit())
        throw Exception(
            AnsiString::FromQString(QStringLiteral("Não foi possível gravar %1: %2").arg(path, file.errorString())));
}

QString FileNamePart(const QString& text)
{
    QString part = text.normalized(QString::NormalizationForm_D);
    part.remove(QRegularExpression(QStringLiteral("[^A-Za-z0-9 _-]")));
    return part.simplified().replace(' ', '_');
}

std::optional<QString> RunValue(const ReportRun& run, const char* name)
{
    for (const ReportParameter& p : run.parameters)
        if (QString::fromStdString(p.name).compare(QLatin1String(name), Qt::CaseInsensitive) == 0 && p.value &&
            !p.value->trimmed().isEmpty())
            return p.value->trimmed();
    return std::nullopt;
}

QString IsoDay(const QString& text)
{
    const QDate d = QDate::fromString(text, QStringLiteral("dd/MM/yyyy"));
    return d.isValid() ? d.toString(QStringLiteral("yyyy-MM-dd")) : FileNamePart(text);
}

QString SuggestedPath(const ReportSession& session, const QString& suffix)
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return QDir(folder).filePath(SuggestedFileName(session.Run(), suffix));
}

QString AskFile(QWidget* parent, const ReportSession& session, const QString& caption, const QString& suffix,
                const QString& filter)
{
    QString path = AskSaveFileName(parent, caption, SuggestedPath(session, suffix), filter);
    if (!path.isEmpty() && QFileInfo(path).suffix().isEmpty())
        path += '.' + suffix;
    return path;
}

std::optional<qint64> KnownRows(const ReportSession& session)
{
    return session.Cache().RowCount();
}

QString RowsText(qint64 rows)
{
    return QLocale(QLocale::Portuguese, QLocale::Brazil).toString(rows);
}
}  // namespace

QPageLayout ReportPageLayout(const ReportLayout& layout)
{
    return QPageLayout(QPageSize(QPageSize::A4), layout.Landscape() ? QPageLayout::Landscape : QPageLayout::Portrait,
                       QMarginsF(0, 0, 0, 0));
}

QString SuggestedFileName(const ReportRun& run, const QString& suffix)
{
    QStringList parts;
    if (run.definition && !run.definition->code.isEmpty())
        parts << FileNamePart(run.definition->code);
    else if (!FileNamePart(run.title).isEmpty())
        parts << FileNamePart(run.title);
    if (const auto company = RunValue(run, "P_CDEMPRESA"))
        parts << QStringLiteral("empresa-") + FileNamePart(*company);
    const auto from = RunValue(run, "P_DTEMISSAOINI");
    const auto to = RunValue(run, "P_DTEMISSAOFIM");
    if (from && to)
        parts << IsoDay(*from) + QStringLiteral("_a_") + IsoDay(*to);
    else if (from || to)
        parts << IsoDay(from ? *from : *to);
    parts.removeAll(QString());
    const QString base = parts.isEmpty() ? QStringLiteral("relatorio") : parts.join('_');
    return base + '.' + suffix;
}

qint64 WriteCsv(ReportPass& pass, QIODevice& out, const ReportProgress& progress)
{
    const std::vector<ReportColumn>& columns = pass.Columns();
    // One buffer for the whole file: the lines of a progress step are written into it and
    // it is emptied, keeping its room, after each write.
    QByteArray chunk;
    chunk.reserve(64 * 1024);
    chunk += "\xEF\xBB\xBF";
    for (size_t c = 0; c < columns.size(); ++c) {
        if (c)
            chunk += ';';
        AppendCsvText(chunk, columns[c].heading);
    }
    chunk += "\r\n";
    // Each chunk goes down to the file at once: a full disk is then said with the system's own
    // reason, which a failure found only when the file is closed no longer carries. A short
    // write says nothing yet; the write of the rest is the one that fails with the reason.
    auto* file = qobject_cast<QFileDevice*>(&out);
    auto flush = [&] {
        for (qint64 written = 0; written < chunk.size();) {
            const qint64 n = out.write(chunk.constData() + written, chunk.size() - written);
            if (n <= 0)
                throw Exception(AnsiString::FromQString(QStringLiteral("Falha ao gravar: %1").arg(out.errorString())));
            written += n;
        }
        if (file && !file->flush())
            throw Exception(AnsiString::FromQString(QStringLiteral("Falha ao gravar: %1").arg(out.errorString())));
        chunk.resize(0);
    };
    qint64 rows = 0;
    const auto lineWritten = [&] {
        chunk += "\r\n";
        if (++rows % kReportProgressStep == 0) {
            flush();
            Report(progress, rows);
        }
    };
    if (pass.ReadsServerText()) {
        // The server's bytes go straight into the line; each field's kind is known once.
        std::vector<int> fields;
        std::vector<PgTextKind> kinds;
        std::vector<unsigned> types;
        for (size_t c = 0; c < columns.size(); ++c) {
            fields.push_back(pass.FieldOf(c));
            kinds.push_back(pass.ServerKindOf(c));
            types.push_back(pass.ServerTypeOf(c));
        }
        // Room for the whole line is made at once and the cells written into it; a cell that
        // takes the driver's way is appended, and room made again for the rest.
        std::vector<std::string_view> texts(columns.size());
        std::vector<size_t> rooms(columns.size());
        while (pass.NextServerRow()) {
            const PgRowStream& row = pass.ServerRow();
            size_t room = 2;
            for (size_t c = 0; c < columns.size(); ++c) {
                texts[c] = row.IsNull(fields[c]) ? std::string_view() : row.Text(fields[c]);
                rooms[c] = row.IsNull(fields[c]) ? 1 : 1 + CsvServerCellRoom(texts[c].size());
                room += rooms[c];
            }
            qsizetype at = chunk.size();
            chunk.resize(at + static_cast<qsizetype>(room));
            char* p = chunk.data() + at;
            for (size_t c = 0; c < columns.size(); ++c) {
                room -= rooms[c];
                if (c)
                    *p++ = ';';
                if (texts[c].data() == nullptr)
                    continue;
                if (char* end = WriteCsvServerCell(p, columns[c], kinds[c], texts[c])) {
                    p = end;
                    continue;
                }
                chunk.resize(p - chunk.constData());
                AppendCsvCell(chunk, columns[c], PgDriverValue(types[c], texts[c]));
                at = chunk.size();
                chunk.resize(at + static_cast<qsizetype>(room));
                p = chunk.data() + at;
            }
            chunk.resize(p - chunk.constData());
            lineWritten();
        }
    } else {
        ReportRow row;
        while (pass.Next(row)) {
            for (size_t c = 0; c < columns.size(); ++c) {
                if (c)
                    chunk += ';';
                AppendCsvCell(chunk, columns[c], row[c]);
            }
            lineWritten();
        }
    }
    flush();
    Report(progress, rows);
    return rows;
}

qint64 CountReportRows(const ReportSession& session, const ReportProgress& progress)
{
    if (const std::optional<qint64> known = session.Cache().RowCount())
        return *known;
    auto pass = session.OpenPass();
    ReportRow row;
    qint64 rows = 0;
    while (pass->Next(row))
        if (++rows % kReportProgressStep == 0)
            Report(progress, rows);
    return rows;
}

int PaintReport(const ReportSession& session, const ReportLayout& layout, QPagedPaintDevice& device, QPainter& painter,
                const ReportProgress& progress, ReportPageRange range)
{
    const QRectF target(0, 0, device.width(), device.height());
    const int pageCount = layout.PageCount(CountReportRows(session, progress));
    int painted = 0;
    auto paint = [&](ReportLayout::Content& content) {
        if (!range.Contains(content.page))
            return;
        if (painted++ > 0)
            device.newPage();
        content.pageCount = pageCount;
        painter.save();
        ReportLayout::MapPage(painter, target, layout.PageSize());
        layout.Paint(painter, content);
        painter.restore();
    };
    auto pass = session.OpenPass();
    ReportTotals totals(session.Columns());
    ReportRow row;
    bool more = pass->Next(row);
    if (!more) {
        ReportLayout::Content empty;
        empty.noRows = true;
        paint(empty);
        return painted;
    }
    std::vector<ReportRow> rows;
    qint64 read = 0;
    for (int page = 0;; ++page) {
        rows.clear();
        const size_t capacity = static_cast<size_t>(layout.RowsOnPage(page));
        while (more && rows.size() < capacity) {
            totals.Add(row);
            rows.push_back(row);
            more = pass->Next(row);
            if (++read % kReportProgressStep == 0)
                Report(progress, read);
        }
        ReportLayout::Content content;
        content.page = page;
        content.rows = &rows;
        const bool last = !more;
        if (last)
            Report(progress, read);
        if (last && layout.FooterFits(page, static_cast<int>(rows.size())))
            content.footer = &totals;
        paint(content);
        if (last) {
            if (!content.footer) {
                // The last page is full: the totals take a page of their own.
                ReportLayout::Content footerPage;
                footerPage.page = page + 1;
                footerPage.footer = &totals;
                paint(footerPage);
            }
            return painted;
        }
        // Past the range nothing more is painted.
        if (range.to > 0 && page + 1 >= range.to)
            return painted;
    }
}

qint64 SaveCsv(const ReportSession& session, const QString& path, const ReportProgress& progress)
{
    QSaveFile file(path);
    // The CSV writer hands over chunks of its own: a buffer of the file's would only copy
    // them, and would turn a short write, which says no reason, into the failure.
    OpenForWriting(file, path, QIODevice::WriteOnly | QIODevice::Unbuffered);
    auto pass = session.OpenPass(ReportPassValues::ServerText);
    const qint64 rows = WriteCsv(*pass, file, progress);
    Commit(file, path);
    return rows;
}

int SavePdf(const ReportSession& session, const ReportLayout& layout, const QString& path,
            const ReportProgress& progress)
{
    QSaveFile file(path);
    OpenForWriting(file, path);
    int pages = 0;
    {
        QPdfWriter writer(&file);
        writer.setResolution(300);
        writer.setPageLayout(ReportPageLayout(layout));
        writer.setTitle(session.Run().title);
        writer.setCreator(QStringLiteral("KWZ"));
        QPainter painter;
        if (!painter.begin(&writer))
            throw Exception(AnsiString::FromQString(QStringLiteral("Não foi possível gerar o PDF %1.").arg(path)));
        try {
            pages = PaintReport(session, layout, writer, painter, progress);
        } catch (...) {
            // The unfinished document goes with the temporary file, which is not committed.
            painter.end();
            throw;
        }
        painter.end();
    }
    Commit(file, path);
    return pages;
}

int PrintReport(const ReportSession& session, const ReportLayout& layout, QPrinter& printer,
                const ReportProgress& progress)
{
    return ReportDevices::Get().printReport(session, layout, printer, progress);
}

void PrintInteractive(const ReportSession& session, const ReportLayout& layout, QWidget* parent)
{
    ReportDevices::Get().printInteractive(session, layout, parent);
}

namespace {
// What the interactive savers tell the user, each in its own words.
struct SaveTexts {
    QString caption;    // of the file dialog
    QString suffix;     // added when the name typed has none
    QString filter;     // of the file dialog
    QString working;    // the progress dialog's label
    QString cancelled;  // the message when Cancel stopped it
};

// The file asked for, the work under a progress dialog with Cancel, and a message instead of
// the file when it is cancelled (the temporary file goes, the folder stays as it was).
QString SaveInteractive(const ReportSession& session, QWidget* parent, const SaveTexts& texts,
                        const std::function<void(const QString& path, const ReportProgress& progress)>& save)
{
    const QString path = AskFile(parent, session, texts.caption, texts.suffix, texts.filter);
    if (path.isEmpty())
        return {};
    ReportProgressDialog progress(parent, texts.working, KnownRows(session));
    try {
        save(path, progress.Sink());
    } catch (const EReportCancelled&) {
        ShowReportMessage(parent, texts.cancelled);
        return {};
    }
    return path;
}
}  // namespace

QString SavePdfInteractive(const ReportSession& session, const ReportLayout& layout, QWidget* parent)
{
    return SaveInteractive(
        session, parent,
        {QStringLiteral("Salvar PDF"), QStringLiteral("pdf"), QStringLiteral("Documentos PDF (*.pdf)"),
         QStringLiteral("Gerando o PDF"), QStringLiteral("Geração do PDF cancelada: nenhum arquivo foi gravado.")},
        [&](const QString& path, const ReportProgress& progress) { SavePdf(session, layout, path, progress); });
}

QString SaveCsvInteractive(const ReportSession& session, QWidget* parent)
{
    return SaveInteractive(
        session, parent,
        {QStringLiteral("Salvar CSV"), QStringLiteral("csv"), QStringLiteral("Planilhas CSV (*.csv)"),
         QStringLiteral("Gravando o CSV"),
         QStringLiteral("Exportação para CSV cancelada: nenhum arquivo foi gravado.")},
        [&](const QString& path, const ReportProgress& progress) { SaveCsv(session, path, progress); });
}

QString SaveXlsxInteractive(const ReportSession& session, QWidget* parent)
{
    return SaveInteractive(
        session, parent,
        {QStringLiteral("Salvar planilha do Excel"), QStringLiteral("xlsx"),
         QStringLiteral("Planilhas do Excel (*.xlsx)"), QStringLiteral("Gravando a planilha"),
         QStringLiteral("Exportação para o Excel cancelada: nenhum arquivo foi gravado.")},
        [&](const QString& path, const ReportProgress& progress) { SaveXlsx(session, path, progress); });
}

struct ReportProgressDialog::Impl {
    QPointer<QWidget> parent;
    QString label;
    std::optional<qint64> total;
    QElapsedTimer clock;
    // A child of the window it reports for, which may go first.
    ScopedChild<QProgressDialog> dialog;
};

ReportProgressDialog::ReportProgressDialog(QWidget* parent, QString label, std::optional<qint64> total)
    : d_(std::make_unique<Impl>())
{
    d_->parent = parent;
    d_->label = std::move(label);
    d_->total = total;
    d_->clock.start();
}

ReportProgressDialog::~ReportProgressDialog() = default;

ReportProgress ReportProgressDialog::Sink()
{
    return [this](qint64 rows) { return Step(rows); };
}

bool ReportProgressDialog::Step(qint64 rows)
{
    // A short run finishes before anyone could press Cancel; the dialog would only flash.
    if (!d_->dialog && d_->clock.elapsed() < 400)
        return true;
    if (!d_->dialog) {
        d_->dialog.Reset(new QProgressDialog(d_->parent));
        d_->dialog->setObjectName(QStringLiteral("kwzReportProgress"));
        d_->dialog->setWindowTitle(QStringLiteral("Relatório"));
        d_->dialog->setCancelButtonText(QStringLiteral("Cancelar"));
        d_->dialog->setWindowModality(Qt::ApplicationModal);
        d_->dialog->setMinimumDuration(0);
        d_->dialog->setAutoClose(false);
        d_->dialog->setAutoReset(false);
        // The bar's range is an int; a count beyond it is shown as a share.
        d_->dialog->setRange(0, d_->total ? 1000 : 0);
        d_->dialog->show();
    }
    d_->dialog->setLabelText(QStringLiteral("%1: %2 registros%3")
                                 .arg(d_->label, RowsText(rows),
                                      d_->total ? QStringLiteral(" de %1").arg(RowsText(*d_->total)) : QString()));
    if (d_->total && *d_->total > 0)
        d_->dialog->setValue(static_cast<int>(std::min<qint64>(1000, rows * 1000 / *d_->total)));
    QApplication::processEvents();
    return !d_->dialog->wasCanceled();
}

void ShowReportMessage(QWidget* parent, const QString& text)
{
    if (Application && Application->MessageHook) {
        Application->MessageHook(AnsiString::FromQString(text));
        return;
    }
    QMessageBox box(QMessageBox::Information, Application ? Application->Title().ToQString() : QStringLiteral("KWZ"),
                    text, QMessageBox::Ok, parent);
    box.setObjectName(QStringLiteral("kwzMessage"));
    ExecModal(box);
}
