// revalue through the built program: the values it writes into a holdings
// file, the lines it leaves and tells, the report of -r with its rates,
// the options, and the in-place rewrite under faults and signals.  Files
// and messages are compared byte for byte.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <sstream>

#include "faults.h"
#include "harness.h"

namespace {

using harness::crlf;
using names = std::vector<std::string>;

// Every test that checks messages goes through here, so the error stream is captured whatever the
// caller asked for. The options come by value: setting the flag changes this call's copy and not
// the options a test built.
harness::run_result run(const harness::scratch& dir, const std::vector<std::string>& args,
                        harness::run_options options = {}) {
    options.capture_err = true;
    return harness::run(dir, "revalue", args, options);
}

// Options that feed the given text to the program's standard input, for the runs in which "-"
// stands for a file.
harness::run_options given(const std::string& input) {
    harness::run_options options;
    options.input = input;
    return options;
}

// Reads in binary mode so that CR LF and other bytes arrive unchanged for the byte comparisons. A
// file that cannot be opened gives an empty string and no error here, so a test must notice an
// empty sample by itself.
std::string source_file(const std::string& path) {
    std::ifstream in(std::string(TOOLS_SOURCE_DIR) + "/" + path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string right(const std::string& text, size_t width) {
    // The comparison comes before the subtraction because sizes are unsigned: a text wider than
    // the column would wrap to a huge count of blanks. Such a text is returned whole and pushes
    // the rest of the line to the right.
    return std::string(width > text.size() ? width - text.size() : 0, ' ') + text;
}

// A holding line: the three words in columns 1 to 27, the cost in 28 to 33
// and the value in 39 to 44.
std::string holding(const std::string& words, const std::string& cost, const std::string& value) {
    std::string head = words;
    // resize cuts as well as pads, so words past column 27 would be lost without notice; tests
    // with longer or oddly placed words write their lines out in full.
    head.resize(27, ' ');
    // 27 columns of words, 6 of cost, 5 blanks and 6 of value make 44. An empty cost or value
    // becomes six blanks, so the line is 44 long even without a value, and text added to it starts
    // at column 45.
    return head + right(cost, 6) + "     " + right(value, 6);
}

// Quote files are built with plain LF ends, while most holdings in these tests go through crlf.
// Each line gets its end, the last one too.
std::string csv(const std::vector<std::string>& lines) {
    std::string text;
    for (const auto& line : lines)
        text += line + "\n";
    return text;
}

// Every holding line of the samples with its value columns blank.
std::string without_values(const std::string& holdings) {
    std::string out;
    std::istringstream in(holdings);
    for (std::string line; std::getline(in, line);) {
        // getline splits at LF, so the CR is still part of the line and a holding of 44 columns
        // has size 45. The size is tested first, which keeps line[43], the last value column,
        // within the string. A digit there marks a value, as values are set flush right.
        if (line.size() >= 45 && std::isdigit(static_cast<unsigned char>(line[43])) &&
            line.compare(0, 5, "Stock") != 0)
            line.replace(38, 6, "      ");
        // Puts back the LF that getline took. The CR was never removed, so the line end is again
        // CR LF. A text without a last line end would gain an LF here.
        out += line + "\n";
    }
    return out;
}

// ---------------------------------------------------------------------------
// The samples

// The daily step: the values of the samples' holdings come back to the
// unit from the day's listing, a second run gives the same file, and
// gaintotal then totals them.
TEST(Revalue, TheSamplesHoldingsGetTheirValuesFromTheListing) {
    const std::string samples = source_file("samples/HOLDINGS.TXT");
    const std::string blank = without_values(samples);
    // If blanking changed nothing, a program that wrote no values would pass as well. This also
    // stops the test when the sample could not be read, since both strings are then empty.
    ASSERT_NE(blank, samples);
    harness::scratch dir;
    dir.put("HOLDINGS.TXT", blank);
    dir.put("QUOTES.TXT", source_file("samples/QUOTES.TXT"));
    auto r = run(dir, {"HOLDINGS.TXT", "QUOTES.TXT"});
    EXPECT_EQ(r.status, 0);
    EXPECT_BYTES("", r.err);
    EXPECT_BYTES("", r.out);
    EXPECT_EQ("", harness::difference(samples, dir.get("HOLDINGS.TXT")));
    // The backup is the content from just before the run, here the holdings without values.
    EXPECT_EQ("", harness::difference(blank, dir.get("HOLDINGS.TXT.bak")));

    // This run starts from a file that already has values, so it shows that they are replaced by
    // the same bytes. The backup moves on with it: it now holds the valued file, and the blank one
    // is gone.
    r = run(dir, {"HOLDINGS.TXT", "QUOTES.TXT"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ("", harness::difference(samples, dir.get("HOLDINGS.TXT")));
    EXPECT_EQ("", harness::difference(samples, dir.get("HOLDINGS.TXT.bak")));

    // Works on the file revalue has just written, so it also shows that gaintotal can read it. The
    // gain is 156800 - 140890 = 15910, and 15910 / 140890 is 11.29 %, which the expected line
    // gives as 11.2, cut and not rounded.
    auto totalled = harness::run(dir, "gaintotal", {"HOLDINGS.TXT"});
    EXPECT_EQ(totalled.status, 0);
    EXPECT_EQ(
        "", harness::difference(samples + crlf({"Totals                      140890      156800",
                                                "15910  total loss/gain", "11.2 percentage gain"}),
                                dir.get("HOLDINGS.TXT")));
    // Two backups with different names: revalue adds ".bak" to the whole name, while gaintotal
    // puts it in place of the extension. Neither overwrites the other's, and no temporary file
    // remains.
    EXPECT_EQ(dir.names(),
              (names{"HOLDINGS.TXT", "HOLDINGS.TXT.bak", "HOLDINGS.bak", "QUOTES.TXT"}));
}

// The README shows the report of the samples as revalue prints it.
TEST(Revalue, TheReadmeShowsTheSamplesReport) {
    harness::scratch dir;
    dir.put("HOLDINGS.TXT", source_file("samples/HOLDINGS.TXT"));
    dir.put("QUOTES.TXT", source_file("samples/QUOTES.TXT"));
    auto r = run(dir, {"-r", "HOLDINGS.TXT", "QUOTES.TXT"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_BYTES("", r.err);
    const std::string readme = source_file("README.md");
    // The prompt line and the whole output must stand in the README as one unbroken piece. A
    // change to the report's layout or to the samples therefore needs the README changed with it.
    EXPECT_NE(readme.find("$ revalue -r HOLDINGS.TXT QUOTES.TXT\n" + r.out), std::string::npos)
        << "the README does not show this report:\n"
        << r.out;
    std::istringstream lines(r.out);
    for (std::string line; std::getline(lines, line);)
        EXPECT_LE(line.size(), 100u) << line;
    dir.put("old.csv", "symbol,date,price\nLONGNAME,2026-12-18,12.5\n");
    // The added holding has an 8-character name and a price from old.csv alone: 1250 shares at
    // 12.5 are worth 15625, against a cost of 12000.
    dir.put("HOLDINGS.TXT", source_file("samples/HOLDINGS.TXT") +
                                crlf({holding("LONGNAME 1250 2025-12-01", "12000", "")}));
    // A stale close puts the price date in a column: the table still fits
    // 100 columns with a name of 8 characters.
    r = run(dir, {"-r", "HOLDINGS.TXT", "QUOTES.TXT", "old.csv"});
    EXPECT_EQ(r.status, 0);
    std::istringstream wider(r.out);
    for (std::string line; std::getline(wider, line);)
        EXPECT_LE(line.size(), 100u) << line;
    // Proves that the wider table was really printed. Without the extra column the width check
    // above would pass without having tested the case it is for.
    EXPECT_NE(r.out.find("Price date"), std::string::npos) << r.out;
}

// ---------------------------------------------------------------------------
// Each line

const std::string day_quotes = csv({
    "symbol,date,price",
    "HALF,2026-12-21,2.5",
    "EIGHTH,2026-12-21,0.125",
    "IBM,2026-12-21,40 13/16",
    "THIRD,2026-12-21,12 2/3",
    "OLD,2026-12-18,10",
    "BIG,2026-12-21,100",
    "NEAR,2026-12-21,999999.5",
    "JUST,2026-12-21,999999.49",
});

// A line of a holdings file, alone in the file, by CR LF: what it becomes,
// what is told and the exit status.
TEST(Revalue, EachHoldingLineGetsItsValueOrIsLeftAndTold) {
    // One line with all that is expected of it. The status tells apart two kinds of line left
    // alone: a holding that could not be given its value makes the run end with 1, while a line
    // that is no holding leaves it at 0, even when it is told. A stale close also counts as
    // success.
    struct line_case {
        const char* what;
        std::string line;
        std::string expected;  // empty: the line stays as it is
        std::string told;      // after "revalue: H.TXT:1: "
        int status;
    };
    // Starts at column 45 when added to a holding, so it shows that a value is written over its
    // six columns and does not shift what follows.
    const std::string tail = "  bought on a tip";
    // The values are shares times price, rounded to the unit: 1 x 2.5 gives 3, 3 x 2.5 = 7.5 gives
    // 8, 4 x 0.125 = 0.5 gives 1, and 100 x 40 13/16 = 4081.25 gives 4081. The limit is tested
    // after rounding: 999999.49 becomes 999999 and fits, 999999.5 becomes 1000000 and does not.
    // Columns count, not blanks: in 20261201123456 the date ends at column 27 and the cost begins
    // at 28.
    const line_case cases[] = {
        {"a half rounds away from zero", holding("HALF 1 12/01/25", "2", ""),
         holding("HALF 1 12/01/25", "2", "3"), "", 0},
        {"three halves", holding("HALF 3 12/01/25", "7", ""), holding("HALF 3 12/01/25", "7", "8"),
         "", 0},
        {"a half of one", holding("EIGHTH 4 12/01/25", "1", "0"),
         holding("EIGHTH 4 12/01/25", "1", "1"), "", 0},
        {"under a half", holding("THIRD 3 12/01/25", "30", "99"),
         holding("THIRD 3 12/01/25", "30", "38"), "", 0},
        {"a fraction", holding("IBM 100 03/14/23", "4252", "1"),
         holding("IBM 100 03/14/23", "4252", "4081"), "", 0},
        {"decimal shares", holding("IBM 12.5 2023-03-14", "500", ""),
         holding("IBM 12.5 2023-03-14", "500", "510"), "", 0},
        {"decimal shares to a half", holding("HALF .2 20230314", "1", ""),
         holding("HALF .2 20230314", "1", "1"), "", 0},
        {"a date with a month name", holding("IBM 1 14-Mar-23", "40", ""),
         holding("IBM 1 14-Mar-23", "40", "41"), "", 0},
        {"tabs part the words", holding("IBM\t1\t14-Mar-23", "40", ""),
         holding("IBM\t1\t14-Mar-23", "40", "41"), "", 0},
        {"a value of 999,999", holding("JUST 1 12/01/25", "1", ""),
         holding("JUST 1 12/01/25", "1", "999999"), "", 0},
        {"a number in the value columns is replaced", holding("IBM 1 12/01/25", "40", "-12"),
         holding("IBM 1 12/01/25", "40", "41"), "", 0},
        {"a hexadecimal number too", holding("IBM 1 12/01/25", "40", "$FF"),
         holding("IBM 1 12/01/25", "40", "41"), "", 0},
        {"what follows column 44 stays", holding("IBM 1 12/01/25", "40", "7") + tail,
         holding("IBM 1 12/01/25", "40", "41") + tail, "", 0},
        {"columns 34 to 38 stay", "IBM 1 12/01/25                 40 xx  ",
         "IBM 1 12/01/25                 40 xx      41", "", 0},
        {"a line that ends with the cost is padded", "IBM 1 12/01/25                 40",
         holding("IBM 1 12/01/25", "40", "41"), "", 0},
        {"a line that ends in the value columns", "IBM 1 12/01/25                 40        3",
         holding("IBM 1 12/01/25", "40", "41"), "", 0},
        {"a stale close is used and told", holding("OLD 100 12/01/25", "900", ""),
         holding("OLD 100 12/01/25", "900", "1000"),
         "OLD: the latest close is of 2026-12-18, the files go to 2026-12-21", 0},
        {"no price", holding("GONE 5 12/01/25", "900", "777"), "",
         "GONE: no price in the files: left as it is", 1},
        {"a value of a million", holding("BIG 10000 12/01/25", "900", "777"), "",
         "BIG: value 1000000 does not fit columns 39-44: left as it is", 1},
        {"a value that rounds to a million", holding("NEAR 1 12/01/25", "900", ""), "",
         "NEAR: value 1000000 does not fit columns 39-44: left as it is", 1},
        {"text in the value columns", holding("IBM 1 12/01/25", "40", "n/a"), "",
         "IBM: columns 39-44 hold \"   n/a\", not a number: left as it is", 1},
        {"a number with a blank inside", holding("IBM 1 12/01/25", "40", "12 345"), "",
         "IBM: columns 39-44 hold \"12 345\", not a number: left as it is", 1},
        // Not holdings: copied as they stand.
        {"shares with a separator", holding("IBM 1,000 12/01/25", "40", "1"), "",
         "not a holding (shares or date not read): left as it is", 0},
        {"no date", holding("IBM 100 13/45/25", "40", "1"), "",
         "not a holding (shares or date not read): left as it is", 0},
        {"a fourth word", holding("IBM 100 12/01/25 lot", "40", "1"), "",
         "not a holding (shares or date not read): left as it is", 0},
        {"two words", holding("IBM 100", "40", "1"), "",
         "not a holding (shares or date not read): left as it is", 0},
        {"a date that touches the cost", "IBM 1              20261201123456     1",
         "IBM 1              20261201123456         41", "", 0},
        {"no cost", holding("IBM 100 12/01/25", "", "1"), "", "", 0},
        {"the heading", "Stock   Shares  Bought       Cost      Value", "", "", 0},
        {"gaintotal's totals", "Totals                      140890      156800", "", "", 0},
        {"gaintotal's difference", "15910  total loss/gain", "", "", 0},
        {"an empty line", "", "", "", 0},
    };
    // A fresh directory for each case, so that a backup or a changed file of one case cannot make
    // the next one pass.
    for (const auto& c : cases) {
        harness::scratch dir;
        dir.put("H.TXT", crlf({c.line}));
        dir.put("q.csv", day_quotes);
        auto r = run(dir, {"H.TXT", "q.csv"});
        EXPECT_EQ(r.status, c.status) << c.what;
        // The file has a single line, so a message can name no line but 1. Where nothing is told,
        // the error stream must be empty and not just lack this text.
        EXPECT_BYTES(c.told.empty() ? "" : "revalue: H.TXT:1: " + c.told + "\n", r.err) << c.what;
        EXPECT_BYTES(crlf({c.expected.empty() ? c.line : c.expected}), dir.get("H.TXT")) << c.what;
        // The backup is expected in every case, also where the line stays as it is: revalue makes
        // it whether or not a value changed.
        EXPECT_BYTES(crlf({c.line}), dir.get("H.TXT.bak")) << c.what;
    }
}

// Every line keeps its bytes and its own line end; only the value columns
// of the holdings change.
TEST(Revalue, EveryOtherByteIsCopiedAsItStands) {
    const std::string ibm = holding("IBM 1 12/01/25", "40", "");
    const std::string valued = holding("IBM 1 12/01/25", "40", "41");
    // Longer than any usual line buffer. One case has it as a line of its own, another puts it
    // right behind a holding, where the value must still land in columns 39 to 44.
    const std::string long_note(100000, 'n');
    const char odd_bytes[] = "notes \x01\xff\x00 \t end";  // a NUL byte among them
    // The length is given because a string made from the bare pointer would end at the NUL byte.
    // sizeof also counts the zero that closes the literal, hence the 1 taken off.
    const std::string odd(odd_bytes, sizeof odd_bytes - 1);
    struct copy_case {
        const char* what;
        std::string content;
        std::string expected;
    };
    // The line end is tested per line, not per file: the mixed case has CR LF, LF and none at all
    // in one file. A last line without an end must not gain one, whether it is a note or a holding
    // whose value is filled in.
    const copy_case cases[] = {
        {"CR LF", crlf({"HEAD", ibm, "", odd, ibm}), crlf({"HEAD", valued, "", odd, valued})},
        {"LF", "HEAD\n" + ibm + "\n\n" + odd + "\n", "HEAD\n" + valued + "\n\n" + odd + "\n"},
        {"a lone CR", "HEAD\r" + ibm + "\r", "HEAD\r" + valued + "\r"},
        {"no last line end after a note", ibm + "\n" + odd, valued + "\n" + odd},
        {"no last line end after a holding", "HEAD\r\n" + ibm, "HEAD\r\n" + valued},
        {"mixed", ibm + "\r\n" + ibm + "\n" + ibm, valued + "\r\n" + valued + "\n" + valued},
        {"a long line", crlf({long_note, ibm + long_note}), crlf({long_note, valued + long_note})},
        {"nothing", "", ""},
    };
    for (const auto& c : cases) {
        harness::scratch dir;
        dir.put("H.TXT", c.content);
        dir.put("q.csv", day_quotes);
        auto r = run(dir, {"H.TXT", "q.csv"});
        EXPECT_EQ(r.status, 0) << c.what;
        // None of these lines may draw a message: the heading, the odd bytes and the long note are
        // copied without a word.
        EXPECT_BYTES("", r.err) << c.what;
        EXPECT_EQ("", harness::difference(c.expected, dir.get("H.TXT"))) << c.what;
        EXPECT_EQ("", harness::difference(c.content, dir.get("H.TXT.bak"))) << c.what;
    }
}

// A Ctrl-Z ends a holdings file: rewriting it would lose what follows, so
// it is told and the file is left; the report only tells it.
TEST(Revalue, ACtrlZLeavesTheFileAsItIs) {
    const std::string content = crlf({holding("IBM 1 12/01/25", "40", "")}) + "\x1a" + "more\r\n";
    harness::scratch dir;
    dir.put("H.TXT", content);
    dir.put("q.csv", day_quotes);
    auto r = run(dir, {"H.TXT", "q.csv"});
    EXPECT_EQ(r.status, 1);
    EXPECT_BYTES(
        "revalue: H.TXT:2: a Ctrl-Z ends the file here: not rewritten, as it and what "
        "follows would be lost\n",
        r.err);
    EXPECT_BYTES(content, dir.get("H.TXT"));
    // No H.TXT.bak in the list: the refusal comes before a backup is made, not after.
    EXPECT_EQ(dir.names(), (names{"H.TXT", "q.csv"}));
    // The same file and prices, now only read. Nothing can be lost, so the status is 0 and the
    // message leaves out the part about rewriting.
    r = run(dir, {"-r", "-f", "csv", "H.TXT", "q.csv"});
    EXPECT_EQ(r.status, 0);
    EXPECT_BYTES("revalue: H.TXT:2: a Ctrl-Z ends the file here\n", r.err);
    // The line feed in front ties the match to the start of a line. The holding above the Ctrl-Z
    // is still reported, at 40 13/16 = 40.8125.
    EXPECT_NE(r.out.find("\nIBM,1,2025-12-01,40,40.8125,"), std::string::npos) << r.out;
}

// ---------------------------------------------------------------------------
// Which close

TEST(Revalue, AsOfTakesTheLatestCloseOnOrBeforeTheDate) {
    // The dates are out of order: the close of the 22nd stands before those of the 21st. Taking
    // the last line of a symbol would give 41.5 where 42 is due, so the choice has to go by date,
    // and by position only within one date.
    const std::string quotes = csv({
        "symbol,date,price",
        "IBM,2026-12-18,40",
        "IBM,2026-12-22,42",
        "IBM,2026-12-21,41",
        "IBM,2026-12-21,41.5",  // the later line of one date counts
        "KO,2026-12-21,10",
    });
    const std::string ibm = holding("IBM 100 12/01/25", "4000", "");
    const std::string ko = holding("KO 10 12/01/25", "100", "");
    // A holding that gets no price does not hold back the others: with -a 2026-12-20 IBM gets its
    // value while KO is told and left, and the status is 1.
    struct as_of_case {
        std::vector<std::string> options;
        std::string ibm_value, ko_value;  // empty: left as it is
        std::string told;
        int status;
    };
    // The date given with -a also limits how far the files are taken to go. Up to the 22nd, KO's
    // close of the 21st is stale and told; up to the 21st it is the latest there is, and nothing
    // is told. IBM at 100 shares shows which close was used: 42 gives 4200, 41.5 gives 4150 and 40
    // gives 4000.
    const as_of_case cases[] = {
        {{},
         "4200",
         "100",
         "revalue: H.TXT:2: KO: the latest close is of 2026-12-21, the files go to 2026-12-22\n",
         0},
        {{"-a", "2026-12-22"},
         "4200",
         "100",
         "revalue: H.TXT:2: KO: the latest close is of 2026-12-21, the files go to 2026-12-22\n",
         0},
        {{"-a", "12/21/2026"}, "4150", "100", "", 0},
        {{"-a", "2026-12-20"},
         "4000",
         "",
         "revalue: H.TXT:2: KO: no price on or before 2026-12-20: left as it is\n",
         1},
        {{"-a", "2026-12-01"},
         "",
         "",
         "revalue: H.TXT:1: IBM: no price on or before 2026-12-01: left as it is\n"
         "revalue: H.TXT:2: KO: no price on or before 2026-12-01: left as it is\n",
         1},
    };
    for (const auto& c : cases) {
        harness::scratch dir;
        dir.put("H.TXT", crlf({ibm, ko}));
        dir.put("q.csv", quotes);
        // The options come first and the two file names after them; an empty list of options gives
        // the plain command.
        std::vector<std::string> args = c.options;
        args.insert(args.end(), {"H.TXT", "q.csv"});
        auto r = run(dir, args);
        const std::string what = testing::PrintToString(c.options);
        EXPECT_EQ(r.status, c.status) << what;
        EXPECT_BYTES(c.told, r.err) << what;
        EXPECT_BYTES(
            crlf({c.ibm_value.empty() ? ibm : holding("IBM 100 12/01/25", "4000", c.ibm_value),
                  c.ko_value.empty() ? ko : holding("KO 10 12/01/25", "100", c.ko_value)}),
            dir.get("H.TXT"))
            << what;
    }
}

// Each file's prices count, in the order given: a later file's close of the
// same date replaces an earlier one's.
TEST(Revalue, EveryFileIsReadAndAFailedOneLeavesTheHoldings) {
    const std::string content = crlf({holding("IBM 100 12/01/25", "4000", "")});
    harness::scratch dir;
    dir.put("H.TXT", content);
    dir.put("a.csv", "IBM,2026-12-21,40\n");
    dir.put("b.csv", "IBM,2026-12-21,41\n");
    // "-" among the quote files is the standard input. Its close is of a later date than the one
    // in a.csv, so 100 x 42 = 4200 is written.
    auto r = run(dir, {"H.TXT", "a.csv", "-"}, given("IBM,2026-12-22,42\n"));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_BYTES(crlf({holding("IBM 100 12/01/25", "4000", "4200")}), dir.get("H.TXT"));
    // Both files have a close of the same date, and a.csv is named last, so its 40 counts and not
    // the 41 of b.csv. The holdings still hold 4200 from the run before, so 4000 can only come
    // from this one.
    r = run(dir, {"H.TXT", "b.csv", "a.csv"});
    EXPECT_BYTES(crlf({holding("IBM 100 12/01/25", "4000", "4000")}), dir.get("H.TXT"));

    // A file that cannot be read: the prices are not all there, nothing is
    // rewritten.
    dir.put("H.TXT", content);
    // The runs above left a backup. It has to go first, or the list of names below could not show
    // that the failed run made none.
    unlink(dir.at("H.TXT.bak").c_str());
    // a.csv is readable and has a price for the holding, yet it is not used: one unreadable quote
    // file is enough to stop the rewrite.
    r = run(dir, {"H.TXT", "a.csv", "gone.csv"});
    EXPECT_EQ(r.status, 1);
    EXPECT_BYTES(
        "revalue: gone.csv: No such file or directory\n"
        "revalue: H.TXT: not rewritten, as a quote file could not be read\n",
        r.err);
    EXPECT_BYTES(content, dir.get("H.TXT"));
    EXPECT_EQ(dir.names(), (names{"H.TXT", "a.csv", "b.csv"}));
}

// todecimal's listing cuts its hundredths: it is no quote file, and the
// holdings get no price from it.  A file of lines of which none gives a
// price is a failure, and nothing is rewritten.
TEST(Revalue, TheDecimalListingGivesNoPrice) {
    harness::scratch dir;
    dir.put("HOLDINGS.TXT", source_file("samples/HOLDINGS.TXT"));
    dir.put("QUOTES.TXT", source_file("samples/QUOTES.TXT"));
    // Writes !QUOTES.TXT, the file given as the quote file below. The test stops if this step
    // fails, since revalue would then complain of a missing file instead.
    ASSERT_EQ(harness::run(dir, "todecimal", {"QUOTES.TXT"}).status, 0);
    // With -q the lines without a price are told as one count for the file. That none of them gave
    // a price is what makes the file count as unreadable, and the third message follows from it.
    auto r = run(dir, {"-q", "HOLDINGS.TXT", "!QUOTES.TXT"});
    EXPECT_EQ(r.status, 1);
    EXPECT_BYTES("revalue: !QUOTES.TXT: 3000 lines gave no price\n"
                 "revalue: !QUOTES.TXT: no line gave a price\n"
                 "revalue: HOLDINGS.TXT: not rewritten, as a quote file could not be read\n",
                 r.err);
    EXPECT_BYTES(source_file("samples/HOLDINGS.TXT"), dir.get("HOLDINGS.TXT"));
}

// ---------------------------------------------------------------------------
// The report

// Hand-computed: 100 doubling in 730 days is sqrt(2) - 1 = 41.42 % a year.
// Two holdings a year apart, 100 growing to 150 in two years and 200 to
// 180 in one: (150/100)^(1/2) - 1 = 22.47 %, -10.00 %, and the total's one
// rate r of 100 (1 + r)^2 + 200 (1 + r) = 330: r = sqrt(4.3) - 2 = 7.36 %.
TEST(Revalue, TheReportsRatesAreThoseComputedByHand) {
    struct report_case {
        const char* what;
        std::vector<std::string> holdings;
        std::string quotes;
        std::vector<std::string> args;
        std::string out;
    };
    // Amounts are rounded for print only. 3 x 33.335 = 100.005 prints as 100.01 with a gain of
    // 0.01, but the total's percentage is 0.005 of 200, 0.0025 %, and prints as 0.00%; the rounded
    // 0.01 would have given 0.01%. Days run to the holding's own close: 362 to 2026-12-18, though
    // the files go to the 21st. A holding of less than 365 days has no yearly rate, and one
    // without a price is left out of the total, its cost too.
    const report_case cases[] = {
        {"doubling in 730 days",
         {holding("DBL 1 2024-12-21", "100", "")},
         "DBL,2026-12-21,200\n",
         {"-r"},
         "Holdings at the closes of 2026-12-21\n"
         "\n"
         "Stock  Shares  Bought      Cost   Price   Value    Gain   Gain %  Days  Yearly\n"
         "DBL         1  2024-12-21   100  200.00  200.00  100.00  100.00%   730  41.42%\n"
         "Total                       100          200.00  100.00  100.00%        41.42%\n"},
        {"two holdings a year apart",
         {holding("A 1 2024-12-21", "100", ""), holding("B 1 2025-12-21", "200", "")},
         "A,2026-12-21,150\nB,2026-12-21,180\n",
         {"-r", "-f", "csv"},
         "stock,shares,bought,cost,price,price_date,value,gain,gain_percent,days,yearly_percent\n"
         "A,1,2024-12-21,100,150.00,2026-12-21,150.00,50.00,50.00,730,22.47\n"
         "B,1,2025-12-21,200,180.00,2026-12-21,180.00,-20.00,-10.00,365,-10.00\n"
         "Total,,,300,,2026-12-21,330.00,30.00,10.00,,7.36\n"},
        {"under a year, and a holding without a price",
         {holding("A 2 2026-01-01", "100", ""), holding("GONE 1 2020-01-01", "5", "")},
         "A,2026-12-21,49.995\n",
         {"-r"},
         "Holdings at the closes of 2026-12-21\n"
         "\n"
         "Stock  Shares  Bought      Cost   Price  Value   Gain  Gain %  Days  Yearly\n"
         "A           2  2026-01-01   100  49.995  99.99  -0.01  -0.01%   354\n"
         "GONE        1  2020-01-01     5\n"
         "Total                       100          99.99  -0.01  -0.01%\n"},
        {"closes of two dates",
         {holding("A 3 2025-12-21", "100", ""), holding("B 1 2025-12-21", "100", "")},
         "A,2026-12-18,33.335\nB,2026-12-21,100\n",
         {"-r"},
         "Holdings\n"
         "\n"
         "Stock  Shares  Bought      Cost   Price  Price date   Value  Gain  Gain %  Days  Yearly\n"
         "A           3  2025-12-21   100  33.335  2026-12-18  100.01  0.01   0.01%   362\n"
         "B           1  2025-12-21   100  100.00  2026-12-21  100.00  0.00   0.00%   365   0.00%\n"
         "Total                       200          2026-12-21  200.01  0.01   0.00%         "
         "0.00%\n"},
    };
    for (const auto& c : cases) {
        harness::scratch dir;
        dir.put("H.TXT", crlf(c.holdings));
        dir.put("q.csv", c.quotes);
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"H.TXT", "q.csv"});
        auto r = run(dir, args);
        EXPECT_BYTES(c.out, r.out) << c.what;
        // The report writes no file: there is no backup and no temporary file, and the holdings
        // below keep their bytes.
        EXPECT_EQ(dir.names(), (names{"H.TXT", "q.csv"})) << c.what;
        EXPECT_BYTES(crlf(c.holdings), dir.get("H.TXT")) << c.what;
    }
}

// ---------------------------------------------------------------------------
// The command line

TEST(Revalue, WrongCommandLinesAreToldWithTheUsage) {
    const std::string usage =
        "usage: revalue [-q] [-a DATE] [-c CURRENCY] [-d DATE] [-s SYMBOL]\n"
        "               HOLDINGS FILE ...\n"
        "       revalue -r [-f text|csv] [-q] [-a DATE] [-c CURRENCY] [-d DATE]\n"
        "               [-s SYMBOL] HOLDINGS FILE ...\n"
        "       revalue --help | --version\n";
    struct usage_case {
        std::vector<std::string> args;
        std::string message;
    };
    // Some of these depend on -r: -f is refused without it, and "-" as the holdings file is
    // refused without it but allowed with it, unless a quote file is "-" too.
    const usage_case cases[] = {
        {{}, "no holdings file"},
        {{"H.TXT"}, "no quote file"},
        {{"-f", "csv", "H.TXT", "q.csv"}, "-f: the format of the report, with -r"},
        {{"-r", "-f", "xml", "H.TXT", "q.csv"}, "-f: not a format (text or csv): xml"},
        {{"-a", "2026-13-01", "H.TXT", "q.csv"}, "-a: not a date: 2026-13-01"},
        {{"-a"}, "option needs an argument: -a"},
        {{"-x", "H.TXT", "q.csv"}, "unknown option: -x"},
        {{"-", "q.csv"}, "-: the standard input cannot be rewritten; -r reports it"},
        {{"-r", "-", "-"}, "-: the standard input named twice"},
    };
    for (const auto& c : cases) {
        harness::scratch dir;
        // Both files exist and are good, so a failure can come from the command line alone. A run
        // that went on in spite of the error would show as a new backup in the list of names.
        dir.put("H.TXT", crlf({holding("IBM 1 12/01/25", "40", "")}));
        dir.put("q.csv", day_quotes);
        auto r = run(dir, c.args);
        EXPECT_EQ(r.status, 1) << c.message;
        // The message comes first and the whole usage after it, both on the error stream; the
        // standard output stays empty.
        EXPECT_BYTES("revalue: " + c.message + "\n" + usage, r.err);
        EXPECT_BYTES("", r.out);
        EXPECT_EQ(dir.names(), (names{"H.TXT", "q.csv"})) << c.message;
    }
}

// The holdings of the report may come from the standard input.
TEST(Revalue, TheReportReadsHoldingsFromTheStandardInput) {
    harness::scratch dir;
    dir.put("q.csv", day_quotes);
    auto r = run(
        dir, {"-r", "-f", "csv", "-", "q.csv"},
        given(crlf({holding("IBM 2 12/01/25", "40", ""), holding("GONE 1 12/01/25", "1", "")})));
    // The report is printed in full and the status is still 1, because one holding has no price.
    // The message names the standard input as "-".
    EXPECT_EQ(r.status, 1);
    EXPECT_BYTES("revalue: -:2: GONE: no price in the files: left out of the total\n", r.err);
    // 2 x 40.8125 = 81.625 prints as 81.63 and the gain of 41.625 as 41.63, which is 104.06 % of
    // the cost of 40. Over 385 days that is 2.040625^(365/385) - 1 = 96.64 % a year. The total's
    // cost is 40, not 41, as the holding without a price does not count.
    EXPECT_BYTES(
        "stock,shares,bought,cost,price,price_date,value,gain,gain_percent,days,yearly_percent\n"
        "IBM,2,2025-12-01,40,40.8125,2026-12-21,81.63,41.63,104.06,385,96.64\n"
        "GONE,1,2025-12-01,1,,,,,,,\n"
        "Total,,,40,,2026-12-21,81.63,41.63,104.06,,96.64\n",
        r.out);
}

// ---------------------------------------------------------------------------
// The in-place rewrite: the toolkit's routine, in revalue's own words

const std::string former = crlf({"HOLDINGS", holding("IBM 100 12/01/25", "4000", "")});
// What a successful rewrite makes of the former content: 100 x 40 13/16 = 4081.25, written as
// 4081.
const std::string valued = crlf({"HOLDINGS", holding("IBM 100 12/01/25", "4000", "4081")});

// The start of the rewrite tests: three files, with a backup whose text differs from the former
// and from the new content. A test can thus tell a backup left alone from one that was replaced.
void put_former(const harness::scratch& dir) {
    dir.put("H.TXT", former);
    dir.put("H.TXT.bak", "older backup");
    dir.put("q.csv", day_quotes);
}

TEST(Revalue, FilesThatCannotBeRewrittenAreToldAndLeft) {
    struct refusal_case {
        const char* what;
        std::string name;
        std::string told;
    };
    const refusal_case cases[] = {
        {"no such file", "NOPE.TXT", "NOPE.TXT: No such file or directory"},
        {"a directory", "adir", "adir: not a regular file"},
        {"its own backup", "OWN", "OWN: is its own backup"},
    };
    for (const auto& c : cases) {
        harness::scratch dir;
        put_former(dir);
        mkdir(dir.at("adir").c_str(), 0777);
        dir.put("OWN", former);
        // A hard link makes OWN and OWN.bak two names of one file. The former content could not be
        // kept under the second name while the first is rewritten, so the run must refuse.
        ASSERT_EQ(link(dir.at("OWN").c_str(), dir.at("OWN.bak").c_str()), 0);
        // Taken after the setup and before the run; the same list afterwards shows that a refused
        // run left neither a backup nor a temporary file.
        const names all = dir.names();
        auto r = run(dir, {c.name, "q.csv"});
        EXPECT_EQ(r.status, 1) << c.what;
        EXPECT_BYTES("revalue: " + c.told + "\n", r.err) << c.what;
        EXPECT_EQ(dir.names(), all) << c.what;
        EXPECT_BYTES(former, dir.get("H.TXT")) << c.what;
        EXPECT_EQ(dir.get("H.TXT.bak"), "older backup") << c.what;
    }
    // The backup name is the whole name and ".bak"; a link is followed.
    harness::scratch dir;
    put_former(dir);
    ASSERT_EQ(symlink("H.TXT", dir.at("LINK").c_str()), 0);
    // The new content arrives as a new file that takes over the name, so the permissions have to
    // be carried across. 0640 is unlike the usual default and would show it if they were not.
    chmod(dir.at("H.TXT").c_str(), 0640);
    auto r = run(dir, {"LINK", "q.csv"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_BYTES(valued, dir.get("H.TXT"));
    // The backup stands beside the file the link points to and under that file's name, not as
    // LINK.bak.
    EXPECT_BYTES(former, dir.get("H.TXT.bak"));
    struct stat st {};
    // lstat looks at the link itself where stat would follow it. It shows that the rewrite
    // replaced the target and did not put a plain file in the place of the link.
    ASSERT_EQ(lstat(dir.at("LINK").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    ASSERT_EQ(stat(dir.at("H.TXT").c_str(), &st), 0);
    // The mask drops the bits for the file type and keeps the permissions.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

// A write that fails on a full disk: the file and its older backup stay,
// and no temporary file is left.
TEST(Revalue, AFullDiskLeavesEveryFileAsItWas) {
    for (int lines : {40, 20000}) {  // the last write at the close, or one on the way
        std::string content;
        for (int i = 0; i < lines; ++i)
            content += holding("IBM 100 12/01/25", "4000", "") + "\r\n";
        harness::scratch dir;
        put_former(dir);
        dir.put("H.TXT", content);
        harness::run_options limited;
        // A limit on the size of a written file takes the part of the full disk. Each line is 46
        // bytes with its CR LF, so even 40 lines make 1840 bytes and go past the limit of 1000.
        limited.file_size_limit = 1000;
        auto r = run(dir, {"H.TXT", "q.csv"}, limited);
        EXPECT_EQ(r.status, 1) << lines;
        EXPECT_BYTES("revalue: H.TXT: File too large\n", r.err) << lines;
        // Compared inside EXPECT_TRUE, as a mismatch would otherwise print both contents, up to
        // 920000 bytes each.
        EXPECT_TRUE(dir.get("H.TXT") == content) << lines;
        EXPECT_EQ(dir.get("H.TXT.bak"), "older backup") << lines;
        EXPECT_EQ(dir.names(), (names{"H.TXT", "H.TXT.bak", "q.csv"})) << lines;
    }
}

// A failure at each step of putting the new content in place, made by
// strace: before the former content takes the backup name every file is as
// it was; when the new content cannot take the file's name, the former
// content is under the backup name too.
TEST(Revalue, AFailureAtEachStepOfTheCommitLeavesTheContentSomewhere) {
    if (access("/usr/bin/strace", X_OK) != 0)
        GTEST_SKIP() << "strace (Debian package strace) is not installed";
    // A step to fail, in strace's own notation, and what must hold afterwards. Both the old and
    // the newer system calls are listed for a step, since the C library decides which one is used.
    struct step_case {
        const char* what;
        std::string inject;
        std::string told;
        bool backup_made;
    };
    // The cases follow the order of the steps: sync the new content, link the former content under
    // a fresh name, rename that over the backup, rename the new content over the file. Both
    // renames are the same call, so when=1 and when=2 pick the first or the second. The name in
    // the message is that of the file being replaced.
    const step_case cases[] = {
        {"the sync", "fsync:error=EIO", "revalue: H.TXT: Input/output error\n", false},
        {"the link under a fresh name", "link,linkat:error=EPERM",
         "revalue: H.TXT: Operation not permitted\n", false},
        {"the rename over the backup", "rename,renameat,renameat2:error=EACCES:when=1",
         "revalue: H.TXT.bak: Permission denied\n", false},
        {"the rename over the file", "rename,renameat,renameat2:error=EACCES:when=2",
         "revalue: H.TXT: Permission denied\n", true},
    };
    for (const auto& c : cases) {
        harness::scratch dir;
        put_former(dir);
        harness::run_options traced;
        // The messages are compared byte for byte, so strace must add nothing to the error stream:
        // -o sends its trace to /dev/null and -qq silences its own notes. -f makes it follow child
        // processes as well.
        traced.wrapper = {"/usr/bin/strace",
                          "-f",
                          "-qq",
                          "-o",
                          "/dev/null",
                          "-e",
                          "trace=fsync,link,linkat,rename,renameat,renameat2",
                          "-e",
                          "inject=" + c.inject};
        auto r = run(dir, {"H.TXT", "q.csv"}, traced);
        EXPECT_EQ(r.status, 1) << c.what;
        EXPECT_BYTES(c.told, r.err) << c.what;
        EXPECT_BYTES(former, dir.get("H.TXT")) << c.what;
        // After the second rename fails, the former content stands under both names; after an
        // earlier failure the older backup is still there.
        EXPECT_BYTES(c.backup_made ? former : "older backup", dir.get("H.TXT.bak")) << c.what;
        EXPECT_EQ(dir.names(), (names{"H.TXT", "H.TXT.bak", "q.csv"})) << c.what;
    }
}

// SIGINT or SIGTERM while a large file is rewritten: the run ends by the
// signal (the shell shows 130 for Ctrl-C), with no message, and every file
// is as it was.
TEST(Revalue, ABreakDuringTheRewriteLeavesEveryFileAsItWas) {
    std::string content;
    // About 30 MB, so that the rewrite lasts long enough for the signal to arrive in the middle of
    // it.
    while (content.size() < 30'000'000)
        content += "a note that is no holding, copied as it stands by the rewrite\r\n";
    content += crlf({holding("IBM 100 12/01/25", "4000", "")});
    for (int signal_number : {SIGINT, SIGTERM}) {
        harness::scratch dir;
        put_former(dir);
        dir.put("H.TXT", content);
        // Beside the scratch directory and not in it: a further file inside would upset the count
        // of names that tells when the rewrite has begun.
        const std::string err_path = dir.path + ".err";
        faults::launch l;
        l.dir = dir.path;
        l.program = "/bin/sh";
        // exec puts revalue in the place of the shell, so the process id is revalue's own: the
        // signal reaches it directly, and the ending seen below is its ending and not the shell's.
        l.args = {"-c",
                  "exec '" + harness::tool_path("revalue") + "' H.TXT q.csv 2>'" + err_path + "'"};
        faults::process p = faults::start(l);
        // Once the temporary file of the new content is there, the rewrite
        // is under way.
        for (int waited = 0; waited < 50000 && dir.names().size() < 4; ++waited)
            usleep(100);
        // put_former made three files, so a fourth name is the temporary one. The wait gives up
        // after 50000 turns of 100 microseconds, some 5 seconds. This check does not end the test,
        // so the process is still signalled and waited for when it fails.
        EXPECT_EQ(dir.names().size(), 4u) << "the rewrite did not begin";
        kill(p.pid, signal_number);
        faults::ending e = faults::finish(p);
        // The process must have died of the signal itself; an ordinary exit with status 130 would
        // not do.
        EXPECT_EQ(e.signal, signal_number);
        EXPECT_EQ(faults::read_file(err_path).value_or("<none>"), "");
        // The file lies outside the scratch directory and is removed here by hand.
        unlink(err_path.c_str());
        EXPECT_TRUE(dir.get("H.TXT") == content) << signal_number;
        EXPECT_EQ(dir.get("H.TXT.bak"), "older backup") << signal_number;
        // Three names again: the temporary file seen before the signal is gone.
        EXPECT_EQ(dir.names(), (names{"H.TXT", "H.TXT.bak", "q.csv"})) << signal_number;
    }
}

}  // namespace
