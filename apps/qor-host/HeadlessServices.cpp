/*
 * Stands in for the platform's windows, shell, sound and property store. Each request except those
 * to the property bag becomes one line through wrapped and writeLine, with the kind of request as
 * its outer key. Where a caller waits for an answer, it comes from the Answer given at
 * construction, so the same requests get the same replies on each run. HeadlessScrollbox also
 * remembers its keys, because selecting an item has to raise itemChosen as a click would.
 */
#include "HeadlessServices.h"

#include <algorithm>

#include "Json.h"
#include "Output.h"
#include "automation/Error.h"

namespace qor::host {
namespace {

using platform::MessageBoxAnswer;
using platform::MessageBoxButtons;
using platform::MessageBoxIcon;

// These three functions give the words used in the output, which readers of it may compare, so a
// changed word changes the protocol. The return after each switch covers a value outside the
// enumerators.
const char* buttonsName(MessageBoxButtons b) {
    switch (b) {
        case MessageBoxButtons::Ok: return "ok";
        case MessageBoxButtons::OkCancel: return "okCancel";
        case MessageBoxButtons::YesNo: return "yesNo";
    }
    return "ok";
}

const char* iconName(MessageBoxIcon i) {
    switch (i) {
        case MessageBoxIcon::None: return "none";
        case MessageBoxIcon::Critical: return "critical";
        case MessageBoxIcon::Question: return "question";
        case MessageBoxIcon::Exclamation: return "exclamation";
        case MessageBoxIcon::Information: return "information";
    }
    return "none";
}

const char* answerName(MessageBoxAnswer a) {
    switch (a) {
        case MessageBoxAnswer::Ok: return "ok";
        case MessageBoxAnswer::Cancel: return "cancel";
        case MessageBoxAnswer::Yes: return "yes";
        case MessageBoxAnswer::No: return "no";
    }
    return "ok";
}

}  // namespace

// The script knows only ok and cancel, so for a yes/no box ok becomes Yes and cancel becomes No.
// The answer written is the one returned, which lets a reader of the output follow the caller's
// next step.
MessageBoxAnswer ScriptedMessageBoxes::show(const platform::MessageBoxRequest& request) {
    // A box with one button can only be closed with it, whatever the script says.
    MessageBoxAnswer answer = MessageBoxAnswer::Ok;
    if (request.buttons == MessageBoxButtons::OkCancel)
        answer = answer_ == Answer::Ok ? MessageBoxAnswer::Ok : MessageBoxAnswer::Cancel;
    else if (request.buttons == MessageBoxButtons::YesNo)
        answer = answer_ == Answer::Ok ? MessageBoxAnswer::Yes : MessageBoxAnswer::No;
    JsonObject o;
    o.str("text", request.text);
    if (request.title) o.str("title", *request.title);
    else o.null("title");
    o.str("buttons", buttonsName(request.buttons)).str("icon", iconName(request.icon)).str("answer", answerName(answer));
    writeLine(wrapped("messageBox", o));
    return answer;
}

std::int32_t ReportingShell::execute(const platform::ShellRequest& request) {
    writeLine(wrapped("shell", JsonObject()
                                   .str("operation", request.operation)
                                   .str("file", request.file)
                                   .str("parameters", request.parameters)
                                   .str("directory", request.directory)
                                   .num("showCommand", request.showCommand)));
    // ShellExecute reports failure with values up to 32, so a caller that tests for more than 32
    // goes on as if the program had started.
    return 42;  // above 32: the shell's "done"
}

// Any choice other than 0 is treated as a box with OK and Cancel. The number itself is written
// too, so the output still tells such choices apart.
bool HeadlessDialogs::showMessageBox(const std::string& appPath, const std::string& message, std::int16_t choice,
                                     const std::string& okSound, const std::string& cancelSound) {
    // Choice 0 shows only OK, so the script has nothing else to click.
    const bool ok = choice == 0 || answer_ == Answer::Ok;
    writeLine(wrapped("messageBox", JsonObject()
                                        .str("text", message)
                                        .null("title")
                                        .str("buttons", choice == 0 ? "ok" : "okCancel")
                                        .str("icon", "none")
                                        .num("choice", choice)
                                        .str("okSound", okSound)
                                        .str("cancelSound", cancelSound)
                                        .str("appPath", appPath)
                                        .str("answer", ok ? "ok" : "cancel")));
    return ok;
}

void HeadlessDialogs::showDirections(database::QORDatabase& db, const std::string& appPath) {
    const auto session = db.getDB();
    JsonObject o;
    o.str("appPath", appPath);
    // A database without an open session is reported as null, and the request is written all the
    // same.
    if (session) o.str("database", session->path());
    else o.null("database");
    writeLine(wrapped("directions", o));
}

void ReportingSound::playSound(const std::string& appPath, std::int32_t number, const std::string& name) {
    writeLine(wrapped("sound", JsonObject().str("appPath", appPath).num("number", number).str("name", name)));
}

void ReportingSound::playSound(const std::string& appPath, std::int32_t number, const std::string& name,
                               companion::PlayFlags flags) {
    // The three flags in the callers' order, as the published call passes them.
    using companion::PlayFlags;
    // The list has a fixed length and its places carry the meaning: First and Third without Second
    // give [true, false, true].
    const Json flagList = {has(flags, PlayFlags::First), has(flags, PlayFlags::Second), has(flags, PlayFlags::Third)};
    writeLine(wrapped("sound", JsonObject()
                                   .str("appPath", appPath)
                                   .num("number", number)
                                   .str("name", name)
                                   .put("flags", flagList)));
}

// The keys go before the line is written; from here on selectItem finds nothing until addItem is
// called again.
void HeadlessScrollbox::clearItems() {
    keys_.clear();
    writeLine(wrapped("scrollbox", JsonObject().str("call", "clearItems")));
}

// Keys are kept as given, without a check for duplicates. The text and the level are only
// reported.
void HeadlessScrollbox::addItem(const std::string& key, const std::string& text, const automation::Variant& level) {
    keys_.push_back(key);
    writeLine(wrapped("scrollbox",
                      JsonObject().str("call", "addItem").str("key", key).str("text", text).value("level", level)));
}

// The call is reported before anything is raised, so its line comes ahead of whatever the handlers
// of itemChosen write. Without the flag, or with a key that is not in the list, reporting is all
// that happens.
void HeadlessScrollbox::selectItem(const automation::Variant& key, bool flag) {
    writeLine(wrapped("scrollbox", JsonObject().str("call", "selectItem").value("key", key).boolean("flag", flag)));
    if (!flag) return;
    std::string wanted;
    try {
        // Stored keys are text, so a key of another type is compared by its text form.
        wanted = key.toText();
    } catch (const automation::Error&) {
        return;  // a Null key names no item
    }
    const auto it = std::find(keys_.begin(), keys_.end(), wanted);
    if (it == keys_.end()) return;
    // The handlers get a copy. They may clear or refill the list while the event runs, which would
    // leave a reference into keys_ dangling.
    std::string chosen = *it;
    itemChosen.raise(chosen);
}

void HeadlessScrollbox::noDefaultSelection() {
    writeLine(wrapped("scrollbox", JsonObject().str("call", "noDefaultSelection")));
}

void HeadlessScrollbox::place(int left, int top, int width, int height) {
    writeLine(wrapped("scrollbox", JsonObject()
                                       .str("call", "place")
                                       .num("left", left)
                                       .num("top", top)
                                       .num("width", width)
                                       .num("height", height)));
}

// Names are compared exactly, upper and lower case included. The default is returned but not
// stored, so a later read with another default gets that one.
automation::Variant MemoryPropertyBag::read(const std::string& name, const automation::Variant& defaultValue) {
    for (const auto& [n, v] : entries_)
        if (n == name) return v;
    return defaultValue;
}

// An existing name is overwritten in place, which keeps each name in entries_ once. The default is
// ignored: a value equal to it is stored like any other, and read then returns it.
void MemoryPropertyBag::write(const std::string& name, const automation::Variant& value,
                              const automation::Variant&) {
    for (auto& [n, v] : entries_)
        if (n == name) {
            v = value;
            return;
        }
    entries_.emplace_back(name, value);
}

}  // namespace qor::host
