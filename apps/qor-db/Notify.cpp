/*
 * Sends the "UPDATED" notice and reports how it went: an answer goes to the command's output,
 * while the other two outcomes become warnings on standard error, because the data are stored by
 * then and the command has still succeeded.
 */
#include "Notify.h"

#include <iostream>
#include <string>

#include "windows/trap/TrapSender.h"

namespace qor::dbtool {

void notifyUpdated(std::ostream& out) {
    namespace trap = windows::trap;
    const auto result = trap::sendNotice("UPDATED");
    switch (result.status) {
    case trap::SendStatus::Answered: out << "notified the running fixture list\n"; return;
    case trap::SendStatus::NotAnswered:
        std::cerr << "qor-db: warning: the change is stored; a fixture list took the notice but has not answered: "
                  << result.message << '\n';
        return;
    case trap::SendStatus::NoReceiver: break;
    }
    std::cerr << "qor-db: warning: the change is stored, but no fixture list took the notice: " << result.message << '\n';
}

}  // namespace qor::dbtool
