// pricedb's output read by the real accounting tools, Debian's ledger,
// hledger and beancount: on the bundled sample data and on a file of every
// date, price and symbol form, each of them must read every directive with
// the exact date and value that pricedb wrote.  bootstrap installs them
// (script/bootstrap --tests); a missing one fails the test.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "harness.h"
#include "quote_forms.h"

namespace {

// A price directive as read back: the commodity, the date, the value with
// the zeros after its last decimal dropped, the currency.
struct directive {
    std::string symbol, date, value, currency;
    bool operator<(const directive& o) const {
        return std::tie(date, symbol, value, currency) <
               std::tie(o.date, o.symbol, o.value, o.currency);
    }
    bool operator==(const directive& o) const { return !(*this < o) && !(o < *this); }
};

std::ostream& operator<<(std::ostream& out, const directive& d) {
    return out << d.date << " " << d.symbol << " " << d.value << " " << d.currency;
}

// 150.250 and 150.25 are one value: exact decimals compared as text.
std::string plain_value(std::string v) {
    if (v.find('.') != std::string::npos) {
        while (v.back() == '0')
            v.pop_back();
        if (v.back() == '.')
            v.pop_back();
    }
    return v;
}

std::string unquoted(const std::string& s) {
    return s.size() >= 2 && s.front() == '"' && s.back() == '"' ? s.substr(1, s.size() - 2) : s;
}

using harness::installed;
using harness::shell;

std::vector<std::string> split(const std::string& text, char at) {
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in(text);
    while (std::getline(in, part, at))
        parts.push_back(part);
    return parts;
}

// The directives pricedb wrote for ledger and hledger: P DATE SYMBOL VALUE
// CURRENCY, or P DATE SYMBOL $VALUE.
std::vector<directive> ledger_directives(const std::string& journal) {
    std::vector<directive> all;
    for (const auto& line : split(journal, '\n')) {
        // The symbol may be quoted; none written holds a blank.
        auto fields = split(line, ' ');
        if (fields.size() == 4 && fields[3][0] == '$')
            all.push_back({unquoted(fields[2]), fields[1], plain_value(fields[3].substr(1)), "$"});
        else if (fields.size() == 5)
            all.push_back(
                {unquoted(fields[2]), fields[1], plain_value(fields[3]), unquoted(fields[4])});
        else
            ADD_FAILURE() << "not a price directive: " << line;
    }
    return all;
}

std::vector<directive> beancount_directives(const std::string& file) {
    std::vector<directive> all;
    for (const auto& line : split(file, '\n')) {
        auto fields = split(line, ' ');
        if (fields.size() == 5 && fields[1] == "price")
            all.push_back({fields[2], fields[0], plain_value(fields[3]), fields[4]});
        else
            ADD_FAILURE() << "not a price directive: " << line;
    }
    return all;
}

std::vector<directive> sorted(std::vector<directive> all) {
    std::stable_sort(all.begin(), all.end());
    return all;
}

// hledger -f FILE prices: every directive, in date order.
std::vector<directive> hledger_reads(const harness::scratch& dir, const std::string& file) {
    // hledger reads its files as the locale says: UTF-8 symbols need a UTF-8 locale.
    auto r = shell(dir, "LC_ALL=C.UTF-8 hledger -f " + file + " prices");
    EXPECT_EQ(r.status, 0) << r.out;
    return ledger_directives(r.out);
}

// ledger --price-db FILE prices, over a journal with one posting of each
// commodity (ledger lists no commodity that only its price lines name);
// --now after every date, as ledger leaves out prices dated after today.
// ledger keeps one price a commodity and date: the later line.
std::vector<directive> ledger_reads(const harness::scratch& dir, const std::string& file,
                                    const std::vector<directive>& written) {
    std::set<std::string> symbols;
    std::string journal;
    for (const auto& d : written) {
        if (!symbols.insert(d.symbol).second)
            continue;
        bool letters = std::all_of(d.symbol.begin(), d.symbol.end(), [](char c) {
            return std::isalpha(static_cast<unsigned char>(c));
        });
        journal += "2000-01-01 holding\n    Assets:Stock    1 " +
                   (letters ? d.symbol : "\"" + d.symbol + "\"") + "\n    Equity\n\n";
    }
    dir.put("holdings.ledger", journal);
    auto r = shell(dir, "ledger --args-only -f holdings.ledger --price-db " + file +
                            " --now 9999-12-31 --date-format %Y-%m-%d --prices-format "
                            "'%(date)|%(display_account)|%(quantity(display_amount))|"
                            "%(commodity(display_amount))\\n' prices");
    EXPECT_EQ(r.status, 0) << r.out;
    std::vector<directive> all;
    for (const auto& line : split(r.out, '\n')) {
        auto fields = split(line, '|');
        if (fields.size() == 4)
            all.push_back(
                {unquoted(fields[1]), fields[0], plain_value(fields[2]), unquoted(fields[3])});
        else
            ADD_FAILURE() << "ledger printed: " << line;
    }
    return all;
}

std::vector<directive> later_of_each_day(const std::vector<directive>& written) {
    std::map<std::pair<std::string, std::string>, directive> kept;
    for (const auto& d : written)
        kept[{d.symbol, d.date}] = d;
    std::vector<directive> all;
    for (const auto& [key, d] : kept)
        all.push_back(d);
    return all;
}

// bean-check finds nothing wrong, and beancount's loader gives each price.
std::vector<directive> beancount_reads(const harness::scratch& dir, const std::string& file) {
    auto check = shell(dir, "bean-check " + file);
    EXPECT_EQ(check.status, 0) << check.out;
    EXPECT_EQ(check.out, "");
    dir.put("prices.py",
            "import sys\n"
            "from beancount import loader\n"
            "from beancount.core import data\n"
            "entries, errors, options = loader.load_file(sys.argv[1])\n"
            "for e in errors:\n"
            "    print('error', e)\n"
            "for e in entries:\n"
            "    if isinstance(e, data.Price):\n"
            "        print(e.date, 'price', e.currency, format(e.amount.number, 'f'),\n"
            "              e.amount.currency)\n");
    // Debian's python3, where its beancount lives.
    auto r = shell(dir, "/usr/bin/python3 prices.py " + file);
    EXPECT_EQ(r.status, 0) << r.out;
    return beancount_directives(r.out);
}

std::string file_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
}

harness::run_result pricedb(const harness::scratch& dir, const std::vector<std::string>& args) {
    harness::run_options options;
    options.capture_err = true;
    return harness::run(dir, "pricedb", args, options);
}

struct input_file {
    std::string name;
    std::vector<std::string> args;
};

// Every client reads each of pricedb's directives as it was written.
void check_clients(const harness::scratch& dir, const std::vector<input_file>& inputs,
                   const std::string& what) {
    for (const char* client : {"ledger", "hledger", "bean-check"})
        ASSERT_TRUE(installed(client)) << client << " is missing: run script/bootstrap --tests";
    for (const auto& input : inputs) {
        SCOPED_TRACE(what + ": " + input.name);
        std::vector<std::string> args = input.args;
        args.push_back(input.name);
        auto ledger = pricedb(dir, args);
        ASSERT_EQ(ledger.status, 0) << ledger.err;
        dir.put("prices.journal", ledger.out);
        auto written = ledger_directives(ledger.out);
        ASSERT_FALSE(written.empty());
        EXPECT_EQ(sorted(hledger_reads(dir, "prices.journal")), sorted(written));
        EXPECT_EQ(sorted(ledger_reads(dir, "prices.journal", written)),
                  sorted(later_of_each_day(written)));

        if (std::find(args.begin(), args.end(), "$") != args.end())
            continue;  // beancount has no $
        args.insert(args.begin(), {"-f", "beancount"});
        auto beancount = pricedb(dir, args);
        ASSERT_EQ(beancount.status, 0) << beancount.err;
        dir.put("prices.beancount", beancount.out);
        auto written_for_beancount = beancount_directives(beancount.out);
        ASSERT_FALSE(written_for_beancount.empty());
        EXPECT_EQ(sorted(beancount_reads(dir, "prices.beancount")), sorted(written_for_beancount));
    }
}

TEST(PricedbClients, ReadEveryPriceOfTheSampleData) {
    harness::scratch dir;
    for (const char* name : {"QUOTES.TXT", "HISTORY.TXT", "quotes.csv", "ibm.us.csv"})
        dir.put(name, file_bytes(std::string(TOOLS_SAMPLES_DIR) + "/" + name));
    check_clients(dir,
                  {{"QUOTES.TXT", {}},
                   {"HISTORY.TXT", {}},
                   {"quotes.csv", {}},
                   {"ibm.us.csv", {}},
                   {"ibm.us.csv", {"-c", "$"}}},
                  "samples");
}

TEST(PricedbClients, ReadEveryDatePriceAndSymbolForm) {
    harness::scratch dir;
    auto form = quote_forms::every_form();
    dir.put(form.name, form.bytes);
    // The symbols of the file that each format writes, and their prices.
    check_clients(dir, {{form.name, {}}, {form.name, {"-c", "EUR"}}}, form.what);
    // Every line of the file was written, for ledger and for beancount all
    // but the one-letter symbol, which beancount cannot read.
    auto ledger = pricedb(dir, {form.name});
    auto beancount = pricedb(dir, {"-f", "beancount", form.name});
    EXPECT_EQ(ledger_directives(ledger.out).size(), form.prices.size());
    EXPECT_EQ(beancount_directives(beancount.out).size(), form.prices.size() - 1);
    EXPECT_BYTES("pricedb: forms.csv:36: symbol that beancount cannot read: \"T\"\n",
                 beancount.err);
}

TEST(PricedbClients, ReadEveryShapeOfQuoteFile) {
    harness::scratch dir;
    std::vector<input_file> inputs;
    for (const auto& form : quote_forms::shapes()) {
        dir.put(form.name, form.bytes);
        inputs.push_back({form.name, form.args});
    }
    check_clients(dir, inputs, "shapes");
}

}  // namespace
