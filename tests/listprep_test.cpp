// listprep through the built program: the control list it writes, its
// console texts and exit status, and the workflow into winnower.
#include <gtest/gtest.h>

#include "harness.h"

namespace {

using harness::crlf;
using lines = std::vector<std::string>;

const lines& intro = harness::listprep_intro;
const std::string completed = crlf(intro) + "\r\n" + crlf(harness::credits);

// Each call works in a scratch directory of its own and passes no arguments, so listprep reads
// RORORUDA and writes RORORUDA.LST there. The checks are EXPECT because the ASSERT macros need a
// function that returns void.
std::string convert(const std::string& tickers) {
    harness::scratch dir;
    dir.put("RORORUDA", tickers);
    auto r = harness::run(dir, "listprep", {});
    EXPECT_EQ(r.status, 0);
    EXPECT_BYTES(completed, r.out);
    return dir.get("RORORUDA.LST");
}

std::string names(int count) {
    std::string s;
    for (int i = 0; i < count; ++i)
        s += std::to_string(1000 + i) + "\r\n";
    return s;
}

TEST(Listprep, TurnsEachTickerLineIntoANamePiece) {
    struct piece_case {
        std::string tickers;
        std::string control;
    };
    // A name keeps at most six characters, inner blanks counted, so "IBM 100 shares" gives IBM 10.
    // A line that starts with a blank gives no name, and \x1a ends the list. A name with only a
    // closing quote gets no opening one and so runs on to the T before it. A list without names
    // still leaves a lone quote.
    const piece_case cases[] = {
        {crlf({"IBM", "T", "GE"}), "\"IBM\"T\"GE\""},
        {"IBM\nT\nGE\n", "\"IBM\"T\"GE\""},
        {crlf({"IBM   ", "\"T\"", "\"GE\"  "}), "\"IBM\"T\"GE\""},
        {crlf({"ABCDEFG", "ABCDEFGH", "ABCDEFGHIJ"}), "\"ABCDEF\"ABCDEF\"ABCDEF\""},
        {crlf({"IBM 100 shares"}), "\"IBM 10\""},
        {crlf({"T", "IBM\""}), "\"TIBM\""},
        {crlf({"T", "\"", "GE"}), "\"T\"GE\""},
        {crlf({" IBM", "  T", "GE", ""}), "\"GE\""},
        {crlf({"T", "T"}), "\"T\"T\""},
        {"", "\""},
        {crlf({" IBM", ""}), "\""},
        {"IBM\x1aGE\r\n", "\"IBM\""},
        // A UTF-8 byte-order mark at the start is no part of the first name.
        {"\xEF\xBB\xBF" + crlf({"IBM", "KO"}), "\"IBM\"KO\""},
        {"\xEF\xBB\xBF", "\""},
        {crlf({"IBM", "\xEF\xBB\xBFKO"}), "\"IBM\"\xEF\xBB\xBFKO\""},
    };
    for (auto& c : cases)
        EXPECT_BYTES(c.control + "\r\n", convert(c.tickers)) << harness::show(c.tickers);
}

TEST(Listprep, ClosesALineOnceItGrowsPast245Characters) {
    // Names of four characters make pieces of five.
    std::string pieces;
    for (int i = 0; i < 50; ++i)
        pieces += "\"" + std::to_string(1000 + i);
    // 49 pieces of 5 are exactly 245 characters, which is not yet past the limit, so the closing
    // quote follows on the same line.
    std::string first49 = pieces.substr(0, 245);
    EXPECT_BYTES(first49 + "\"\r\n", convert(names(49)));
    // The 50th piece makes 250 characters and closes the line. With no name left, the next line
    // holds the closing quote alone; a 51st name would open it.
    EXPECT_BYTES(pieces + "\"\r\n\"\r\n", convert(names(50)));
    EXPECT_BYTES(pieces + "\"\r\n\"1050\"\r\n", convert(names(51)));
}

TEST(Listprep, NamedTickerListAndMessages) {
    harness::scratch dir;
    auto r = harness::run(dir, "listprep", {});
    EXPECT_EQ(r.status, 1);
    EXPECT_BYTES(crlf(intro) + crlf({"  Error, input file not found.  See the docs."}), r.out);
    EXPECT_FALSE(dir.has("RORORUDA.LST"));

    dir.put("MINE", crlf({"KO"}));
    // The two lists differ, so the KO in the result shows that the first argument was read and not
    // the default list.
    dir.put("RORORUDA", crlf({"IBM"}));
    r = harness::run(dir, "listprep", {"MINE", "RORORUDA"});
    EXPECT_EQ(r.status, 0);
    EXPECT_BYTES(completed, r.out);
    EXPECT_BYTES(crlf({"\"KO\""}), dir.get("RORORUDA.LST"));
}

TEST(Listprep, RefusesToConvertTheControlListIntoItself) {
    harness::scratch dir;
    dir.put("RORORUDA.LST", crlf({"IBM"}));
    // The leading "./" spells the path differently from the output's plain name, yet it must still
    // be refused, and the file must keep its bytes.
    auto r = harness::run(dir, "listprep", {"./RORORUDA.LST"});
    EXPECT_EQ(r.status, 1);
    EXPECT_BYTES(crlf(intro) + crlf({"  Error, the ticker list cannot be RORORUDA.LST itself."}),
                 r.out);
    EXPECT_EQ(dir.get("RORORUDA.LST"), crlf({"IBM"}));
}

TEST(Listprep, WorkflowIntoWinnowerWithLfTickerList) {
    harness::scratch dir;
    // SILICON is cut to SILICO on the way, so winnower picks the SILICO quote and leaves the
    // SILICON one. ATT stays out although it contains T.
    dir.put("RORORUDA", "IBM\nT\nGE\nSILICON\n");
    dir.put("QUOTES", crlf({"\"ATT\",\"1\"", "\"GE\",\"2\"", "\"IBM\",\"3\"", "\"SILICO\",\"4\"",
                            "\"SILICON\",\"5\"", "\"T\",\"6\""}));
    EXPECT_EQ(harness::run(dir, "listprep", {}).status, 0);
    EXPECT_EQ(harness::run(dir, "winnower", {"QUOTES"}).status, 0);
    EXPECT_BYTES(
        crlf({"\"GE\",\"2\"", "\"IBM\",\"3\"", "\"SILICO\",\"4\"", "\"T\",\"6\"", "\"ZZZZ\""}),
        dir.get("!PICKED"));
}

}  // namespace
