// The file name of a filter set's name: never a path, a hidden file, a second extension or a
// name the system reserves, never longer than a file name may be for a name that is taken,
// and always giving the name back; a file name read back gives a name only when the mapping
// gives that very file name.

#include "FuzzSupport.h"
#include "reportscreen/FilterSet.h"

#include <QRegularExpression>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = fuzz::Text(data, size);
    const QString file = FilterSetStore::FileNameOf(text);
    if (file.contains(QLatin1Char('/')) || file.contains(QLatin1Char('\\')) || file.contains(QLatin1Char(':')) ||
        file.contains(QLatin1Char('.')) || file.contains(QChar(0)))
        fuzz::Broken("a file name holds a separator, a dot or a colon", file);
    static const QRegularExpression reserved(QStringLiteral("^(CON|PRN|AUX|NUL|COM[0-9]|LPT[0-9])$"),
                                             QRegularExpression::CaseInsensitiveOption);
    if (reserved.match(file).hasMatch())
        fuzz::Broken("a reserved file name", file);
    if (!text.isEmpty() && FilterSetStore::NameOfFile(file) != text)
        fuzz::Broken("the file name does not give the name back", text);
    if (FilterSetStore::NameProblem(text).isEmpty() && file.toUtf8().size() + 4 > 255)
        fuzz::Broken("a name that is taken has a file name too long", text);
    const QString name = FilterSetStore::NameOfFile(text);
    if (!name.isEmpty() && FilterSetStore::FileNameOf(name) != text)
        fuzz::Broken("a file name gives a name that maps elsewhere", text);
    return 0;
}
