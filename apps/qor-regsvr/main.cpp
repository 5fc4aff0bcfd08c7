// qor-regsvr [/u] LIBRARY: loads a self-registering library and runs its
// DllRegisterServer (or, with /u, DllUnregisterServer). Prints one line; the
// exit status is 0 on success, 1 on failure and 2 for a wrong command line.
#include <dlfcn.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "typelib/qorcom.h"

namespace {

int usage() {
    std::fprintf(stderr, "usage: qor-regsvr [/u] LIBRARY\n");
    return 2;
}

bool isUnregisterSwitch(const char* arg) {
    return std::strcmp(arg, "/u") == 0 || std::strcmp(arg, "/U") == 0 || std::strcmp(arg, "-u") == 0;
}

}  // namespace

int main(int argc, char** argv) {
    bool unregister = false;
    const char* library = nullptr;
    for (int i = 1; i < argc; ++i) {
        if (isUnregisterSwitch(argv[i])) {
            unregister = true;
        } else if (!library) {
            library = argv[i];
        } else {
            return usage();
        }
    }
    if (!library || !*library) return usage();

    // A bare file name means the file here, not one found on the loader's search path.
    std::string path = library;
    if (path.find('/') == std::string::npos) path = "./" + path;

    const char* entry = unregister ? "DllUnregisterServer" : "DllRegisterServer";
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        std::fprintf(stderr, "qor-regsvr: cannot load %s: %s\n", library, dlerror());
        return 1;
    }
    using EntryPoint = QORHRESULT (*)();
    auto* run = reinterpret_cast<EntryPoint>(dlsym(handle, entry));
    if (!run) {
        std::fprintf(stderr, "qor-regsvr: %s has no entry point %s\n", library, entry);
        dlclose(handle);
        return 1;
    }
    const QORHRESULT hr = run();
    dlclose(handle);
    if (QOR_FAILED(hr)) {
        std::fprintf(stderr, "qor-regsvr: %s in %s failed: 0x%08X\n", entry, library, static_cast<unsigned>(hr));
        return 1;
    }
    std::printf("%s in %s succeeded.\n", entry, library);
    return 0;
}
