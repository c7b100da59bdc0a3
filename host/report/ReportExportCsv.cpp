#include "report/ReportExportCsv.h"
#include "report/ReportCsv.h"
#include "report/ReportCsvServerText.h"
#include "report/ReportExport.h"

#include <QFileDevice>
#include "toolkit/AtomicFile.h"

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
                throw ECsvWriteFailed(out.errorString());
            written += n;
        }
        if (file && !file->flush())
            throw ECsvWriteFailed(out.errorString());
        chunk.resize(0);
    };
    qint64 rows = 0;
    const auto lineWritten = [&] {
        chunk += "\r\n";
        if (++rows % kReportProgressStep == 0) {
            flush();
            ReportProgressAt(progress, rows);
        }
    };
    if (pass.ReadsServerText()) {
        // The server's bytes go straight into the line; each field's kind is known once.
        std::vector<int> fields;
        std::vector<TextKind> kinds;
        for (size_t c = 0; c < columns.size(); ++c) {
            fields.push_back(pass.FieldOf(c));
            kinds.push_back(pass.ServerKindOf(c));
        }
        // Room for the whole line is made at once and the cells written into it; a cell that
        // takes the driver's way is appended, and room made again for the rest.
        std::vector<std::string_view> texts(columns.size());
        std::vector<size_t> rooms(columns.size());
        while (pass.NextServerRow()) {
            const RowReading& row = pass.ServerRow();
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
                AppendCsvCell(chunk, columns[c], row.Value(fields[c]));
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
    ReportProgressAt(progress, rows);
    return rows;
}

qint64 SaveCsv(const ReportSession& session, const QString& path, const ReportProgress& progress)
{
    AtomicFile file(path);
    // The CSV writer hands over chunks of its own: a buffer of the file's would only copy
    // them, and would turn a short write, which says no reason, into the failure.
    file.Open(QIODevice::Unbuffered);
    auto pass = session.OpenPass(ReportPassValues::ServerText);
    qint64 rows = 0;
    try {
        rows = WriteCsv(*pass, file.Device(), progress);
    } catch (const ECsvWriteFailed& e) {
        file.Fail(e.reason);
    }
    file.Commit();
    return rows;
}

QString SaveCsvInteractive(const ReportSession& session, QWidget* parent)
{
    return SaveReportInteractive(
        session, parent,
        {QStringLiteral("Salvar CSV"), QStringLiteral("csv"), QStringLiteral("Planilhas CSV (*.csv)"),
         QStringLiteral("Gravando o CSV"),
         QStringLiteral("Exportação para CSV cancelada: nenhum arquivo foi gravado.")},
        [&](const QString& path, const ReportProgress& progress) { SaveCsv(session, path, progress); });
}
