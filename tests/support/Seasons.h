#pragma once
// The real seasons the tests read: the public-domain ones beside the checkout
// (../shared/data), and the copy the sample folder is built from.
#include <QFile>
#include <string>

namespace qor::test {

inline std::string seasonPath(const char* name) {
    const std::string beside = std::string(QOR_SOURCE_DIR) + "/../shared/data/openfootball/" + name;
    if (QFile::exists(QString::fromStdString(beside))) return beside;
    return std::string(QOR_SOURCE_DIR) + "/../../shared/data/openfootball/" + name;
}

inline std::string builtInSeasonPath() { return std::string(QOR_SOURCE_DIR) + "/apps/qorfixtures-demo/data/en.1-2025-26.json"; }

}  // namespace qor::test
