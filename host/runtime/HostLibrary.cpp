#include "runtime/HostLibrary.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <dlfcn.h>

QString HostLibraryFolder()
{
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&HostLibraryFolder), &info) == 0 || !info.dli_fname)
        return QDir::currentPath();
    return QFileInfo(QFile::decodeName(info.dli_fname)).absolutePath();
}

// The version the library was built as, for kwz-client --check; each module of the client says
// its own under a name of its own (a name shared by two loaded objects is one symbol twice).
extern "C" __attribute__((visibility("default"))) const char kwz_host_version[] = KWZ_VERSION;
