#pragma once
// Where libhost.so itself was loaded from. The loadable modules (the report-screen packages,
// the report devices, the scenario runner's input events) are built and installed beside it:
// bin/ in the build tree, lib/kwz-client/ once installed, so this one folder finds them both
// ways without a path of the machine that built them.

#include <QString>

QString HostLibraryFolder();
