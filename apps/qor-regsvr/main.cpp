// qor-regsvr [/u] LIBRARY: loads a self-registering library and runs its
// DllRegisterServer (or, with /u, DllUnregisterServer). Prints one line; the
// exit status is 0 on success, 1 on failure and 2 for a wrong command line.
#include <dlfcn.h>

#include <cstdio>
#include <iostream>
#include <string>
#include <variant>
#include <vector>

#include "ToolCommandLine.h"
#include "typelib/qorcom.h"

namespace {

constexpr const char* kDescription =
    "Runs the self-registration of LIBRARY: DllRegisterServer records its classes in the "
    "registry store, DllUnregisterServer (with /u) takes them out again. The machine's "
    "hive is $QOR_REGISTRY_HKLM, else /etc/qor/registry/HKEY_LOCAL_MACHINE.reg. "
    "A LIBRARY without a '/' is the file in the current folder.";

int wrongUsage(const std::string& why) { return qor::tools::wrongUsage(std::cerr, "qor-regsvr", why); }

bool isUnregisterSwitch(const std::string& arg) { return arg == "/u" || arg == "/U"; }

// What the library says about its failure, when it can say anything.
std::string reasonFrom(void* handle) {
    using GetErrorInfo = QORHRESULT (*)(QOREXCEPINFO*);
    auto* get = reinterpret_cast<GetErrorInfo>(dlsym(handle, "QorGetErrorInfo"));
    using ClearExcepInfo = void (*)(QOREXCEPINFO*);
    auto* clear = reinterpret_cast<ClearExcepInfo>(dlsym(handle, "QorExcepInfoClear"));
    QOREXCEPINFO info{};
    if (!get || !clear || get(&info) != QOR_S_OK) return {};
    std::string reason = info.description ? info.description : "";
    clear(&info);
    return reason;
}

struct Request {
    bool unregister = false;
    std::string library;
};

// The request on the command line, or the exit status when there is nothing
// to load (help, version, a wrong command line). No Qt application object is
// made: the library, once loaded, would find it and take itself for a plugin
// of a Qt program.
std::variant<Request, int> parseCommandLine(int argc, char** argv) {
    qor::tools::ToolCommandLine line("qor-regsvr", "[/u] LIBRARY", kDescription);
    line.add({{"u", "unregister"}, {}, "Run DllUnregisterServer instead (also /u).", {}})
        .epilog("Exit status: 0 done; 1 the library could not be loaded or its entry point failed (one line on "
                "standard error names the file and the reason); 2 a wrong command line.");
    if (const auto status = line.parse(qor::tools::argumentList(argc, argv), std::cout, std::cerr)) return *status;
    // The switch in its other spelling comes through as a positional argument.
    std::vector<std::string> positional = line.positional();
    const bool unregister = std::erase_if(positional, isUnregisterSwitch) > 0 || line.isSet("unregister");
    if (positional.empty() || positional.front().empty()) return wrongUsage("no LIBRARY given");
    if (positional.size() > 1) return wrongUsage("more than one LIBRARY given");
    return Request{unregister, positional.front()};
}

}  // namespace

int main(int argc, char** argv) {
    const auto parsed = parseCommandLine(argc, argv);
    if (const int* status = std::get_if<int>(&parsed)) return *status;
    const auto& [unregister, library] = std::get<Request>(parsed);

    // A bare file name means the file here, not one found on the loader's search path.
    std::string path = library;
    if (path.find('/') == std::string::npos) path = "./" + path;

    const char* entry = unregister ? "DllUnregisterServer" : "DllRegisterServer";
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        std::fprintf(stderr, "qor-regsvr: cannot load %s: %s\n", library.c_str(), dlerror());
        return 1;
    }
    using EntryPoint = QORHRESULT (*)();
    auto* run = reinterpret_cast<EntryPoint>(dlsym(handle, entry));
    if (!run) {
        std::fprintf(stderr, "qor-regsvr: %s has no entry point %s\n", library.c_str(), entry);
        dlclose(handle);
        return 1;
    }
    const QORHRESULT hr = run();
    const std::string reason = QOR_FAILED(hr) ? reasonFrom(handle) : std::string();
    dlclose(handle);
    if (QOR_FAILED(hr)) {
        std::fprintf(stderr, "qor-regsvr: %s in %s failed: 0x%08X%s%s\n", entry, library.c_str(),
                     static_cast<unsigned>(hr), reason.empty() ? "" : ": ", reason.c_str());
        return 1;
    }
    std::printf("%s in %s succeeded.\n", entry, library.c_str());
    return 0;
}
