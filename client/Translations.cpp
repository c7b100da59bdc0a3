#include "Translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QPointer>
#include <QTranslator>

#include <cstring>

namespace {
// Qt 6 asks for some texts under a context that its translations do not have yet: the file
// dialog's kinds of entry ("Folder", "Drive", "File", "Unknown") moved from QFileDialog to
// QAbstractFileIconProvider, and qtbase_pt_BR of Qt 6.4 has them under the old one only, so
// the dialog's type column read "Folder". This translator gives the old context's texts.
class MovedContexts final : public QTranslator {
public:
    MovedContexts(const QTranslator* catalogue, QObject* parent) : QTranslator(parent), catalogue_(catalogue) {}

    QString translate(const char* context, const char* source, const char* disambiguation, int n) const override
    {
        if (catalogue_ && context && std::strcmp(context, "QAbstractFileIconProvider") == 0)
            return catalogue_->translate("QFileDialog", source, nullptr, n);
        (void)disambiguation;
        return {};
    }
    bool isEmpty() const override { return false; }

private:
    QPointer<const QTranslator> catalogue_;  // gone first when the application ends
};
}  // namespace

bool InstallQtTranslations(QCoreApplication& app)
{
    auto* translator = new QTranslator(&app);
    if (!translator->load(QLocale(QLocale::Portuguese, QLocale::Brazil), QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    // Installed first, asked last: the catalogue's own text wins where it has one.
    app.installTranslator(new MovedContexts(translator, &app));
    return app.installTranslator(translator);
}
