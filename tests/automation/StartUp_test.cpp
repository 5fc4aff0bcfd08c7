// Dates computed before main, as a host's own globals compute them: this file's
// globals are initialised in no order the language fixes against the library's,
// so every constant the date arithmetic reads must be the compiler's.
#include <gtest/gtest.h>

#include "automation/Date.h"

namespace {

using qor::automation::Date;

// Once came out in 1956: the library's constant was still zero when this ran.
const double kSerialAtStartUp = Date::fromParts(2028, 1, 1).serial();
const qor::automation::DateParts kPartsAtStartUp = Date(46753.5).parts();

TEST(StartUp, DatesComputedBeforeMainAreRight) {
    EXPECT_EQ(kSerialAtStartUp, 46753.0);
    EXPECT_EQ(kSerialAtStartUp, Date::fromParts(2028, 1, 1).serial());
    EXPECT_EQ(kPartsAtStartUp.year, 2028);
    EXPECT_EQ(kPartsAtStartUp.month, 1);
    EXPECT_EQ(kPartsAtStartUp.day, 1);
    EXPECT_EQ(kPartsAtStartUp.hour, 12);
}

}  // namespace
