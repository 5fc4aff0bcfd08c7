// The reader of a table of fixtures, as an import meets it (ReaderFuzz.h), and
// the record reader under it: the records of a text are the same, lines
// apart, when blank lines before it carry it across the reader's 64 KiB
// buffer, so that a record or a doubled quote cut by the buffer's end reads
// as it does whole.
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "ReaderFuzz.h"
#include "interchange/Csv.h"
#include "interchange/CsvReader.h"

namespace {

namespace ix = qor::interchange;

struct Records {
    std::vector<ix::CsvRecord> records;
    bool failed = false;
};

Records recordsOf(const std::string& text) {
    Records r;
    try {
        r.records = ix::parseCsv(text);
    } catch (const std::runtime_error&) {
        r.failed = true;
    }
    return r;
}

void acrossTheBuffer(const std::string& text, std::size_t shift) {
    if (text[0] == '\xEF' || text.size() > 4096) return;  // a byte-order mark counts only first
    constexpr std::size_t kBuffer = 65536;
    const std::size_t blank = kBuffer - std::min<std::size_t>(shift % 8 + 1, kBuffer);
    const Records whole = recordsOf(text);
    const Records moved = recordsOf(std::string(blank, '\n') + text);
    QOR_FUZZ_CHECK(whole.failed == moved.failed);
    if (whole.failed) return;
    QOR_FUZZ_CHECK(whole.records.size() == moved.records.size());
    for (std::size_t i = 0; i < whole.records.size(); ++i) {
        const auto& a = whole.records[i];
        const auto& b = moved.records[i];
        QOR_FUZZ_CHECK(a.line + blank == b.line);
        QOR_FUZZ_CHECK(a.fields.size() == b.fields.size());
        for (std::size_t f = 0; f < a.fields.size(); ++f) {
            QOR_FUZZ_CHECK(a.fields[f].text == b.fields[f].text && a.fields[f].quoted == b.fields[f].quoted);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    qor::fuzz::readAsImport(bytes, ix::readFixtureCsv);
    (void)ix::looksLikeFixtureCsv(bytes);
    // The 64 KiB in front cost ten times the rest: one input in eight is carried across.
    if (size > 0 && size % 8 == 0) acrossTheBuffer(bytes, static_cast<std::size_t>(data[0]));
    return 0;
}
