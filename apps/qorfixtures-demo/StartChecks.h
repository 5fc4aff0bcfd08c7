#pragma once
// What the demo makes sure of before it opens anything: that the folder is an
// application folder, and that a window can be shown at all. Both are decided
// without a Qt application object, so that a wrong folder gives one readable
// line and an unusable display no abort inside Qt.
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace qor::demo {

// What the controls need from the folder and it lacks ("data.qor",
// "data3/numbers/", ...); empty when nothing is missing. appPath ends with a
// separator.
std::vector<std::string> missingFromFolder(const std::string& appPath);

// The one message for a folder that lacks something: what is missing and the
// command that writes a sample folder.
std::string folderProblem(const std::string& appPath, const std::vector<std::string>& missing);

// How the window system Qt would start on looks from here.
struct DisplayCheck {
    bool usable = false;
    std::string platform;  // the Qt platform to start on when usable ("xcb", or the one the environment names)
    std::string reason;    // why not, when not
};

// The environment as the check reads it (getenv in the program, a table in a test).
using Environment = std::function<std::optional<std::string>(const char* name)>;
// Opens an X display by name and closes it again; true when it could.
using DisplayOpener = std::function<bool(const std::string& display)>;

DisplayCheck checkDisplay(const Environment& env, const DisplayOpener& openX);

// The real ones.
std::optional<std::string> processEnvironment(const char* name);
bool canOpenXDisplay(const std::string& display);

}  // namespace qor::demo
