// The reader of an iCalendar feed, as an import meets it (ReaderFuzz.h).
#include <cstddef>
#include <cstdint>
#include <string>

#include "ReaderFuzz.h"
#include "interchange/ICalendarReader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    qor::fuzz::readAsImport(std::string(reinterpret_cast<const char*>(data), size), qor::interchange::readICalendar);
    return 0;
}
