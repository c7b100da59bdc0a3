#pragma once
// Where the client finds its parts, all relative to where it runs from, so that the same
// binaries run from the build tree (build/bin), from an installed tree (/usr, /opt/..., a
// DESTDIR) and from a package, and carry no path of the machine that built them:
//   the program            bin/kwz-client
//   libhost.so, modules    lib/kwz-client/          (HostLibraryFolder)
//   data                   share/kwz-client/        (reports/, db/)
// The build tree mirrors the data folder: build/share/kwz-client/reports links to the source
// tree's reports/.

#include <QString>
#include <QStringList>

namespace InstallLayout {

// The folder of libhost.so, where the package modules are.
QString ModuleFolder();
// share/kwz-client beside the program's bin/.
QString DataFolder();

// The report definitions' folders, first first: the user's (userData/kwz-client/reports),
// the program's own installed ones (programData/reports), then each of the system's data
// folders (XDG_DATA_DIRS), without repeats.
QStringList ReportSearchPath(const QString& userData, const QString& programData, const QStringList& systemData);
// The same from the environment (XDG_DATA_HOME, XDG_DATA_DIRS) and DataFolder().
QStringList ReportSearchPath();
// ~/.local/share/kwz-client/reports: where "Novo" writes its copies.
QString UserReportsFolder();

}  // namespace InstallLayout
