/*
 * Keeps the loaded modules in a list and takes each from dlopen through its screens to dlclose.
 * Load puts a package in the list only after its entries, its information table and its Initialize
 * have all held, so the other methods call its pointers without checking them. The screens live in
 * the application's form list; a package finds its own there by class name. Unload depends on its
 * order: screens closed and freed, then Finalize, then dlclose, since each step still runs code of
 * the module.
 */
#include "PackageLoader.h"
#include "InstallLayout.h"
#include "toolkit/Forms.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QStringDecoder>
#include <QTimer>

#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <link.h>

namespace {

// dlerror hands out a message once and then returns null until the next failure, so this is read
// right after the failing call, with a fixed text for null.
QString DlError()
{
    const char* text = dlerror();
    return text ? QString::fromLocal8Bit(text) : QStringLiteral("erro desconhecido");
}

// The package's texts are plain C strings; older packages keep code page 1252.
QString PackageText(const char* text)
{
    if (!text)
        return {};
    // Stateless makes a sequence cut off at the end count as an error instead of waiting for more
    // bytes. An "ó" in code page 1252 is the single byte 0xF3; followed by "r" it is not valid
    // UTF-8, so the text is read again as ANSI.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString decoded = utf8.decode(QByteArrayView(text, qsizetype(std::strlen(text))));
    return utf8.hasError() ? AnsiString::FromBytes(text).ToQString() : decoded;
}

// Looks up one entry. Only the first failure is written to error, so a caller can resolve several
// names in a row and test the text once.
template <class T>
T Resolve(void* handle, const char* name, const QString& file, QString* error)
{
    // Clears an older message, so that DlError below speaks of this lookup.
    dlerror();
    void* symbol = dlsym(handle, name);
    if (!symbol && error && error->isEmpty())
        *error = QStringLiteral("O pacote %1 não exporta %2: %3").arg(file, QLatin1String(name), DlError());
    return reinterpret_cast<T>(symbol);
}

// While the client shuts down unattended, a dialog that a closing screen brings up would
// wait for an answer nobody gives.
class DialogCloser {
public:
    explicit DialogCloser(bool active)
    {
        if (!active)
            return;
        // A zero interval fires whenever the event loop is idle, also in the nested loop a modal
        // dialog runs, which is how the dialog gets rejected while Unload is still waiting inside
        // Close.
        timer_.setInterval(0);
        QObject::connect(&timer_, &QTimer::timeout, [] {
            if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
                dialog->reject();
        });
        timer_.start();
    }

private:
    QTimer timer_;
};

}  // namespace

bool LoadedPackage::Owns(const TForm* form) const
{
    if (!form || !info || !info->formClasses)
        return false;
    // The list of class names ends with a null pointer; the names must match exactly.
    for (const char* const* c = info->formClasses; *c; ++c)
        if (form->ClassName() == *c)
            return true;
    return false;
}

QString LoadedPackage::ScreenCode() const
{
    return info ? PackageText(info->screenCode) : QString();
}

QString LoadedPackage::MenuCaption() const
{
    return info ? PackageText(info->menuCaption) : QString();
}

PackageLoader::~PackageLoader()
{
    UnloadAll(true);
}

QString PackageLoader::DefaultModuleFile()
{
    return QDir(InstallLayout::ModuleFolder()).absoluteFilePath(QStringLiteral("kwz36000.so"));
}

LoadedPackage* PackageLoader::Load(const QString& file, QString* error)
{
    QString why;
    dlerror();
    // RTLD_NOW makes a missing symbol fail here and not at the first click on a screen; RTLD_LOCAL
    // keeps the equal entry names of several packages apart.
    void* handle = dlopen(QFile::encodeName(file).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        if (error)
            *error = QStringLiteral("Não foi possível carregar o pacote %1: %2").arg(file, DlError());
        return nullptr;
    }
    auto package = std::make_unique<LoadedPackage>();
    package->file = file;
    package->handle = handle;
    package->initialize = Resolve<PackageProc>(handle, "Initialize", file, &why);
    package->finalize = Resolve<PackageProc>(handle, "Finalize", file, &why);
    const auto infoTable = Resolve<PackageInfoProc>(handle, "GetPackageInfoTable", file, &why);
    package->iniProc = Resolve<PackageProc>(handle, "IniProc", file, &why);
    // infoTable may be called only when every entry was found: any null pointer has left its
    // reason in why.
    if (why.isEmpty()) {
        package->info = infoTable();
        if (!package->info || !package->info->formClasses)
            why = QStringLiteral("O pacote %1 não descreve suas telas (GetPackageInfoTable).").arg(file);
    }
    if (why.isEmpty()) {
        // The reason is copied to why and the exception ends with its handler, before dlclose
        // takes away code it may still need.
        try {
            package->initialize();
        } catch (const std::exception& e) {
            why = QStringLiteral("A inicialização do pacote %1 falhou: %2").arg(file, QString::fromUtf8(e.what()));
        } catch (...) {
            why = QStringLiteral("A inicialização do pacote %1 falhou.").arg(file);
        }
    }
    if (!why.isEmpty()) {
        // A refused module is closed without Finalize and never enters the list.
        dlclose(handle);
        if (error)
            *error = why;
        return nullptr;
    }
    // The list holds pointers, so the address returned stays valid while more packages are added,
    // until UnloadAll.
    packages_.push_back(std::move(package));
    return packages_.back().get();
}

// With two packages of the same code, the one loaded first is found.
LoadedPackage* PackageLoader::FindByCode(const QString& screenCode) const
{
    for (const auto& p : packages_)
        if (p->ScreenCode().compare(screenCode, Qt::CaseInsensitive) == 0)
            return p.get();
    return nullptr;
}

void PackageLoader::Open(const LoadedPackage& package)
{
    try {
        package.iniProc();
    } catch (...) {
        Application->HandleException(std::current_exception());
    }
}

std::vector<TForm*> PackageLoader::OpenScreens(const LoadedPackage& package)
{
    std::vector<TForm*> out;
    if (!Application)
        return out;
    for (TForm* form : Application->Forms())
        if (!form->IsReleasing() && package.Owns(form))
            out.push_back(form);
    return out;
}

const AnsiString* PackageLoader::StringVariable(const LoadedPackage& package, const QString& name)
{
    dlerror();
    void* symbol = dlsym(package.handle, name.toUtf8().constData());
    if (!symbol)
        return nullptr;
    // Reading a function or a flag as a string would crash; the symbol table says what
    // the name stands for and how large it is.
    Dl_info info{};
    void* extra = nullptr;
    // RTLD_DL_SYMENT asks for the ELF symbol entry, which holds the type and size tested below. A
    // one-byte flag fails on its size, a function on its type.
    if (!dladdr1(symbol, &info, &extra, RTLD_DL_SYMENT) || !extra)
        return nullptr;
    const auto* entry = static_cast<const ElfW(Sym)*>(extra);
    if (ELF64_ST_TYPE(entry->st_info) != STT_OBJECT || entry->st_size != sizeof(AnsiString))
        return nullptr;
    // Points into the module's own memory: not to be freed, nor used after the unload.
    return static_cast<const AnsiString*>(symbol);
}

void PackageLoader::UnloadAll(bool unattended)
{
    while (!packages_.empty()) {
        Unload(*packages_.back(), unattended);
        packages_.pop_back();
    }
}

void PackageLoader::Unload(LoadedPackage& package, bool unattended)
{
    DialogCloser closer(unattended);
    for (TForm* form : OpenScreens(package))
        form->Close();
    // A closed screen frees itself once the current event is over; give it that moment.
    for (int round = 0; round < 10; ++round) {
        // Deferred deletions are sent explicitly because processEvents alone can leave them
        // pending when called from within a running event.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        bool left = false;
        // Forms being released count here too, unlike in OpenScreens: their destructors still need
        // the module.
        for (TForm* form : Application ? Application->Forms() : std::vector<TForm*>{})
            left = left || package.Owns(form);
        if (!left)
            break;
    }
    // Whatever refused to close is freed now: its code is about to go away. A form being
    // released already is left to its own pending deletion.
    if (Application) {
        // Collected first, so that no form is deleted while the application's list is being
        // walked.
        std::vector<TForm*> remaining;
        for (TForm* form : Application->Forms())
            if (package.Owns(form) && !form->IsReleasing())
                remaining.push_back(form);
        for (TForm* form : remaining)
            delete form;
    }
    try {
        package.finalize();
    } catch (const std::exception& e) {
        // Nobody is left to answer a message box; the module goes regardless.
        std::fprintf(stderr, "kwz-client: Finalize of %s failed: %s\n", qPrintable(package.file), e.what());
    } catch (...) {
        std::fprintf(stderr, "kwz-client: Finalize of %s failed\n", qPrintable(package.file));
    }
    dlclose(package.handle);
    package.handle = nullptr;
}
