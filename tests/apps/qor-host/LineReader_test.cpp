/*
 * Checks the two steps from input to command: a splitter cuts a stream that arrives in arbitrary
 * pieces into lines of limited length, and splitCommand divides one line into a name, the rest and
 * its words. The splitter leaves a carriage return on the line, and splitCommand drops it.
 */
#include "LineReader.h"

#include <gtest/gtest.h>

#include "Arguments.h"

namespace qor::host {
namespace {

// Lines as text, an overlong one as "<overlong>".
std::vector<std::string> split(const std::vector<std::string>& pieces, std::size_t max = 8) {
    LineSplitter splitter(max);
    std::deque<LineSplitter::Line> out;
    for (const auto& p : pieces) splitter.feed(p, out);
    // finish hands over a last line without a newline, such as "d" after "c\nd"; after a closing
    // newline it adds nothing.
    splitter.finish(out);
    std::vector<std::string> lines;
    for (const auto& l : out) lines.push_back(l.overlong ? "<overlong>" : l.text);
    return lines;
}

TEST(LineSplitter, CutsAtNewlinesWhereverThePiecesEnd) {
    struct Case {
        const char* name;
        std::vector<std::string> pieces;
        std::vector<std::string> lines;
    } cases[] = {
        {"one piece", {"a\nbc\n"}, {"a", "bc"}},
        {"split inside a line", {"a", "b", "c\nd"}, {"abc", "d"}},
        {"empty lines", {"\n\n"}, {"", ""}},
        {"carriage returns stay for the command reader", {"a\r\n"}, {"a\r"}},
        {"no input", {}, {}},
        {"a line at the limit", {"12345678\n"}, {"12345678"}},
        {"one byte over", {"123456789\nok\n"}, {"<overlong>", "ok"}},
        {"over the limit across pieces", {"12345", "67890", "12\nok"}, {"<overlong>", "ok"}},
        {"overlong at the end of input", {"ok\n", "1234567890"}, {"ok", "<overlong>"}},
        {"two overlong in a row", {"1234567890\n1234567890\n"}, {"<overlong>", "<overlong>"}},
    };
    for (const auto& c : cases) EXPECT_EQ(split(c.pieces), c.lines) << c.name;
}

TEST(LineSplitter, AHugeLineIsDroppedAsItComesAndTheNextLineStillArrives) {
    LineSplitter splitter(1024);
    std::deque<LineSplitter::Line> out;
    const std::string chunk(65536, 'x');
    // 1600 pieces of 65536 bytes hold no newline, so together they must yield a single overlong
    // entry.
    for (int i = 0; i < 1600; ++i) splitter.feed(chunk, out);  // 100 MB
    splitter.feed("\nnext\n", out);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_TRUE(out[0].overlong);
    EXPECT_EQ(out[1].text, "next");
}

TEST(SplitCommand, NameRestAndWords) {
    struct Case {
        const char* line;
        bool command;
        std::string name, rest;
        std::vector<std::string> words;
    } cases[] = {
        {"", false, "", "", {}},
        {" \t ", false, "", "", {}},
        {"  # note", false, "", "", {}},
        {"\r", false, "", "", {}},
        {"quit", true, "quit", "", {}},
        {"quit\r", true, "quit", "", {}},
        {"  main.message  two  words ", true, "main.message", " two  words ", {"two", "words"}},
        {"db.sql\tSELECT 1\r", true, "db.sql", "SELECT 1", {"SELECT", "1"}},
        {"x#y #z", true, "x#y", "#z", {"#z"}},
    };
    // Only one separator is taken off after the name, so two blanks behind main.message leave one
    // at the start of rest, while words drops them all. A # begins a note only as the first
    // visible character: "x#y" is a name.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const auto got = splitCommand(c.line);
        ASSERT_EQ(got.has_value(), c.command);
        // Blank lines and notes give no value, so there is nothing to dereference.
        if (!got) continue;
        EXPECT_EQ(got->name, c.name);
        EXPECT_EQ(got->rest, c.rest);
        EXPECT_EQ(got->words, c.words);
    }
}

}  // namespace
}  // namespace qor::host
