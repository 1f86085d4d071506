// pricedb through the built program: what each format writes, every shape
// of quote file, every reason a line gives no price and how it is told,
// the options and their errors, the exit status, and the standard output's
// write errors.  Compared byte for byte.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>

#include "harness.h"
#include "quote_forms.h"

namespace {

using names = std::vector<std::string>;
using quote_forms::lines;

// Runs the built program with dir holding its files, so the tests name files relative to it, and
// captures the standard error apart from the output. The write-error test calls harness::run
// itself, because it also has to set a limit on file size.
harness::run_result run(const harness::scratch& dir, const std::vector<std::string>& args,
                        const std::string& input = "") {
    harness::run_options options;
    options.input = input;
    options.capture_err = true;
    return harness::run(dir, "pricedb", args, options);
}

// pricedb with args and then a file of the given name and bytes, in a
// directory of its own.
harness::run_result run_on(const std::string& name, const std::string& bytes,
                           std::vector<std::string> args) {
    harness::scratch dir;
    dir.put(name, bytes);
    args.push_back(name);
    return run(dir, args);
}

const std::string usage =
    "usage: pricedb [-f ledger|hledger|beancount|csv] [-c CURRENCY] [-s SYMBOL]\n"
    "               [-d DATE] [-q] [FILE ...]\n"
    "       pricedb -u PRICES [-f FORMAT] [-c CURRENCY] [-s SYMBOL] [-d DATE] [-q]\n"
    "               [FILE ...]\n"
    "       pricedb --help | --version\n";

// A file's prices in the order pricedb writes them: as they stand when no
// symbol's date falls, reversed when no date rises, else each symbol's
// sorted by date (stable), the symbols in the order they first appear.
std::vector<quote_forms::price> in_written_order(std::vector<quote_forms::price> prices) {
    std::map<std::string, std::string> last;
    std::vector<std::string> order;
    bool rise = true, fall = true;
    for (size_t i = 0; i < prices.size(); ++i) {
        const auto& p = prices[i];
        if (last.count(p.symbol) == 0)
            order.push_back(p.symbol);
        rise = rise && p.date >= last[p.symbol];
        last[p.symbol] = p.date;
        fall = fall && (i == 0 || p.date <= prices[i - 1].date);
    }
    if (rise)
        return prices;
    if (fall)
        return {prices.rbegin(), prices.rend()};
    std::stable_sort(prices.begin(), prices.end(), [&](const auto& a, const auto& b) {
        auto rank = [&](const std::string& s) { return std::find(order.begin(), order.end(), s); };
        return a.symbol != b.symbol ? rank(a.symbol) < rank(b.symbol) : a.date < b.date;
    });
    return prices;
}

// The line expected when neither -f nor -c is given, hence the USD. The symbol comes as an
// argument of its own, and p.symbol is not used, because the caller decides whether it needs
// quotes.
std::string ledger_line(const quote_forms::price& p, const std::string& symbol) {
    return "P " + p.date + " " + symbol + " " + p.value + " USD\n";
}

TEST(Pricedb, EachFormatWritesItsDirectives) {
    const std::string input = lines(
        {"IBM,2026-12-21,150.25", "\"BRK.B\",12/21/26,40 13/16", "ko,2026-12-22,\"$1,234.5\""});
    struct format_case {
        std::vector<std::string> args;
        std::string out;
    };
    const format_case cases[] = {
        {{},
         "P 2026-12-21 IBM 150.25 USD\nP 2026-12-21 \"BRK.B\" 40.8125 USD\n"
         "P 2026-12-22 ko 1234.50 USD\n"},
        {{"-f", "ledger", "-c", "EUR"},
         "P 2026-12-21 IBM 150.25 EUR\nP 2026-12-21 \"BRK.B\" 40.8125 EUR\n"
         "P 2026-12-22 ko 1234.50 EUR\n"},
        {{"-f", "hledger", "-c", "$"},
         "P 2026-12-21 IBM $150.25\nP 2026-12-21 \"BRK.B\" $40.8125\nP 2026-12-22 ko $1234.50\n"},
        {{"-c", "EXI5"},
         "P 2026-12-21 IBM 150.25 \"EXI5\"\nP 2026-12-21 \"BRK.B\" 40.8125 \"EXI5\"\n"
         "P 2026-12-22 ko 1234.50 \"EXI5\"\n"},
        {{"-f", "beancount"},
         "2026-12-21 price IBM 150.25 USD\n2026-12-21 price BRK.B 40.8125 USD\n"
         "2026-12-22 price KO 1234.50 USD\n"},
        {{"-f", "beancount", "-c", "eur"},
         "2026-12-21 price IBM 150.25 EUR\n2026-12-21 price BRK.B 40.8125 EUR\n"
         "2026-12-22 price KO 1234.50 EUR\n"},
        {{"-f", "csv"},
         "symbol,date,price\nIBM,2026-12-21,150.25\nBRK.B,2026-12-21,40.8125\n"
         "ko,2026-12-22,1234.50\n"},
        {{"-f", "csv", "-c", "EUR"},
         "symbol,date,price\nIBM,2026-12-21,150.25\nBRK.B,2026-12-21,40.8125\n"
         "ko,2026-12-22,1234.50\n"},
    };
    for (const auto& c : cases) {
        auto r = run_on("q.csv", input, c.args);
        EXPECT_EQ(r.status, 0) << testing::PrintToString(c.args);
        EXPECT_BYTES(c.out, r.out) << testing::PrintToString(c.args);
        EXPECT_BYTES("", r.err) << testing::PrintToString(c.args);
    }
}

TEST(Pricedb, ReadsEveryShapeOfQuoteFile) {
    for (const auto& form : quote_forms::shapes()) {
        harness::scratch dir;
        dir.put(form.name, form.bytes);
        std::vector<std::string> args = form.args;
        args.push_back(form.name);
        auto r = run(dir, args);
        std::string expected;
        for (const auto& p : in_written_order(form.prices))
            expected += ledger_line(
                p, p.symbol.find('.') == std::string::npos ? p.symbol : "\"" + p.symbol + "\"");
        EXPECT_EQ(r.status, 0) << form.what;
        EXPECT_BYTES(expected, r.out) << form.what;
        // A symbol taken from the file's name is said once.
        EXPECT_BYTES(form.named ? "pricedb: " + form.name + ": symbol " + form.prices[0].symbol +
                                      ", from the file's name\n"
                                : "",
                     r.err)
            << form.what;
        EXPECT_BYTES(form.bytes, dir.get(form.name)) << form.what;
    }
}

TEST(Pricedb, WritesEveryDatePriceAndSymbolFormExactly) {
    auto form = quote_forms::every_form();
    harness::scratch dir;
    dir.put(form.name, form.bytes);
    auto r = run(dir, {"-f", "csv", form.name});
    std::string expected = "symbol,date,price\n";
    for (const auto& p : in_written_order(form.prices))
        expected += p.symbol + "," + p.date + "," + p.value + "\n";
    EXPECT_EQ(r.status, 0);
    EXPECT_BYTES(expected, r.out);
    EXPECT_BYTES("", r.err);
}

// What pricedb writes in each format, read again in that format, gives the
// same lines byte for byte: every form and shape, and every kind of currency.
TEST(Pricedb, WhatItWritesReadAgainGivesTheSameLines) {
    std::vector<quote_forms::file_form> forms = quote_forms::shapes();
    forms.push_back(quote_forms::every_form());
    const std::vector<std::string> styles[] = {{},
                                               {"-c", "$"},
                                               {"-c", "EXI5"},
                                               {"-f", "hledger", "-c", "EUR"},
                                               {"-f", "beancount"},
                                               {"-f", "csv"}};
    for (const auto& style : styles) {
        bool csv = style.size() > 1 && style[1] == "csv";
        bool beancount = style.size() > 1 && style[1] == "beancount";
        std::string again_name = csv ? "again.csv" : beancount ? "again.bean" : "again.txt";
        for (const auto& form : forms) {
            harness::scratch dir;
            dir.put(form.name, form.bytes);
            std::vector<std::string> args = style;
            args.insert(args.end(), form.args.begin(), form.args.end());
            args.push_back(form.name);
            auto first = run(dir, args);
            ASSERT_FALSE(first.out.empty()) << form.what;
            dir.put(again_name, first.out);
            std::vector<std::string> again_args = style;
            again_args.push_back(again_name);
            auto again = run(dir, again_args);
            EXPECT_EQ(again.status, 0) << form.what << ": " << again.err;
            EXPECT_BYTES(first.out, again.out) << testing::PrintToString(style) << form.what;
            EXPECT_BYTES("", again.err) << form.what;
        }
    }
}

// A price read with a currency keeps it; -c names the currency of those
// read without one.  CSV writes no currency: a price in another is told.
TEST(Pricedb, APriceKeepsItsOwnCurrency) {
    const std::string prices = quote_forms::lines({"P 2026-12-21 AA 1 USD", "P 2026-12-21 BB 2 EUR",
                                                   "P 2026-12-21 CC $3", "P 2026-12-21 DD 4",
                                                   "P 2026-12-21 EE 5 \"EXI5\""});
    struct currency_case {
        std::vector<std::string> args;
        std::string out, err;
    };
    const currency_case cases[] = {
        {{},
         "P 2026-12-21 AA 1.00 USD\nP 2026-12-21 BB 2.00 EUR\nP 2026-12-21 CC $3.00\n"
         "P 2026-12-21 DD 4.00 USD\nP 2026-12-21 EE 5.00 \"EXI5\"\n",
         ""},
        {{"-c", "EUR"},
         "P 2026-12-21 AA 1.00 USD\nP 2026-12-21 BB 2.00 EUR\nP 2026-12-21 CC $3.00\n"
         "P 2026-12-21 DD 4.00 EUR\nP 2026-12-21 EE 5.00 \"EXI5\"\n",
         ""},
        {{"-f", "beancount"},
         "2026-12-21 price AA 1.00 USD\n2026-12-21 price BB 2.00 EUR\n"
         "2026-12-21 price DD 4.00 USD\n2026-12-21 price EE 5.00 EXI5\n",
         "pricedb: p.txt:3: currency that beancount cannot read: \"$\"\n"},
        {{"-f", "csv"},
         "symbol,date,price\nAA,2026-12-21,1.00\nDD,2026-12-21,4.00\n",
         "pricedb: p.txt:2: currency other than -c's (USD): \"EUR\"\n"
         "pricedb: p.txt:3: currency other than -c's (USD): \"$\"\n"
         "pricedb: p.txt:5: currency other than -c's (USD): \"EXI5\"\n"},
    };
    for (const auto& c : cases) {
        auto r = run_on("p.txt", prices, c.args);
        EXPECT_EQ(r.status, 0) << testing::PrintToString(c.args);
        EXPECT_BYTES(c.out, r.out) << testing::PrintToString(c.args);
        EXPECT_BYTES(c.err, r.err) << testing::PrintToString(c.args);
    }
}

// Each symbol's prices in date order, whichever way the output goes: to a
// regular file, to a pipe, and from standard input (which is held).
TEST(Pricedb, EachSymbolIsWrittenInDateOrder) {
    struct order_case {
        const char* what;
        std::string name, bytes;
        std::vector<std::string> csv;  // what -f csv writes after its header
    };
    const order_case cases[] = {
        {"no symbol's date falls: the lines keep their order",
         "grouped.csv",
         lines({"B,2026-12-18,1", "B,2026-12-21,2", "A,2026-12-17,3", "A,2026-12-21,4",
                "A,2026-12-21,5"}),
         {"B,2026-12-18,1.00", "B,2026-12-21,2.00", "A,2026-12-17,3.00", "A,2026-12-21,4.00",
          "A,2026-12-21,5.00"}},
        {"newest first: reversed, the rows of a date ending on the latest",
         "newest.csv",
         lines({"symbol,date,price", "A,2026-12-21,5", "B,2026-12-21,6", "A,2026-12-18,4",
                "A,2026-12-17,6", "A,2026-12-17,7", "B,2026-12-16,3"}),
         {"B,2026-12-16,3.00", "A,2026-12-17,7.00", "A,2026-12-17,6.00", "A,2026-12-18,4.00",
          "B,2026-12-21,6.00", "A,2026-12-21,5.00"}},
        {"in neither order: each symbol sorted, stable, in order of first appearance",
         "mixed.csv",
         lines({"A,2026-12-21,1", "B,2026-12-21,5", "A,2026-12-18,2", "B,2026-12-22,6",
                "A,2026-12-18,3", "C,2026-12-01,7"}),
         {"A,2026-12-18,2.00", "A,2026-12-18,3.00", "A,2026-12-21,1.00", "B,2026-12-21,5.00",
          "B,2026-12-22,6.00", "C,2026-12-01,7.00"}},
    };
    for (const auto& c : cases) {
        harness::scratch dir;
        dir.put(c.name, c.bytes);
        std::string expected = lines(c.csv);
        auto to_file = harness::shell(dir, "pricedb -f csv " + c.name + " >out.csv");
        EXPECT_EQ(to_file.status, 0) << c.what << ": " << to_file.out;
        EXPECT_BYTES("symbol,date,price\n" + expected, dir.get("out.csv")) << c.what;
        auto to_pipe = harness::shell(dir, "pricedb -f csv " + c.name + " | cat");
        EXPECT_BYTES("symbol,date,price\n" + expected, to_pipe.out) << c.what;
        auto from_input = harness::shell(dir, "pricedb -f csv < " + c.name);
        EXPECT_BYTES("symbol,date,price\n" + expected, from_input.out) << c.what;
    }
}

// A download written newest first becomes a history that todecimal and
// risefind read forwards: the rises are found in date order.
TEST(Pricedb, ANewestFirstDownloadGivesTheRisesInDateOrder) {
    harness::scratch dir;
    dir.put("ibm.csv", lines({"Date,Close", "12/21/2026,5", "12/18/2026,4", "12/17/2026,6",
                              "12/16/2026,3"}));
    auto r = harness::shell(dir, "pricedb -q -f csv ibm.csv >history.csv && "
                                 "todecimal history.csv >/dev/null && risefind '!history.csv' >/dev/null");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_BYTES(harness::crlf({"", "IBM                             300", "IBM                             600",
                                "IBM                             500"}),
                 dir.get("!!history.csv"));
    // HISTORY.TXT, grouped by stock in date order, keeps its order: the
    // rises found through pricedb are those of the listing itself.
    std::ifstream in(std::string(TOOLS_SAMPLES_DIR) + "/HISTORY.TXT", std::ios::binary);
    dir.put("HISTORY.TXT", std::string(std::istreambuf_iterator<char>(in), {}));
    auto both = harness::shell(dir, "pricedb -f csv HISTORY.TXT >h.csv && todecimal h.csv >/dev/null && "
                                    "risefind '!h.csv' >/dev/null && todecimal HISTORY.TXT >/dev/null && "
                                    "risefind '!HISTORY.TXT' >/dev/null");
    ASSERT_EQ(both.status, 0) << both.out;
    // The listing's names keep their quotes, and the prices their column.
    auto plain = [](std::string text) {
        std::string out;
        for (char c : text)
            if (c != '"' && !(c == ' ' && !out.empty() && out.back() == ' '))
                out += c;
        return out;
    };
    EXPECT_EQ(plain(dir.get("!!h.csv")), plain(dir.get("!!HISTORY.TXT")));
    EXPECT_GT(dir.get("!!h.csv").size(), 500u);
}

// Written to a regular file, a file whose dates fall is written, taken
// back and written again in order: each message is told once, the count
// of the lines past ten too, and the file holds the output once.
TEST(Pricedb, WhatIsTakenBackIsToldOnce) {
    harness::scratch dir;
    std::vector<std::string> rows = {"Date,Close", "2026-12-17,1", "2026-12-18,2"};
    for (int i = 0; i < 12; ++i)
        rows.push_back("x" + std::to_string(i) + ",9");
    rows.push_back("2026-12-16,3");
    dir.put("ko.csv", lines(rows));
    dir.put("prices.journal", "P 2026-12-01 KO 1.00 USD\n");
    auto r = harness::shell(dir, "pricedb ko.csv >>prices.journal");
    std::string told = "pricedb: ko.csv: symbol KO, from the file's name\n";
    for (int i = 0; i < 10; ++i)
        told += "pricedb: ko.csv:" + std::to_string(i + 4) + ": not a date: \"x" +
                std::to_string(i) + "\"\n";
    EXPECT_BYTES(told + "pricedb: ko.csv: 2 more lines gave no price\n", r.out);
    EXPECT_BYTES("P 2026-12-01 KO 1.00 USD\nP 2026-12-16 KO 3.00 USD\nP 2026-12-17 KO 1.00 USD\n"
                 "P 2026-12-18 KO 2.00 USD\n",
                 dir.get("prices.journal"));
}

// The reader's own line ends: CR LF, a lone LF or CR, none at the end; a
// Ctrl-Z ends the file.  The output has LF line ends whatever the input's.
TEST(Pricedb, ReadsEveryLineEndAndWritesLF) {
    const std::string out = "P 2026-12-21 A 1.00 USD\nP 2026-12-21 B 2.00 USD\n";
    // The last case has a third line after the Ctrl-Z, which must not show up in the output. Its
    // literal is split before the C because a \x escape takes in every hex digit that follows, and
    // C is one.
    for (const std::string& bytes : {std::string("A,2026-12-21,1\r\nB,2026-12-21,2\r\n"),
                                     std::string("A,2026-12-21,1\nB,2026-12-21,2"),
                                     std::string("A,2026-12-21,1\rB,2026-12-21,2\r"),
                                     std::string("A,2026-12-21,1\r\nB,2026-12-21,2\r\n\x1a"
                                                 "C,2026-12-21,3\r\n")}) {
        harness::scratch dir;
        dir.put("q", bytes);
        auto r = run(dir, {"q"});
        EXPECT_EQ(r.status, 0) << harness::show(bytes);
        EXPECT_BYTES(out, r.out) << harness::show(bytes);
    }
}

TEST(Pricedb, ToldEveryReasonALineGivesNoPriceWithItsFileAndLine) {
    struct reason_case {
        std::string line;
        std::string told;  // after "pricedb: r.csv:2: "
    };
    const reason_case cases[] = {
        {",2026-12-21,1", "no symbol"},
        {std::string(33, 'S') + ",2026-12-21,1",
         "symbol longer than 32 characters: \"" + std::string(33, 'S') + "\""},
        {"IBM,,1", "no date"},
        {"IBM,13/45/26,1", "not a date: \"13/45/26\""},
        {"IBM,2025-02-29,1", "not a date: \"2025-02-29\""},
        {"IBM,2026-12-21", "no price"},
        {"IBM,2026-12-21,", "no price"},
        {"IBM,2026-12-21,N/A", "no price: \"N/A\""},
        {"IBM,2026-12-21,null", "no price: \"null\""},
        {"IBM,2026-12-21,12x", "not a price: \"12x\""},
        {"IBM,2026-12-21,-1.50", "negative price: \"-1.50\""},
        {"IBM,2026-12-21,0.00", "price of zero: \"0.00\""},
        {"USD,2026-12-21,1", "symbol is the currency: \"USD\""},
        {"IBM,2026-12-21,12 3/0", "zero denominator: \"12 3/0\""},
        {"IBM,2026-12-21,1234567890123",
         "price past 12 whole digits or 30 decimals: \"1234567890123\""},
        {"IBM,2026-12-21," + std::string(70, '7'),
         "not a price: \"" + std::string(64, '7') + "...\""},
        {"\"A B\",2026-12-21,1", "symbol that ledger cannot read: \"A B\""},
        {"A;B,2026-12-21,1", "symbol that ledger cannot read: \"A;B\""},
        {"\"A\"\"B\",2026-12-21,1", "symbol that ledger cannot read: \"A\"B\""},
        // A byte that would steer a terminal, or that is no UTF-8, is shown as \xHH.
        {"A\x01"
         "B,2026-12-21,1",
         "symbol that ledger cannot read: \"A\\x01B\""},
        {"IBM,2026-12-21,1\x1b[2J", "not a price: \"1\\x1b[2J\""},
        {"A\xff"
         "B,2026-12-21,1",
         "symbol that ledger cannot read: \"A\\xffB\""},
        // Longer than the reader takes whole (a chunk of the line file).
        {"IBM,2026-12-21," + std::string(600000, '1'), "line too long"},
    };
    for (const auto& c : cases) {
        harness::scratch dir;
        // Line 1 is a price, so that the line at fault is no first line.
        dir.put("r.csv", "IBM,2026-12-20,2\n" + c.line + "\nIBM,2026-12-22,3\n");
        auto r = run(dir, {"r.csv"});
        EXPECT_EQ(r.status, 0) << c.told;
        EXPECT_BYTES("P 2026-12-20 IBM 2.00 USD\nP 2026-12-22 IBM 3.00 USD\n", r.out) << c.told;
        EXPECT_BYTES("pricedb: r.csv:2: " + c.told + "\n", r.err) << c.told;
    }
}

// A line whose fields have shifted, as a thousands comma outside quotes
// shifts them, gives no price rather than a wrong one; empty fields at the
// end are no more fields.
TEST(Pricedb, ALineWithMoreFieldsThanItsHeaderGivesNoPrice) {
    const std::string more = "more fields than the header names (a price with a thousands comma "
                             "outside quotes?)";
    harness::scratch dir;
    dir.put("GE.csv", lines({"Date,Close/Last,Volume,Open,High,Low",
                             "12/18/2026,$1,170.50,1234,$1,160.00,$1,180.00,$1,150.00",
                             "12/17/2026,$170.50,1234,$160.00,$180.00,$150.00,,"}));
    dir.put("plain.csv", lines({"IBM,2026-12-21,1,234.50", "IBM,2026-12-22,\"1,234.50\""}));
    auto r = run(dir, {"GE.csv", "plain.csv"});
    EXPECT_EQ(r.status, 0);
    EXPECT_BYTES("P 2026-12-17 GE 170.50 USD\nP 2026-12-22 IBM 1234.50 USD\n", r.out);
    EXPECT_BYTES("pricedb: GE.csv: symbol GE, from the file's name\n"
                 "pricedb: GE.csv:2: " + more + "\n" +
                     "pricedb: plain.csv:1: " + more + "\n",
                 r.err);
}

// What cannot be read of a file as quotes is told in one line for the
// file, not a line for each of its lines: a file that is no text, a header
// that names no date or no price column.  The status is 1, and the other
// files are read.  A Ctrl-Z that hides more text of a download is told too,
// status 0.
TEST(Pricedb, WhatCannotBeReadOfAFileIsToldInOneLine) {
    std::string many;
    while (many.size() < 300000)
        many += "IBM,2026-12-21,1\n";
    struct file_case {
        const char* what;
        std::string name, bytes;
        std::vector<std::string> args;
        std::string out, told;  // before the good file's price, after "pricedb: "
        int status;
    };
    const file_case cases[] = {
        {"a spreadsheet's own file", "book.xlsx", std::string("PK\x03\x04\x14\0\x06\0\x08\0", 10),
         {}, "", "book.xlsx: not a text file\n", 1},
        {"UTF-16 without its byte-order mark", "ko.txt",
         quote_forms::utf16("Date,Close\n2026-12-21,63.18\n", false).substr(2), {}, "",
         "ko.txt: not a text file\n", 1},
        {"a NUL past the first block: the lines before it are read", "q.csv",
         many + std::string("IBM,2026-12-22,\0\n", 17) + "IBM,2026-12-23,3\n", {},
         [&] {
             std::string out;
             for (size_t i = 0; i < many.size() / 17; ++i)
                 out += "P 2026-12-21 IBM 1.00 USD\n";
             return out;
         }(),
         "q.csv: not a text file\n", 1},
        {"a day's listing without -d", "day.csv", lines({"Symbol,Last", "IBM,150.25"}), {}, "",
         "day.csv:1: no date column: give -d DATE\n", 1},
        {"the same with -d", "day.csv", lines({"Symbol,Last", "IBM,150.25"}),
         {"-d", "2026-12-21"}, "P 2026-12-21 IBM 150.25 USD\n", "", 0},
        {"a header without a price column", "yweb.csv",
         lines({"Date,Open,High,Low,Volume", "2026-12-21,1,2,3,4", "2026-12-22,1,2,3,4"}), {}, "",
         "yweb.csv:1: the header names no price column (close, close/last, last, price): Date, "
         "Open, High, Low, Volume\n",
         1},
        {"a price column without a date column", "x.csv",
         "\n" + lines({"Last\tVolume\tName", "150,25\t100\tx"}), {}, "",
         "x.csv:2: the header names no date column (date, timestamp, datetime, time): Last, "
         "Volume, Name\n",
         1},
        {"a Ctrl-Z before more lines of a download", "z.csv",
         "Symbol,Date,Close\r\nIBM,2026-12-21,1\r\n\x1aIBM,2026-12-22,2\r\n", {},
         "P 2026-12-21 IBM 1.00 USD\n", "z.csv:3: a Ctrl-Z ends the file here\n", 0},
        {"a Ctrl-Z within a line", "z.csv",
         "Symbol,Date,Close\nIBM,2026-12-21,1\x1aIBM,2026-12-22,2\n", {},
         "P 2026-12-21 IBM 1.00 USD\n", "z.csv:2: a Ctrl-Z ends the file here\n", 0},
        {"a Ctrl-Z of UTF-16 text", "z.txt",
         quote_forms::utf16("Symbol,Date,Close\nIBM,2026-12-21,1\n\x1a more", true), {},
         "P 2026-12-21 IBM 1.00 USD\n", "z.txt:3: a Ctrl-Z ends the file here\n", 0},
        // A file that held lines but gave no price fails; one that held
        // none (a header, empty lines, the end marker) is read in full.
        {"an empty file", "empty.csv", "", {}, "", "", 0},
        {"a header alone", "header.csv", "symbol,date,price\r\n\r\n", {}, "", "", 0},
        {"a !PICKED of no stock", "!PICKED", "\"ZZZZ\"\r\n", {}, "", "", 0},
        {"lines that give no price", "bad.csv", "IBM,x,1\n\"ZZZZ\"\n", {}, "",
         "bad.csv:1: not a date: \"x\"\npricedb: bad.csv: no line gave a price\n", 1},
        // A symbol refused for every line of a file is told once.
        {"the symbol of every line is the currency", "usd.csv",
         "Date,Close\n2026-12-21,1\n2026-12-22,1\n", {}, "",
         "usd.csv: symbol USD, from the file's name\n"
         "pricedb: usd.csv: symbol is the currency: \"USD\", the symbol of every line: give -s "
         "SYMBOL\n",
         1},
        {"a Ctrl-Z with only line ends after it", "z.csv",
         "Symbol,Date,Close\r\nIBM,2026-12-21,1\r\n\x1a\r\n\x1a\x1a", {},
         "P 2026-12-21 IBM 1.00 USD\n", "", 0},
        {"a Ctrl-Z before more lines of a listing without a header", "QUOTES.TXT",
         "\"IBM\",\"12/21/26\",\"1\"\r\n\x1a\"IBM\",\"12/22/26\",\"2\"\r\n", {},
         "P 2026-12-21 IBM 1.00 USD\n", "", 0},
    };
    for (const auto& c : cases) {
        harness::scratch dir;
        dir.put(c.name, c.bytes);
        dir.put("a.csv", "A,2026-12-21,1\n");
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {c.name, "a.csv"});
        auto r = run(dir, args);
        EXPECT_EQ(r.status, c.status) << c.what;
        EXPECT_BYTES(c.out + "P 2026-12-21 A 1.00 USD\n", r.out) << c.what;
        EXPECT_BYTES(c.told.empty() ? "" : "pricedb: " + c.told, r.err) << c.what;
    }
}

TEST(Pricedb, TheFormatsRuleForSymbolsDecidesWhichAreWritten) {
    struct symbol_case {
        std::string symbol;  // as it stands in the file
        std::string ledger;  // as ledger and hledger get it, empty: no line
        std::string beancount;
        std::string csv;
    };
    const symbol_case cases[] = {
        {"IBM", "IBM", "IBM", "IBM"},
        {"ibm", "ibm", "IBM", "ibm"},
        {"T", "T", "", "T"},
        {"BRK.B", "\"BRK.B\"", "BRK.B", "BRK.B"},
        {"EXI5", "\"EXI5\"", "EXI5", "EXI5"},
        {"5X", "\"5X\"", "", "5X"},
        {"A'B_C-D", "\"A'B_C-D\"", "A'B_C-D", "A'B_C-D"},
        {"AB-", "\"AB-\"", "", "AB-"},
        // Up to 16 characters, the letters are told at once; past them, and
        // with any other character, one by one.
        {"AbCdEfGhIjKlMnOp", "AbCdEfGhIjKlMnOp", "ABCDEFGHIJKLMNOP", "AbCdEfGhIjKlMnOp"},
        {"AbCdEfGhIjKlMnOpQ", "AbCdEfGhIjKlMnOpQ", "ABCDEFGHIJKLMNOPQ", "AbCdEfGhIjKlMnOpQ"},
        {"ABCDEFGHIJKLMNO.", "\"ABCDEFGHIJKLMNO.\"", "", "ABCDEFGHIJKLMNO."},
        {"ABCDEFGHIJKLMNOP.", "\"ABCDEFGHIJKLMNOP.\"", "", "ABCDEFGHIJKLMNOP."},
        {"A@", "\"A@\"", "", "A@"},
        {"Z[", "\"Z[\"", "", "Z["},
        {"a`", "\"a`\"", "", "a`"},
        {"z{", "\"z{\"", "", "z{"},
        {std::string(24, 'X'), std::string(24, 'X'), std::string(24, 'X'), std::string(24, 'X')},
        {std::string(25, 'X'), std::string(25, 'X'), "", std::string(25, 'X')},
        {"\xc3\x84RZ", "\"\xc3\x84RZ\"", "", "\xc3\x84RZ"},
        {"\"A,B\"", "\"A,B\"", "", "\"A,B\""},
        {"\"A B\"", "", "", "A B"},
        {"\"A\"\"B\"", "", "", "\"A\"\"B\""},
    };
    for (const auto& c : cases) {
        harness::scratch dir;
        dir.put("s.csv", c.symbol + ",2026-12-21,1\n");
        auto ledger = run(dir, {"s.csv"});
        auto beancount = run(dir, {"-f", "beancount", "s.csv"});
        auto csv = run(dir, {"-f", "csv", "s.csv"});
        EXPECT_BYTES(c.ledger.empty() ? "" : "P 2026-12-21 " + c.ledger + " 1.00 USD\n", ledger.out)
            << c.symbol;
        EXPECT_BYTES(c.beancount.empty() ? "" : "2026-12-21 price " + c.beancount + " 1.00 USD\n",
                     beancount.out)
            << c.symbol;
        EXPECT_BYTES("symbol,date,price\n" + c.csv + ",2026-12-21,1.00\n", csv.out) << c.symbol;
        EXPECT_EQ(ledger.err.empty(), !c.ledger.empty()) << c.symbol << ": " << ledger.err;
        EXPECT_EQ(beancount.err.empty(), !c.beancount.empty()) << c.symbol << ": " << beancount.err;
        // A file whose one line is refused gave no price.
        EXPECT_EQ(ledger.status, c.ledger.empty()) << c.symbol;
        EXPECT_EQ(beancount.status, c.beancount.empty()) << c.symbol;
        EXPECT_EQ(csv.status, 0) << c.symbol;
    }
}

// A line of short parts is made by the fast way, a longer one by the rule:
// the same bytes either way, in every format, for symbols and prices of
// every length and a currency long or short.
TEST(Pricedb, EveryLineIsTheSameWhereverItIsMade) {
    // Each pair is the price as read and as written. The written forms run from 4 to 17
    // characters. 12 2/3 has no finite decimal and is rounded to six places, while 1/64 is exact
    // and the long decimal keeps all its digits.
    const std::string prices[][2] = {{"1", "1.00"},
                                     {"40 13/16", "40.8125"},
                                     {"1/64", "0.015625"},
                                     {"999999999999.99", "999999999999.99"},
                                     {"0.123456789012345", "0.123456789012345"},
                                     {"12 2/3", "12.666667"}};
    std::string input;
    // In this test the name hides the lines function from quote_forms. The pairs are kept in input
    // order, which is also the order of the output.
    std::vector<std::pair<std::string, std::string>> lines;  // symbol, price
    // The lengths stop at 24, the longest symbol beancount takes. Each length has its own capital,
    // from B for 1 to Y for 24, so the symbols need no quotes and no change of case in any format.
    // With six prices this makes 144 lines.
    for (int length = 1; length <= 24; ++length) {
        for (const auto& price : prices) {
            std::string symbol(static_cast<size_t>(length), static_cast<char>('A' + length));
            input += symbol + ",2026-12-21," + price[0] + "\n";
            lines.emplace_back(symbol, price[1]);
        }
    }
    const std::string long_currency(20, 'C');
    struct format_case {
        std::vector<std::string> args;
        std::string before, middle, after;  // around the symbol and the price
    };
    const format_case cases[] = {
        {{}, "P 2026-12-21 ", " ", " USD\n"},
        {{"-c", "$"}, "P 2026-12-21 ", " $", "\n"},
        {{"-c", long_currency}, "P 2026-12-21 ", " ", " " + long_currency + "\n"},
        {{"-f", "beancount"}, "2026-12-21 price ", " ", " USD\n"},
        {{"-f", "beancount", "-c", long_currency},
         "2026-12-21 price ",
         " ",
         " " + long_currency + "\n"},
        {{"-f", "csv"}, "", ",2026-12-21,", "\n"},
    };
    for (const auto& c : cases) {
        harness::scratch dir;
        dir.put("q.csv", input);
        std::vector<std::string> args = c.args;
        args.push_back("q.csv");
        auto r = run(dir, args);
        // The format is read from the second argument, so a case that uses -f must put it first.
        // The size is tested before the index because the first case has no options at all.
        std::string expected = c.args.size() > 1 && c.args[1] == "csv" ? "symbol,date,price\n" : "";
        bool beancount = c.args.size() > 1 && c.args[1] == "beancount";
        // The one-letter symbol B is left out for beancount, which drops six lines. Those are told
        // on the standard error, which this test does not compare.
        for (const auto& [symbol, price] : lines)
            if (!beancount || symbol.size() > 1)  // its commodities have two letters or more
                expected += c.before + symbol + c.middle + price + c.after;
        EXPECT_EQ(r.status, 0) << testing::PrintToString(c.args);
        EXPECT_BYTES(expected, r.out) << testing::PrintToString(c.args);
    }
}

TEST(Pricedb, TellsTenReasonsAFileThenTheirCountAndWithQOnlyTheCount) {
    std::string bad;
    for (int i = 0; i < 13; ++i)
        bad += "IBM,x" + std::to_string(i) + ",1\n";
    harness::scratch dir;
    dir.put("a.csv", bad + "IBM,2026-12-21,1\n");
    dir.put("b.csv", "\"ZZZZ\"\nKO,1/2/26,N/A\n");
    std::string told;
    for (int i = 0; i < 10; ++i)
        told += "pricedb: a.csv:" + std::to_string(i + 1) + ": not a date: \"x" +
                std::to_string(i) + "\"\n";
    // b.csv gives no price at all: a failure, after which c.csv is read.
    dir.put("c.csv", "KO,1/2/26,2\n");
    auto r = run(dir, {"a.csv", "b.csv", "c.csv"});
    EXPECT_EQ(r.status, 1);
    EXPECT_BYTES("P 2026-12-21 IBM 1.00 USD\nP 2026-01-02 KO 2.00 USD\n", r.out);
    EXPECT_BYTES(told + "pricedb: a.csv: 3 more lines gave no price\n" +
                     "pricedb: b.csv:2: no price: \"N/A\"\n" +
                     "pricedb: b.csv: no line gave a price\n",
                 r.err);
    auto quiet = run(dir, {"-q", "a.csv", "b.csv"});
    EXPECT_EQ(quiet.status, 1);
    EXPECT_BYTES("P 2026-12-21 IBM 1.00 USD\n", quiet.out);
    EXPECT_BYTES("pricedb: a.csv: 13 lines gave no price\npricedb: b.csv: 1 line gave no price\n"
                 "pricedb: b.csv: no line gave a price\n",
                 quiet.err);
    // Eleven: one more line.
    dir.put("c.csv", bad.substr(0, bad.find("IBM,x11")));
    auto eleven = run(dir, {"c.csv"});
    EXPECT_EQ(eleven.err.substr(eleven.err.find("pricedb: c.csv: 1 more")),
              "pricedb: c.csv: 1 more line gave no price\npricedb: c.csv: no line gave a price\n");
}

TEST(Pricedb, FilesAndStandardInput) {
    harness::scratch dir;
    dir.put("ibm.us.csv", lines({"Date,Close", "2026-12-21,150.25"}));
    dir.put("a.csv", "A,2026-12-21,1\n");
    ASSERT_EQ(mkdir(dir.at("sub").c_str(), 0755), 0);
    // The symbol comes from the last part of the path alone, KO without the directory or the
    // ending, while the message keeps the path as it was given.
    dir.put("sub/ko.txt", lines({"Date,Close", "2026-12-21,63.18"}));
    // Standard input without a file, and as "-" among files, in order.
    auto stdin_only = run(dir, {}, "B,2026-12-21,2\n");
    EXPECT_EQ(stdin_only.status, 0);
    EXPECT_BYTES("P 2026-12-21 B 2.00 USD\n", stdin_only.out);
    auto mixed = run(dir, {"a.csv", "-", "sub/ko.txt"}, "B,2026-12-21,2\n");
    EXPECT_EQ(mixed.status, 0);
    EXPECT_BYTES("P 2026-12-21 A 1.00 USD\nP 2026-12-21 B 2.00 USD\nP 2026-12-21 KO 63.18 USD\n",
                 mixed.out);
    EXPECT_BYTES("pricedb: sub/ko.txt: symbol KO, from the file's name\n", mixed.err);
    // -q says nothing of the name; -s names the symbol.
    auto quiet = run(dir, {"-q", "ibm.us.csv"});
    EXPECT_BYTES("P 2026-12-21 IBM 150.25 USD\n", quiet.out);
    EXPECT_BYTES("", quiet.err);
    // A symbol from -s goes through the same quoting as one from a file, and it keeps the note
    // about the file's name from being written.
    auto given = run(dir, {"-s", "BRK.B", "ibm.us.csv"});
    EXPECT_BYTES("P 2026-12-21 \"BRK.B\" 150.25 USD\n", given.out);
    EXPECT_BYTES("", given.err);
    // Standard input with a header without a symbol column needs -s; the
    // other files are read all the same.
    auto unnamed = run(dir, {"-", "a.csv"}, lines({"Date,Close", "2026-12-21,1"}));
    // A file whose symbol cannot be known counts as a failure of the run, unlike a single line
    // without a price, which leaves the status at 0.
    EXPECT_EQ(unnamed.status, 1);
    EXPECT_BYTES("P 2026-12-21 A 1.00 USD\n", unnamed.out);
    EXPECT_BYTES("pricedb: -:1: no symbol column: give the symbol with -s\n", unnamed.err);
    auto with_s = run(dir, {"-s", "X"}, lines({"Date,Close", "2026-12-21,1"}));
    EXPECT_EQ(with_s.status, 0);
    EXPECT_BYTES("P 2026-12-21 X 1.00 USD\n", with_s.out);
}

TEST(Pricedb, AFileThatCannotBeReadIsToldAndTheOthersAreRead) {
    harness::scratch dir;
    dir.put("a.csv", "A,2026-12-21,1\n");
    ASSERT_EQ(mkdir(dir.at("dir").c_str(), 0755), 0);
    const std::string long_name(300, 'n');
    // The readable file stands between the bad ones, so its price shows that the run goes on after
    // an error. The messages follow the order of the arguments. The name of 300 characters is told
    // in the program's own words, the other errors in the system's.
    auto r = run(dir, {"missing.csv", "a.csv", "dir", long_name, "nodir/x.csv"});
    EXPECT_EQ(r.status, 1);
    EXPECT_BYTES("P 2026-12-21 A 1.00 USD\n", r.out);
    EXPECT_BYTES(
        "pricedb: missing.csv: No such file or directory\n"
        "pricedb: dir: Is a directory\n"
        "pricedb: " +
            long_name +
            ": file name longer than 255 characters\n"
            "pricedb: nodir/x.csv: No such file or directory\n",
        r.err);
    // Only the two entries made above may be there: naming a missing file must not create it.
    EXPECT_EQ(dir.names(), (names{"a.csv", "dir"}));
}

TEST(Pricedb, AWrongOptionEndsTheRunWithTheUsage) {
    struct option_case {
        std::vector<std::string> args;
        std::string told;
    };
    const option_case cases[] = {
        {{"-f", "xml"}, "-f: not a format (ledger, hledger, beancount or csv): xml"},
        {{"-c", "A B"}, "-c: a currency that ledger cannot read: A B"},
        {{"-c", "$", "-f", "beancount"}, "-c: a currency that beancount cannot read: $"},
        {{"-f", "beancount", "-c", "E"}, "-c: a currency that beancount cannot read: E"},
        {{"-c", std::string(33, 'C')},
         "-c: currency empty or longer than 32 characters: " + std::string(33, 'C')},
        {{"-c", ""}, "-c: currency empty or longer than 32 characters"},
        {{"-s", ""}, "-s: symbol empty or longer than 32 characters"},
        {{"-s", "A;B"}, "-s: a symbol that ledger cannot read: A;B"},
        {{"-f", "beancount", "-s", "T"}, "-s: a symbol that beancount cannot read: T"},
        {{"-d", "13/45/26"}, "-d: not a date: 13/45/26"},
        {{"-x"}, "unknown option: -x"},
        {{"-qx"}, "unknown option: -x"},
        {{"--frobnicate"}, "unknown option: --frobnicate"},
        {{"-f"}, "option needs an argument: -f"},
    };
    for (const auto& c : cases) {
        harness::scratch dir;
        dir.put("a.csv", "A,2026-12-21,1\n");
        std::vector<std::string> args = c.args;
        args.push_back("a.csv");
        if (c.args == std::vector<std::string>{"-f"})
            args = c.args;
        auto r = run(dir, args);
        EXPECT_EQ(r.status, 1) << c.told;
        EXPECT_BYTES("", r.out) << c.told;
        EXPECT_BYTES("pricedb: " + c.told + "\n" + usage, r.err) << c.told;
    }
}

// A closed pipe ends the run at once with no message, by SIGPIPE.
TEST(Pricedb, AClosedPipeEndsTheRunQuietly) {
    harness::scratch dir;
    dir.put("many.csv", quote_forms::many_prices(100000));
    auto r = harness::shell(dir, "bash -c 'pricedb many.csv | head -1; echo \"status ${PIPESTATUS[0]}\"'");
    EXPECT_BYTES("P 2026-12-21 IBM 1.00 USD\nstatus 141\n", r.out);
}

TEST(Pricedb, HelpAndVersion) {
    harness::scratch dir;
    auto help = run(dir, {"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out.rfind(usage, 0), 0u) << harness::show(help.out);
    EXPECT_NE(help.out.find("pricedb -u prices.journal QUOTES.TXT"), std::string::npos);
    EXPECT_BYTES("", help.err);
    auto version = run(dir, {"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_BYTES(std::string("pricedb ") + setting_version + "\n", version.out);
    // After the options, a file of either name is read.
    dir.put("--help", "A,2026-12-21,1\n");
    auto file = run(dir, {"--", "--help"});
    EXPECT_EQ(file.status, 0);
    EXPECT_BYTES("P 2026-12-21 A 1.00 USD\n", file.out);
}

// A standard output that takes nothing more (a full disk here) is told,
// and the run ends with status 1; the file keeps the whole lines written,
// so that a later >> starts on a line of its own.
TEST(Pricedb, AWriteErrorIsToldWithStatusOneAndLeavesWholeLines) {
    harness::scratch dir;
    dir.put("many.csv", quote_forms::many_prices(20000));
    std::string whole = run(dir, {"many.csv"}).out;
    // The limit holds for the standard error too: it must take the message.
    for (long limit : {100L, 1000L, 300000L}) {
        harness::run_options options;
        options.capture_err = true;
        options.file_size_limit = limit;
        auto r = harness::run(dir, "pricedb", {"many.csv"}, options);
        EXPECT_EQ(r.status, 1) << limit;
        std::string kept = whole.substr(0, whole.rfind('\n', static_cast<size_t>(limit) - 1) + 1);
        EXPECT_BYTES(kept, r.out) << limit;
        EXPECT_BYTES("pricedb: write error: File too large\n", r.err) << limit;
    }
}

}  // namespace
