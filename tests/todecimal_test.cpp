// todecimal through the built program: the value written for each price
// text, which lines are converted, the progress texts on a redirected
// standard output, its messages and exit status.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "harness.h"

namespace {

using harness::crlf;
using lines = std::vector<std::string>;

// The tests compare this with standard output byte for byte, so its leading blank, double blank
// and spelling must match exactly what the program writes.
const std::string no_argument = " ERROR!  I need the name of the file to convert to decimil";

// The name goes in just as it was given on the command line, directory part included, so a run on
// nodir/Q expects "nodir/Q" in the message.
std::string not_found(const std::string& name) {
    return "  Error !  " + name + " was not found in the current dir.";
}

// A line of the decimal price listing: the name in 20 columns, 11 blanks,
// the value from column 32.
std::string listing_line(const std::string& name, const std::string& value) {
    // The name must not be longer than 20 characters: 20 - name.size() is unsigned and would wrap
    // to a huge count, which makes the std::string constructor throw. A longer name has to be cut
    // by the caller first.
    return name + std::string(20 - name.size(), ' ') + std::string(11, ' ') + value;
}

// What the progress row gets for a line read: its name and 9 blanks.
std::string progress(const std::string& name) { return name + std::string(9, ' '); }

// Splits on CR LF only, so a lone CR or LF stays inside the text of its line and shows up as a
// difference. Empty input gives no lines.
lines split_crlf(const std::string& bytes) {
    lines result;
    size_t start = 0;
    // The search result is assigned inside the condition, and the next search starts two
    // characters on, past both the CR and the LF.
    for (size_t end; (end = bytes.find("\r\n", start)) != std::string::npos; start = end + 2)
        result.push_back(bytes.substr(start, end - start));
    // Bytes left after the last CR LF are kept with a marker added, so a listing whose last line
    // lacks its line end cannot compare equal to a complete one.
    if (start < bytes.size())
        result.push_back(bytes.substr(start) + "<no line end>");
    return result;
}

// Both members are std::string rather than C strings because some prices hold zero bytes, and
// those cases give their length explicitly. The value includes the blanks that pad it on the left
// to four characters.
struct price_case {
    std::string price;  // the third field of a quoted line
    std::string value;  // columns 32 on of the line written
};

// All cases go into one listing, so line i of the output belongs to case i. The value is the
// dollars times 100 plus the numerator times 100 divided by the denominator: "12 3/8" gives 1200 +
// 300/8 = 1200 + 37 = 1237.
TEST(Todecimal, WritesEachPriceInHundredths) {
    const price_case cases[] = {
        // Whole dollars and fractions; a remainder is dropped, not rounded.
        {"123 3/8", "12337"},
        {"12 3/8", "1237"},
        {"12", "1200"},
        {"12 1/2", "1250"},
        {"12 2/3", "1266"},
        {"12 9/8", "1312"},
        {"3/8", "  37"},
        {"", "   0"},
        {"12  3/8", "1237"},
        {"12 /8", "1200"},
        {" 12 3/8", "   0"},
        {"$10", "1600"},
        // Parts are read in 32 bits and the value in 64: nothing wraps or stops.
        {"12 700/8", "9950"},
        {"65535", "6553500"},
        {"70000", "7000000"},
        {"2147483647", "214748364700"},
        {"12 2147483647/1", "214748365900"},
        {"2147483648", "   0"},
        {"-1", "   0"},
        {"12 -3/8", "1200"},
        {"12 3/-8", "1200"},
        // Trailing blanks go; a zero or unreadable denominator makes no fraction.
        {"12 ", "1200"},
        {"12  ", "1200"},
        {"12 3/8 ", "1237"},
        {"12 3/8   ", "1237"},
        {"12 3/0", "1200"},
        {"12 3/", "1200"},
        {"12 3/x", "1200"},
        {"12 3/8 x", "1200"},
        {"N/A", "   0"},
        {"3/8 x", "   0"},
        // A fraction is read whole, however long, zero bytes included.
        {"56 015/1203", "5601"},
        {"12 015/08", "1387"},
        {"12 0001/2", "1250"},
        {std::string("12 1/2\0", 7), "1200"},
        {std::string("12 31/32\0", 9), "1200"},
        {std::string("12 1/2\0\0", 8), "1200"},
        // Only a blank parts the dollars from the fraction.
        {"12x3/8", "   0"},
        {"12-3/8", "   0"},
        {"1x 3/8", "  37"},
        {"12 3x8", "1200"},
        {"12 3 8", "1200"},
        // Decimal prices: two digits after the point, further ones dropped.
        {"150.25", "15025"},
        {"150.2", "15020"},
        {"150.259", "15025"},
        {"150.25 ", "15025"},
        {".5", "  50"},
        {"150.", "15000"},
        {"0.07", "   7"},
        {".", "   0"},
        {"1.2.3", "   0"},
        {"-1.5", "   0"},
        {"1.5x", "   0"},
        {"12.5 3/8", "1250"},
        // Any denominator, any number of digits up to the limits.
        {"1 1/3", " 133"},
        {"2 5/7", " 271"},
        {"0 50000000/99", "50505050"},
        {"7 12345678/16", "77161187"},
        {"999999", "99999900"},
        {"1234567", "123456700"},
        {"12345678", "1234567800"},
        {"123456789", "12345678900"},
    };
    // Lines ended by CR LF and by a lone LF are read in different ways; both
    // give the same listing.
    for (const char* line_end : {"\r\n", "\n"}) {
        std::string quotes;
        // The price goes in unescaped, which holds as long as no case contains a double quote. The
        // fields after it show that reading the price stops at its own field.
        for (auto& c : cases)
            quotes += "\"IBM\",\"12/21/26\",\"" + c.price + "\",\"+1/8\",\"810\"" + line_end;
        harness::scratch dir;
        dir.put("QUOTES", quotes);
        auto r = harness::run(dir, "todecimal", {"QUOTES"});
        EXPECT_EQ(r.status, 0);
        lines written = split_crlf(dir.get("!QUOTES"));
        // This has to be an ASSERT: the loop below indexes cases by the line number, and a surplus
        // line would read past the end of the array.
        ASSERT_EQ(written.size(), std::size(cases));
        for (size_t i = 0; i < written.size(); ++i)
            EXPECT_EQ(written[i], listing_line("\"IBM\"", cases[i].value))
                << "price text \"" << cases[i].price << "\" ended by "
                << (line_end[0] == '\r' ? "CR LF" : "LF");
        // The listing read must come through the run unchanged.
        EXPECT_BYTES(quotes, dir.get("QUOTES"));
    }
}

// Every whole and fraction of the forms a quote listing mostly holds, and
// their neighbours (numerators at and above the denominator, denominators
// that are no power of two or have three digits, leading zeros), read in
// lines of every name length: each value is what the rule gives.
TEST(Todecimal, ReadsEveryFractionExactly) {
    // The empty entry stands for a fraction with no dollars before it. "007" checks leading zeros
    // in the dollars; std::stoll reads it in base ten as 7.
    const std::string wholes[] = {"",      "1",      "12",      "123", "1234",
                                  "12345", "123456", "1234567", "0",   "007"};
    std::vector<std::pair<std::string, int64_t>> prices;  // text, value
    // Works out the expected value apart from the program, in 64-bit integers whose division drops
    // the remainder: 12 and 2/3 give 1200 + 200/3 = 1266. A denominator of 0 means that the text
    // has no fraction, and the test for it keeps the division from being reached.
    auto add = [&](const std::string& text, int64_t whole, int64_t numerator, int64_t denominator) {
        prices.emplace_back(text,
                            whole * 100 + (denominator == 0 ? 0 : numerator * 100 / denominator));
    };
    for (int64_t denominator : {1, 2, 3, 4, 7, 8, 10, 16, 32, 64, 100, 128}) {
        // Going one past the denominator covers a fraction equal to one and one above it: 8/8 adds
        // 100 and 9/8 adds 112. With all wholes the loops make 3990 prices.
        for (int64_t numerator = 0; numerator <= denominator + 1; ++numerator) {
            for (const auto& whole : wholes) {
                std::string fraction =
                    std::to_string(numerator) + "/" + std::to_string(denominator);
                // An empty whole gets no blank before the fraction, and must not reach std::stoll,
                // which throws on a text without digits.
                add(whole.empty() ? fraction : whole + " " + fraction,
                    whole.empty() ? 0 : std::stoll(whole), numerator, denominator);
            }
        }
    }
    for (const auto& whole : wholes)
        if (!whole.empty())
            add(whole, std::stoll(whole), 0, 0);
    // The loops never write a leading zero in a fraction, so these are added by hand with the text
    // and the numbers given separately.
    add("12 01/8", 12, 1, 8);
    add("12 3/08", 12, 3, 8);
    add("12 03/08", 12, 3, 8);
    for (const char* line_end : {"\r\n", "\n"}) {
        std::string quotes;
        lines expected;
        for (size_t i = 0; i < prices.size(); ++i) {
            // Names run from 3 to 19 characters, quotes included, which stays within the 20 that
            // listing_line can pad. Lengths repeat every 17 lines and letters every 26, so
            // neighbouring lines differ in both.
            std::string name =
                "\"" + std::string(1 + i % 17, static_cast<char>('A' + i % 26)) + "\"";
            quotes += name + ",\"12/21/26\",\"" + prices[i].first + "\",\"0\",\"5\"" + line_end;
            std::string value = std::to_string(prices[i].second);
            // Pads the value to four characters: 37 becomes "  37". The std::min keeps the
            // unsigned subtraction from wrapping for values of more than four digits, such as
            // 123456700, which get no blanks.
            expected.push_back(listing_line(
                name, std::string(4 - std::min<size_t>(4, value.size()), ' ') + value));
        }
        harness::scratch dir;
        dir.put("QUOTES", quotes);
        auto r = harness::run(dir, "todecimal", {"QUOTES"});
        EXPECT_EQ(r.status, 0);
        lines written = split_crlf(dir.get("!QUOTES"));
        ASSERT_EQ(written.size(), prices.size());
        for (size_t i = 0; i < written.size(); ++i)
            EXPECT_EQ(written[i], expected[i]) << "price text \"" << prices[i].first << "\"";
    }
}

// An empty written means that the output file exists but holds nothing; name is given without the
// blanks that progress adds.
struct line_case {
    const char* what;
    std::string line;
    std::string name;     // shown on the progress row
    std::string written;  // the line written, empty when none
};

TEST(Todecimal, ConvertsQuotedAndPlainLinesAndShowsEveryName) {
    // Seven characters come before the 250 x's, so the cut at 255 falls inside the second field.
    // The price of 12 is never seen and the value is 0.
    const std::string long_line = "\"IBM\",\"" + std::string(250, 'x') + "\",\"12\"";
    const line_case cases[] = {
        {"a quoted line", "\"IBM\",\"12/21/26\",\"40 13/16\",\"+3/8\",\"810\"", "\"IBM\"",
         listing_line("\"IBM\"", "4081")},
        {"no comma", "\"IBM\" 12 3/8", "", ""},
        {"first field not ended by a double quote", "\"IBM\"x,\"1\",\"12\"", "\"IBM\"x", ""},
        {"first field with a quote not at its end", "\"IBM,\"1\",\"12\"", "\"IBM", ""},
        {"begins with a comma", ",\"IBM\",\"12\"", "", ""},
        {"begins with a comma, plain", ",IBM,12", "", ""},
        {"the first field and a comma alone", "\"IBM\",", "\"IBM\"",
         listing_line("\"IBM\"", "   0")},
        {"a quote at the end decides, not the first character", "IBM\",\"1\",\"12\"", "IBM\"",
         listing_line("IBM\"", "1200")},
        {"a long name is cut to 20", "\"ABCDEFGHIJKLMNOPQRSTUVWXYZ\",\"1\",\"12 1/4\"",
         "\"ABCDEFGHIJKLMNOPQRS", "\"ABCDEFGHIJKLMNOPQRS" + std::string(11, ' ') + "1225"},
        {"only 255 characters are read", long_line, "\"IBM\"", listing_line("\"IBM\"", "   0")},
        {"plain line", "IBM,2026-12-21,150.25", "IBM", listing_line("IBM", "15025")},
        {"plain header", "symbol,date,price", "symbol", ""},
        {"plain line of two fields", "IBM,2026-12-21", "IBM", ""},
        {"plain line with an empty price", "IBM,2026-12-21,", "IBM", ""},
        {"plain line without a digit in its price", "IBM,2026-12-21,N/A", "IBM", ""},
        {"plain line with quoted fields", "IBM,\"Dec 21, 2026\",\"150.25\"", "IBM",
         listing_line("IBM", "15025")},
        {"plain line, blanks around the price", "T,2026-12-21,  12 3/8  ", "T",
         listing_line("T", "1237")},
        {"plain line with more fields", "GE,2026-12-21,20.5,+0.25,1000", "GE",
         listing_line("GE", "2050")},
        {"plain line, fraction read as a whole", "GE,x,12 3/0", "GE", listing_line("GE", "1200")},
        {"two double quotes stand for one", "GE,x,\"\"\"150.25\"\"\"", "GE",
         listing_line("GE", "   0")},
        {"a byte-order mark before the first line is no part of the name",
         "\xEF\xBB\xBF\"IBM\",\"12/21/26\",\"40 13/16\"", "\"IBM\"", listing_line("\"IBM\"", "4081")},
        {"plain line after a byte-order mark", "\xEF\xBB\xBFIBM,2026-12-21,150.25", "IBM",
         listing_line("IBM", "15025")},
        {"plain line with a long symbol", "ABCDEFGHIJKLMNOPQRSTUVWXYZ,x,1.5",
         "ABCDEFGHIJKLMNOPQRST", "ABCDEFGHIJKLMNOPQRST" + std::string(11, ' ') + " 150"},
    };
    // Each line gets a run and a directory of its own, so a failure points to one case and nothing
    // carries over from the line before.
    for (auto& c : cases) {
        harness::scratch dir;
        dir.put("Q", crlf({c.line}));
        auto r = harness::run(dir, "todecimal", {"Q"});
        EXPECT_EQ(r.status, 0) << c.what;
        EXPECT_BYTES(crlf({progress(c.name)}), r.out) << c.what;
        // No line written is compared with no bytes at all, rather than with an empty line passed
        // through crlf.
        EXPECT_BYTES(c.written.empty() ? "" : crlf({c.written}), dir.get("!Q")) << c.what;
        // The whole directory is compared, so a missing output or any extra file left behind fails
        // the case.
        EXPECT_EQ(dir.names(), (lines{"!Q", "Q"})) << c.what;
    }
}

TEST(Todecimal, ReadsEveryLineOfTheListingInOrder) {
    struct file_case {
        const char* what;
        std::string bytes;
        std::string out;
        std::string written;
    };
    // In the Ctrl-Z case the escaped quote after \x1a also ends the hex escape; a B directly after
    // it would be taken as another hex digit. The last case shows that an empty line still gets a
    // progress row of nine blanks though nothing is written for it.
    const file_case cases[] = {
        {"an empty listing", "", "", ""},
        {"LF line ends", "\"A\",\"1\",\"12\"\n\"B\",\"1\",\"13\"\n",
         crlf({progress("\"A\""), progress("\"B\"")}),
         crlf({listing_line("\"A\"", "1200"), listing_line("\"B\"", "1300")})},
        {"CR line ends, no end on the last", "\"A\",\"1\",\"12\"\r\"B\",\"1\",\"13\"",
         crlf({progress("\"A\""), progress("\"B\"")}),
         crlf({listing_line("\"A\"", "1200"), listing_line("\"B\"", "1300")})},
        {"Ctrl-Z ends the listing", "\"A\",\"1\",\"12\"\r\n\x1a\"B\",\"1\",\"13\"\r\n",
         crlf({progress("\"A\"")}), crlf({listing_line("\"A\"", "1200")})},
        {"empty lines and a header among the lines",
         "symbol,date,price\r\n\r\nIBM,2026-12-21,150.25\r\n\"T\",\"x\",\"17\"\r\n",
         crlf({progress("symbol"), progress(""), progress("IBM"), progress("\"T\"")}),
         crlf({listing_line("IBM", "15025"), listing_line("\"T\"", "1700")})},
    };
    for (auto& c : cases) {
        harness::scratch dir;
        dir.put("Q", c.bytes);
        // An output from an earlier run is already there and must be replaced entirely, even by an
        // empty file when the listing is empty.
        dir.put("!Q", "an older listing\r\n");
        // The second argument must change nothing: the listing is still converted and no file of
        // that name appears.
        auto r = harness::run(dir, "todecimal", {"Q", "ignored"});
        EXPECT_EQ(r.status, 0) << c.what;
        EXPECT_BYTES(c.out, r.out) << c.what;
        EXPECT_BYTES(c.written, dir.get("!Q")) << c.what;
        EXPECT_BYTES(c.bytes, dir.get("Q")) << c.what;
        EXPECT_EQ(dir.names(), (lines{"!Q", "Q"})) << c.what;
    }
}

TEST(Todecimal, RedirectedOutputGetsNothingOfTheScreenWhateverTheTerminalType) {
    for (const char* term : {"TERM=xterm", "TERM=dumb"}) {
        harness::scratch dir;
        // One quoted and one plain line, so both ways of reading a line are run under each
        // terminal type.
        dir.put("Q", crlf({"\"A\",\"1\",\"12\"", "B,2026-12-21,1.5"}));
        harness::run_options options;
        options.env = {term};
        auto r = harness::run(dir, "todecimal", {"Q"}, options);
        EXPECT_EQ(r.status, 0) << term;
        EXPECT_BYTES(crlf({progress("\"A\""), progress("B")}), r.out) << term;
    }
}

TEST(Todecimal, OwnMessagesEndWithStatusOneAndCreateNothing) {
    struct message_case {
        const char* what;
        std::vector<std::string> args;
        std::string out;
    };
    const message_case cases[] = {
        {"no argument", {}, crlf({no_argument})},
        {"a missing listing", {"NOSUCH"}, crlf({not_found("NOSUCH")})},
        {"a directory", {"D"}, crlf({not_found("D")})},
        {"a missing directory", {"nodir/Q"}, crlf({not_found("nodir/Q")})},
    };
    for (auto& c : cases) {
        harness::scratch dir;
        // The directory serves the case that names it as the listing. In every case it must also
        // be the only entry afterwards, which shows that no output was created before the message.
        ASSERT_EQ(mkdir(dir.at("D").c_str(), 0755), 0);
        auto r = harness::run(dir, "todecimal", c.args);
        EXPECT_EQ(r.status, 1) << c.what;
        EXPECT_BYTES(c.out, r.out) << c.what;
        EXPECT_EQ(dir.names(), (lines{"D"})) << c.what;
    }
}

TEST(Todecimal, AnOutputThatCannotBeCreatedStopsTheRun) {
    harness::scratch dir;
    ASSERT_EQ(mkdir(dir.at("sub").c_str(), 0755), 0);
    dir.put("sub/Q", crlf({"\"A\",\"1\",\"12\""}));
    // "!" goes in front of the directory part: !sub does not exist.
    auto r = harness::run(dir, "todecimal", {"sub/Q"});
    EXPECT_EQ(r.status, 3);
    // The stop message is all there is on standard output: no progress row comes before it, so the
    // run stops before the name of the first line is shown.
    EXPECT_BYTES("Runtime error 003 at 0000:00C7.\r\n", r.out);
    EXPECT_EQ(dir.names(), (lines{"sub"}));
}

TEST(Todecimal, HelpAndVersionAloneEndAtOnce) {
    harness::scratch dir;
    auto help = harness::run(dir, "todecimal", {"--help"});
    EXPECT_EQ(help.status, 0);
    // rfind with position 0 can match only at the start, so this checks how the text begins and
    // leaves the rest of the help free to change.
    EXPECT_EQ(help.out.rfind("usage: todecimal QUOTES\r\n", 0), 0u) << harness::show(help.out);
    auto version = harness::run(dir, "todecimal", {"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out.rfind("todecimal ", 0), 0u) << harness::show(version.out);
    // Neither option may create a file. This has to be checked before the next step puts one into
    // the same directory.
    EXPECT_TRUE(dir.names().empty());
    // With a second argument a file of that name is converted.
    dir.put("--help", crlf({"\"A\",\"1\",\"12\""}));
    // The option counts only when it is the sole argument; here "--help" is an ordinary file name
    // and its output gets the usual "!" in front.
    auto file = harness::run(dir, "todecimal", {"--help", "x"});
    EXPECT_EQ(file.status, 0);
    EXPECT_BYTES(crlf({listing_line("\"A\"", "1200")}), dir.get("!--help"));
}

}  // namespace
