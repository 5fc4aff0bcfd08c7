#pragma once
// The library's own windows, recorded instead of shown. A test puts them in
// place with windows::ScopedServices scope{{.dialogs = &dialogs}}, and may make
// the next box fail as a box with a missing picture does.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "automation/Error.h"
#include "windows/Dialogs.h"

namespace qor::windows::fake {

struct MessageBoxCall {
    std::string appPath, message;
    std::int16_t choice = 0;
    std::string okSound, cancelSound;
};

struct DirectionsCall {
    std::string appPath;
    const database::QORDatabase* session = nullptr;
    bool sessionOpen = false;
};

class RecordingDialogs : public Dialogs {
public:
    bool showMessageBox(const std::string& appPath, const std::string& message, std::int16_t choice,
                        const std::string& okSound, const std::string& cancelSound) override {
        boxes.push_back({appPath, message, choice, okSound, cancelSound});
        if (failNextBox) {
            failNextBox = false;
            throw automation::Error::standard(automation::errc::FileNotFound);
        }
        if (onBox) onBox();
        return answer;
    }
    void showDirections(database::QORDatabase& db, const std::string& appPath) override {
        directions.push_back({appPath, &db, db.getDB() && db.getDB()->isOpen()});
    }

    std::vector<MessageBoxCall> boxes;
    std::vector<DirectionsCall> directions;
    bool answer = true;             // what every box answers: OK
    bool failNextBox = false;
    std::function<void()> onBox;    // runs while the box is "open"
};

}  // namespace qor::windows::fake
