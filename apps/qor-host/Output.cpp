/*
 * Writes text by its length, so zero bytes inside it survive.
 */
#include "Output.h"

#include <cstdio>

namespace qor::host {

void writeLine(const std::string& json) {
    std::fwrite(json.data(), 1, json.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

}  // namespace qor::host
