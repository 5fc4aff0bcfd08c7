// The built host driven through its standard input, as a script would drive it.
#include <gtest/gtest.h>

#include <QJsonArray>

#include "HostProcess.h"

namespace qor::test::host {
namespace {

using Kinds = std::vector<std::string>;

Kinds repeat(const std::string& kind, int n) { return Kinds(static_cast<std::size_t>(n), kind); }

// Takes the left side by value, so a chain of sums keeps extending one temporary list.
Kinds operator+(Kinds a, const Kinds& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// info2a of the fixtureInfo lines from index first on, for count lines.
std::vector<std::string> names(const HostRun& r, std::size_t first, std::size_t count) {
    std::vector<std::string> out;
    // The second bound gives a shorter list when lines are missing, which then shows up as a plain
    // mismatch instead of a read past the end.
    for (std::size_t i = first; i < first + count && i < r.lines.size(); ++i) out.push_back(r.lines[i].str("pInfo2a"));
    return out;
}

std::vector<std::string> fixtures(int from, int to) {
    std::vector<std::string> out;
    // Both ends are included: fixtures(5, 12) gives eight names, one full page.
    for (int i = from; i <= to; ++i) out.push_back('F' + std::to_string(i));
    return out;
}

class HostTest : public ::testing::Test {
protected:
    // gtest builds a new fixture object for each test, so every test has a folder of its own.
    HostApp app_;
};

TEST_F(HostTest, SelectionOpensAtTodayAndMovesPageByPage) {
    const HostRun r = app_.run(
        "main.start\n"
        "main.selectFixtureMode 1 2026-01-01 2027-12-31\n"
        "main.moveNextPage\n"
        "main.moveNextPage\n"
        "main.movePrevLine\n"
        "quit\n");
    const std::string row = "event:main.fixtureInfo";
    // The rows of a command come before its result, and quit prints nothing. This is an ASSERT
    // because the indexes below depend on it: rows at 1 to 8, 10 to 17 and 20 to 27, results at 0,
    // 9, 18, 19 and 28.
    ASSERT_EQ(r.kinds(), (Kinds{"result:main.start"} + repeat(row, 8) + Kinds{"result:main.selectFixtureMode"} +
                             repeat(row, 8) + Kinds{"result:main.moveNextPage", "result:main.moveNextPage"} +
                             repeat(row, 8) + Kinds{"result:main.movePrevLine"}));
    EXPECT_EQ(r.exitCode, 0);

    // The page starts at today's fixture; rows carry local texts and pass UTF-8 through.
    EXPECT_EQ(names(r, 1, 8), fixtures(5, 12));
    const Line& first = r.lines[1];
    EXPECT_EQ(first.json["pRow"].toInt(), 1);
    // The table holds only 'L' and 'R' in these two columns; the host sends the local date and
    // time in their place.
    EXPECT_EQ(first.str("pInfo1l"), "20/12/2026");
    EXPECT_EQ(first.str("pInfo1r"), "15:30");  // 14:30 UTC in Berlin
    EXPECT_EQ(first.str("pInfo2b"), "K\xC3\xB6ln");
    EXPECT_EQ(first.str("pInfo3a"), "3A");
    EXPECT_EQ(first.str("pInfo3b"), "3B");
    EXPECT_EQ(first.str("pImageName"), "img5");
    EXPECT_EQ(r.lines[8].json["pRow"].toInt(), 8);
    // The command returns nothing, which is printed as null and not left out.
    EXPECT_TRUE(r.lines[9].value().isNull());

    // 5 -> 12 (clamped so that the page ends at F19), then no further page.
    EXPECT_EQ(names(r, 10, 8), fixtures(12, 19));
    EXPECT_EQ(r.lines[18].value(), QJsonValue(true));
    // The second page move finds the end already on show: it returns false and sends no rows.
    EXPECT_EQ(r.lines[19].value(), QJsonValue(false));
    // One line back from a page that starts at F12.
    EXPECT_EQ(names(r, 20, 8), fixtures(11, 18));
    EXPECT_EQ(r.lines[28].value(), QJsonValue(true));
}

TEST_F(HostTest, ClockReportsItsTargetAndTheCellsOfEachTick) {
    const HostRun r = app_.run("clock.start\nclock.tick 2\nclock.getDate\n");
    // Starting draws the strip once before any tick; clock.tick 2 then prints one strip for each
    // second and a single result.
    ASSERT_EQ(r.kinds(), (Kinds{"event:clock.fixtureInfo", "clock", "result:clock.start", "clock", "clock",
                                "result:clock.tick", "event:clock.fixtureInfo", "result:clock.getDate"}));
    // The stored text ends in %1 %2, which become the target's date and time in the local zone:
    // 14:30 UTC is 15:30 in Berlin.
    EXPECT_EQ(r.lines[0].str("sDescription1"), "Rovers v United 21/12/2026 15:30");
    EXPECT_EQ(r.lines[0].str("sDescription2"), "Cup");

    // Turns a null cell into the word null, so that the whole strip can be compared as one list of
    // strings.
    const auto cells = [&](std::size_t i) {
        std::vector<std::string> out;
        for (const auto& v : r.lines[i].inner()["cells"].toArray())
            out.push_back(v.isNull() ? "null" : v.toString().toStdString());
        return out;
    };
    const std::string e = "dn_empty.QOR", c = "dn_col.QOR";
    // One picture name per character: "23" gives dn_2.QOR and dn_3.QOR.
    const auto digits = [&](const char* d) {
        std::vector<std::string> out;
        for (int i = 0; d[i]; ++i) out.push_back(std::string("dn_") + d[i] + ".QOR");
        return out;
    };
    // Exactly one day left at start, then the seconds run down; cell 12 never shows anything.
    const auto strip = [&](const char* dd, const char* hh, const char* mm, const char* ss) {
        auto d = digits(dd), h = digits(hh), m = digits(mm), s = digits(ss);
        // Thirteen cells: days at 0 and 1, two empty ones, hours at 4 and 5, a colon, minutes at 7
        // and 8, a colon, seconds at 10 and 11, and the unused last one. Each argument must
        // therefore have two digits.
        return std::vector<std::string>{d[0], d[1], e, e, h[0], h[1], c, m[0], m[1], c, s[0], s[1], "null"};
    };
    EXPECT_EQ(cells(1), strip("01", "00", "00", "00"));
    EXPECT_EQ(cells(3), strip("00", "23", "59", "59"));
    EXPECT_EQ(cells(4), strip("00", "23", "59", "58"));
    EXPECT_EQ(r.lines[4].inner()["timer"], QJsonValue(true));
    EXPECT_EQ(r.lines[7].value(), QJsonValue(true));
}

TEST_F(HostTest, SelectorListsTheSelectionsAndReportsTheChosenOne) {
    const HostRun r = app_.run(
        "selector.start\n"
        "selector.choose 2\n"
        "selector.choose 99\n"
        "selector.choose 1 OR orderid=2\n");
    ASSERT_EQ(r.kinds(), (Kinds{"scrollbox", "scrollbox", "scrollbox", "scrollbox", "event:selector.evSelectFixtures",
                                "result:selector.start", "event:selector.evSelectFixtures", "result:selector.choose",
                                "result:selector.choose", "result:selector.choose"}));
    EXPECT_EQ(r.lines[0].inner()["call"], QJsonValue("clearItems"));
    const QJsonObject item1 = r.lines[1].inner();
    EXPECT_EQ(item1["call"], QJsonValue("addItem"));
    EXPECT_EQ(item1["key"], QJsonValue("1"));
    // Two replacements are at work: the 7 between the paragraph signs is looked up as
    // ax_fixtures_p_7, which gives Cup, and %t becomes the team's name.
    EXPECT_EQ(item1["text"], QJsonValue("All Cup Rovers"));
    EXPECT_EQ(item1["level"].toInt(), 0);
    EXPECT_EQ(r.lines[2].inner()["key"], QJsonValue("2"));
    EXPECT_EQ(r.lines[2].inner()["level"].toInt(), 1);
    // The default selection is chosen, and so reported, during start.
    const QJsonObject select = r.lines[3].inner();
    EXPECT_EQ(select["call"], QJsonValue("selectItem"));
    // Going through QVariant accepts the key both as a number and as a string.
    EXPECT_EQ(select["key"].toVariant().toString(), "1");
    EXPECT_EQ(select["flag"], QJsonValue(true));

    const QJsonObject& byDefault = r.lines[4].json;
    EXPECT_EQ(byDefault["pID"].toInt(), 1);
    EXPECT_EQ(byDefault["pDescription1"], QJsonValue("All Cup Rovers"));
    EXPECT_EQ(byDefault["pDescription2"], QJsonValue("Season"));
    EXPECT_EQ(byDefault["pOption1"], QJsonValue(true));
    EXPECT_EQ(byDefault["pOption2"], QJsonValue(false));
    EXPECT_EQ(byDefault["pStartdate"], QJsonValue("2026-01-01T00:00:00"));
    EXPECT_EQ(byDefault["pEnddate"], QJsonValue("2027-12-31T00:00:00"));
    EXPECT_EQ(byDefault["pOrderid"].toInt(), 1);
    EXPECT_TRUE(r.lines[5].value().isNull());

    // Null texts and dates get their stand-ins.
    const QJsonObject& chosen = r.lines[6].json;
    EXPECT_EQ(chosen["pDescription2"], QJsonValue(""));
    EXPECT_EQ(chosen["pStartdate"], QJsonValue("2000-01-01T00:00:00"));
    EXPECT_EQ(chosen["pEnddate"], QJsonValue("2000-01-01T00:00:00"));
    EXPECT_EQ(chosen["pOption2"], QJsonValue(true));
    EXPECT_EQ(chosen["pOrderid"].toInt(), 2);
    // An unknown key and a key that tries to widen the search report nothing (the last two results).
    EXPECT_TRUE(r.lines[8].value().isNull());
    EXPECT_TRUE(r.lines[9].value().isNull());
}

TEST_F(HostTest, EachBadCommandGetsOneErrorAndTheHostGoesOn) {
    struct Case {
        std::string line;
        std::string command;
        int number;
    };
    // The numbers follow the kind of mistake: 13 for a word where a date or number belongs, 450
    // for a wrong count of arguments, 6 for a value out of range, 91 for something not yet
    // started, selected or opened, and 438 for an unknown command. The host keeps one state
    // through all the lines, so their order matters: a main.start placed early would change the
    // later cases.
    const std::vector<Case> cases = {
        {"bogus", "bogus", 438},
        {"main.selectFixtureMode 1 yesterday 2027-01-01", "main.selectFixtureMode", 13},
        {"main.selectFixtureMode 1", "main.selectFixtureMode", 450},
        {"main.selectFixtureMode 40000 2026-01-01 2027-01-01", "main.selectFixtureMode", 6},
        {"main.moveNextLine", "main.moveNextLine", 91},  // no selection yet
        {"main.iFixtureRows many", "main.iFixtureRows", 13},
        {"main.message UPDATED", "main.message", 91},  // not started: no trap
        {"advance soon", "advance", 13},
        // Once moved the clock to a year 2030437201 and on into undefined behaviour.
        {"advance 1e300", "advance", 6},
        {"advance -1e300", "advance", 6},
        {"clock.tick -1", "clock.tick", 6},
        {"db.sql SELECT 1", "db.sql", 91},
        {"quit now", "quit", 450},
    };
    std::string script;
    for (const auto& c : cases) script += c.line + "\n";
    // The blank line and the comment must print nothing, and the last command must run although
    // its line has no end.
    script += "\n# a comment\nmain.iFixtureRows 3\nmain.iFixtureRows\nmain.moveNextPage";  // no newline at the end

    const HostRun r = app_.run(script);
    // 13 errors and 3 results make 16 lines. Checked before the loop, which indexes lines by case.
    ASSERT_EQ(r.lines.size(), cases.size() + 3) << r.errors;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const QJsonObject e = r.lines[i].json["error"].toObject();
        EXPECT_EQ(e["command"].toString().toStdString(), cases[i].command) << cases[i].line;
        EXPECT_EQ(e["number"].toInt(), cases[i].number) << cases[i].line;
        // The wording is left free; it only has to be there.
        EXPECT_FALSE(e["source"].toString().isEmpty()) << cases[i].line;
        EXPECT_FALSE(e["description"].toString().isEmpty()) << cases[i].line;
    }
    // Any result after the errors also shows that "quit now" was refused and did not end the host.
    EXPECT_EQ(r.lines[cases.size()].kind(), "result:main.iFixtureRows");
    // With an argument the command sets the number of rows, without one it reads it back.
    EXPECT_EQ(r.lines[cases.size() + 1].value().toInt(), 3);
    EXPECT_EQ(r.lines[cases.size() + 2].value(), QJsonValue(false));  // page moves without a selection
    EXPECT_EQ(r.exitCode, 0);
}

TEST_F(HostTest, UpdatedNoticeShowsTheBoxAndRefreshesThePage) {
    // The page is moved on to F12 first, because a refresh from the opening position could not be
    // told from one that kept the cursor. The lower-case message comes before the real one to show
    // that case counts.
    const HostRun r = app_.run(
        "main.start\n"
        "main.selectFixtureMode 1 2026-01-01 2027-12-31\n"
        "main.moveNextPage\n"
        "main.message updated\n"
        "main.message UPDATED\n");
    const std::string row = "event:main.fixtureInfo";
    ASSERT_EQ(r.kinds(), (Kinds{"result:main.start"} + repeat(row, 8) + Kinds{"result:main.selectFixtureMode"} +
                             repeat(row, 8) + Kinds{"result:main.moveNextPage", "result:main.message", "messageBox"} +
                             repeat(row, 8) + Kinds{"result:main.message"}));
    const QJsonObject box = r.lines[20].inner();
    EXPECT_EQ(box["text"], QJsonValue("Fixtures updated"));
    EXPECT_EQ(box["choice"].toInt(), 0);
    EXPECT_EQ(box["okSound"], QJsonValue(""));
    // The refresh goes back to today's fixtures, not to where the cursor was.
    EXPECT_EQ(names(r, 21, 8), fixtures(5, 12));
}

TEST_F(HostTest, SideCommandsReportTheSoundShellAndDirections) {
    const HostRun r = app_.run("main.start\nmain.updateWWW\nmain.showDirections\n");
    // The effects of updateWWW are printed in the order in which they happen, the sound before the
    // shell call, and both before the result.
    ASSERT_EQ(r.kinds(), (Kinds{"result:main.start", "sound", "shell", "result:main.updateWWW", "directions",
                                "result:main.showDirections"}));
    const QJsonObject sound = r.lines[1].inner();
    EXPECT_EQ(sound["name"], QJsonValue("sc1_s01"));
    EXPECT_EQ(sound["number"].toInt(), 1);
    EXPECT_EQ(sound["flags"], QJsonValue(QJsonArray{false, false, true}));
    // The data file stores the address without a scheme; the host adds it.
    EXPECT_EQ(r.lines[2].inner()["file"], QJsonValue("http://example.org/update"));
    EXPECT_EQ(r.lines[4].inner()["appPath"].toString().toStdString(), app_.appPath());
}

TEST_F(HostTest, HostSessionPrintsRowsWithFieldNamesAndIsoDates) {
    // run sets no working folder, so the bare file name has to be found through the application
    // folder given with --app.
    const HostRun r = app_.run(
        "db.start fixtures.qor\n"
        "db.sql SELECT id, gmtdate, info2a, info2b FROM fixtures WHERE id < 2 ORDER BY id\n"
        "db.sql SELECT nothing FROM nowhere\n"
        "db.close\n"
        "db.start missing.qor\n");
    ASSERT_EQ(r.kinds(), (Kinds{"result:db.start", "row", "row", "result:db.sql", "messageBox", "result:db.sql",
                                "result:db.close", "result:db.start"}));
    // db.start answers with a text that is empty on success; the missing file at the end gives one
    // that is not.
    EXPECT_EQ(r.lines[0].value(), QJsonValue(""));
    const QJsonObject row = r.lines[1].inner();
    // Only the four selected columns appear, not the whole table.
    EXPECT_EQ(row.keys().size(), 4);
    EXPECT_EQ(row["id"].toInt(), 0);
    // The session prints the stored UTC time as it is, unlike the fixture rows of main, which are
    // in local time.
    EXPECT_EQ(row["gmtdate"], QJsonValue("2026-12-15T14:30:00"));
    EXPECT_EQ(row["info2a"], QJsonValue("F0"));
    EXPECT_EQ(row["info2b"], QJsonValue("K\xC3\xB6ln"));
    EXPECT_EQ(r.lines[2].inner()["id"].toInt(), 1);
    // The result of a query is the number of rows printed before it.
    EXPECT_EQ(r.lines[3].value().toInt(), 2);
    // A failed open is the session's to report; the command then has no rows and no count.
    EXPECT_TRUE(r.lines[4].inner()["title"].toString().startsWith("Unexpected Error "));
    EXPECT_TRUE(r.lines[5].value().isNull());
    EXPECT_FALSE(r.lines[7].value().toString().isEmpty());
}

#ifdef QOR_NOTIFY_EXE
// Reads the host's output until a line of the given kind has arrived.
bool readUntil(QProcess& host, QByteArray& out, const std::string& kind) {
    // Looks at what has already arrived before it waits, so no line is missed. 300 rounds of at
    // most 100 ms limit the wait to about 30 seconds.
    for (int waited = 0; waited < 300; ++waited) {
        for (const auto& l : parseLines(out))
            if (l.kind() == kind) return true;
        host.waitForReadyRead(100);
        out += host.readAllStandardOutput();
    }
    return false;
}

// A notice from another program is handled while the host waits for its next
// command, and its output appears before the sender is released.
TEST_F(HostTest, NoticeSentByAnotherProgramIsHandledWhileTheHostWaits) {
    // HostApp::run can't be used here: it closes the input at once, and the host would end before
    // any notice arrived.
    QProcess host;
    host.setProcessEnvironment(app_.environment());
    host.start(QStringLiteral(QOR_HOST_EXE), app_.arguments());
    ASSERT_TRUE(host.waitForStarted(10000));
    host.write("main.start\nmain.selectFixtureMode 1 2026-01-01 2027-12-31\nmain.moveNextPage\n");
    QByteArray out;
    ASSERT_TRUE(readUntil(host, out, "result:main.moveNextPage")) << out.toStdString();
    // Everything up to the page's result has been read by now, so this count separates the output
    // of the commands from that of the notices.
    const std::size_t before = parseLines(out).size();

    const auto notify = [&](const char* text) {
        QProcess sender;
        sender.setProcessEnvironment(app_.environment());
        sender.start(QStringLiteral(QOR_NOTIFY_EXE), {"--timeout", "30", text});
        EXPECT_TRUE(sender.waitForFinished(40000));
        // The sender must report success for both texts, including the one the host ignores.
        EXPECT_EQ(sender.exitCode(), 0) << sender.readAllStandardError().toStdString();
    };
    notify("updated");  // not the notice: nothing happens
    notify("UPDATED");
    // This takes only what has already come in; the read after the host has ended fetches the
    // rest.
    out += host.readAllStandardOutput();
    host.write("quit\n");
    host.closeWriteChannel();
    ASSERT_TRUE(host.waitForFinished(30000));
    out += host.readAllStandardOutput();

    HostRun r;
    r.lines = parseLines(out);
    r.lines.erase(r.lines.begin(), r.lines.begin() + static_cast<std::ptrdiff_t>(before));
    // No result line follows, since no command was given, and a single box shows that the
    // lower-case text did nothing.
    ASSERT_EQ(r.kinds(), (Kinds{"messageBox"} + repeat("event:main.fixtureInfo", 8)));
    EXPECT_EQ(r.lines[0].inner()["text"], QJsonValue("Fixtures updated"));
    EXPECT_EQ(names(r, 1, 8), fixtures(5, 12));
}
#endif

// A long line was once read in quadratic time (100 MB: 11 s) and held whole.
TEST_F(HostTest, ALineOverTheLimitGetsOneErrorAndTheNextLinesStillRun) {
    std::string script = "main.iFixtureRows 3\n";
    // 20 MiB against a limit of 1048576 bytes per line, with a short command on either side to
    // show that reading resumes exactly at the next line.
    script += "db.sql SELECT '" + std::string(20 * 1024 * 1024, 'x') + "'\n";
    script += "main.iFixtureRows\n";
    // 2 MiB of blanks would count as an empty line if it were shorter; here the limit must apply
    // even without a newline.
    script += std::string(2 * 1024 * 1024, ' ');  // the last line, without its end
    const HostRun r = app_.run(script);
    // The error names qor-host, because no command is taken from a line that is too long.
    ASSERT_EQ(r.kinds(), (Kinds{"result:main.iFixtureRows", "error:qor-host", "result:main.iFixtureRows",
                                "error:qor-host"}))
        << r.errors;
    const QJsonObject e = r.lines[1].inner();
    EXPECT_EQ(e["number"].toInt(), 6);
    EXPECT_NE(e["description"].toString().toStdString().find("1048576"), std::string::npos);
    // The 3 set before the long line is still there, so the error did not reset the host.
    EXPECT_EQ(r.lines[2].value().toInt(), 3);
    EXPECT_EQ(r.exitCode, 0);
}

TEST_F(HostTest, BadHostCommandLinesEndWithOneErrorAndStatus2) {
    // No arguments at all, a folder that doesn't exist, and a value that --answer doesn't accept.
    const std::vector<QStringList> bad = {
        {},
        {"--app", QString::fromStdString(app_.file("no-such-folder"))},
        {"--app", QString::fromStdString(app_.appPath()), "--answer", "maybe"},
    };
    for (const auto& args : bad) {
        // The script holds a valid command, so the single line of output also proves that it was
        // never run.
        const HostRun r = app_.run("main.start\n", args);
        EXPECT_EQ(r.exitCode, 2) << args.join(' ').toStdString();
        ASSERT_EQ(r.lines.size(), 1u) << args.join(' ').toStdString();
        EXPECT_EQ(r.lines[0].kind(), "error:qor-host");
    }
}

}  // namespace
}  // namespace qor::test::host
