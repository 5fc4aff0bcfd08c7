// qor-notify: sends a text to a running trap window, found by its caption, and
// waits until the window's handlers have taken it.
//
//   qor-notify [--caption C] [--dwdata N] [--timeout S] [--bytes-hex HEX] [--] TEXT
//
// TEXT is sent in the Windows-1252 code page with its zero byte. --bytes-hex
// sends exactly the given bytes instead (no zero byte added), for checking how
// a trap takes blocks that no text gives. Success prints nothing and exits 0; no
// window with the caption, or no answer within the timeout (default 30 seconds,
// 0 waits without limit), prints one line on stderr and exits 1; bad arguments
// exit 2.
#include <charconv>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "automation/CodePage.h"
#include "windows/trap/TrapSocket.h"

namespace {

using qor::windows::trap::SendStatus;

constexpr const char* kUsage =
    "usage: qor-notify [--caption C] [--dwdata N] [--timeout S] [--bytes-hex HEX] [--] TEXT";

int usage(const std::string& problem) {
    std::fprintf(stderr, "qor-notify: %s\n%s\n", problem.c_str(), kUsage);
    return 2;
}

// Any 32-bit value, written signed or unsigned, decimal or 0x-hex.
std::optional<std::uint32_t> parseDwData(const std::string& text) {
    if (text.empty()) return std::nullopt;
    errno = 0;
    char* end = nullptr;
    const long long v = std::strtoll(text.c_str(), &end, 0);
    if (errno != 0 || *end != '\0' || v < -2147483648LL || v > 4294967295LL) return std::nullopt;
    return static_cast<std::uint32_t>(v);
}

std::optional<int> parseTimeoutMs(const std::string& text) {
    if (text.empty()) return std::nullopt;
    // from_chars reads "1.5" whatever the locale says the decimal separator is.
    double seconds = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), seconds);
    if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(seconds) || seconds < 0 || seconds > 2000000) return std::nullopt;
    if (seconds == 0) return -1;
    return std::max(1, static_cast<int>(std::lround(seconds * 1000)));
}

std::optional<std::string> parseHex(const std::string& text) {
    if (text.size() % 2 != 0) return std::nullopt;
    std::string bytes;
    for (std::size_t i = 0; i < text.size(); i += 2) {
        int value = 0;
        for (char c : {text[i], text[i + 1]}) {
            int digit;
            if (c >= '0' && c <= '9') digit = c - '0';
            else if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
            else if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
            else return std::nullopt;
            value = value * 16 + digit;
        }
        bytes += static_cast<char>(value);
    }
    return bytes;
}

}  // namespace

int main(int argc, char** argv) {
    std::string caption = qor::windows::trap::kDefaultCaption;
    std::uint32_t dwData = 0;
    int timeoutMs = 30000;
    std::optional<std::string> raw;
    std::optional<std::string> text;

    bool options = true;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (options && arg == "--") {
            options = false;
            continue;
        }
        if (options && (arg == "--caption" || arg == "--dwdata" || arg == "--timeout" || arg == "--bytes-hex")) {
            if (i + 1 >= argc) return usage(arg + " needs a value");
            const std::string value = argv[++i];
            if (arg == "--caption") {
                caption = value;
            } else if (arg == "--dwdata") {
                const auto v = parseDwData(value);
                if (!v) return usage("--dwdata takes a 32-bit number, not \"" + value + "\"");
                dwData = *v;
            } else if (arg == "--timeout") {
                const auto v = parseTimeoutMs(value);
                if (!v) return usage("--timeout takes seconds, not \"" + value + "\"");
                timeoutMs = *v;
            } else {
                raw = parseHex(value);
                if (!raw) return usage("--bytes-hex takes pairs of hex digits");
            }
            continue;
        }
        if (options && arg.size() > 1 && arg[0] == '-') return usage("unknown option " + arg);
        if (text) return usage("one TEXT only");
        text = arg;
    }
    if (raw && text) return usage("give either TEXT or --bytes-hex");
    if (!raw && !text) return usage("no TEXT given");

    std::string bytes;
    if (raw) {
        bytes = *raw;
    } else {
        bytes = qor::automation::utf8ToAnsi(*text);
        bytes += '\0';
    }

    const auto result = qor::windows::trap::sendBlock(caption, dwData, bytes, timeoutMs);
    if (result.status == SendStatus::Delivered) return 0;
    std::fprintf(stderr, "qor-notify: %s\n", result.message.c_str());
    return 1;
}
