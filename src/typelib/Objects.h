#pragma once
// The published classes as dispatch objects, made by class identifier.
//
// A control made here gets its collaborators (sound, message trap, dialogs,
// scroll list) from the same factories the controls use by default. It shows
// no window of its own: the clock ticks through a timer of its own and the
// selector drives a scroll list that is never shown. A Qt host in this process
// that wants to show a control asks for its logic here and builds the view on
// it (CountdownView on countdownOf(), the list widget of selectorListOf()).
#include "companion/Scrollbox.h"
#include "controls/clock/Countdown.h"
#include "controls/fixturelist/FixtureList.h"
#include "controls/selector/SelectorControl.h"
#include "database/QORDatabase.h"
#include "typelib/DatabaseObjects.h"
#include "typelib/Dispatch.h"

namespace qor::typelib {

// A new object of the published class clsid; null when there is none.
ObjectPtr createObject(const Guid& clsid);

// The logic behind an object made by createObject, or null for another kind
// (databaseOf in DatabaseObjects.h).
controls::FixtureList* fixtureListOf(Dispatch& object);
controls::Countdown* countdownOf(Dispatch& object);
controls::SelectorControl* selectorOf(Dispatch& object);
companion::Scrollbox* selectorListOf(Dispatch& object);

}  // namespace qor::typelib
