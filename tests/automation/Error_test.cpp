// The one table of error numbers and their standard texts.
#include "automation/Error.h"

#include <gtest/gtest.h>

#include <set>

#include "database/engine/Engine.h"

namespace qor::automation {
namespace {

TEST(ErrorTable, StandardTextsAreTheOnesHostsKnow) {
    // A number without an entry, such as 12345, gets the general text instead of an error or an
    // empty one.
    const struct {
        std::int32_t number;
        const char* text;
    } cases[] = {
        {errc::InvalidArgument, "Invalid procedure call or argument"},
        {errc::TypeMismatch, "Type mismatch"},
        // 51 once read "Application-defined or object-defined error".
        {errc::InternalError, "Internal error"},
        {errc::FileNotFound, "File not found"},
        {errc::ObjectNotSet, "Object variable or With block variable not set"},
        {errc::InvalidPicture, "Invalid picture"},
        {errc::engine::NoCurrentRecord, "No current record."},
        {errc::engine::ItemNotFound, "Item not found in this collection."},
        {errc::DatabaseNotOpened, "Application-defined or object-defined error"},  // its text is the failure's
        {12345, "Application-defined or object-defined error"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Error::standardDescription(c.number), c.text) << c.number;
        // Built from the number alone, the error takes its text from the same table and names the
        // library as its source.
        const Error e = Error::standard(c.number);
        EXPECT_EQ(e.number(), c.number);
        EXPECT_EQ(e.description(), c.text);
        EXPECT_EQ(e.source(), kLibrarySource);
    }
    // Written as literals, because the cases above take their numbers from the constants
    // themselves and would follow a changed one unnoticed.
    EXPECT_EQ(errc::DatabaseNotOpened, -2147220991);
    EXPECT_EQ(database::engine::err::NoCurrentRecord, 3021) << "the engine's names are the table's";
}

TEST(ErrorTable, EachNumberHasOneText) {
    std::set<std::int32_t> seen;
    // insert reports false for a number already in the set, so a second entry for it fails here
    // and is named.
    for (const StandardError& e : kStandardErrors) EXPECT_TRUE(seen.insert(e.number).second) << e.number;
}

}  // namespace
}  // namespace qor::automation
