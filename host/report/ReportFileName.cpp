#include "report/ReportFileName.h"
#include "toolkit/ModalDialog.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>

namespace {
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

}  // namespace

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

QString AskReportFileName(QWidget* parent, const ReportRun& run, const QString& caption, const QString& suffix,
                          const QString& filter)
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    QString path = AskSaveFileName(parent, caption, QDir(folder).filePath(SuggestedFileName(run, suffix)), filter);
    if (!path.isEmpty() && QFileInfo(path).suffix().isEmpty())
        path += '.' + suffix;
    return path;
}
