#include "system/AppPaths.h"

#include <algorithm>

namespace qor::system {

// Windows takes the backslashes as they are written and finds names in any
// letter case by itself; what is left is one separator kind and no doubled
// ones, except the two that begin a network path (\\server\share).
std::string folderOf(const std::string& path) {
    const auto slash = path.find_last_of("\\/");
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string appFile(const std::string& appPath, const std::string& relative) {
    std::string joined = appPath + relative;
    std::replace(joined.begin(), joined.end(), '/', '\\');
    const std::size_t keep = joined.rfind("\\\\", 0) == 0 ? 2 : 0;
    std::string out = joined.substr(0, keep);
    for (std::size_t i = keep; i < joined.size(); ++i) {
        if (joined[i] == '\\' && !out.empty() && out.back() == '\\' && out.size() > keep) continue;
        out += joined[i];
    }
    return out;
}

}  // namespace qor::system
