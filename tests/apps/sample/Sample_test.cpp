// The sample application folder, checked with the library itself: what the
// controls read from it must be there, under the names they ask for.
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QRegularExpression>
#include <map>
#include <memory>
#include <set>
#include <sstream>

#include "CommandLine.h"
#include "Sample.h"
#include "automation/Date.h"
#include "companion/fake/RecordingScrollbox.h"
#include "controls/clock/Countdown.h"
#include "controls/fixturelist/FixtureList.h"
#include "controls/selector/SelectorControl.h"
#include "database/QORDatabase.h"
#include "database/qorapp.h"
#include "platform/Pictures.h"
#include "system/AppPaths.h"
#include "system/qorRegistry.h"
#include "support/TempDir.h"
#include "support/World.h"

namespace qor::test {
namespace {

using automation::Date;
namespace sample = dbtool::sample;

// Expected dates, page counts and the pinned digests further down are all worked out from this one
// day, so moving it means working them out again.
const QDate kToday(2026, 12, 20);
// UTF-8 for the pilcrow sign, two bytes long. Code that steps past a marker must add
// kMarker.size(), not 1.
const std::string kMarker = "\xC2\xB6";

// Noon UTC on the sample's day, London's zone and formats, everything else in memory.
WorldOptions sampleWorld() {
    // The tests' literal texts depend on these settings: "24/12/2026" is the British date order,
    // and kick-off times are shown in London time.
    return {.zone = "Europe/London", .locale = "en_GB", .trap = Trap::Off, .pictures = Pictures::Decoded};
}

// Takes a copy, so the caller keeps the library's spelling: "data3\b\c18_" comes back as
// "data3/b/c18_". Callers append the result directly to the folder path, which must therefore end
// in a separator.
std::string slashed(std::string relative) {
    for (auto& c : relative)
        if (c == '\\') c = '/';
    return relative;
}

// The folder is written once for the whole suite; the tests only read it.
class SampleFolder : public ::testing::Test {
protected:
    // Runs before the first test object exists, so world_ is not there yet while the folder is
    // written. A test that changed the folder would change it for the tests after it.
    static void SetUpTestSuite() {
        dir_ = new TempDir;
        sample::writeSampleFolder(dir_->path(), kToday);
    }
    static void TearDownTestSuite() {
        delete dir_;
        // With --gtest_repeat the suite is set up again in the same process, so the pointer must
        // not be left dangling.
        dir_ = nullptr;
    }
    static std::string app() { return dir_->path(); }

    // Each call opens a session of its own. An empty string from start() means success, anything
    // else is the error text that the failed check prints.
    std::shared_ptr<database::engine::Database> fixtures() {
        auto db = std::make_shared<database::QORDatabase>();
        EXPECT_EQ(db->start(app(), "fixtures.qor"), "");
        // Keeps the session until the test object is destroyed, which is after the test body's
        // local recordsets have gone.
        sessions_.push_back(db);
        return db->getDB();
    }

    // Runs a stored selection as the fixture list does: each parameter set on its own.
    database::RecordsetPtr selection(int key, Date from = Date::fromParts(2000, 1, 1),
                                     Date to = Date::fromParts(2000, 1, 1)) {
        // Key 7 asks for the stored query "FixtureList7".
        auto q = fixtures()->queryDef("FixtureList" + std::to_string(key));
        for (const auto& [name, value] : std::vector<std::pair<std::string, automation::Variant>>{
                 {"p_startdate", automation::Variant(from)},
                 {"p_enddate", automation::Variant(to)},
                 {"p_teamid", automation::Variant(sample::kTeamId)}}) {
            // One try for each parameter: if setParameter throws for p_startdate, p_enddate and
            // p_teamid are still set. A single try around the loop would skip the rest after the
            // first failure.
            try {
                q->setParameter(name, value);
            } catch (const automation::Error&) {
            }
        }
        return q->openRecordset();
    }

    // Must stay declared before sessions_. Members are destroyed in reverse order, so the sessions
    // close while the world still stands.
    World world_{sampleWorld()};
    std::vector<std::shared_ptr<database::QORDatabase>> sessions_;
    // Static because SetUpTestSuite and TearDownTestSuite have no object to work on, and because
    // every test in the suite shares the one folder.
    static TempDir* dir_;
};

TempDir* SampleFolder::dir_ = nullptr;

TEST_F(SampleFolder, PicturesDecodeAtTheSizesTheWindowsLayOut) {
    // Exact names on disk: the library finds other letter cases too, a host
    // on a case-sensitive system copying the folder by name would not.
    const std::map<std::string, QSize> sizes = {
        {"data3\\numbers\\dn_", {14, 19}},          {"data3\\ax_console_12_noname.qor", {394, 171}},
        {"data3\\ax_console_18_maps.qor", {576, 496}}, {"data3\\b\\c18_", {63, 63}},
    };
    // Fixes the number of pictures, so an empty or shortened list cannot make the loop below pass
    // with little or nothing checked.
    ASSERT_EQ(sample::pictureFiles().size(), 25u);
    for (const auto& relative : sample::pictureFiles()) {
        SCOPED_TRACE(relative);
        const QString path = QString::fromStdString(app() + slashed(relative));
        ASSERT_TRUE(QFileInfo(path).isFile());
        QImageReader reader(path);
        // The names end in ".qor" and the like, which says nothing about the image format, so the
        // reader has to go by the file's first bytes.
        reader.setDecideFormatFromContent(true);
        const QImage image = reader.read();
        ASSERT_FALSE(image.isNull()) << reader.errorString().toStdString();
        for (const auto& [prefix, size] : sizes) {
            // rfind with position 0 can only match at the start, which makes it a prefix test. One
            // entry such as "data3\numbers\dn_" thus covers a whole group of files, and a picture
            // that matches no prefix is only checked for decoding.
            if (relative.rfind(prefix, 0) == 0) {
                EXPECT_EQ(image.size(), size);
            }
        }
        // The same picture again, now by the library's own route and with the backslashes left in
        // the name.
        EXPECT_NO_THROW(platform::pictures().load(system::appFile(app(), relative)));
    }
}

TEST_F(SampleFolder, SoundsAreWavesWhereThePlayerLooksAndMapsLinkToEachOther) {
    for (const auto& relative : sample::soundFiles()) {
        QFile f(QString::fromStdString(app() + slashed(relative)));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << relative;
        // A WAVE file opens with "RIFF", a four-byte length and then "WAVE", so the second tag
        // sits at offset 8 and twelve bytes are enough.
        const QByteArray head = f.read(12);
        EXPECT_TRUE(head.startsWith("RIFF") && head.mid(8, 4) == "WAVE") << relative;
        // A bare header would pass the check above; the size shows that there are samples behind
        // it.
        EXPECT_GT(f.size(), 1000) << relative;
    }
    for (const auto& sound : {"g1_s02", "sc1_s02", "g1_s11", "sc1_s01"})
        EXPECT_TRUE(QFileInfo(QString::fromStdString(system::appFile(app(), std::string("sounds\\") + sound + ".wav"))).isFile());

    // Every page and picture a page names is in the folder.
    const QRegularExpression link(R"re((?:href|src)="([^"]+)")re");
    // Collects the targets of all pages first, so a name used on several pages is looked up once.
    std::set<std::string> named;
    for (const auto& relative : sample::mapFiles()) {
        QFile f(QString::fromStdString(app() + slashed(relative)));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << relative;
        // Pictures in the list are only opened; links are searched for in pages alone.
        if (!relative.ends_with(".htm")) continue;
        for (auto it = link.globalMatch(QString::fromUtf8(f.readAll())); it.hasNext();)
            named.insert(it.next().captured(1).toStdString());
    }
    // Also shows that the pattern matched something. With an empty set the loop below would pass
    // without checking a file.
    EXPECT_TRUE(named.count("index.htm"));
    for (const auto& target : named)
        EXPECT_TRUE(QFileInfo(QString::fromStdString(app() + "maps/" + target)).isFile()) << target;
}

TEST_F(SampleFolder, EverySelectionRunsInStartOrderAndKeepsToItsTeamRule) {
    struct Case {
        int key;
        // A plain function pointer, so the lambdas in the table may not capture anything. They can
        // still use sample::kTeamId because it is not a local variable.
        bool (*keep)(std::int32_t home, std::int32_t away, bool neutral);
        // Whether the rows must lie between the two dates. The dates are passed to every
        // selection, but the check is made only for the keys marked true here.
        bool withRange;
    };
    const auto ours = [](std::int32_t h, std::int32_t a, bool) { return h == sample::kTeamId || a == sample::kTeamId; };
    const Case cases[] = {
        {1, [](std::int32_t, std::int32_t, bool) { return true; }, true},
        {2, ours, false},
        {3, [](std::int32_t h, std::int32_t, bool n) { return h == sample::kTeamId && !n; }, false},
        {4, [](std::int32_t, std::int32_t a, bool n) { return a == sample::kTeamId && !n; }, false},
        {5, ours, true},
        {6, ours, false},
        {7, [](std::int32_t, std::int32_t, bool) { return true; }, false},
    };
    // A selection added to the sample without a row in this table stops the test here.
    ASSERT_EQ(sample::fixtureListKeys().size(), std::size(cases));
    // The range is half open: a game late on 31 December belongs to it, one at midnight on 1
    // January 2027 does not.
    const Date from = Date::fromParts(2026, 12, 1), to = Date::fromParts(2027, 1, 1);
    for (const auto& c : cases) {
        SCOPED_TRACE("FixtureList" + std::to_string(c.key));
        auto rs = selection(c.key, from, to);
        ASSERT_GT(rs->recordCount(), 0);
        // Lower than any real date serial, so the first dated row passes. It also serves as the
        // sign that no dated row has been seen yet.
        double last = -1e300;
        for (; !rs->eof(); rs->moveNext()) {
            const auto gmt = rs->field("gmtdate");
            if (!gmt.isNull()) {
                EXPECT_GE(gmt.toDate().serial(), last);
                last = gmt.toDate().serial();
                if (c.withRange) {
                    EXPECT_TRUE(gmt.toDate() >= from && gmt.toDate() < to);
                }
            } else {
                // Rows without a date must come before all dated ones. Once a date has been stored
                // in last, a null date fails here.
                EXPECT_EQ(last, -1e300) << "a fixture without a date after dated ones";
            }
            EXPECT_TRUE(c.keep(rs->field("homeid").toLong(), rs->field("awayid").toLong(), rs->field("neutral").toBoolean()));
            for (const char* text : {"info1l", "info1r", "info2a", "info2b", "info3a", "info3b", "imagename"})
                EXPECT_FALSE(rs->field(text).isNull()) << text;
        }
    }
    // The whole season holds the postponed fixture, first, with its fallback texts.
    auto all = selection(7);
    // No move is made first: a newly opened recordset stands on its first row, which is the one
    // meant here.
    EXPECT_TRUE(all->field("gmtdate").isNull());
    // A code between two markers is the form that EveryTextTheLibraryReadsIsThere cuts out and
    // looks up; "8" becomes the id "ax_fixtures_p_8" there.
    EXPECT_EQ(all->field("info1l").toText(), kMarker + "8" + kMarker);
}

// The selections and the countdown find fixtures by their start through an index.
TEST_F(SampleFolder, FixturesAreIndexedByTheirStart) {
    // SQLite keeps no SQL text for the indexes it makes itself for primary keys and unique
    // columns, so the IS NOT NULL condition leaves just those created by a statement.
    auto rs = fixtures()->openRecordset(
        "SELECT tbl_name, sql FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL ORDER BY tbl_name",
        database::engine::RecordsetType::Snapshot);
    std::set<std::string> indexes;
    for (; !rs->eof(); rs->moveNext()) indexes.insert(rs->field("tbl_name").toText() + ": " + rs->field("sql").toText());
    for (const char* index : {"UserDates: CREATE INDEX UserDates_gmtdate ON UserDates (gmtdate)",
                              "fixtures: CREATE INDEX fixtures_gmtdate ON fixtures (gmtdate)"}) {
        // Compares the whole CREATE INDEX text, so spelling and spacing count too. Further indexes
        // may exist without failing the test.
        EXPECT_TRUE(indexes.count(index)) << index;
    }
}

TEST_F(SampleFolder, KickOffsAreLondonTimesInUtcAcrossTheClockChange) {
    // The season's opener, 20:00 on a summer evening in London, and a winter noon game.
    struct Case {
        std::string home, away, round;
        // The expected start in UTC. On 31 July London is an hour ahead, so 20:00 there is 19:00
        // here; on 20 December the two agree and 12:30 stays 12:30.
        Date gmt;
    };
    const Case cases[] = {
        {"Liverpool FC", "AFC Bournemouth", "Matchday 1", Date::fromParts(2026, 7, 31, 19, 0)},
        {"Leeds United FC", "Manchester United FC", "Matchday 20", Date::fromParts(2026, 12, 20, 12, 30)},
    };
    for (const auto& c : cases) {
        auto rs = selection(7);
        rs->findFirst("info2a='" + c.home + "' AND info2b='" + c.away + "' AND info3b='" + c.round + "'");
        // Stops before the date is read, as a search without a match leaves no row to compare.
        ASSERT_FALSE(rs->noMatch()) << c.home;
        EXPECT_EQ(rs->field("gmtdate").toDate(), c.gmt) << c.home;
    }
}

TEST_F(SampleFolder, SelectorListsItsRowsAndItsDefaultFillsTheFixtureList) {
    companion::fake::RecordingScrollbox list;
    controls::SelectorControl picker(list);
    controls::FixtureList fixtureList;
    int rows = 0, fixtureRows = 0;
    std::string firstDate;
    // The list reports a page through this signal, one call per row, with row numbers starting at
    // 1. The counters therefore tell how many rows were drawn and how many of them hold a fixture.
    fixtureList.fixtureInfo.connect([&](std::int16_t& row, std::string& date, std::string&, std::string& home,
                                        std::string& away, std::string&, std::string&, std::string&) {
        ++rows;
        if (row == 1) firstDate = date;
        // A row is a fixture with both its teams, or a blank one past the end.
        EXPECT_EQ(home.empty(), away.empty());
        if (!home.empty()) ++fixtureRows;
    });
    int chosen = 0;
    std::string defaultText;
    // Passes each choice in the selector on to the fixture list, so the test drives both controls
    // together. Only the first choice leaves its text, which is the default one.
    picker.evSelectFixtures.connect([&](std::int16_t& id, std::string& d1, std::string&, bool&, bool&, Date& from,
                                        Date& to, std::int32_t&) {
        if (++chosen == 1) defaultText = d1;
        fixtureList.selectFixtureMode(id, from, to);
    });
    // Order matters: the handlers are connected first, then the list is started, then the picker.
    // The picker makes its default choice during start(), and that choice goes straight into the
    // fixture list.
    fixtureList.start(app());
    picker.start(app());

    EXPECT_EQ(chosen, 1);
    EXPECT_EQ(defaultText, std::string(sample::kTeamName) + ": all fixtures");
    ASSERT_GE(list.items().size(), 6u);
    std::set<int> levels;
    for (const auto& item : list.items()) {
        // Neither a marker nor the "%t" placeholder may reach the user; both must have been
        // replaced by the time the row is added.
        EXPECT_EQ(item.text.find(kMarker), std::string::npos) << item.text;
        EXPECT_EQ(item.text.find("%t"), std::string::npos) << item.text;
        levels.insert(item.level.toLong());
    }
    // Exactly two depths must occur, headings at one and rows below them at the other; a set
    // ignores how often each is used.
    EXPECT_EQ(levels, (std::set<int>{0, 1}));
    // One page is eight calls. More would mean that the list was filled more than once while
    // starting.
    EXPECT_EQ(rows, 8);
    // Opened at today's fixtures: the first row is the next one after noon today.
    EXPECT_EQ(firstDate, "24/12/2026");
    EXPECT_TRUE(world_.boxes.requests().empty());

    // Every row leads somewhere: each one the user can pick gives a page of fixtures.
    for (const auto& item : list.items()) {
        // Both counters start again for each choice, so every item has to bring its own page. The
        // page always has eight rows, blank ones included, which is why fixtureRows is checked
        // separately.
        rows = fixtureRows = 0;
        list.choose(item.key);
        EXPECT_EQ(rows, 8) << item.text;
        EXPECT_GT(fixtureRows, 0) << item.text;
    }
    EXPECT_TRUE(world_.boxes.requests().empty());
}

TEST_F(SampleFolder, ClockCountsDownToTheTeamsNextFixture) {
    controls::Countdown countdown;
    std::string d1, d2;
    // Connected before start(), which reports the first target through this signal.
    countdown.fixtureInfo.connect([&](std::string& a, std::string& b) {
        d1 = a;
        d2 = b;
    });
    countdown.start(app());
    // In December London time equals UTC, so the target and the text below both say 20:00.
    EXPECT_EQ(countdown.dtTarget(), Date::fromParts(2026, 12, 24, 20, 0));
    EXPECT_EQ(d1, "Arsenal FC v Liverpool FC");
    EXPECT_EQ(d2, "Kick-off 24/12/2026 at 20:00 (home)");
    // The first two cells are the tens and units of the days. From noon on the 20th to 20:00 on
    // the 24th is 4 days and 8 hours, which gives the digits 0 and 4.
    EXPECT_EQ(countdown.cellName(0) + countdown.cellName(1), "dn_0.QORdn_4.QOR");
    EXPECT_EQ(countdown.imageCount(), controls::Countdown::kImageCount);

    // The user's own dates come in once their switch row says so.
    world_.clock().set(Date::fromParts(2026, 12, 29, 12, 0));
    // By now the fixture of the 24th is over. getDate() looks for the next target and reports it
    // through fixtureInfo, so d1 and d2 change without a second start().
    EXPECT_TRUE(countdown.getDate());
    EXPECT_EQ(d1, "Supporters' club meeting");
    EXPECT_EQ(d2, "29/12/2026 at 19:30");
}

// The selections give the venue from the point of view of the team they are
// asked for; for the built-in team that is what the table stores.
TEST_F(SampleFolder, TheBuiltInTeamSeesItsVenuesAsTheTableStoresThem) {
    std::map<std::int32_t, std::string> stored;
    for (auto rs = fixtures()->openRecordset("SELECT id, imagename, home, away FROM fixtures"); !rs->eof(); rs->moveNext()) {
        // Picture name and both flags in one string to compare, for instance "home|10" for a home
        // game: to_string turns the flags into 1 and 0.
        stored[rs->field("id").toLong()] = rs->field("imagename").toText() + "|" +
                                           std::to_string(rs->field("home").toBoolean()) +
                                           std::to_string(rs->field("away").toBoolean());
    }
    for (const int key : sample::fixtureListKeys()) {
        SCOPED_TRACE("FixtureList" + std::to_string(key));
        auto rs = selection(key, Date::fromParts(2026, 12, 1), Date::fromParts(2027, 1, 1));
        int rows = 0;
        for (; !rs->eof(); rs->moveNext(), ++rows) {
            const std::string seen = rs->field("imagename").toText() + "|" + std::to_string(rs->field("home").toBoolean()) +
                                     std::to_string(rs->field("away").toBoolean());
            // at() throws for an id the table does not have, so a selection that makes up a row
            // fails as well.
            EXPECT_EQ(seen, stored.at(rs->field("id").toLong())) << "fixture " << rs->field("id").toLong();
        }
        // Without this a selection that returned no rows would pass.
        EXPECT_GT(rows, 0);
    }
}

TEST_F(SampleFolder, EveryTextTheLibraryReadsIsThere) {
    database::QORDatabase data;
    ASSERT_EQ(data.start(app(), "data.qor"), "");
    // Every code marked in any text of the fixtures file, wherever the library expands it.
    std::set<std::string> codes;
    // Gives at most one code per text, the one between the first two markers. For "¶8¶" the
    // markers start at bytes 0 and 3, and 3 - 0 - 2 leaves one byte, "8". A text with no marker is
    // skipped, one with a single marker fails; that ASSERT leaves only the lambda.
    const auto collect = [&](const std::string& text) {
        const auto at = text.find(kMarker);
        if (at == std::string::npos) return;
        const auto end = text.find(kMarker, at + kMarker.size());
        ASSERT_NE(end, std::string::npos) << text;
        codes.insert(text.substr(at + kMarker.size(), end - at - kMarker.size()));
    };
    auto db = fixtures();
    for (auto rs = db->openRecordset("SELECT * FROM fixtures"); !rs->eof(); rs->moveNext())
        for (const char* f : {"info1l", "info1r", "info2a", "info2b"}) collect(rs->field(f).toText());
    for (auto rs = db->openRecordset("SELECT description1 FROM fixtureselector"); !rs->eof(); rs->moveNext())
        collect(rs->field("description1").toText());
    // Shows that the two loops really found codes, since the look-ups below are built from this
    // set.
    EXPECT_GE(codes.size(), 5u);

    std::vector<std::string> ids = {"ax_cf_main_updated",           "ax_countdown_description1_none",
                                    "ax_countdown_description2_none", "ax_countdown_home",
                                    "ax_countdown_away",             "ax_countdown_neutral"};
    for (const auto& c : codes) ids.push_back("ax_fixtures_p_" + c);
    // The empty default makes a missing text and an empty one look alike, and both fail.
    for (const auto& id : ids) EXPECT_NE(database::qorapp::GetString(data, id, ""), "") << id;
    for (const auto& id : {"registrypath", "team_name", "teamid", "wwwupdate"})
        EXPECT_NE(database::qorapp::GetData(data, id, database::qorapp::ShowMissing::Yes), "") << id;
    EXPECT_EQ(database::qorapp::getTeamID(data), sample::kTeamId);
    EXPECT_TRUE(world_.boxes.requests().empty());
}

// ---------------------------------------------------------------- another team

// An installation names its team in the registry or in "data.qor"; badges,
// highlights and venue texts then follow that team, not the built-in one.
TEST(SampleNamedTeam, BadgesAndVenueTextsFollowTheNamedTeam) {
    const std::string team = "Liverpool FC";
    struct Case {
        const char* how;
        bool registry;  // else data.qor's team_name and teamid
    };
    for (const Case& c : {Case{"registry", true}, Case{"data.qor", false}}) {
        SCOPED_TRACE(c.how);
        // A new world and a new folder for each case, so the registry values of the first cannot
        // help the second.
        World world{sampleWorld()};
        TempDir dir;
        sample::writeSampleFolder(dir.path(), kToday);
        std::int32_t id = 0;
        {
            database::QORDatabase fixtures;
            ASSERT_EQ(fixtures.start(dir.path(), "fixtures.qor"), "");
            // The id is read from the folder instead of being written here. Any home fixture of
            // the team will do, as they share one homeid.
            id = fixtures.getDB()->openRecordset("SELECT homeid FROM fixtures WHERE info2a = '" + team + "'")->field("homeid").toLong();
            // If this were the built-in team, the rest would pass without the name being read at
            // all.
            ASSERT_NE(id, sample::kTeamId);
        }
        if (c.registry) {
            const std::string key = std::string(system::qorRegistry::kProductKey) + "\\QORFixtures Sample";
            world.registry().putString(platform::reg::HKEY_LOCAL_MACHINE, key, "RealTeamName", team);
            // The id is stored as decimal text, like the name beside it.
            world.registry().putString(platform::reg::HKEY_LOCAL_MACHINE, key, "RealTeamID", std::to_string(id));
        } else {
            database::QORDatabase data;
            ASSERT_EQ(data.start(dir.path(), "data.qor"), "");
            // The data table keeps one setting per row, with its name in id and its value in
            // field. The session closes at the end of this block, before the controls open the
            // folder.
            data.getDB()->execute("UPDATE data SET field = '" + team + "' WHERE id = 'team_name'");
            data.getDB()->execute("UPDATE data SET field = '" + std::to_string(id) + "' WHERE id = 'teamid'");
        }

        // The team's fixtures, each with the badge of where the team plays.
        controls::FixtureList list;
        int fixtures = 0;
        std::set<std::string> badges;
        // The connection is kept because this handler has to be removed before the whole season is
        // shown.
        const auto teamRows = list.fixtureInfo.connect([&](std::int16_t&, std::string&, std::string&, std::string& home, std::string& away,
                                     std::string&, std::string&, std::string& image) {
            if (home.empty()) return;
            ++fixtures;
            badges.insert(image);
            // "?" stands for a row without the team. As no badge has that name, such a row fails.
            EXPECT_EQ(image, home == team ? "home" : away == team ? "away" : "?") << home << " v " << away;
        });
        list.start(dir.path());
        // Mode 2 selects by team and not by date, so the two dates are mere fillers.
        list.selectFixtureMode(2, Date::fromParts(2000, 1, 1), Date::fromParts(2000, 1, 1));
        EXPECT_EQ(fixtures, 8);
        // Paging on collects badges from more rows, so that both home and away games turn up.
        for (int page = 0; page < 4; ++page) list.moveNextPage();
        EXPECT_EQ(badges, (std::set<std::string>{"home", "away"}));

        // The whole season: the built-in team's cup final at a neutral ground is no fixture of this team's.
        fixtures = 0;
        // The first handler expects the team in every row and would fail on other teams' games if
        // it stayed connected.
        list.fixtureInfo.disconnect(teamRows);
        list.fixtureInfo.connect([&](std::int16_t&, std::string&, std::string&, std::string& home, std::string& away,
                                     std::string&, std::string&, std::string& image) {
            if (home.empty()) return;
            ++fixtures;
            const bool ours = home == team || away == team;
            // A game without the team must have no badge at all, even where the table stores one
            // for the built-in team.
            EXPECT_EQ(image, !ours ? "" : home == team ? "home" : "away") << home << " v " << away;
        });
        for (const Date day : {Date::fromParts(2026, 12, 20), Date::fromParts(2027, 3, 20)}) {
            list.selectFixtureMode(1, day, day.addDays(7));
        }
        EXPECT_GT(fixtures, 0);

        // Its next fixture is away (Fulham FC v Liverpool FC, 15:15 today), not at a neutral ground.
        controls::Countdown countdown;
        std::string d1, d2;
        countdown.fixtureInfo.connect([&](std::string& a, std::string& b) {
            d1 = a;
            d2 = b;
        });
        countdown.start(dir.path());
        // The clock stands at noon, so the game at 15:15 the same day is still to come.
        EXPECT_EQ(d1, "Fulham FC v Liverpool FC");
        EXPECT_EQ(d2, "Kick-off 20/12/2026 at 15:15 (away)");
        EXPECT_TRUE(world.boxes.requests().empty());
    }
}

// ---------------------------------------------------------------- writing

std::map<std::string, QByteArray> fileDigests(const std::string& dir) {
    // Keyed by the path below the folder, so that two folders in different places can be compared.
    std::map<std::string, QByteArray> out;
    for (QDirIterator it(QString::fromStdString(dir), QDir::Files, QDirIterator::Subdirectories); it.hasNext();) {
        const QString path = it.next();
        // The ".qor" files under data3 are pictures and are kept. The databases left out here are
        // compared by content through dump().
        if (path.endsWith(".qor") && !path.contains("/data3/")) continue;  // encrypted: a fresh salt each time
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        out[path.mid(static_cast<qsizetype>(dir.size())).toStdString()] =
            QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
    }
    return out;
}

// Every row and stored query of both database files, dates to the last bit.
std::string dump(const std::string& dir) {
    std::ostringstream out;
    const auto rows = [&](database::engine::Database& db, const char* sql) {
        auto rs = db.openRecordset(sql);
        out << sql << '\n';
        // Column names go in as well, so a renamed or reordered column shows even when the values
        // stay the same.
        for (const auto& name : rs->fieldNames()) out << name << '|';
        out << '\n';
        for (; !rs->eof(); rs->moveNext()) {
            for (int i = 0; i < rs->fieldCount(); ++i) {
                const auto v = rs->fieldAt(i);
                if (v.type() == automation::VarType::Date) {
                    char serial[40];
                    // Seventeen significant digits bring back exactly the same double, while the
                    // text form of a date could hide a small difference.
                    std::snprintf(serial, sizeof serial, "%.17g", v.toDate().serial());
                    out << serial << '|';
                } else {
                    // Writes a null as "NULL", so that it differs from an empty text.
                    out << (v.isNull() ? std::string("NULL") : v.toText()) << '|';
                }
            }
            out << '\n';
        }
    };
    database::QORDatabase fixtures;
    EXPECT_EQ(fixtures.start(dir, "fixtures.qor"), "");
    // Each query has an ORDER BY, since SQL promises no row order without one. The order of the
    // parts in this dump is covered by the pinned digest too.
    for (const char* sql : {"SELECT * FROM fixtures ORDER BY id", "SELECT * FROM fixtureselector ORDER BY orderid",
                            "SELECT * FROM UserDates ORDER BY gmtdate"})
        rows(*fixtures.getDB(), sql);
    for (const auto& name : fixtures.getDB()->tableNames()) out << "table " << name << '\n';
    for (const auto& name : fixtures.getDB()->queryDefNames())
        out << name << '=' << fixtures.getDB()->queryDef(name)->sql() << '\n';
    database::QORDatabase data;
    EXPECT_EQ(data.start(dir, "data.qor"), "");
    for (const char* sql : {"SELECT * FROM data ORDER BY id", "SELECT * FROM strings ORDER BY id"}) rows(*data.getDB(), sql);
    for (const auto& name : data.getDB()->tableNames()) out << "table " << name << '\n';
    return out.str();
}

std::string sha256(const std::string& text) {
    return QCryptographicHash::hash(QByteArray::fromStdString(text), QCryptographicHash::Sha256).toHex().toStdString();
}

// One digest over the files the library names, in that order: pictures by
// their pixels (another PNG encoder may pack the same picture differently),
// pages and sounds by their bytes.
std::string filesDigest(const std::string& dir, const std::vector<std::string>& files, bool pixels) {
    QCryptographicHash hash(QCryptographicHash::Sha256);
    for (const auto& relative : files) {
        const QString path = QString::fromStdString(dir + slashed(relative));
        // The name is hashed before the content, so two files that swap contents change the
        // digest.
        hash.addData(QByteArray::fromStdString(relative));
        // Pages can stand in the same list as pictures, as they do for the maps. They go in by
        // their bytes even when pixels is true.
        if (pixels && !relative.ends_with(".htm")) {
            QImageReader reader(path);
            reader.setDecideFormatFromContent(true);
            // One common format with four bytes per pixel, so a picture stored with a palette and
            // the same one in full colour hash alike.
            const QImage image = reader.read().convertToFormat(QImage::Format_ARGB32);
            EXPECT_FALSE(image.isNull()) << relative;
            // The size has to go in too: a 2 x 8 and a 4 x 4 picture of one colour have the same
            // pixel bytes.
            hash.addData(QByteArray::number(image.width()) + 'x' + QByteArray::number(image.height()));
            for (int y = 0; y < image.height(); ++y)
                hash.addData(QByteArrayView(reinterpret_cast<const char*>(image.constScanLine(y)), image.width() * 4));
        } else {
            QFile f(path);
            EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << relative;
            hash.addData(f.readAll());
        }
    }
    return hash.result().toHex().toStdString();
}

TEST(SampleWriting, TheSameDayGivesTheSameFolder) {
    World world{sampleWorld()};
    TempDir a, b;
    sample::writeSampleFolder(a.path(), kToday);
    sample::writeSampleFolder(b.path(), kToday);
    // This covers pictures, pages and sounds; the dumps on the next line cover the two databases.
    EXPECT_EQ(fileDigests(a.path()), fileDigests(b.path()));
    EXPECT_EQ(dump(a.path()), dump(b.path()));
}

// The folder the built-in season gives on one day, pinned: a change to what
// any generator writes shows here. On purpose only: then the new digests go here.
TEST(SampleWriting, TheBuiltInSeasonGivesThePinnedFolder) {
    World world{sampleWorld()};
    TempDir dir;
    sample::writeSampleFolder(dir.path(), kToday);
    // Taken over the dump and not over the files, whose bytes differ with each writing because of
    // the salt.
    EXPECT_EQ(sha256(dump(dir.path())), "829d8ad6f5b91d924e30250b788b94bf59adc9db0e93ca9d25be2bc5b498c8a1");
    EXPECT_EQ(filesDigest(dir.path(), sample::pictureFiles(), true), "142fa9779994c605e5b822dcc610ff120c2d5be4d9fb60f125063e45b1743405");
    EXPECT_EQ(filesDigest(dir.path(), sample::mapFiles(), true), "6fbce7ed04f3715d7587548f99f705950ee409e57017cb89cfe85d9c6204d212");
    // False, because sounds cannot be read as pictures and must go in by their bytes.
    EXPECT_EQ(filesDigest(dir.path(), sample::soundFiles(), false), "0d046153ea861abe3f7a02b6412d2fa6111cf8c79dad0d0b6cb4e3bde8750446");
}

TEST(SampleWriting, TheSeasonLiesAroundAnyChosenDayOnItsOwnWeekdays) {
    World world{sampleWorld()};
    // A leap day, the usual sample day and a day in high summer.
    for (const QDate& today : {QDate(2020, 2, 29), QDate(2026, 12, 20), QDate(2031, 7, 1)}) {
        SCOPED_TRACE(today.toString(Qt::ISODate).toStdString());
        TempDir dir;
        sample::writeSampleFolder(dir.path(), today);
        database::QORDatabase db;
        ASSERT_EQ(db.start(dir.path(), "fixtures.qor"), "");
        const Date midnight = Date::fromParts(today.year(), today.month(), today.day());
        // Left open at the end: the comparison and the date serial are added below. Fixtures
        // without a date match neither comparison and are not counted.
        const std::string mine = "SELECT gmtdate FROM fixtures WHERE (homeid = 1 OR awayid = 1) AND gmtdate ";
        const char* num = "%.17g";
        char serial[40];
        std::snprintf(serial, sizeof serial, num, midnight.serial());
        // At least six of the team's games must lie before the chosen day and, by the next line,
        // six on or after it.
        EXPECT_GT(db.getDB()->openRecordset(mine + "< " + serial)->recordCount(), 5);
        EXPECT_GT(db.getDB()->openRecordset(mine + ">= " + serial)->recordCount(), 5);
        // The opener stays a Friday (it was on 15 August 2025).
        auto opener = db.getDB()->openRecordset("SELECT gmtdate FROM fixtures WHERE id = 1");
        // The weekday holds if the season moves by whole weeks. For 20 December 2026 the opener
        // falls on 31 July 2026, 350 days or exactly 50 weeks after the original date.
        EXPECT_EQ(opener->field("gmtdate").toDate().dayOfWeek(), 5);  // 0 = Sunday
    }
}

TEST(SampleWriting, AnExistingDatabaseFileIsNeverOverwritten) {
    World world{sampleWorld()};
    TempDir dir;
    {
        // The inner block closes the file, so its content is on disk before the writer looks at
        // the folder.
        QFile f(QString::fromStdString(dir.file("data.qor")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("mine");
    }
    EXPECT_THROW(sample::writeSampleFolder(dir.path(), kToday), std::runtime_error);
    QFile f(QString::fromStdString(dir.file("data.qor")));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "mine");
    // The refusal has to come before anything is written: neither the other database nor the
    // picture folder may be left behind.
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(dir.file("fixtures.qor"))));
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(dir.file("data3"))));
}

TEST(SampleWriting, CommandLineTakesADayAndRejectsBadOnes) {
    World world{sampleWorld()};
    TempDir dir;
    struct Case {
        std::vector<std::string> args;
        // 2 stands for arguments that are refused, 1 for a run that fails on existing files, 0 for
        // success.
        int status;
        std::string err;
    };
    const std::string target = dir.file("app");
    // The order counts, as the cases share one target. The refused ones must leave it untouched,
    // the seventh writes the folder, and the eighth fails because the seventh has written it.
    const Case cases[] = {
        {{"sample", target, "--today", "2026-02-30"}, 2, "not a date"},
        {{"sample", target, "--day", "2026-02-03"}, 2, "Unknown option 'day'"},
        {{"sample", target, "--zone", "Europe/London"}, 2, "--zone goes with --season"},
        {{"sample", target, "--season", "s.json", "--format", "xml"}, 2, "--format takes ics, json or csv"},
        {{"sample", target, "--season", "s.json", "--zone", "Mars/Olympus"}, 2, "not a time zone"},
        {{"sample", "--help"}, 0, ""},
        {{"sample", target, "--today", "2026-12-20"}, 0, ""},
        {{"sample", target, "--today", "2026-12-20"}, 1, "exists already"},
    };
    for (const auto& c : cases) {
        // Built anew for each case. The pointers refer to the strings in c.args, which outlive the
        // call; the casts only fit them to the argv type that main() has.
        std::vector<char*> argv{const_cast<char*>("qor-db")};
        for (const auto& a : c.args) argv.push_back(const_cast<char*>(a.c_str()));
        std::ostringstream out, err;
        EXPECT_EQ(dbtool::runCommandLine(static_cast<int>(argv.size()), argv.data(), out, err), c.status) << err.str();
        // Needs a branch of its own: find("") succeeds on any text, so an unexpected message would
        // go unnoticed.
        if (c.err.empty()) {
            EXPECT_EQ(err.str(), "");
        } else {
            EXPECT_NE(err.str().find(c.err), std::string::npos) << err.str();
        }
    }
}

}  // namespace
}  // namespace qor::test
