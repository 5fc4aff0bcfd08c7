/*
 * Asks stat for the path, following symbolic links, so a dangling link reads as missing.
 */
#include "system/qorFile.h"

#include <sys/stat.h>

namespace qor::system::qorFile {

bool fileExists(const std::string& path) {
    struct stat st {};
    return !path.empty() && ::stat(path.c_str(), &st) == 0;
}

}  // namespace qor::system::qorFile
