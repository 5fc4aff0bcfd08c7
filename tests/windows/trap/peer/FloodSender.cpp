// A sender of many notices in a row, for flood tests with many sending
// processes at once: trap-flood CAPTION COUNT TAG
//
// Sends "TAG-0" to "TAG-<COUNT-1>" one after another, each waiting for its
// answer; exits 0 when every one was answered, else prints why and exits 1.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "windows/trap/TrapSender.h"

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fputs("usage: trap-flood CAPTION COUNT TAG\n", stderr);
        return 2;
    }
    const std::string caption = argv[1];
    const int count = std::atoi(argv[2]);
    const std::string tag = argv[3];
    for (int i = 0; i < count; ++i) {
        const auto r = qor::windows::trap::sendNotice(tag + "-" + std::to_string(i), 60000, caption);
        if (r.status != qor::windows::trap::SendStatus::Answered) {
            std::fprintf(stderr, "trap-flood: %s-%d: %s\n", tag.c_str(), i, r.message.c_str());
            return 1;
        }
    }
    return 0;
}
