#pragma once
// Standard output, one JSON line at a time, flushed at once: a script reading
// the host through a pipe sees each line when it happens, not when a buffer fills.
#include <string>

namespace qor::host {

void writeLine(const std::string& json);

}  // namespace qor::host
