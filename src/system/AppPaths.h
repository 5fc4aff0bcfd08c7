#pragma once
// The one place where paths under the application folder are formed. Relative
// paths are written with backslashes ("data3\\b\\c12_b2_up.qor"); the files on
// disk may differ from them in letter case.
#include <string>

namespace qor::system {

// appPath + relative with '/' separators (doubled ones collapsed), each part
// matched to an existing file or folder whose name differs only in case.
// Parts that match nothing, and all after them, are kept as written, so a
// file about to be created lands in the existing folder.
std::string appFile(const std::string& appPath, const std::string& relative);
// The folder of a path, with its trailing separator; empty when the path names none.
std::string folderOf(const std::string& path);

}  // namespace qor::system
