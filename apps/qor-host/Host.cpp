/*
 * Runs the line protocol over the library's controls. execute cuts a line with splitCommand, finds
 * its handler in commands_ and writes a result or an error line. registerCommands fills that table
 * once, in the constructor. The handlers reach the controls through fixtureList, countdown and
 * selections, which build each one on first use and connect its events to writeLine, so what a
 * control raises during a command is written before that command's result. The session in db_ is
 * the host's own and exists only after db.start.
 */
#include "Host.h"

#include <stdexcept>

#include "Json.h"
#include "LineReader.h"
#include "Output.h"
#include "automation/CodePage.h"
#include "automation/Error.h"
#include "controls/clock/Countdown.h"
#include "controls/fixturelist/FixtureList.h"
#include "controls/selector/SelectorControl.h"
#include "platform/SettableClock.h"
#include "windows/MessageTrap.h"

namespace qor::host {
namespace {

using automation::Error;
namespace errc = automation::errc;

constexpr const char* kSource = "qor-host";

// Checks the count of words against low and high, both included, and puts the expected form into
// the error. An empty form leaves no blank at the end: "usage: main.start".
void expectWords(const std::string& name, const std::vector<std::string>& words, std::size_t low,
                 std::size_t high, const char* form) {
    if (words.size() < low || words.size() > high)
        throw Error(errc::WrongArguments, "usage: " + name + (*form ? " " : "") + form, kSource);
}

// The fixed clock moves only within the date range; past it, it stays where it is.
void advanceClock(platform::SettableClock& clock, double seconds) {
    const automation::Date next = clock.utcNow().addSeconds(seconds);
    if (!next.inRange())
        throw Error(errc::Overflow, "the clock would leave the dates from the year 100 to 9999", kSource);
    clock.set(next);
}

// Every failure the host reports goes out in this one shape, whether the library threw it or the
// host found it, so a reader needs to understand only one kind of error line.
void writeError(const std::string& command, std::int32_t number, const std::string& source,
                const std::string& description) {
    writeLine(wrapped("error", JsonObject()
                                   .str("command", command)
                                   .num("number", number)
                                   .str("source", source)
                                   .str("description", description)));
}

}  // namespace

// fixedClock may be null, which means that the host has no clock it can move: advance then
// refuses, and clock.tick ticks without changing the time. The pointer is kept as it is, so the
// clock must outlive the host.
Host::Host(Options options, platform::SettableClock* fixedClock)
    : options_(std::move(options)), fixedClock_(fixedClock) {
    registerCommands();
}

Host::~Host() {
    // The controls' teardown (closing sessions, unloading the trap) runs here,
    // while the services they report to still exist.
    selector_.reset();
    clock_.reset();
    main_.reset();
    db_.reset();
}

// Creates the control on the first command that needs it. That does not start it: main.start does,
// and other commands may reach a control that has not been started.
controls::FixtureList& Host::fixtureList() {
    if (!main_) {
        main_ = std::make_unique<controls::FixtureList>();
        main_->readProperties(properties_);
        // Set after readProperties, so that loading the properties cannot write them back through
        // this handler. Later changes store the properties again in properties_.
        main_->propertyChanged = [this](const std::string&) { main_->writeProperties(properties_); };
        // The event passes its arguments by reference, so a handler could change them for the
        // control; this one only reads them.
        main_->fixtureInfo.connect([](std::int16_t& pRow, std::string& pInfo1l, std::string& pInfo1r,
                                      std::string& pInfo2a, std::string& pInfo2b, std::string& pInfo3a,
                                      std::string& pInfo3b, std::string& pImageName) {
            writeLine(JsonObject()
                          .str("event", "main.fixtureInfo")
                          .num("pRow", pRow)
                          .str("pInfo1l", pInfo1l)
                          .str("pInfo1r", pInfo1r)
                          .str("pInfo2a", pInfo2a)
                          .str("pInfo2b", pInfo2b)
                          .str("pInfo3a", pInfo3a)
                          .str("pInfo3b", pInfo3b)
                          .str("pImageName", pImageName)
                          .text());
        });
    }
    return *main_;
}

controls::Countdown& Host::countdown() {
    if (!clock_) {
        clock_ = std::make_unique<controls::Countdown>();
        // Connected at creation, before any start can run, so that events raised during start are
        // reported too.
        clock_->fixtureInfo.connect([](std::string& sDescription1, std::string& sDescription2) {
            writeLine(JsonObject()
                          .str("event", "clock.fixtureInfo")
                          .str("sDescription1", sDescription1)
                          .str("sDescription2", sDescription2)
                          .text());
        });
    }
    return *clock_;
}

controls::SelectorControl& Host::selections() {
    if (!selector_) {
        // The control works on the host's own scrollbox_, the same object selector.choose raises
        // its event on.
        selector_ = std::make_unique<controls::SelectorControl>(scrollbox_);
        selector_->evSelectFixtures.connect([](std::int16_t& pID, std::string& pDescription1,
                                               std::string& pDescription2, bool& pOption1, bool& pOption2,
                                               automation::Date& pStartdate, automation::Date& pEnddate,
                                               std::int32_t& pOrderid) {
            writeLine(JsonObject()
                          .str("event", "selector.evSelectFixtures")
                          .num("pID", pID)
                          .str("pDescription1", pDescription1)
                          .str("pDescription2", pDescription2)
                          .boolean("pOption1", pOption1)
                          .boolean("pOption2", pOption2)
                          .date("pStartdate", pStartdate)
                          .date("pEnddate", pEnddate)
                          .num("pOrderid", pOrderid)
                          .text());
        });
    }
    return *selector_;
}

// Names the command in the error when db.start has not run yet. db.close leaves db_ in place, so
// this check passes after it and the closed session object is what the caller gets.
database::QORDatabase& Host::session(const std::string& command) {
    if (!db_) throw Error(errc::ObjectNotSet, command + " needs a session: db.start FILE first", kSource);
    return *db_;
}

// Writes the whole state of the countdown: one entry for each cell, null for an empty one, so that
// a cell's position in the list is its index. tickError appears only when the last tick left an
// error.
void Host::writeCells() {
    const auto& c = countdown();
    Json cells = Json::array();
    for (int i = 0; i < controls::Countdown::kCellCount; ++i) cells.push_back(c.cell(i) ? Json(c.cellName(i)) : Json());
    JsonObject o;
    o.put("cells", std::move(cells)).boolean("timer", c.timerEnabled());
    if (const auto& e = c.lastTickError())
        o.object("tickError", JsonObject()
                                  .num("number", e->number())
                                  .str("source", e->source())
                                  .str("description", e->description()));
    writeLine(wrapped("clock", o));
}

void Host::registerCommands() {
    const auto noArgs = [](const Command& c) { expectWords(c.name, c.words, 0, 0, ""); };

    // main
    commands_["main.start"] = [this, noArgs](const Command& c) {
        noArgs(c);
        fixtureList().start(options_.appPath);
        return Json();
    };
    commands_["main.selectFixtureMode"] = [this](const Command& c) {
        expectWords(c.name, c.words, 3, 3, "KEY START END");
        // The bounds are those of int16_t, so the cast loses nothing: 40000 is an overflow error
        // and does not turn into -25536. All three arguments are parsed before the control is
        // called, so a wrong date leaves the list as it was.
        const auto key = static_cast<std::int16_t>(parseInteger(c.words[0], -32768, 32767));
        const auto start = parseDate(c.words[1]);
        const auto end = parseDate(c.words[2]);
        fixtureList().selectFixtureMode(key, start, end);
        return Json();
    };
    const std::pair<const char*, bool (controls::FixtureList::*)()> moves[] = {
        {"main.moveNextPage", &controls::FixtureList::moveNextPage},
        {"main.movePrevPage", &controls::FixtureList::movePrevPage},
        {"main.moveNextLine", &controls::FixtureList::moveNextLine},
        {"main.movePrevLine", &controls::FixtureList::movePrevLine},
    };
    for (const auto& [name, move] : moves)
        commands_[name] = [this, noArgs, move = move](const Command& c) {
            noArgs(c);
            return Json((fixtureList().*move)());
        };
    commands_["main.refreshDisplay"] = [this, noArgs](const Command& c) {
        noArgs(c);
        fixtureList().refreshDisplay();
        return Json();
    };
    commands_["main.iFixtureRows"] = [this](const Command& c) {
        expectWords(c.name, c.words, 0, 1, "[N]");
        // Without a word the command reads the number of rows; with one it sets it and the result
        // is null.
        if (c.words.empty()) return Json(fixtureList().iFixtureRows());
        fixtureList().setIFixtureRows(static_cast<std::int16_t>(parseInteger(c.words[0], -32768, 32767)));
        return Json();
    };
    commands_["main.showDirections"] = [this, noArgs](const Command& c) {
        noArgs(c);
        fixtureList().showDirections();
        return Json();
    };
    commands_["main.updateWWW"] = [this, noArgs](const Command& c) {
        noArgs(c);
        fixtureList().updateWWW();
        return Json();
    };
    commands_["main.message"] = [this](const Command& c) {
        // fixtureList never returns null but its trap may be, so the trap is asked for on each
        // message and not kept.
        windows::MessageTrap* trap = fixtureList().messageTrap();
        if (!trap)
            throw Error(errc::ObjectNotSet,
                        "main has no message trap (not started, or the \"Testing\" switch is \"Yes\")", kSource);
        // Senders speak the ANSI code page; the trap converts back.
        trap->deliver(0, automation::utf8ToAnsi(c.rest));
        return Json();
    };

    // clock
    commands_["clock.start"] = [this, noArgs](const Command& c) {
        noArgs(c);
        countdown().start(options_.appPath);
        writeCells();  // start runs the first tick itself
        return Json();
    };
    commands_["clock.getDate"] = [this, noArgs](const Command& c) {
        noArgs(c);
        return Json(countdown().getDate());
    };
    commands_["clock.tick"] = [this](const Command& c) {
        expectWords(c.name, c.words, 0, 1, "[N]");
        // 0 is accepted and ticks nothing. No count means one tick.
        const std::int64_t n = c.words.empty() ? 1 : parseInteger(c.words[0], 0, INT32_MAX);
        auto& clock = countdown();
        for (std::int64_t i = 0; i < n; ++i) {
            // The clock moves before the tick, so each tick sees a new second: "clock.tick 3"
            // moves it by three and writes three clock lines. If the clock cannot move on, the
            // error ends the loop and the ticks already done stay done.
            if (fixedClock_) advanceClock(*fixedClock_, 1);
            clock.tick();
            writeCells();
        }
        return Json();
    };

    // selector
    commands_["selector.start"] = [this, noArgs](const Command& c) {
        noArgs(c);
        return tools::jsonValue(selections().start(options_.appPath));
    };
    commands_["selector.choose"] = [this](const Command& c) {
        selections();  // the list reports to the control only once the control exists
        std::string key = c.rest;
        // Raised on the list directly, without a look at its items, so a key that was never added
        // reaches the control as well. raise is given a local copy because c is const.
        scrollbox_.itemChosen.raise(key);
        return Json();
    };

    // the host's own session
    commands_["db.start"] = [this](const Command& c) {
        if (c.rest.empty()) throw Error(errc::WrongArguments, "usage: db.start FILE", kSource);
        // An earlier session is closed first, and a failure to close it is dropped so that it
        // cannot keep the new one from starting.
        if (db_) {
            try {
                db_->closeDB();
            } catch (const Error&) {
            }
        }
        // db_ is replaced before start runs, so after a failed start it holds the new object and
        // not the earlier session.
        db_ = std::make_unique<database::QORDatabase>();
        return Json(db_->start(options_.appPath, c.rest));
    };
    commands_["db.sql"] = [this](const Command& c) {
        if (c.rest.empty()) throw Error(errc::WrongArguments, "usage: db.sql SQL", kSource);
        auto& db = session(c.name);
        auto rs = db.OpenRsFullUpdate(c.rest);
        if (!rs) return Json();  // the session has reported why
        std::int64_t rows = 0;
        // Closes the recordset on every way out, also when reading a field or writing a row
        // throws. It is declared after rs and so is destroyed while rs still exists.
        struct Closer {
            database::QORDatabase& db;
            database::RecordsetPtr& rs;
            ~Closer() { db.closeRSnoErr(rs); }
        } closer{db, rs};
        const auto names = rs->fieldNames();
        while (!rs->eof()) {
            JsonObject row;
            for (const auto& name : names) row.value(name, rs->field(name));
            writeLine(wrapped("row", row));
            ++rows;
            rs->moveNext();
        }
        // The rows have been written as lines of their own by now; the result carries only their
        // number, 0 for an empty set. A null result means that no recordset was opened.
        return Json(rows);
    };
    commands_["db.close"] = [this, noArgs](const Command& c) {
        noArgs(c);
        const auto result = session(c.name).closeDB();
        return tools::jsonValue(result);
    };

    commands_["advance"] = [this](const Command& c) {
        expectWords(c.name, c.words, 1, 1, "SECONDS");
        // Parsed before the clock is looked at, so a wrong number is reported as such even without
        // a fixed clock.
        const double seconds = parseSeconds(c.words[0]);
        if (!fixedClock_)
            throw Error(errc::InvalidArgument, "advance needs a fixed clock: start the host with --now", kSource);
        advanceClock(*fixedClock_, seconds);
        return Json();
    };
}

// Returns whether the host should go on reading. A failed command does not stop it; only quit
// without arguments returns false, and that writes no line.
bool Host::execute(const std::string& rawLine) {
    const std::optional<Command> parsed = splitCommand(rawLine);
    if (!parsed) return true;  // blank lines and comments
    const Command& c = *parsed;

    // Handled here and not in commands_, because a handler can only return a value and has no way
    // to end the loop.
    if (c.name == "quit") {
        if (!c.words.empty()) {
            writeError(c.name, errc::WrongArguments, kSource, "usage: quit");
            return true;
        }
        return false;
    }
    try {
        const auto it = commands_.find(c.name);
        if (it == commands_.end())
            throw Error(errc::NotSupported, "unknown command \"" + c.name + "\"", kSource);
        // The handler runs while the line is being put together, so its own output comes first. If
        // it throws, no result line is written and the error line takes its place.
        writeLine(JsonObject().str("result", c.name).put("value", it->second(c)).text());
    } catch (const Error& e) {
        writeError(c.name, e.number(), e.source(), e.description());
    } catch (const std::exception& e) {
        writeError(c.name, errc::InternalError, kSource, e.what());
    } catch (...) {
        writeError(c.name, errc::InternalError, kSource, "unknown failure");
    }
    return true;
}

// The line was skipped before it could be cut into words, so the host's own name stands where the
// command's would be.
void Host::lineTooLong() {
    writeError(kSource, errc::Overflow, kSource,
               "a line longer than " + std::to_string(kMaxLineBytes) + " bytes was skipped");
}

}  // namespace qor::host
