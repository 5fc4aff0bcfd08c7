#pragma once
// A sound player that plays nothing and records every call, for the tests of
// the controls and windows that drive `sound`.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "companion/Sound.h"

namespace qor::companion::fake {

struct SoundCall {
    std::string appPath;
    std::int32_t number = 0;
    std::string name;
    // 3 or 6: which form of playSound was called; no flags for the short form.
    int arguments = 3;
    PlayFlags flags = PlayFlags::None;

    friend bool operator==(const SoundCall&, const SoundCall&) = default;
};

class RecordingSound : public Sound {
public:
    // Writes into log when given (shared by every player a RecordingSounds makes),
    // else into a log of its own.
    explicit RecordingSound(std::vector<SoundCall>* log = nullptr) : log_(log ? log : &own_) {}

    void playSound(const std::string& appPath, std::int32_t number, const std::string& name) override {
        log_->push_back({appPath, number, name, 3, PlayFlags::None});
    }
    void playSound(const std::string& appPath, std::int32_t number, const std::string& name, PlayFlags flags) override {
        log_->push_back({appPath, number, name, 6, flags});
    }

    const std::vector<SoundCall>& calls() const { return *log_; }

private:
    std::vector<SoundCall> own_;
    std::vector<SoundCall>* log_;
};

// Makes recording players that all write into one log. A test puts it in
// place with companion::ScopedServices scope{{.sounds = &sounds}}.
class RecordingSounds : public SoundFactory {
public:
    std::unique_ptr<Sound> create() override {
        ++created_;
        return std::make_unique<RecordingSound>(&calls_);
    }

    const std::vector<SoundCall>& calls() const { return calls_; }
    // How many players it made.
    int created() const { return created_; }
    void clear() { calls_.clear(); }

private:
    std::vector<SoundCall> calls_;
    int created_ = 0;
};

}  // namespace qor::companion::fake
