// The report definitions' folders, first first: the user's, the program's own installed ones,
// then the system's data folders; a folder reached twice (XDG_DATA_DIRS naming the program's
// own share/ again, through a link or with a trailing slash) is searched once.

#include "InstallLayout.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(InstallLayout, ReportsAreSearchedFromTheUsersFolderToTheSystemsOnce)
{
    QTemporaryDir root;
    const QString usr = root.filePath(QStringLiteral("usr/share"));
    ASSERT_TRUE(QDir().mkpath(usr + QStringLiteral("/kwz-client/reports")));
    ASSERT_TRUE(QFile::link(usr, root.filePath(QStringLiteral("share-link"))));

    const QStringList path = InstallLayout::ReportSearchPath(
        root.filePath(QStringLiteral("home/.local/share")), usr + QStringLiteral("/kwz-client"),
        {root.filePath(QStringLiteral("usr/local/share/")), root.filePath(QStringLiteral("share-link")), usr});

    EXPECT_EQ(path, (QStringList{root.filePath(QStringLiteral("home/.local/share/kwz-client/reports")),
                                 usr + QStringLiteral("/kwz-client/reports"),
                                 root.filePath(QStringLiteral("usr/local/share/kwz-client/reports"))}));
}
