#pragma once
// The scriptable host: it owns one control of each kind, created on first use,
// and a database session of its own, and runs one command line at a time.
// Everything the controls report is written as JSON lines while the command runs.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Arguments.h"
#include "HeadlessServices.h"
#include "Json.h"
#include "database/QORDatabase.h"

namespace qor::platform {
class SettableClock;
}
namespace qor::controls {
class FixtureList;
class Countdown;
class SelectorControl;
}  // namespace qor::controls

namespace qor::host {

class Host {
public:
    // fixedClock is the clock in force when --now was given, else null.
    Host(Options options, platform::SettableClock* fixedClock);
    ~Host();
    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;

    // Runs one line; false after "quit". Never throws: errors are written.
    bool execute(const std::string& line);
    // Tells that a line longer than the reader takes was skipped.
    void lineTooLong();

private:
    using Command = CommandLine;
    using Handler = std::function<Json(const Command&)>;  // returns the result's value

    void registerCommands();
    controls::FixtureList& fixtureList();
    controls::Countdown& countdown();
    controls::SelectorControl& selections();
    database::QORDatabase& session(const std::string& command);
    void writeCells();

    Options options_;
    platform::SettableClock* fixedClock_;
    std::map<std::string, Handler> commands_;

    HeadlessScrollbox scrollbox_;
    MemoryPropertyBag properties_;
    std::unique_ptr<controls::FixtureList> main_;
    std::unique_ptr<controls::Countdown> clock_;
    std::unique_ptr<controls::SelectorControl> selector_;
    std::unique_ptr<database::QORDatabase> db_;
};

}  // namespace qor::host
