#pragma once
// The real public-domain seasons the tests read, kept in the tree
// (tests/data/openfootball and the copy the sample folder is built from), so
// that every machine reads the same bytes.
#include <string>

namespace qor::test {

inline std::string builtInSeasonPath() { return std::string(QOR_SOURCE_DIR) + "/apps/qorfixtures-demo/data/en.1-2025-26.json"; }

// A real season by its published file name.
inline std::string seasonPath(const char* name) {
    const std::string builtIn = builtInSeasonPath();
    if (builtIn.ends_with(std::string("/") + name)) return builtIn;
    return std::string(QOR_SOURCE_DIR) + "/tests/data/openfootball/" + name;
}

}  // namespace qor::test
