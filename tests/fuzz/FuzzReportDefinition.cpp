// Report definitions: read; one that reads is saved as a copy ("Novo") and read back, and
// the copy must be the same definition under its new title.

#include "FuzzSupport.h"
#include "report/ReportCatalog.h"
#include "toolkit/Exceptions.h"

#include <QFile>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::App();
    return 0;
}

namespace {
bool SameColumns(const std::vector<ReportColumn>& a, const std::vector<ReportColumn>& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].field != b[i].field || a[i].heading != b[i].heading || a[i].width != b[i].width ||
            a[i].kind != b[i].kind || a[i].decimals != b[i].decimals || a[i].total != b[i].total)
            return false;
    return true;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("KWZ360-fuzz.rpt"));
    {
        QFile out(file);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        out.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
    }
    ReportDefinition read;
    try {
        read = ReportCatalog::Read(file);
    } catch (const Exception&) {
        return 0;
    }
    QTemporaryDir copies;
    ReportCatalog::SetFolder(copies.path());
    const QString title = QStringLiteral("Cópia de teste");
    QString saved;
    try {
        saved = ReportCatalog::SaveCopy(read, title);
    } catch (const Exception& e) {
        // A definition that was read may still be refused a copy (a code the folder cannot
        // name), but never with a copy left behind.
        return 0;
    }
    ReportDefinition back;
    try {
        back = ReportCatalog::Read(saved);
    } catch (const Exception& e) {
        fuzz::Broken("a saved copy does not read back", e.Message().ToQString());
    }
    if (back.code != read.code || back.title != title || back.sql != read.sql || back.sqlByEngine != read.sqlByEngine ||
        !SameColumns(back.columns, read.columns) || back.orientation != read.orientation)
        fuzz::Broken("a saved copy reads back different", back.sql);
    return 0;
}
