#pragma once
// The runtime's list of loaded modules, with the resource module each one uses: a language
// resource file beside the module, named after it with the language as extension
// ("kwz36000.so.pt_BR"), or the module itself when there is none.

#include <string>
#include <vector>

struct LoadedModule {
    std::string path;
    std::string resourcePath;  // equal to path when the module is its own resource module
};

class ModuleList {
public:
    // Called when a module is attached to the process; returns the resource module chosen.
    static const LoadedModule& Register(const std::string& modulePath);
    static void Unregister(const std::string& modulePath);
    static const std::vector<LoadedModule>& Modules();
};
