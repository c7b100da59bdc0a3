/*
 * Builds a file name from the run's code or title and its name parts, each reduced to plain
 * characters, and offers it in the save dialog.
 */
#include "report/ReportFileName.h"
#include "toolkit/ModalDialog.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>

QString ReportFileNamePart(const QString& text)
{
    // Decomposition splits an accented letter into base and mark, and the filter then drops the
    // mark: "São Paulo" gives "Sao_Paulo".
    QString part = text.normalized(QString::NormalizationForm_D);
    part.remove(QRegularExpression(QStringLiteral("[^A-Za-z0-9 _-]")));
    return part.simplified().replace(' ', '_');
}

QString SuggestedFileName(const ReportRun& run, const QString& suffix)
{
    QStringList parts;
    if (run.definition && !run.definition->code.isEmpty())
        parts << ReportFileNamePart(run.definition->code);
    else
        parts << ReportFileNamePart(run.title);
    for (const QString& part : run.fileNameParts)
        parts << ReportFileNamePart(part);
    // A part made only of removed characters is empty by now and would leave a double "_".
    parts.removeAll(QString());
    const QString base = parts.isEmpty() ? QStringLiteral("relatorio") : parts.join('_');
    return base + '.' + suffix;
}

QString AskReportFileName(QWidget* parent, const ReportRun& run, const QString& caption, const QString& suffix,
                          const QString& filter, QString* chosenFilter)
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    QString path = AskSaveFileName(parent, caption, QDir(folder).filePath(SuggestedFileName(run, suffix)), filter,
                                   chosenFilter);
    // Only a name without any suffix gets one: "maio" becomes "maio.pdf", while "maio.txt" stays.
    if (!path.isEmpty() && QFileInfo(path).suffix().isEmpty())
        path += '.' + suffix;
    return path;
}
