/*
 * Works out folders at run time from the program's location and the platform's standard data
 * locations, without creating them or checking that they exist. The ReportSearchPath without
 * arguments gathers the user, program and system roots; the overload taking them adds the reports
 * subfolder and drops repeats.
 */
#include "InstallLayout.h"
#include "runtime/HostLibrary.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

const QString kReports = QStringLiteral("kwz-client/reports");

// The same folder reached by another spelling or link counts once.
QString Identity(const QString& folder)
{
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    // The canonical path is empty for a missing folder, which is then compared by its cleaned
    // spelling: "/a/../b" still equals "/b".
    return canonical.isEmpty() ? QDir::cleanPath(folder) : canonical;
}

}  // namespace

namespace InstallLayout {

QString ModuleFolder()
{
    return HostLibraryFolder();
}

QString DataFolder()
{
    return QDir::cleanPath(QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(QStringLiteral(KWZ_DATA_FROM_BIN)));
}

QStringList ReportSearchPath(const QString& userData, const QString& programData, const QStringList& systemData)
{
    // programData is already the client's own folder, so it takes only "reports"; the shared roots
    // need the full kReports.
    QStringList folders{QDir(userData).absoluteFilePath(kReports), QDir(programData).absoluteFilePath(QStringLiteral("reports"))};
    for (const QString& data : systemData)
        folders.append(QDir(data).absoluteFilePath(kReports));
    QStringList path;
    QStringList seen;
    for (const QString& folder : folders) {
        const QString id = Identity(folder);
        // The first occurrence keeps its place, so a user folder that is also a system one stays
        // ahead.
        if (seen.contains(id))
            continue;
        seen.append(id);
        path.append(QDir::cleanPath(folder));
    }
    return path;
}

QStringList ReportSearchPath()
{
    // The first standard location is the user's own (XDG_DATA_HOME), the rest XDG_DATA_DIRS.
    QStringList system = QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation);
    const QString user = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    system.removeAll(user);
    return ReportSearchPath(user, DataFolder(), system);
}

QString UserReportsFolder()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)).absoluteFilePath(kReports);
}

}  // namespace InstallLayout
