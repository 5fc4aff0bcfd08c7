/*
 * Wraps the logic of the three controls as dispatch objects and creates the published classes by
 * identifier. Each wrapper owns its logic: calls come in through call(), which picks the logic's
 * method by member id, and the logic's event goes out through raise(), connected in the
 * constructor. The argument positions used in both directions are those of the class table in
 * Identifiers.cpp, so the two have to change together. The accessors at the end give code in this
 * process direct access to the logic behind an object.
 */
#include "typelib/Objects.h"

#include <QObject>

#include "automation/Error.h"
#include "controls/clock/CountdownView.h"
#include "typelib/qorcom.h"

namespace qor::typelib {
namespace {

using automation::Variant;

Variant boolean(bool b) { return Variant(b); }

class MainObject : public Dispatch {
public:
    MainObject() {
        // The handler captures this, so the object has to stay at one address; createObject makes
        // it in place with make_shared. The values go out in table order, from pRow to pImageName.
        main_.fixtureInfo.connect([this](std::int16_t& row, std::string& a, std::string& b, std::string& c,
                                         std::string& d, std::string& e, std::string& f, std::string& g) {
            raise({Variant(row), Variant(a), Variant(b), Variant(c), Variant(d), Variant(e), Variant(f), Variant(g)});
        });
    }
    // The name must match the table's spelling exactly, or classNamed throws.
    const ClassInfo* classInfo() const override { return &classNamed("main"); }
    controls::FixtureList& logic() { return main_; }

protected:
    Value call(const Member& m, unsigned flags, std::vector<Value>& args) override {
        namespace d = dispid::main;
        switch (m.id) {
        case d::showDirections:
            main_.showDirections();
            return {};
        case d::updateWWW:
            main_.updateWWW();
            return {};
        case d::start:
            main_.start(textArg(args, 0));
            return {};
        case d::moveNextPage:
            return boolean(main_.moveNextPage());
        case d::movePrevPage:
            return boolean(main_.movePrevPage());
        case d::moveNextLine:
            return boolean(main_.moveNextLine());
        case d::movePrevLine:
            return boolean(main_.movePrevLine());
        case d::selectFixtureMode:
            main_.selectFixtureMode(integerArg(args, 0), dateArg(args, 1), dateArg(args, 2));
            return {};
        case d::iFixtureRows:
            // One id serves reading and writing. The put bit alone decides, whatever other flags
            // are set; without it the current value is returned.
            if (flags & invoke::kPropertyPut) {
                main_.setIFixtureRows(integerArg(args, 0));
                return {};
            }
            return Variant(main_.iFixtureRows());
        case d::refreshDisplay:
            main_.refreshDisplay();
            return {};
        }
        // Each of the ten members in the table has a case above. A member added to the table
        // without one would end here and quietly give the host an empty result.
        return {};
    }

private:
    controls::FixtureList main_;
};

class ClockObject : public Dispatch {
public:
    // clock_ is declared before timer_, so it is already constructed when the timer takes it.
    // Attaching waits for the body, when both exist.
    ClockObject() : timer_(clock_) {
        clock_.fixtureInfo.connect([this](std::string& a, std::string& b) { raise({Variant(a), Variant(b)}); });
        clock_.attachTimer(&timer_);
    }
    // Members are destroyed in reverse order, the timer before the clock. Detaching first keeps
    // the clock from holding a pointer to a timer that is gone.
    ~ClockObject() override { clock_.attachTimer(nullptr); }
    const ClassInfo* classInfo() const override { return &classNamed("clock"); }
    controls::Countdown& logic() { return clock_; }

protected:
    Value call(const Member& m, unsigned, std::vector<Value>& args) override {
        switch (m.id) {
        case dispid::clock::getDate:
            // Despite its name the member hands the host a boolean, not a date.
            return boolean(clock_.getDate());
        case dispid::clock::start:
            clock_.start(textArg(args, 0));
            return {};
        }
        return {};
    }

private:
    controls::Countdown clock_;
    // Drives the ticks while no view is attached; a view brings a timer of its own.
    controls::QtTickTimer timer_;
};

class SelectorObject : public Dispatch {
public:
    // The control is built on the list, so the list must exist first; the order of declaration
    // ensures that, not the order written here.
    SelectorObject() : list_(companion::createScrollbox()), selector_(*list_) {
        selector_.evSelectFixtures.connect([this](std::int16_t& id, std::string& d1, std::string& d2, bool& o1, bool& o2,
                                                  automation::Date& start, automation::Date& end, std::int32_t& order) {
            raise({Variant(id), Variant(d1), Variant(d2), Variant(o1), Variant(o2), Variant(start), Variant(end),
                   Variant(order)});
        });
    }
    const ClassInfo* classInfo() const override { return &classNamed("selector"); }
    controls::SelectorControl& logic() { return selector_; }
    companion::Scrollbox& list() { return *list_; }

protected:
    Value call(const Member& m, unsigned, std::vector<Value>& args) override {
        // Passes on what the control's start returns, whereas start of the other two controls
        // gives an empty result.
        if (m.id == dispid::selector::start) return selector_.start(textArg(args, 0));
        return {};
    }

private:
    // Declared first: the control listens to the list until it is gone.
    std::unique_ptr<companion::Scrollbox> list_;
    controls::SelectorControl selector_;
};

}  // namespace

// Every call makes a new object. The identifier is first turned into a table entry and then chosen
// by name, so a class added to the table also needs a branch here; until then it yields null.
ObjectPtr createObject(const Guid& clsid) {
    const ClassInfo* info = findClass(clsid);
    if (!info) return nullptr;
    if (info->name == "QORDatabase") return createDatabaseObject();
    if (info->name == "main") return std::make_shared<MainObject>();
    if (info->name == "clock") return std::make_shared<ClockObject>();
    if (info->name == "selector") return std::make_shared<SelectorObject>();
    return nullptr;
}

// The cast tells the kinds apart, so any dispatch object may be passed. The pointer does not own
// the logic and is good only while the object lives.
controls::FixtureList* fixtureListOf(Dispatch& object) {
    auto* o = dynamic_cast<MainObject*>(&object);
    return o ? &o->logic() : nullptr;
}

controls::Countdown* countdownOf(Dispatch& object) {
    auto* o = dynamic_cast<ClockObject*>(&object);
    return o ? &o->logic() : nullptr;
}

controls::SelectorControl* selectorOf(Dispatch& object) {
    auto* o = dynamic_cast<SelectorObject*>(&object);
    return o ? &o->logic() : nullptr;
}

// Gives the list that the object's own selector control works on, so a view built on it shows what
// the control puts there. The object keeps ownership.
companion::Scrollbox* selectorListOf(Dispatch& object) {
    auto* o = dynamic_cast<SelectorObject*>(&object);
    return o ? &o->list() : nullptr;
}

}  // namespace qor::typelib
