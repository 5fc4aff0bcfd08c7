#pragma once
// What a host without a screen puts in place of the platform's windows, sound
// and shell: each request is written as one JSON line and answered by script,
// so that a run shows everything the library asked of the outside world.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Arguments.h"
#include "automation/Variant.h"
#include "companion/Scrollbox.h"
#include "companion/Sound.h"
#include "platform/MessageBoxes.h"
#include "platform/PropertyBag.h"
#include "platform/Shell.h"
#include "windows/Dialogs.h"

namespace qor::host {

// The system message box: {"messageBox":{text, title, buttons, icon, answer}}.
class ScriptedMessageBoxes : public platform::MessageBoxes {
public:
    explicit ScriptedMessageBoxes(Answer answer) : answer_(answer) {}
    platform::MessageBoxAnswer show(const platform::MessageBoxRequest& request) override;

private:
    Answer answer_;
};

// The shell is never called: {"shell":{...}}, and a result that means success.
class ReportingShell : public platform::Shell {
public:
    std::int32_t execute(const platform::ShellRequest& request) override;
};

// The library's own message box and directions window.
class HeadlessDialogs : public windows::Dialogs {
public:
    explicit HeadlessDialogs(Answer answer) : answer_(answer) {}
    bool showMessageBox(const std::string& appPath, const std::string& message, std::int16_t choice,
                        const std::string& okSound, const std::string& cancelSound) override;
    void showDirections(database::QORDatabase& db, const std::string& appPath) override;

private:
    Answer answer_;
};

// {"sound":{...}} for every playSound.
class ReportingSound : public companion::Sound {
public:
    void playSound(const std::string& appPath, std::int32_t number, const std::string& name) override;
    void playSound(const std::string& appPath, std::int32_t number, const std::string& name,
                   companion::PlayFlags flags) override;
};
class ReportingSounds : public companion::SoundFactory {
public:
    std::unique_ptr<companion::Sound> create() override { return std::make_unique<ReportingSound>(); }
};

// A scroll list that keeps its items and reports each call as {"scrollbox":{...}}.
// selectItem with true chooses the item, as the real list does, so itemChosen
// is raised with the key exactly as it was added.
class HeadlessScrollbox : public companion::Scrollbox {
public:
    void clearItems() override;
    void addItem(const std::string& key, const std::string& text, const automation::Variant& level) override;
    void selectItem(const automation::Variant& key, bool flag) override;
    void noDefaultSelection() override;
    void place(int left, int top, int width, int height) override;

private:
    std::vector<std::string> keys_;
};

// The host's property store, kept for the run only.
class MemoryPropertyBag : public platform::PropertyBag {
public:
    automation::Variant read(const std::string& name, const automation::Variant& defaultValue) override;
    void write(const std::string& name, const automation::Variant& value,
               const automation::Variant& defaultValue) override;

private:
    std::vector<std::pair<std::string, automation::Variant>> entries_;
};

}  // namespace qor::host
