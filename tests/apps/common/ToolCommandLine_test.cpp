// The conventions every tool's command line keeps: --help on standard output
// with status 0, --version, and one line on standard error with status 2 for
// anything wrong.
#include "ToolCommandLine.h"

#include <gtest/gtest.h>

#include <sstream>

namespace qor::tools {
namespace {

// An empty status means that parse let the tool go on; a value is the exit status it should end
// with.
struct Parsed {
    std::optional<int> status;
    std::string out, err;
};

// Parses args behind a full path standing in for the program's own argument, on a command line
// with one option that takes a value (N, default 1) and one that takes none.
Parsed run(const QStringList& args) {
    ToolCommandLine line("qor-x", "[options] FILE", "Does x to FILE.");
    line.add({{"c", "count"}, "N", "How many.", "1"}).add({{"dry-run"}, {}, "Changes nothing.", {}}).epilog("Exit status: 0 or 1.");
    std::ostringstream out, err;
    const auto status = line.parse(QStringList{"/some/path/qor-x"} + args, out, err);
    return {status, out.str(), err.str()};
}

TEST(ToolCommandLine, HelpAndVersionGoToStandardOutputWithStatusZero) {
    // The stray file name after --help must not turn the call into an error.
    const Parsed help = run({"--help", "ignored-file"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.err, "");
    // The tool's own name, not the path it was started by.
    EXPECT_EQ(help.out,
              "Usage: qor-x [options] FILE\n"
              "Does x to FILE.\n"
              "\n"
              "Options:\n"
              "  -h, --help     Shows this help and ends.\n"
              "  --version      Shows the version and ends.\n"
              "  -c, --count N  How many.\n"
              "  --dry-run      Changes nothing.\n"
              "\n"
              "Exit status: 0 or 1.\n");
    EXPECT_EQ(run({"-h"}).out, help.out);

    const Parsed version = run({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, std::string("qor-x ") + QOR_TEST_VERSION + "\n");
}

TEST(ToolCommandLine, AWrongOptionIsOneLineOnStandardErrorWithStatusTwo) {
    const std::pair<QStringList, std::string> cases[] = {
        {{"--bogus"}, "qor-x: Unknown option 'bogus' (see qor-x --help)\n"},
        {{"--count"}, "qor-x: Missing value after '--count' (see qor-x --help)\n"},
        {{"--dry-run=yes"}, "qor-x: Unexpected value after '--dry-run' (see qor-x --help)\n"},
    };
    for (const auto& [args, expected] : cases) {
        const Parsed r = run(args);
        EXPECT_EQ(r.status, kWrongUsageStatus) << expected;
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, expected);
    }
}

TEST(ToolCommandLine, ARightCommandLineGoesOn) {
    ToolCommandLine line("qor-x", "FILE", "");
    line.add({{"c", "count"}, "N", "How many.", "1"});
    std::ostringstream out, err;
    // No status, and nothing on either stream: the tool itself has to carry on from here.
    EXPECT_EQ(line.parse({"qor-x", "a.txt", "-c", "3"}, out, err), std::nullopt);
    EXPECT_EQ(line.value("count"), "3");
    EXPECT_EQ(line.positional(), std::vector<std::string>{"a.txt"});
    EXPECT_EQ(out.str() + err.str(), "");
}

// A file name need not be valid text: what comes back is what was given.
TEST(ToolCommandLine, ArgumentsComeBackByteForByte) {
    // None but the last is valid UTF-8. That literal is split after \xB6 because a hex escape
    // takes in every hex digit that follows, so the 1 and 2 would become part of it.
    const std::string latin1 = "caf\xE9.qor", broken = "\xE2\x82\xFF", utf8 = "\xC2\xB6" "12.qor";
    ToolCommandLine line("qor-x", "FILE...", "");
    line.add({{"c", "count"}, "N", "How many.", {}});
    std::ostringstream out, err;
    EXPECT_EQ(line.parse(argumentList({"qor-x", latin1, "--count", broken, utf8}), out, err), std::nullopt);
    EXPECT_EQ(line.positional(), (std::vector<std::string>{latin1, utf8}));
    EXPECT_EQ(line.value("count"), broken);

    // The streams are reused, which works because the first parse wrote nothing to them. The
    // unknown name must come back in the message with its \xE9 byte unchanged.
    EXPECT_EQ(line.parse(argumentList({"qor-x", "--" + latin1}), out, err), kWrongUsageStatus);
    EXPECT_EQ(err.str(), "qor-x: Unknown option '" + latin1 + "' (see qor-x --help)\n");
}

TEST(ToolCommandLine, AReasonAlwaysTakesOneLine) {
    std::ostringstream err;
    // The inner line break turns into one space, and the \r\n at the end disappears instead of
    // leaving a blank before the bracket.
    EXPECT_EQ(wrongUsage(err, "qor-x", "first\nsecond\r\n"), kWrongUsageStatus);
    EXPECT_EQ(err.str(), "qor-x: first second (see qor-x --help)\n");
}

}  // namespace
}  // namespace qor::tools
