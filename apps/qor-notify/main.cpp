// qor-notify: sends a text to the newest running trap window of a caption and
// waits until the window's handlers have taken it; says what became of it
// through its exit status (see kExitStatus below and README.md).
#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <string>

#include "ToolCommandLine.h"
#include "windows/trap/TrapSender.h"

namespace {

using qor::windows::trap::SendStatus;

// These values are the ones the help text in kExitStatus explains to callers, so the two must
// change together.
constexpr int kAnswered = 0;
constexpr int kNotDelivered = 1;
constexpr int kBadCommandLine = 2;
constexpr int kNotAnswered = 3;

constexpr const char* kDescription =
    "Sends TEXT to the newest running window with the caption (by default \"QORMessageTrap\", "
    "the fixture list's message trap; \"UPDATED\" tells it that the fixtures were updated) "
    "and waits until the window's handlers have taken it. TEXT is sent in the Windows-1252 "
    "code page with its zero byte; a TEXT that begins with '-' follows \"--\".";

constexpr const char* kExitStatus =
    "Exit status:\n"
    "  0  delivered and answered: the window's handlers have returned.\n"
    "  1  not delivered: no window with the caption runs, or none took the text within\n"
    "     the timeout; nothing was raised, so sending again is safe.\n"
    "  2  a wrong command line.\n"
    "  3  delivered but not answered within the timeout: the window got the text and is\n"
    "     still busy with it (a box waiting for OK, for example), or it ended before it\n"
    "     answered; do not send it again.\n"
    "Every status but 0 comes with one line on standard error.\n"
    "\n"
    "The windows' sockets are in $QOR_RUNTIME_DIR, else $XDG_RUNTIME_DIR/qor, else\n"
    "/tmp/qor-<uid>; only windows of the same user are reached.\n";

int badCommandLine(const std::string& problem) { return qor::tools::wrongUsage(std::cerr, "qor-notify", problem); }

// Any 32-bit value, written signed or unsigned, decimal or 0x-hex.
std::optional<std::uint32_t> parseDwData(const std::string& text) {
    // strtoll would read an empty text as 0 and stop at its zero byte, which the checks below
    // would accept.
    if (text.empty()) return std::nullopt;
    errno = 0;
    char* end = nullptr;
    const long long v = std::strtoll(text.c_str(), &end, 0);
    // errno catches what even a long long cannot hold, and the end check refuses trailing
    // characters such as "12x". The range runs from the lowest signed to the highest unsigned
    // 32-bit value, so -1 and 4294967295 both pass and both become 0xFFFFFFFF.
    if (errno != 0 || *end != '\0' || v < -2147483648LL || v > 4294967295LL) return std::nullopt;
    return static_cast<std::uint32_t>(v);
}

// Turns seconds into whole milliseconds, so "1.5" gives 1500. Nothing is returned for a text that
// is not wholly a number in range.
std::optional<int> parseTimeoutMs(const std::string& text) {
    if (text.empty()) return std::nullopt;
    // from_chars reads "1.5" whatever the locale says the decimal separator is.
    double seconds = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), seconds);
    // from_chars also accepts "inf" and "nan", hence the finite check, and it stops quietly at the
    // "s" of "30s", hence the check of the end. The upper bound keeps the product within an int:
    // 2000000 seconds are 2000000000 ms, below 2147483647.
    if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(seconds) || seconds < 0 ||
        seconds > 2000000)
        return std::nullopt;
    // Zero means no limit on the command line, and -1 carries that meaning to sendBlock.
    if (seconds == 0) return -1;
    // A tiny wait such as 0.0001 rounds to 0 ms and is raised to 1, so it remains a real limit.
    return std::max(1, static_cast<int>(std::lround(seconds * 1000)));
}

// Two digits make one byte, in either case: "4a6F" gives 0x4A and 0x6F. An odd length or any other
// character, a space included, gives nothing, while an empty text gives an empty block.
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
            // The first digit moves up four bits when the second arrives: for "4a", 4 and then 4 *
            // 16 + 10 = 74.
            value = value * 16 + digit;
        }
        bytes += static_cast<char>(value);
    }
    return bytes;
}

}  // namespace

// Checks every option and the text before sendBlock is called, so a wrong command line ends with
// status 2 and nothing sent.
int main(int argc, char** argv) {
    qor::tools::ToolCommandLine line("qor-notify", "[options] [--] TEXT", kDescription);
    line.add({{"caption"}, "C", "Send to the window with caption C.", qor::windows::trap::kDefaultCaption})
        .add({{"dwdata"}, "N", "The block's dwData: a 32-bit number, decimal or 0x-hex (0).", "0"})
        .add({{"timeout"}, "S", "Wait at most S seconds in all for the answer (30); 0 waits without limit.", "30"})
        .add({{"bytes-hex"}, "HEX",
              "Send exactly these bytes instead of a TEXT (no zero byte added), for checking how a window takes "
              "blocks that no text gives.",
              {}})
        .epilog(kExitStatus);
    if (const auto status = line.parse(qor::tools::argumentList(argc, argv), std::cout, std::cerr)) return *status;

    const std::string caption = line.value("caption");
    const std::string dwDataText = line.value("dwdata");
    const auto dwData = parseDwData(dwDataText);
    if (!dwData) return badCommandLine("--dwdata takes a 32-bit number, not \"" + dwDataText + "\"");
    const std::string timeoutText = line.value("timeout");
    const auto timeoutMs = parseTimeoutMs(timeoutText);
    if (!timeoutMs) return badCommandLine("--timeout takes seconds, not \"" + timeoutText + "\"");

    const std::vector<std::string> texts = line.positional();
    if (texts.size() > 1) return badCommandLine("one TEXT only");
    std::string bytes;
    // Whether the option was given decides here, not whether its value is empty, since parseHex
    // takes an empty text as a block of no bytes.
    if (line.isSet("bytes-hex")) {
        if (!texts.empty()) return badCommandLine("give either TEXT or --bytes-hex");
        const auto raw = parseHex(line.value("bytes-hex"));
        if (!raw) return badCommandLine("--bytes-hex takes pairs of hex digits");
        bytes = *raw;
    } else if (texts.empty()) {
        return badCommandLine("no TEXT given");
    } else {
        bytes = qor::windows::trap::noticeBytes(texts[0]);
    }

    const auto result = qor::windows::trap::sendBlock(caption, *dwData, bytes, *timeoutMs);
    switch (result.status) {
    case SendStatus::Answered: return kAnswered;
    case SendStatus::NotAnswered:
        std::fprintf(stderr, "qor-notify: %s\n", result.message.c_str());
        return kNotAnswered;
    // Leaves the switch for the return at the end. Without that return main would end with 0,
    // which callers read as answered.
    case SendStatus::NoReceiver: break;
    }
    std::fprintf(stderr, "qor-notify: %s\n", result.message.c_str());
    return kNotDelivered;
}
