#pragma once
#include <string>

namespace qor::system::qorFile {

// True for an existing file or folder; false for anything else, an empty path included.
bool fileExists(const std::string& path);

}  // namespace qor::system::qorFile
