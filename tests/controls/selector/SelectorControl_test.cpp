// The selector against real database files and a recording scroll list: the
// list it fills, the default it marks and the event a chosen item raises.
#include "controls/selector/SelectorControl.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "SelectorFiles.h"
#include "automation/Error.h"
#include "companion/fake/RecordingScrollbox.h"
#include "support/Errors.h"

namespace qor::controls {
namespace {

using automation::Date;
using automation::Error;
using companion::fake::RecordingScrollbox;
using test::Row;
using test::Selection;
using test::serial;

class SelectorTest : public ::testing::Test, protected test::SelectorFiles {
protected:
    SelectorTest() { test::recordSelections(control_, chosen_); }

    std::vector<std::string> itemTexts() const {
        std::vector<std::string> texts;
        for (const auto& item : list_.items()) texts.push_back(item.text);
        return texts;
    }
    std::vector<std::string> itemKeys() const {
        std::vector<std::string> keys;
        for (const auto& item : list_.items()) keys.push_back(item.key);
        return keys;
    }

    RecordingScrollbox list_;
    SelectorControl control_{list_};
    std::vector<Selection> chosen_;
};

TEST_F(SelectorTest, ListsRowsInOrderidOrderWithExpandedTexts) {
    // Stored out of order; 10 after 2 shows the order is numeric, not textual.
    writeFixtures({
        {.orderid = "10", .description1 = "'Last'", .indexlevel = "1"},
        {.orderid = "2", .description1 = "'%t at home, %t away'", .indexlevel = "0"},
        {.orderid = "5", .description1 = "'\xC2\xB6" "7\xC2\xB6 of %t'", .indexlevel = "2"},
    });

    EXPECT_TRUE(control_.start(appPath()).isEmpty());

    EXPECT_EQ(itemKeys(), (std::vector<std::string>{"2", "5", "10"}));
    // Only the first "%t" is the team's; the marker is expanded before it.
    EXPECT_EQ(itemTexts(), (std::vector<std::string>{"Rovers at home, %t away", "Cup of Rovers", "Last"}));
    EXPECT_EQ(list_.items()[2].level.toLong(), 1);
    EXPECT_EQ(list_.items()[1].level.toLong(), 2);
    ASSERT_FALSE(list_.log().empty());
    EXPECT_EQ(list_.log().front(), "clearItems");
    EXPECT_EQ(list_.log().back(), "noDefaultSelection");
    EXPECT_TRUE(chosen_.empty());
    EXPECT_TRUE(boxes().requests().empty());
}

TEST_F(SelectorTest, EmptyTableLeavesAnEmptyListWithoutDefault) {
    writeFixtures({});
    control_.start(appPath());
    EXPECT_EQ(list_.log(), (std::vector<std::string>{"clearItems", "noDefaultSelection"}));
    EXPECT_TRUE(chosen_.empty());
}

TEST_F(SelectorTest, LowestSelectedOrderidBecomesTheDefaultAndIsReported) {
    writeFixtures({
        {.orderid = "8", .description1 = "'Eight'", .selected = "-1", .passid = "80"},
        {.orderid = "1", .description1 = "'One'"},
        {.orderid = "4", .description1 = "'Four'", .selected = "-1", .passid = "40"},
    });
    control_.start(appPath());

    EXPECT_EQ(list_.log().back(), "selectItem(Long(4), true)");
    EXPECT_EQ(list_.selectedKey(), "4");
    // The list chooses its default item, so the host hears of it during start.
    ASSERT_EQ(chosen_.size(), 1u);
    EXPECT_EQ(chosen_[0].id, 40);
    EXPECT_EQ(chosen_[0].orderid, 4);
}

TEST_F(SelectorTest, ChosenItemReportsItsRow) {
    const Date start = Date::fromParts(2026, 8, 15);
    const Date end = Date::fromParts(2027, 5, 24, 18, 30);
    writeFixtures({
        {.orderid = "3", .description1 = "'%t league'", .description2 = "'Second line'", .startdate = serial(start),
         .enddate = serial(end), .passid = "-12", .option1 = "-1", .option2 = "0"},
        {.orderid = "6", .description1 = "'Open'", .passid = "32767", .option1 = "0", .option2 = "-1"},
    });
    control_.start(appPath());

    list_.choose("3");
    list_.choose("6");

    ASSERT_EQ(chosen_.size(), 2u);
    const Selection& a = chosen_[0];
    EXPECT_EQ(a.id, -12);
    EXPECT_EQ(a.description1, "Rovers league");
    EXPECT_EQ(a.description2, "Second line");
    EXPECT_TRUE(a.option1);
    EXPECT_FALSE(a.option2);
    EXPECT_EQ(a.startdate.serial(), start.serial());
    EXPECT_EQ(a.enddate.serial(), end.serial());
    EXPECT_EQ(a.orderid, 3);

    // Null dates and a Null second description have their stand-ins.
    const Selection& b = chosen_[1];
    EXPECT_EQ(b.id, 32767);
    EXPECT_EQ(b.description2, "");
    EXPECT_FALSE(b.option1);
    EXPECT_TRUE(b.option2);
    EXPECT_EQ(b.startdate.serial(), Date::fromParts(2000, 1, 1).serial());
    EXPECT_EQ(b.enddate.serial(), Date::fromParts(2000, 1, 1).serial());
    EXPECT_EQ(b.orderid, 6);
}

// A stored date outside the Automation range once reached the calendar
// unchecked; like a Null one, it stands for 1 January 2000.
TEST_F(SelectorTest, ADateOutsideTheRangeHasTheNullStandIn) {
    writeFixtures({{.orderid = "1", .description1 = "'Far'", .startdate = "-1e300", .enddate = "1e300"}});
    control_.start(appPath());
    list_.choose("1");
    ASSERT_EQ(chosen_.size(), 1u);
    EXPECT_EQ(chosen_[0].startdate.serial(), Date::fromParts(2000, 1, 1).serial());
    EXPECT_EQ(chosen_[0].enddate.serial(), Date::fromParts(2000, 1, 1).serial());
}

// The key is only ever read as a number: text that would widen or rewrite an
// engine criterion names no row.
TEST_F(SelectorTest, KeyFindsARowOnlyAsAWholeNumber) {
    writeFixtures({
        {.orderid = "-2", .description1 = "'Minus two'", .passid = "2"},
        {.orderid = "3", .description1 = "'Three'", .selected = "0", .passid = "3"},
        {.orderid = "9", .description1 = "'Nine'", .selected = "0", .passid = "9"},
    });
    control_.start(appPath());

    struct Case {
        const char* key;
        std::optional<std::int16_t> passid;
    };
    const Case cases[] = {
        {"3", 3},
        {" 9\t", 9},
        {"+3", 3},
        {"003", 3},
        {"-2", 2},
        {"4", std::nullopt},
        {"", std::nullopt},
        {" ", std::nullopt},
        {"-", std::nullopt},
        {"3.0", std::nullopt},
        {"3e0", std::nullopt},
        {"3 9", std::nullopt},
        {"0x3", std::nullopt},
        {"abc", std::nullopt},
        {"0 OR orderid=9", std::nullopt},
        {"1 OR 1=1", std::nullopt},
        {"orderid", std::nullopt},
        {"3;", std::nullopt},
        {"4294967299", std::nullopt},  // 3 modulo 2^32
        {"99999999999999999999999", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("key \"") + c.key + "\"");
        chosen_.clear();
        list_.choose(c.key);
        if (c.passid) {
            ASSERT_EQ(chosen_.size(), 1u);
            EXPECT_EQ(chosen_[0].id, *c.passid);
        } else {
            EXPECT_TRUE(chosen_.empty());
        }
    }
    EXPECT_TRUE(boxes().requests().empty());
}

TEST_F(SelectorTest, ChoosingBeforeStartRaisesNothing) {
    list_.choose("1");
    EXPECT_TRUE(chosen_.empty());
}

TEST_F(SelectorTest, StartAgainRefillsFromTheCurrentFile) {
    writeFixtures({{.orderid = "1", .description1 = "'One'"}, {.orderid = "2", .description1 = "'Two'"}});
    control_.start(appPath());
    control_.start(appPath());
    EXPECT_EQ(itemKeys(), (std::vector<std::string>{"1", "2"}));

    // The second start must also have let go of the first one's rows.
    writeFixtures({{.orderid = "2", .description1 = "'Two again'", .passid = "22"}});
    control_.start(appPath());
    EXPECT_EQ(itemTexts(), (std::vector<std::string>{"Two again"}));
    list_.choose("1");
    EXPECT_TRUE(chosen_.empty());
    list_.choose("2");
    ASSERT_EQ(chosen_.size(), 1u);
    EXPECT_EQ(chosen_[0].id, 22);
}

TEST_F(SelectorTest, TeamNameIsReadOncePerStart) {
    writeFixtures({{.orderid = "1", .description1 = "'%t'"}});
    control_.start(appPath());

    setRegistryTeam("City");
    list_.choose("1");
    ASSERT_EQ(chosen_.size(), 1u);
    EXPECT_EQ(chosen_[0].description1, "Rovers");
    EXPECT_EQ(itemTexts(), (std::vector<std::string>{"Rovers"}));

    control_.start(appPath());
    list_.choose("1");
    ASSERT_EQ(chosen_.size(), 2u);
    EXPECT_EQ(chosen_[1].description1, "City");
    EXPECT_EQ(itemTexts(), (std::vector<std::string>{"City"}));
}

// Fields converted without a stand-in: a Null is a broken row and reaches the
// host as error 94 naming the field, from start for what the list shows and
// from the choice for the rest.
TEST_F(SelectorTest, NullRequiredFieldIsAnErrorNamingIt) {
    struct Case {
        const char* field;
        Row broken;
        bool failsInStart;
        bool fineRowListed;
    };
    const Case cases[] = {
        // A Null orderid sorts first, so nothing gets listed before it.
        {"orderid", {.orderid = "NULL", .description1 = "'Broken'"}, true, false},
        {"description1", {.orderid = "5", .description1 = "NULL"}, true, true},
        {"passid", {.orderid = "5", .description1 = "'Broken'", .passid = "NULL"}, false, true},
        {"Option1", {.orderid = "5", .description1 = "'Broken'", .option1 = "NULL"}, false, true},
        {"Option2", {.orderid = "5", .description1 = "'Broken'", .option2 = "NULL"}, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field);
        writeFixtures({{.orderid = "3", .description1 = "'Fine'"}, c.broken});
        chosen_.clear();
        const std::string expected = std::string("fixtureselector.") + c.field;
        const auto e = qor::test::errorOf([&] {
            control_.start(appPath());
            EXPECT_FALSE(c.failsInStart);
            list_.choose("5");
        });
        ASSERT_TRUE(e) << "no error";
        EXPECT_EQ(e->number(), automation::errc::InvalidUseOfNull);
        EXPECT_NE(e->description().find(expected), std::string::npos) << e->description();
        EXPECT_EQ(e->source(), SelectorControl::kErrorSource);
        EXPECT_TRUE(chosen_.empty());
        if (!c.fineRowListed) {
            EXPECT_TRUE(list_.items().empty());
            continue;
        }
        // A row before the broken one stays listed and usable.
        ASSERT_FALSE(list_.items().empty());
        EXPECT_EQ(list_.items()[0].key, "3");
        list_.choose("3");
        EXPECT_EQ(chosen_.size(), 1u);
    }
}

TEST_F(SelectorTest, MissingFixturesFileFailsStart) {
    const auto e = qor::test::errorOf([&] { control_.start(appPath()); });
    ASSERT_TRUE(e) << "no error";
    EXPECT_EQ(e->number(), automation::errc::ObjectNotSet);
    // The failed open has been reported once by the session itself.
    ASSERT_EQ(boxes().requests().size(), 1u);
    EXPECT_NE(boxes().requests()[0].title.value_or("").find("OpenRsFullUpdate"), std::string::npos);
    list_.choose("1");
    EXPECT_TRUE(chosen_.empty());
}

TEST_F(SelectorTest, ResizeMakesTheListFillTheControl) {
    control_.resize(320, 240);
    control_.resize(100, 50);
    EXPECT_EQ(list_.placements(), (std::vector<RecordingScrollbox::Placement>{{0, 0, 320, 240}, {0, 0, 100, 50}}));
}

TEST(SelectorLifetime, DestroyedControlNoLongerListens) {
    RecordingScrollbox list;
    int raised = 0;
    {
        SelectorControl control(list);
        control.evSelectFixtures.connect([&](auto&...) { ++raised; });
    }
    list.choose("1");
    EXPECT_EQ(raised, 0);
    EXPECT_FALSE(list.itemChosen.connected());
}

}  // namespace
}  // namespace qor::controls
