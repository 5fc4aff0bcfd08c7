// qor-regsvr [/u] LIBRARY: loads a self-registering library and runs its
// DllRegisterServer (or, with /u, DllUnregisterServer). Prints one line; the
// exit status is 0 on success, 1 on failure and 2 for a wrong command line.
#include <dlfcn.h>

#include <QCommandLineParser>
#include <QCoreApplication>
#include <cstdio>
#include <string>
#include <variant>

#include "typelib/qorcom.h"

namespace {

constexpr const char* kDescription =
    "Runs the self-registration of LIBRARY: DllRegisterServer records its classes in the\n"
    "registry store, DllUnregisterServer (with /u) takes them out again. The machine's\n"
    "hive is $QOR_REGISTRY_HKLM, else /etc/qor/registry/HKEY_LOCAL_MACHINE.reg.\n"
    "A LIBRARY without a '/' is the file in the current folder.";

int wrongUsage(const QString& why) {
    std::fprintf(stderr, "qor-regsvr: %s (see qor-regsvr --help)\n", qPrintable(why));
    return 2;
}

bool isUnregisterSwitch(const QString& arg) { return arg == "/u" || arg == "/U"; }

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
// to load (help, version, a wrong command line). The Qt application object
// lives only as long as the parsing: the library, once loaded, would find it
// and take itself for a plugin of a Qt program.
std::variant<Request, int> parseCommandLine(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(kDescription);
    const QCommandLineOption unregisterOption(QStringList{"u", "unregister"},
                                              "Run DllUnregisterServer instead (also /u).");
    parser.addOption(unregisterOption);
    const QCommandLineOption helpOption = parser.addHelpOption();
    const QCommandLineOption versionOption = parser.addVersionOption();
    parser.addPositionalArgument("LIBRARY", "The library to register.", "[/u] LIBRARY");
    if (!parser.parse(QCoreApplication::arguments())) return wrongUsage(parser.errorText());
    if (parser.isSet(helpOption)) {
        std::fputs(qPrintable(parser.helpText()), stdout);
        return 0;
    }
    if (parser.isSet(versionOption)) {
        std::printf("qor-regsvr %s\n", QOR_VERSION);
        return 0;
    }
    // The switch in its other spelling comes through as a positional argument.
    QStringList positional = parser.positionalArguments();
    const bool unregister = positional.removeIf(isUnregisterSwitch) > 0 || parser.isSet(unregisterOption);
    if (positional.isEmpty() || positional.first().isEmpty()) return wrongUsage("no LIBRARY given");
    if (positional.size() > 1) return wrongUsage("more than one LIBRARY given");
    return Request{unregister, positional.first().toStdString()};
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
