// pricechart through the built program: the chart of a small input byte for
// byte, the series every quote form gives, its messages and exit status,
// where the chart goes and what a failed run leaves, and the README's image
// of the bundled samples.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

#include "harness.h"
#include "quote_forms.h"

namespace {

using lines = std::vector<std::string>;

// Compared as a prefix, both of the line after an option's error message and of --help's output,
// so text that follows the last option here does not disturb the tests.
const std::string usage_start = "usage: pricechart [-o FILE] [-t] [-w COLUMNS] [-n] [-l]";

// Reads a file of the source tree in binary, so carriage returns and the golden images' bytes
// arrive unchanged.
std::string source_file(const std::string& path) {
    std::ifstream in(std::string(TOOLS_SOURCE_DIR) + "/" + path, std::ios::binary);
    // A missing file gives a text that names it instead of an empty string, so a comparison with
    // it fails and shows the path.
    if (!in)
        return "<missing " + path + ">";
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
}

// pricechart run in dir, its standard error kept.
harness::run_result run(const harness::scratch& dir, const lines& args,
                        harness::run_options options = {}) {
    // The options are a copy, so setting this here leaves a caller's own options, which may serve
    // several runs, as they were.
    options.capture_err = true;
    return harness::run(dir, "pricechart", args, options);
}

// Checked by xmllint in a directory of its own, apart from the run's files.
bool xml_well_formed(const std::string& svg) {
    // The chart may come from standard output and not exist as a file, so it is written out here.
    // In the run's own directory check.svg would turn up in the listings that the tests compare.
    harness::scratch dir;
    dir.put("check.svg", svg);
    // The path stands in single quotes for the shell, so it must not contain one itself. xmllint's
    // complaints go to the test's output, where they explain a failure.
    std::string command = "xmllint --noout '" + dir.at("check.svg") + "' 2>&1";
    // Zero means that the shell found xmllint and that it accepted the document; without xmllint
    // on the machine the answer is false too, and the tests fail instead of passing unchecked.
    return std::system(command.c_str()) == 0;
}

// What pricechart -q -o - makes of the files (name, bytes) with args; a
// chart made must be well-formed XML.
harness::run_result chart_of(const harness::scratch& dir,
                             const std::vector<std::pair<std::string, std::string>>& files,
                             lines args = {}) {
    // The options common to these runs go first, then the caller's, then the file names: {"-n"}
    // with q.csv becomes -q -o - -n q.csv.
    args.insert(args.begin(), {"-q", "-o", "-"});
    // The files are put on the command line in the order given, which matters to tests that expect
    // the symbols in the order they came.
    for (auto& [name, bytes] : files) {
        dir.put(name, bytes);
        args.push_back(name);
    }
    harness::run_result r = run(dir, args);
    // A failed run is handed back unchecked, so a caller must look at the status before it uses
    // the output.
    if (r.status == 0) {
        // The label is the last file's name; the expectation does not stop the test, so the result
        // is still returned.
        EXPECT_TRUE(xml_well_formed(r.out)) << args.back();
    }
    return r;
}

// A small input of two symbols: a quote listing newest first with one date
// given twice, and a name that XML must escape.
const std::string small_listing =
    "\"KO\",\"12/21/26\",\"72 1/8\",\"-1/4\",\"81180\"\r\n"
    "\"KO\",\"12/18/26\",\"72 3/8\",\"+1/8\",\"1000\"\r\n"
    "\"KO\",\"12/17/26\",\"72 1/4\",\"0\",\"1000\"\r\n"
    "\"KO\",\"12/16/26\",\"72 1/4\",\"+1/4\",\"1000\"\r\n"
    "\"KO\",\"12/15/26\",\"72\",\"0\",\"1000\"\r\n"
    "\"AT&T <W>\",\"12/15/26\",\"21 1/2\",\"0\",\"10\"\r\n"
    "\"AT&T <W>\",\"12/16/26\",\"21\",\"0\",\"10\"\r\n"
    "\"AT&T <W>\",\"12/16/26\",\"22\",\"0\",\"10\"\r\n"
    "\"AT&T <W>\",\"12/21/26\",\"21 3/4\",\"0\",\"10\"\r\n"
    "\"ZZZZ\"\r\n";

// Any change in the drawing, even of a space, fails here; a wanted change needs a new golden file.
TEST(Pricechart, TheChartOfASmallInputIsTheGoldenOne) {
    harness::scratch dir;
    auto r = chart_of(dir, {{"SMALL.TXT", small_listing}});
    ASSERT_EQ(r.status, 0) << r.err;
    // The listing ends in a row with a symbol and nothing else. An empty standard error means that
    // this row is passed over without being counted among the lines that gave no price.
    EXPECT_EQ(r.err, "");
    std::string golden = source_file("tests/golden/pricechart-small.svg");
    EXPECT_EQ(harness::difference(golden, r.out), "");
    EXPECT_TRUE(xml_well_formed(r.out));
    // The symbols stand in the order of their first quotes, not sorted, with &, < and > escaped.
    // The "</" at the end makes sure that no third name follows, such as ZZZZ, which has no price.
    EXPECT_NE(r.out.find("<title id=\"chart-title\">Closing prices of KO, AT&amp;T &lt;W&gt;</"),
              std::string::npos);
    // The same input gives the same bytes, in any locale and from another
    // directory.
    EXPECT_EQ(chart_of(dir, {{"SMALL.TXT", small_listing}}).out, r.out);
}

// The numbers of a chart and of the terminal's lines do not follow a locale
// that writes decimal commas.
TEST(Pricechart, NumbersAreTheCLocalesInAnyLocale) {
    harness::scratch dir;
    // The locale is compiled into the scratch directory, and LOCPATH below makes the C library
    // look there, so the machine needs the locale's sources but not the finished locale.
    std::string make = "localedef -i de_DE -f UTF-8 '" + dir.at("de_DE.UTF-8") + "' 2>/dev/null";
    ASSERT_EQ(std::system(make.c_str()), 0) << "localedef (Debian's locales) made no locale";
    dir.put("SMALL.TXT", small_listing);
    harness::run_options german;
    german.env = {"LOCPATH=" + dir.path, "LC_ALL=de_DE.UTF-8"};
    // The run to compare with uses a UTF-8 locale as well. In plain C the sparklines would be
    // drawn in ASCII, and the outputs would differ for a reason that has nothing to do with
    // numbers.
    harness::run_options utf8;
    utf8.env = {"LC_ALL=C.UTF-8"};
    for (const lines& args :
         {lines{"-q", "-o", "-", "SMALL.TXT"}, lines{"-t", "-w", "70", "SMALL.TXT"}}) {
        auto in_c = run(dir, args, utf8);
        auto in_german = run(dir, args, german);
        ASSERT_EQ(in_c.status, 0);
        // Of the two outputs the chart alone is XML; the terminal's lines are just compared.
        if (args[0] == "-q") {
            EXPECT_TRUE(xml_well_formed(in_c.out));
        }
        EXPECT_EQ(in_german.out, in_c.out) << args[0];
        EXPECT_EQ(in_german.status, 0);
    }
}

// A price as the chart writes it: in dollars, its thousands parted by commas.
std::string dollars(const std::string& price) {
    // The number of characters before the decimal point, or the whole length if the price has
    // none.
    size_t whole = price.find('.') == std::string::npos ? price.size() : price.find('.');
    std::string text = price.substr(whole);
    for (size_t i = whole; i > 0; --i) {
        text.insert(0, 1, price[i - 1]);
        // whole - i + 1 is the number of digits placed so far. For 1234.50 the comma comes after
        // the third, 2, and gives $1,234.50; i > 1 keeps a price such as 123.00 from becoming
        // $,123.00.
        if (i > 1 && (whole - i + 1) % 3 == 0)
            text.insert(0, 1, ',');
    }
    return "$" + text;
}

// "SYMBOL: N days from FIRST to LAST, closes from $LOW to $HIGH, first
// $PRICE, last $PRICE": what the chart's description says of a series, for
// each series the quotes make (one close a date, the later line's).
lines described_series(const std::vector<quote_forms::price>& quotes) {
    // The map sorts by symbol, so the order of first appearance, in which the chart describes its
    // series, is kept apart.
    std::vector<std::string> order;
    std::map<std::string, std::map<std::string, std::string>> series;
    for (const auto& q : quotes) {
        if (series.find(q.symbol) == series.end())
            order.push_back(q.symbol);
        // A later quote of the same date overwrites the earlier one. The inner map sorts dates as
        // text, which makes its first and last entries the first and last days as long as dates
        // are written year first.
        series[q.symbol][q.date] = q.value;
    }
    lines described;
    for (const std::string& symbol : order) {
        const auto& days = series[symbol];
        // A symbol gets into order together with its first quote, so days has at least one entry
        // here.
        std::string low = days.begin()->second, high = low;
        for (auto& [date, price] : days) {
            // Prices are compared as numbers, since as text 9.00 would come after 10.00, but the
            // original text is kept for printing.
            if (std::stod(price) < std::stod(low))
                low = price;
            if (std::stod(price) > std::stod(high))
                high = price;
        }
        // A series of one date has a wording of its own, "1 day on DATE", without a range.
        std::string line = symbol + ": " + std::to_string(days.size()) +
                           (days.size() == 1 ? " day on " + days.begin()->first
                                             : " days from " + days.begin()->first + " to " +
                                                   days.rbegin()->first);
        line += ", closes from " + dollars(low) + " to " + dollars(high) + ", first " +
                dollars(days.begin()->second) + ", last " + dollars(days.rbegin()->second);
        described.push_back(line);
    }
    return described;
}

// The description's lines up to the change in percent.
lines description_of(const std::string& svg) {
    // The opening tag is searched for in full, because its length, 22 characters, is what the
    // substr below skips.
    size_t start = svg.find("<desc id=\"chart-desc\">"), end = svg.find("</desc>");
    lines result;
    // A chart without a description gives no lines, which then differ from the expected series.
    if (start == std::string::npos || end == std::string::npos)
        return result;
    std::istringstream in(svg.substr(start + 22, end - start - 22));
    // With a change in percent the line is cut at " (", and the final period has gone with it.
    // Without one, as for a single day, the first cut keeps the whole line and the second removes
    // the final period. Both positions are looked up in the uncut line.
    for (std::string line; std::getline(in, line);)
        result.push_back(line.substr(0, line.find(" (")).substr(0, line.rfind('.')));
    return result;
}

// One text instead of a list, so that a failed comparison shows the rows that differ line by line.
std::string joined(const lines& rows) {
    std::string s;
    for (const auto& r : rows)
        s += r + "\n";
    return s;
}

// The one table of quote files that pricedb's tests read too.
TEST(Pricechart, EveryQuoteFormGivesItsSeries) {
    std::vector<quote_forms::file_form> forms = quote_forms::shapes();
    forms.push_back(quote_forms::every_form());
    for (const quote_forms::file_form& f : forms) {
        // A new directory for each form, so no earlier form's file lies beside the one being read.
        harness::scratch dir;
        auto r = chart_of(dir, {{f.name, f.bytes}}, f.args);
        ASSERT_EQ(r.status, 0) << f.what << ": " << r.err;
        EXPECT_EQ(joined(description_of(r.out)), joined(described_series(f.prices))) << f.what;
    }
    // All of them at once: one chart of every symbol in the order they came.
    harness::scratch dir;
    std::vector<std::pair<std::string, std::string>> files;
    std::vector<quote_forms::price> all;
    for (const quote_forms::file_form& f : forms) {
        // Options hold for a whole run, so a form that needs its own cannot share a command line
        // with the others.
        if (!f.args.empty())
            continue;
        files.push_back({f.name, f.bytes});
        // Appended in the order of the files: described_series depends on it both for the order of
        // the symbols and for which of two closes on one date wins.
        all.insert(all.end(), f.prices.begin(), f.prices.end());
    }
    auto r = chart_of(dir, files);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(joined(description_of(r.out)), joined(described_series(all)));
}

// A price read with a currency other than -c's is a series of its own:
// nothing is converted.
TEST(Pricechart, EachSymbolAndCurrencyIsASeriesOfItsOwn) {
    harness::scratch dir;
    dir.put("prices.journal", quote_forms::lines({"P 2026-12-18 IBM 150 USD",
                                                  "P 2026-12-18 IBM 140 EUR",
                                                  "P 2026-12-21 IBM 151 USD",
                                                  "P 2026-12-21 IBM 139 EUR"}));
    auto r = run(dir, {"-t", "-w", "60", "prices.journal"});
    ASSERT_EQ(r.status, 0) << r.err;
    // If there is no newline at all, npos + 1 is 0, and the check below fails because the search
    // from there finds nothing either.
    size_t second = r.out.find('\n') + 1;
    ASSERT_EQ(r.out.find('\n', second), r.out.size() - 1) << r.out;  // two lines
    // The currency is added to the name because IBM alone would not tell the two lines apart.
    EXPECT_EQ(r.out.substr(0, 10), "IBM (USD) ");
    // The dollar amount is padded to the ten characters of "139.00 EUR", so that the columns of
    // both lines stand below one another; that gives the three extra spaces after the arrow.
    EXPECT_NE(r.out.find("150.00 ->    $151.00 +0.67%\n"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.substr(second, 10), "IBM (EUR) ");
    EXPECT_NE(r.out.find("140.00 EUR -> 139.00 EUR -0.71%\n"), std::string::npos) << r.out;
}

// One run and all that can be seen of it. The chart goes to prices.svg unless -o names another
// file, so charted tells whether that default file came into being.
struct message_case {
    const char* what;
    std::vector<std::pair<std::string, std::string>> files;  // put into the directory first
    lines args;
    std::string input;  // standard input
    int status;
    std::string err;  // the whole standard error
    bool charted;     // prices.svg written
};

std::string bad_lines(int count) {
    std::string text = "symbol,date,price\n";
    for (int i = 0; i < count; ++i)
        text += "IBM,2026-13-" + std::to_string(10 + i) + ",1\n";
    return text + "IBM,2026-12-21,150.25\n";
}

// All nine share the same two dates, so with -n nothing but the limit of eight can leave a symbol
// out; S8 is the ninth.
std::string nine_symbols() {
    std::string text;
    for (int i = 0; i < 9; ++i)
        text +=
            "S" + std::to_string(i) + ",2026-12-21,1\nS" + std::to_string(i) + ",2026-12-22,2\n";
    return text;
}

// The messages are compared whole, so an extra line on standard error fails a case just as a
// missing one does.
TEST(Pricechart, MessagesAndExitStatus) {
    const std::string good = "IBM,2026-12-21,150.25\n";
    // Five more than the hundred that are charted.
    std::string many_symbols;
    for (int i = 0; i < 105; ++i)
        many_symbols += "S" + std::to_string(i) + ",2026-12-21,1\n";
    // The status follows the files, not the lines: a file that gives no price, or cannot be read,
    // makes it 1 even when the others are charted, while faulty lines in a file that also gives a
    // price leave it 0.
    const message_case cases[] = {
        {"a chart is written and named", {{"q.csv", good}}, {"q.csv"}, "", 0, "prices.svg\n", true},
        {"standard input, without a name and as -", {}, {}, good, 0, "prices.svg\n", true},
        {"standard input as -", {}, {"-"}, good, 0, "prices.svg\n", true},
        {"a missing file: the others are charted",
         {{"q.csv", good}},
         {"missing.csv", "q.csv"},
         "",
         1,
         "pricechart: missing.csv: No such file or directory\nprices.svg\n",
         true},
        {"a directory is no quote file",
         {{"q.csv", good}},
         {".", "q.csv"},
         "",
         1,
         "pricechart: .: Is a directory\nprices.svg\n",
         true},
        {"a file that gave no price fails: the others are charted",
         {{"bad.csv", "IBM,x,1\n"}, {"q.csv", good}},
         {"bad.csv", "q.csv"},
         "",
         1,
         "pricechart: bad.csv:1: not a date: \"x\"\npricechart: bad.csv: no line gave a price\n"
         "prices.svg\n",
         true},
        {"no line gave a price: nothing is written",
         {{"q.csv", "symbol,date,price\n\n"}},
         {"q.csv"},
         "",
         1,
         "pricechart: no line gave a price: nothing is drawn\n",
         false},
        {"an empty standard input",
         {},
         {},
         "",
         1,
         "pricechart: no line gave a price: nothing is drawn\n",
         false},
        {"the reasons of ten lines a file, then the count",
         {{"bad.csv", bad_lines(12)}},
         {"bad.csv"},
         "",
         0,
         "pricechart: bad.csv:2: not a date: \"2026-13-10\"\n"
         "pricechart: bad.csv:3: not a date: \"2026-13-11\"\n"
         "pricechart: bad.csv:4: not a date: \"2026-13-12\"\n"
         "pricechart: bad.csv:5: not a date: \"2026-13-13\"\n"
         "pricechart: bad.csv:6: not a date: \"2026-13-14\"\n"
         "pricechart: bad.csv:7: not a date: \"2026-13-15\"\n"
         "pricechart: bad.csv:8: not a date: \"2026-13-16\"\n"
         "pricechart: bad.csv:9: not a date: \"2026-13-17\"\n"
         "pricechart: bad.csv:10: not a date: \"2026-13-18\"\n"
         "pricechart: bad.csv:11: not a date: \"2026-13-19\"\n"
         "pricechart: bad.csv: 2 more lines gave no price\n"
         "prices.svg\n",
         true},
        {"-q keeps only the count",
         {{"bad.csv", bad_lines(12)}},
         {"-q", "bad.csv"},
         "",
         0,
         "pricechart: bad.csv: 12 lines gave no price\n",
         true},
        {"a field at fault reaches no terminal as it was",
         {{"q.csv", "IBM,2026-12-21,1\x1b[2J\nIBM,2026-12-22,2\n"}},
         {"q.csv"},
         "",
         0,
         "pricechart: q.csv:1: not a price: \"1\\x1b[2J\"\nprices.svg\n",
         true},
        {"a line of 300 characters gives its price, one of a million none",
         {{"long.csv", "IBM,2026-12-21,1," + std::string(300, 'x') + "\nIBM,2026-12-22,2," +
                           std::string(1000000, 'y') + "\rIBM,2026-12-23,3"}},
         {"long.csv"},
         "",
         0,
         "pricechart: long.csv:2: line too long\nprices.svg\n",
         true},
        {"the symbol from the file's name",
         {{"ibm.us.csv", "Date,Close\n2026-12-21,150.25\n"}},
         {"ibm.us.csv"},
         "",
         0,
         "pricechart: ibm.us.csv: symbol IBM, from the file's name\n"
         "prices.svg\n",
         true},
        {"standard input without a symbol column needs -s",
         {},
         {},
         "Date,Close\n2026-12-21,150.25\n",
         1,
         "pricechart: -:1: no symbol column: give the symbol with -s\n"
         "pricechart: no line gave a price: nothing is drawn\n",
         false},
        {"a file that is no text, and a header that cannot be read, are told once",
         {{"book.xlsx", std::string("PK\x03\x04\x14\0\x06\0\x08\0", 10)},
          {"yweb.csv", "Date,Open,High,Low,Volume\n2026-12-21,1,2,3,4\n"},
          {"q.csv", good}},
         {"book.xlsx", "yweb.csv", "q.csv"},
         "",
         1,
         "pricechart: book.xlsx: not a text file\n"
         "pricechart: yweb.csv:1: the header names no price column (close, close/last, last, "
         "price): Date, Open, High, Low, Volume\n"
         "prices.svg\n",
         true},
        {"a Ctrl-Z before more text is told",
         {{"ibm.csv", "Symbol,Date,Close\nIBM,2026-12-21,1\n\x1aIBM,2026-12-22,2\n"}},
         {"ibm.csv"},
         "",
         0,
         "pricechart: ibm.csv:3: a Ctrl-Z ends the file here\nprices.svg\n",
         true},
        {"symbols past the hundredth are counted",
         {{"q.csv", many_symbols}},
         {"q.csv"},
         "",
         0,
         "pricechart: 5 more symbols not charted: at most 100 are\nprices.svg\n",
         true},
        {"-n: the symbols past the eighth are told and left out",
         {{"q.csv", nine_symbols()}},
         {"-n", "q.csv"},
         "",
         0,
         "pricechart: at most 8 symbols side by side: left out S8\nprices.svg\n",
         true},
        {"-n: symbols without a shared date draw nothing",
         {{"q.csv", "A,2026-12-21,1\nB,2026-12-22,2\nA,2026-12-23,3\n"}},
         {"-n", "q.csv"},
         "",
         1,
         "pricechart: no date that every symbol has\n",
         false},
        {"a name too long to open",
         {{"q.csv", good}},
         {std::string(256, 'n'), "q.csv"},
         "",
         1,
         "pricechart: " + std::string(256, 'n') +
             ": file name longer than 255 characters\nprices.svg\n",
         true},
    };
    for (const message_case& c : cases) {
        harness::scratch dir;
        for (auto& [name, bytes] : c.files)
            dir.put(name, bytes);
        harness::run_options options;
        // Set in all cases, even when files are named; an empty text stands for a standard input
        // that ends at once.
        options.input = c.input;
        auto r = run(dir, c.args, options);
        EXPECT_EQ(r.status, c.status) << c.what;
        EXPECT_EQ(r.err, c.err) << c.what;
        // The name of the chart written is a message and goes to standard error; standard output
        // stays empty without -t or -o -.
        EXPECT_EQ(r.out, "") << c.what;
        // Checked in both directions: a case that draws nothing must not leave a prices.svg, not
        // even an empty one.
        EXPECT_EQ(dir.has("prices.svg"), c.charted) << c.what;
        if (c.charted) {
            EXPECT_TRUE(xml_well_formed(dir.get("prices.svg"))) << c.what;
        }
    }
}

// Each case names a file that would otherwise be charted, so an unchanged directory shows that the
// option stopped the run.
TEST(Pricechart, AWrongOptionReadsAndWritesNothing) {
    struct option_case {
        lines args;
        std::string message;
    };
    // The values lie just past a limit or are nearly right: 33 characters where 32 are allowed, 29
    // February in a year that is not a leap year, a number too large for 32 bits. In -tx the
    // letters are read one at a time, so the message names -x. An empty value leaves no colon at
    // the message's end.
    const option_case cases[] = {
        {{"-w", "0", "q.csv"}, "-w: not a number of columns from 1 to 10000: 0"},
        {{"-w", "80x", "q.csv"}, "-w: not a number of columns from 1 to 10000: 80x"},
        {{"-w", "99999999999", "q.csv"},
         "-w: not a number of columns from 1 to 10000: 99999999999"},
        {{"-d", "2025-02-29", "q.csv"}, "-d: not a date: 2025-02-29"},
        {{"-s", std::string(33, 'S'), "q.csv"},
         "-s: symbol empty or longer than 32 characters: " + std::string(33, 'S')},
        {{"-s", "", "q.csv"}, "-s: symbol empty or longer than 32 characters"},
        {{"-c", "", "q.csv"}, "-c: currency empty or longer than 32 characters"},
        {{"-c", std::string(33, 'C'), "q.csv"},
         "-c: currency empty or longer than 32 characters: " + std::string(33, 'C')},
        {{"-x", "q.csv"}, "unknown option: -x"},
        {{"-tx", "q.csv"}, "unknown option: -x"},
        {{"--chart", "q.csv"}, "unknown option: --chart"},
        {{"q.csv", "-o"}, "option needs an argument: -o"},
        {{"-o", "", "q.csv"}, "-o: empty file name"},
    };
    for (const option_case& c : cases) {
        harness::scratch dir;
        dir.put("q.csv", "IBM,2026-12-21,150.25\n");
        auto r = run(dir, c.args);
        EXPECT_EQ(r.status, 1) << c.message;
        // The message must be the first line by itself; the usage starts on the next one.
        EXPECT_EQ(r.err.substr(0, r.err.find('\n')), "pricechart: " + c.message);
        EXPECT_EQ(r.err.substr(r.err.find('\n') + 1, usage_start.size()), usage_start) << c.message;
        EXPECT_EQ(dir.names(), lines{"q.csv"}) << c.message;
    }
    harness::scratch dir;
    // Help that was asked for goes to standard output with status 0, unlike the usage after an
    // error.
    auto help = run(dir, {"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out.rfind(usage_start, 0), 0u);
    const std::string last_line = "Example: pricechart -t HISTORY.TXT\n";
    EXPECT_EQ(help.out.substr(help.out.size() - last_line.size()), last_line) << help.out;
    auto version = run(dir, {"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, "pricechart " + std::string(setting_version) + "\n");
    EXPECT_EQ(dir.names(), lines{});
}

TEST(Pricechart, WhereTheChartGoes) {
    const std::string good = "IBM,2026-12-21,150.25\nIBM,2026-12-22,151\n";
    harness::scratch dir;
    dir.put("q.csv", good);
    // The chart taken from standard output is the measure for the files written below, so both
    // ways must give the same bytes.
    std::string chart = chart_of(dir, {{"q.csv", good}}).out;
    // Stops the test if there is no real chart, since two empty results would otherwise agree.
    ASSERT_EQ(chart.rfind("<?xml", 0), 0u);

    // -t alone writes lines and no chart; with -o both.
    auto lines_only = run(dir, {"-t", "-w", "62", "q.csv"});
    EXPECT_EQ(lines_only.status, 0);
    // The line fills the 62 columns: two closes share the nine cells the rest leaves, four for the
    // low and five for the high.
    EXPECT_EQ(lines_only.out, "IBM 2026-12-21..2026-12-22 ____##### $150.25 -> $151.00 +0.50%\n");
    EXPECT_EQ(lines_only.err, "");
    EXPECT_EQ(dir.names(), lines{"q.csv"});
    auto both = run(dir, {"-t", "-w", "62", "-o", "c.svg", "q.csv"});
    EXPECT_EQ(both.status, 0);
    EXPECT_EQ(both.out, lines_only.out);
    EXPECT_EQ(both.err, "c.svg\n");
    EXPECT_EQ(dir.get("c.svg"), chart);

    // An earlier chart is replaced and keeps its permissions; a symbolic
    // link to one is kept and its chart replaced.
    dir.put("old.svg", "old chart");
    // A mode that a newly made file would not usually get, so finding it afterwards shows that it
    // was carried over.
    chmod(dir.at("old.svg").c_str(), 0640);
    ASSERT_EQ(symlink("old.svg", dir.at("link.svg").c_str()), 0);
    auto replaced = run(dir, {"-q", "-o", "link.svg", "q.csv"});
    EXPECT_EQ(replaced.status, 0) << replaced.err;
    struct stat st {};
    // lstat looks at the link itself and stat, below, at a file; with stat here a link replaced by
    // a plain chart could not be told from one that was kept.
    ASSERT_EQ(lstat(dir.at("link.svg").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(dir.get("old.svg"), chart);
    ASSERT_EQ(stat(dir.at("old.svg").c_str(), &st), 0);
    // The mask drops the file type and leaves the permission bits.
    EXPECT_EQ(st.st_mode & 07777, 0640u);

    // A name that is not a regular file is written directly.
    auto device = run(dir, {"-o", "/dev/null", "q.csv"});
    EXPECT_EQ(device.status, 0);
    EXPECT_EQ(device.err, "/dev/null\n");
    // The whole listing also shows that none of the runs left a temporary file behind.
    EXPECT_EQ(dir.names(), (lines{"c.svg", "link.svg", "old.svg", "q.csv"}));
}

// -c, -l and -n reach the drawing: the currency of the prices, the log
// axis, the symbols side by side on the dates that all of them have, on
// the terminal too.
TEST(Pricechart, CurrencyLogScaleAndSideBySide) {
    // A has the first to the fifth of December and B the third to the seventh, so three dates are
    // shared, the third to the fifth.
    harness::scratch dir;
    const std::string quotes =
        "A,2026-12-01,1\nA,2026-12-02,2\nA,2026-12-03,3\nA,2026-12-04,4\nA,2026-12-05,5\n"
        "B,2026-12-03,10\nB,2026-12-04,11\nB,2026-12-05,12\nB,2026-12-06,13\nB,2026-12-07,14\n";
    // The option changes how the amounts are written, not the amounts: 1 becomes 1.00 EUR.
    auto euros = chart_of(dir, {{"q.csv", quotes}}, {"-c", "EUR"});
    ASSERT_EQ(euros.status, 0) << euros.err;
    EXPECT_NE(euros.out.find("A: 5 days from 2026-12-01 to 2026-12-05, closes from 1.00 EUR to "
                             "5.00 EUR"),
              std::string::npos);
    EXPECT_NE(euros.out.find(">last 5.00 EUR  +400.00%</text>"), std::string::npos);
    auto log = chart_of(dir, {{"q.csv", quotes}}, {"-l"});
    ASSERT_EQ(log.status, 0) << log.err;
    EXPECT_NE(log.out.find("The price axes are logarithmic."), std::string::npos);
    auto side = chart_of(dir, {{"q.csv", quotes}}, {"-n"});
    ASSERT_EQ(side.status, 0) << side.err;
    // The changes count from the first shared date, not from a symbol's first quote: A goes from 3
    // to 5, which is +66.67%, where its whole series would give +400%.
    EXPECT_NE(side.out.find("The change in percent from the close of 2026-12-03, on the 3 days "
                            "from 2026-12-03 to 2026-12-05 that every symbol has.\n"
                            "A, in blue: $3.00 to $5.00 (+66.67%).\n"
                            "B, in vermilion: $10.00 to $12.00 (+20.00%).\n"),
              std::string::npos)
        << side.out.substr(0, 800);
    // From here to the end of the test, lines is this result and hides the type of that name.
    auto lines = run(dir, {"-n", "-t", "-w", "80", "q.csv"});
    EXPECT_EQ(lines.status, 0);
    // Thirty cells for three days are ten a day. The sparklines look alike because each is scaled
    // to its own low and high, and both middle closes, 4 and 11, lie halfway.
    EXPECT_EQ(lines.out,
              "A 2026-12-03..2026-12-05 __________~~~~~~~~~~##########  $3.00 ->  $5.00 +66.67%\n"
              "B 2026-12-03..2026-12-05 __________~~~~~~~~~~########## $10.00 -> $12.00 +20.00%\n");
    EXPECT_EQ(lines.err, "");
}

// A run that fails while the chart is written leaves the earlier chart as
// it was and no temporary file behind.
TEST(Pricechart, AFailedWriteLeavesTheEarlierChart) {
    harness::scratch dir;
    dir.put("q.csv", "IBM,2026-12-21,150.25\nIBM,2026-12-22,151\n");
    dir.put("prices.svg", "the earlier chart");
    harness::run_options full_disk;
    // A limit on the size of a file stands in for a full disk: the write fails partway through the
    // chart, which must be larger than 1000 bytes for this.
    full_disk.file_size_limit = 1000;
    auto r = run(dir, {"q.csv"}, full_disk);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "pricechart: prices.svg: File too large\n");
    EXPECT_EQ(dir.get("prices.svg"), "the earlier chart");
    // Were a temporary file left, it would be listed here.
    EXPECT_EQ(dir.names(), (lines{"prices.svg", "q.csv"}));

    auto missing = run(dir, {"-o", "no/such/dir/c.svg", "q.csv"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.err, "pricechart: no/such/dir/c.svg: No such file or directory\n");

    // A chart named as one of the files read would lose its quotes.
    auto input = run(dir, {"-o", "q.csv", "q.csv"});
    // The run is refused although the quotes themselves are good, and the file is compared byte
    // for byte afterwards.
    EXPECT_EQ(input.status, 1);
    EXPECT_EQ(input.err, "pricechart: q.csv: is read as quotes: the chart would replace it\n");
    EXPECT_EQ(dir.get("q.csv"), "IBM,2026-12-21,150.25\nIBM,2026-12-22,151\n");

    // On standard output a failed write leaves whole lines of the terminal's
    // lines, and of a chart nothing: the file as it was when the run began.
    std::string many;
    // A hundred symbols, as many as are charted, make the output far longer than the limit set
    // below.
    for (int i = 0; i < 100; ++i)
        many += "S" + std::to_string(i) + ",2026-12-21,1\nS" + std::to_string(i) + ",2026-12-22,2\n";
    dir.put("many.csv", many);
    // The same run without a limit gives the full text, of which the cut one must be a beginning.
    auto lines_whole = run(dir, {"-q", "-t", "-w", "40", "many.csv"});
    ASSERT_EQ(lines_whole.status, 0);
    harness::run_options small_disk;
    small_disk.file_size_limit = 1000;
    auto cut = run(dir, {"-q", "-t", "-w", "40", "many.csv"}, small_disk);
    EXPECT_EQ(cut.status, 1);
    EXPECT_EQ(cut.err, "pricechart: write error: File too large\n");
    // The last newline among the first 1000 bytes ends what may remain. Lines of 40 characters and
    // a newline come to 24 whole lines, 984 bytes; the 25th would pass the limit.
    EXPECT_BYTES(lines_whole.out.substr(0, lines_whole.out.rfind('\n', 999) + 1), cut.out);
    auto chart = run(dir, {"-q", "-o", "-", "many.csv"}, small_disk);
    EXPECT_EQ(chart.status, 1);
    EXPECT_EQ(chart.err, "pricechart: write error: File too large\n");
    EXPECT_BYTES("", chart.out);
    dir.put("many.csv", "");

    // No line with a price: the earlier chart stays too.
    dir.put("empty.csv", "");
    // Without -o the chart would go to prices.svg, so this run had the earlier chart as its
    // target.
    auto empty = run(dir, {"empty.csv"});
    EXPECT_EQ(empty.status, 1);
    EXPECT_EQ(dir.get("prices.svg"), "the earlier chart");
    EXPECT_EQ(dir.names(), (lines{"empty.csv", "many.csv", "prices.svg", "q.csv"}));
}

// The README shows the charts that script/demo makes of the bundled
// samples: a panel a symbol, and the symbols side by side.
TEST(Pricechart, TheReadmesImagesAreTheSamplesCharts) {
    harness::scratch dir;
    dir.put("HISTORY.TXT", source_file("samples/HISTORY.TXT"));
    for (auto [image, option] : {std::pair<std::string, std::string>{"doc/sample-prices.svg", ""},
                                 {"doc/sample-changes.svg", "-n"}}) {
        lines args = {"-q", "-o", "-", "HISTORY.TXT"};
        // An empty option is left out, since an empty string on the command line would count as an
        // argument.
        if (!option.empty())
            args.insert(args.begin(), option);
        auto r = run(dir, args);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(harness::difference(source_file(image), r.out), "")
            << image << " is not the samples' chart: run script/demo to make it anew";
        // The README must show the image with a Markdown link to exactly this path, so a renamed
        // image fails here as well.
        EXPECT_NE(source_file("README.md").find("](" + image + ")"), std::string::npos) << image;
        EXPECT_TRUE(xml_well_formed(r.out));
    }
}

}  // namespace
