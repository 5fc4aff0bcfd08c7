// A second Windows process for the trap's tests: finds the window by its
// caption and sends it one WM_COPYDATA block, as the programs that notify a
// running fixture list do.
//
//   trap-sender CAPTION DWDATA HEXBYTES [CBDATA]
//
// Exit 0 when sent (the result the window answered on standard output), 1
// when no window has the caption, 2 for bad arguments.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
    if (argc < 4 || argc > 5) {
        std::fprintf(stderr, "usage: trap-sender CAPTION DWDATA HEXBYTES [CBDATA]\n");
        return 2;
    }
    const std::string hex = argv[3];
    if (hex.size() % 2 != 0) return 2;
    std::string bytes;
    for (std::size_t i = 0; i < hex.size(); i += 2) bytes += static_cast<char>(std::strtoul(hex.substr(i, 2).c_str(), nullptr, 16));
    HWND window = ::FindWindowA(nullptr, argv[1]);
    if (!window) return 1;
    COPYDATASTRUCT cds{};
    cds.dwData = static_cast<ULONG_PTR>(std::strtoull(argv[2], nullptr, 0));
    cds.cbData = argc == 5 ? static_cast<DWORD>(std::strtoul(argv[4], nullptr, 0)) : static_cast<DWORD>(bytes.size());
    // A cbData beyond the bytes is sent with zero bytes after them, as the system reads that many.
    if (cds.cbData > bytes.size()) bytes.resize(cds.cbData, '\0');
    cds.lpData = bytes.empty() ? nullptr : bytes.data();
    const LRESULT result = ::SendMessageA(window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds));
    std::printf("%lld\n", static_cast<long long>(result));
    return 0;
}
