#pragma once
// Unattended run that renders the demo window, the library's message box and
// its directions window into PNG files, then ends.
#include <QString>

namespace qor::demo {

class DemoWindow;

// Writes demo.png, message-box.png and directions.png into outDir; 0 on success.
int takeScreenshots(DemoWindow& window, const QString& outDir);

}  // namespace qor::demo
