#pragma once
// What every test and benchmark program sets before its QApplication: the offscreen
// platform unless another is named, so that it runs without a display, and a private
// runtime folder, so that Qt does not fall back to a shared one; a private data folder, so
// that what a screen keeps for its user (its last filters) is nobody's real data.

#include <QFile>
#include <QTemporaryDir>

class GuiEnvironment {
public:
    GuiEnvironment()
    {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR") && runtimeDir_.isValid())
            qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtimeDir_.path()));
        if (dataDir_.isValid())
            qputenv("XDG_DATA_HOME", QFile::encodeName(dataDir_.path()));
    }

private:
    QTemporaryDir runtimeDir_;
    QTemporaryDir dataDir_;
};
