#pragma once
// Pictures without decoding: any existing file loads as a blank picture of the
// set size; a missing one is error 53, as with the real loader. Paths named
// invalid load as error 481, standing for a file that holds no picture.
#include <set>
#include <string>
#include <vector>

#include "platform/Pictures.h"

namespace qor::platform::fake {

class FakePictures : public Pictures {
public:
    PicturePtr load(const std::string& path) override;
    void setSize(int width, int height) {
        width_ = width;
        height_ = height;
    }
    void markInvalid(const std::string& path) { invalid_.insert(path); }
    // Every path asked for, in order, including those that failed.
    const std::vector<std::string>& loaded() const { return loaded_; }

private:
    int width_ = 16;
    int height_ = 16;
    std::set<std::string> invalid_;
    std::vector<std::string> loaded_;
};

}  // namespace qor::platform::fake
