#pragma once
// A fresh folder per test, removed afterwards; path() ends with a separator, as
// an application folder does.
#include <QDir>
#include <QTemporaryDir>
#include <string>

namespace qor::test {

class TempDir {
public:
    TempDir() : dir_(QDir::tempPath() + "/qor-test-XXXXXX") {}
    std::string path() const { return dir_.path().toStdString() + "/"; }
    std::string file(const std::string& relative) const { return path() + relative; }

private:
    QTemporaryDir dir_;
};

// Sets an environment variable for a scope and restores the earlier state.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::string& value) : name_(name), had_(qEnvironmentVariableIsSet(name)), old_(qgetenv(name)) {
        qputenv(name, QByteArray::fromStdString(value));
    }
    ~ScopedEnv() {
        if (had_) qputenv(name_, old_);
        else qunsetenv(name_);
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    const char* name_;
    bool had_;
    QByteArray old_;
};

}  // namespace qor::test
