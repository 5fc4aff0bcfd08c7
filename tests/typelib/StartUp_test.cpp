// The identifiers a host may compare against from its own start-up code are
// constants of the compiler's, never zero before the library's initialisers run.
#include <gtest/gtest.h>

#include "typelib/Identifiers.h"

namespace qor::typelib {
namespace {

static_assert(kIID_IUnknown.data1 == 0x00000000 && kIID_IUnknown.data4[0] == 0xC0);
static_assert(kIID_IDispatch.data1 == 0x00020400 && kIID_IDispatch.data4[7] == 0x46);
static_assert(kIID_IClassFactory.data1 == 0x00000001);

TEST(StartUp, WellKnownInterfacesReadAsPublished) {
    EXPECT_EQ(kIID_IUnknown, Guid::parse("00000000-0000-0000-C000-000000000046"));
    EXPECT_EQ(kIID_IDispatch, Guid::parse("{00020400-0000-0000-C000-000000000046}"));
    EXPECT_EQ(kIID_IClassFactory.text(), "{00000001-0000-0000-C000-000000000046}");
}

}  // namespace
}  // namespace qor::typelib
