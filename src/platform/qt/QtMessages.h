#pragma once
// Qt looks up its runtime folder whenever a QGuiApplication starts (and again
// when a part of Qt asks for it) and, where XDG_RUNTIME_DIR is unset, as on a
// server, in a container or under CI, warns every time that it falls back to
// a private folder of its own under /tmp. That fallback is all Qt needs here:
// the library keeps its own sockets by its own rule (QOR_RUNTIME_DIR, else
// $XDG_RUNTIME_DIR/qor, else /tmp/qor-<uid>), so the warning tells a user of
// our programs nothing they can act on.
namespace qor::platform::qt {

// From now on drops that one warning and hands every other message on to the
// handler that was in place. Call it before the application object is made;
// calling it again does nothing.
void dropRuntimeFolderWarning();

}  // namespace qor::platform::qt
