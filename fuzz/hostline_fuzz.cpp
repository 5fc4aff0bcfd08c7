// qor-host's input up to the controls: the bytes cut into lines (in pieces of
// a size the input chooses), each line cut into its command and words, and the
// words read by the argument readers, and the host's own command line.
// Readers either give a value of their promised form or throw an Automation error.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "Arguments.h"
#include "FuzzCheck.h"
#include "LineReader.h"
#include "automation/Error.h"

namespace {

using qor::automation::Error;

template <class F>
void reads(F&& f) {
    try {
        f();
    } catch (const Error& e) {
        QOR_FUZZ_CHECK(e.number() == 5 || e.number() == 6 || e.number() == 13);
    }
}

void words(const qor::host::CommandLine& c) {
    QOR_FUZZ_CHECK(!c.name.empty() && c.name.find_first_of(" \t") == std::string::npos);
    for (const std::string& w : c.words) {
        QOR_FUZZ_CHECK(!w.empty() && w.find_first_of(" \t") == std::string::npos);
        reads([&] {
            const auto n = qor::host::parseInteger(w, -32768, 32767);
            QOR_FUZZ_CHECK(n >= -32768 && n <= 32767);
        });
        reads([&] { QOR_FUZZ_CHECK(qor::host::parseDate(w).inRange()); });
        reads([&] { QOR_FUZZ_CHECK(qor::host::parseDate(w, true).inRange()); });
        reads([&] { qor::host::parseSeconds(w); });
    }
    reads([&] {
        const auto o = qor::host::parseOptions(c.words);
        QOR_FUZZ_CHECK(!o.appPath.empty() && o.appPath.back() == '/');
    });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    // The first byte sets the pieces' size, the rest is the input; a small line
    // limit lets short inputs reach the overlong path.
    const std::size_t piece = 1 + data[0] % 64;
    const std::string_view in(reinterpret_cast<const char*>(data) + 1, size - 1);
    qor::host::LineSplitter splitter(256);
    std::deque<qor::host::LineSplitter::Line> lines;
    std::size_t bytesInLines = 0;
    for (std::size_t at = 0; at < in.size(); at += piece) splitter.feed(in.substr(at, piece), lines);
    splitter.finish(lines);
    for (const auto& line : lines) {
        QOR_FUZZ_CHECK(line.text.size() <= 256 && line.text.find('\n') == std::string::npos);
        QOR_FUZZ_CHECK(!line.overlong || line.text.empty());
        bytesInLines += line.text.size();
        if (auto c = qor::host::splitCommand(line.text)) words(*c);
    }
    QOR_FUZZ_CHECK(bytesInLines <= in.size());
    return 0;
}
