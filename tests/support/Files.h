#pragma once
// Files a test writes from text and reads back whole.
#include <QByteArray>
#include <QFile>
#include <gtest/gtest.h>
#include <string>

namespace qor::test {

inline void writeText(const std::string& path, const std::string& text) {
    QFile f(QString::fromStdString(path));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path;
    ASSERT_EQ(f.write(text.data(), static_cast<qint64>(text.size())), static_cast<qint64>(text.size())) << path;
}

// Empty when the file cannot be read.
inline QByteArray fileBytes(const std::string& path) {
    QFile f(QString::fromStdString(path));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace qor::test
