#pragma once
// Helpers of the Windows tests. Paths and texts are UTF-8.
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace qor::test {

// A fresh folder under the temporary folder, removed with everything in it
// afterwards; path() ends with a backslash, as an application folder does.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }
    std::string file(const std::string& relative) const { return path_ + relative; }

private:
    std::string path_;
};

// Sets an environment variable (for the Windows calls and the C runtime alike)
// for a scope, then restores what was there.
class ScopedEnv {
public:
    ScopedEnv(const std::string& name, const std::optional<std::string>& value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string name_;
    std::optional<std::string> saved_;
};

std::optional<std::string> environmentVariable(const std::string& name);

struct ProcessResult {
    int exitCode = -1;
    std::string output;  // what it wrote on its standard output
};

// Runs a program to its end, pumping this thread's window messages meanwhile,
// so that windows of this thread answer what the program sends them.
ProcessResult runProcess(const std::string& program, const std::vector<std::string>& arguments);

// The folder of a test program built beside this one.
std::string programFolder();

// The whole file, as bytes.
std::string readFile(const std::string& path);
void writeFile(const std::string& path, const std::string& bytes);

}  // namespace qor::test
