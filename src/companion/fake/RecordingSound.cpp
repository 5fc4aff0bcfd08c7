/*
 * Installs a sound factory for the lifetime of one scope object, whose players share its log.
 */
#include "companion/fake/RecordingSound.h"

#include <cassert>

namespace qor::companion::fake {
namespace {
// Lets make(), which is called without an object, find the current scope.
ScopedRecordingSounds* active = nullptr;
}

ScopedRecordingSounds::ScopedRecordingSounds() {
    assert(!active && "one ScopedRecordingSounds at a time");
    active = this;
    setSoundFactory(&ScopedRecordingSounds::make);
}

ScopedRecordingSounds::~ScopedRecordingSounds() {
    setSoundFactory(nullptr);
    active = nullptr;
}

std::unique_ptr<Sound> ScopedRecordingSounds::make() {
    ++active->created_;
    // The player keeps this pointer, so it must not play after the scope ends.
    return std::make_unique<RecordingSound>(&active->calls_);
}

}  // namespace qor::companion::fake
