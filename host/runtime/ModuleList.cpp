#include "runtime/ModuleList.h"

#include <algorithm>
#include <cstdlib>
#include <sys/stat.h>

namespace {
std::vector<LoadedModule>& List()
{
    // Never freed: modules leave the list from their own destructors at process exit, which
    // may run after this library's statics are gone.
    static auto* modules = new std::vector<LoadedModule>;
    return *modules;
}

bool IsFile(const std::string& path)
{
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// "pt_BR.UTF-8" gives "pt_BR" and then "pt"; the first file found wins.
std::vector<std::string> LanguageCandidates()
{
    const char* lang = std::getenv("LC_ALL");
    if (!lang || !*lang)
        lang = std::getenv("LANG");
    std::vector<std::string> out;
    if (!lang || !*lang)
        return out;
    std::string full = lang;
    full = full.substr(0, full.find('.'));
    if (!full.empty() && full != "C" && full != "POSIX") {
        out.push_back(full);
        const auto underscore = full.find('_');
        if (underscore != std::string::npos)
            out.push_back(full.substr(0, underscore));
    }
    return out;
}
}  // namespace

const LoadedModule& ModuleList::Register(const std::string& modulePath)
{
    LoadedModule module{modulePath, modulePath};
    for (const std::string& language : LanguageCandidates()) {
        const std::string candidate = modulePath + "." + language;
        if (IsFile(candidate)) {
            module.resourcePath = candidate;
            break;
        }
    }
    List().push_back(module);
    return List().back();
}

void ModuleList::Unregister(const std::string& modulePath)
{
    auto& list = List();
    list.erase(std::remove_if(list.begin(), list.end(), [&](const LoadedModule& m) { return m.path == modulePath; }),
               list.end());
}

const std::vector<LoadedModule>& ModuleList::Modules()
{
    return List();
}
