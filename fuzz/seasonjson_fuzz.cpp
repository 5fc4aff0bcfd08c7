// The reader of a season in the open football data form, as an import meets it (ReaderFuzz.h).
#include <cstddef>
#include <cstdint>
#include <string>

#include "ReaderFuzz.h"
#include "interchange/SeasonJsonReader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    qor::fuzz::readAsImport(std::string(reinterpret_cast<const char*>(data), size), qor::interchange::readSeasonJson);
    return 0;
}
