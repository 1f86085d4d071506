// pricedb's output read by the real accounting tools, Debian's ledger,
// hledger and beancount: on the bundled sample data and on a file of every
// date, price and symbol form, each of them must read every directive with
// the exact date and value that pricedb wrote.  bootstrap installs them
// (script/bootstrap --tests); a missing one fails the test.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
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

// The commodity of a directive as a posting names it: bare when made of
// letters, else between double quotes.
std::string posted(const std::string& symbol) {
    bool letters = std::all_of(symbol.begin(), symbol.end(),
                               [](char c) { return std::isalpha(static_cast<unsigned char>(c)); });
    return letters ? symbol : "\"" + symbol + "\"";
}

// A posting of each commodity of the directives: ledger lists no commodity
// that only its price lines name.
std::string postings_of(const std::vector<directive>& written) {
    std::string journal;
    std::set<std::string> symbols;
    for (const auto& d : written)
        if (symbols.insert(d.symbol).second)
            journal += "2000-01-01 holding\n    Assets:Stock    1 " + posted(d.symbol) +
                       "\n    Equity\n\n";
    return journal;
}

// ledger's prices of the files that its options name, --now after every
// date, as ledger leaves out prices dated after today.
std::vector<directive> ledger_prices(const harness::scratch& dir, const std::string& files) {
    auto r = shell(dir, "ledger --args-only " + files +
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

// ledger --price-db FILE prices, over a journal with one posting of each
// commodity.  ledger keeps one price a commodity and date: the later line.
std::vector<directive> ledger_reads(const harness::scratch& dir, const std::string& file,
                                    const std::vector<directive>& written) {
    dir.put("holdings.ledger", postings_of(written));
    return ledger_prices(dir, "-f holdings.ledger --price-db " + file);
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

// A journal that includes a file of prices and posts each commodity of it:
// a file of prices alone shows nothing in ledger's or hledger's prices.
void put_journal_including(const harness::scratch& dir, const std::string& prices,
                           const std::vector<directive>& written) {
    dir.put("main.journal", "include " + prices + "\n\n" + postings_of(written));
}

// What pricedb -u keeps is read by each client through a journal that
// includes it, every price as pricedb wrote it; ledger's own pricedb output
// of it, read by pricedb, gives the same prices again.
TEST(PricedbClients, ReadTheFilesThatUpdateKeeps) {
    for (const char* client : {"ledger", "hledger", "bean-check"})
        ASSERT_TRUE(installed(client)) << client << " is missing: run script/bootstrap --tests";
    harness::scratch dir;
    const char* samples[] = {"QUOTES.TXT", "HISTORY.TXT", "quotes.csv", "ibm.us.csv"};
    for (const char* name : samples)
        dir.put(name, file_bytes(std::string(TOOLS_SAMPLES_DIR) + "/" + name));
    auto forms = quote_forms::every_form();
    dir.put(forms.name, forms.bytes);
    std::string inputs = "QUOTES.TXT HISTORY.TXT quotes.csv ibm.us.csv forms.csv";
    // Twice: the second run keeps what the first wrote.
    for (int run = 0; run < 2; ++run) {
        auto journal = shell(dir, "pricedb -q -u prices.journal " + inputs);
        auto beancount = shell(dir, "pricedb -q -u prices.beancount " + inputs);
        EXPECT_EQ(journal.status, 0) << journal.out;
        EXPECT_EQ(beancount.status, 0) << beancount.out;
    }
    auto written = ledger_directives(dir.get("prices.journal"));
    ASSERT_GT(written.size(), 3000u);
    put_journal_including(dir, "prices.journal", written);
    auto by_hledger = shell(dir, "LC_ALL=C.UTF-8 hledger -f main.journal prices");
    EXPECT_EQ(by_hledger.status, 0) << by_hledger.out;
    EXPECT_EQ(sorted(ledger_directives(by_hledger.out)), sorted(written));
    EXPECT_EQ(sorted(ledger_prices(dir, "-f main.journal")), sorted(written));

    auto ledger_db = shell(dir, "ledger --args-only -f main.journal --now 9999-12-31 pricedb");
    ASSERT_EQ(ledger_db.status, 0) << ledger_db.out;
    dir.put("ledger.db", ledger_db.out);
    auto again = shell(dir, "pricedb ledger.db");
    EXPECT_EQ(again.status, 0) << again.out;
    EXPECT_EQ(sorted(ledger_directives(again.out)), sorted(written));

    auto written_for_beancount = beancount_directives(dir.get("prices.beancount"));
    ASSERT_GT(written_for_beancount.size(), 3000u);
    dir.put("main.beancount", "include \"prices.beancount\"\n");
    EXPECT_EQ(sorted(beancount_reads(dir, "main.beancount")), sorted(written_for_beancount));
}

// The samples are one market: kept together, their prices replace none of
// another, and the journal of the holdings is valued, by hledger and by
// ledger, at the figures of HOLDINGS.TXT (to the unit, half up).
TEST(PricedbClients, TheSampleHoldingsAreValuedAtTheirFigures) {
    harness::scratch dir;
    for (const char* name :
         {"QUOTES.TXT", "HISTORY.TXT", "quotes.csv", "ibm.us.csv", "holdings.journal", "HOLDINGS.TXT"})
        dir.put(name, file_bytes(std::string(TOOLS_SAMPLES_DIR) + "/" + name));
    auto kept = shell(dir, "pricedb -u prices.journal QUOTES.TXT HISTORY.TXT quotes.csv ibm.us.csv");
    EXPECT_EQ(kept.status, 0) << kept.out;
    EXPECT_NE(kept.out.find(" added, 0 replaced, 0 kept\n"), std::string::npos) << kept.out;
    std::map<std::string, long> figures;
    for (const auto& line : split(dir.get("HOLDINGS.TXT"), '\n'))
        if (line.size() >= 44 && std::isdigit(static_cast<unsigned char>(line[43])))
            figures[line.substr(0, line.find(' '))] = std::stol(line.substr(38, 6));
    ASSERT_EQ(figures.size(), 10u);
    auto by_hledger = shell(dir, "hledger -f holdings.journal bal -V -e 2026-12-22 Assets:Stocks");
    // ledger shows the exact values only as quantities.
    auto by_ledger = shell(dir, "ledger --args-only -f holdings.journal bal -V --now 2026-12-21 "
                                "--flat --no-total --balance-format "
                                "'%(quantity(display_total)) %(account)\\n' Assets:Stocks");
    for (const auto& [client, out] : {std::pair{"hledger", by_hledger.out}, {"ledger", by_ledger.out}}) {
        std::map<std::string, long> values;
        for (std::string line : split(out, '\n')) {
            size_t account = line.find("Assets:Stocks:");
            if (account == std::string::npos)
                continue;
            std::string amount;
            for (char c : line.substr(0, account))
                if (std::isdigit(static_cast<unsigned char>(c)) || c == '.')
                    amount += c;
            values[line.substr(account + 14)] = std::lround(std::stod(amount) + 1e-9);
        }
        EXPECT_EQ(values, figures) << client << ":\n" << out;
    }
}

// A write that fails half way leaves whole lines: the next >> starts on a
// line of its own, and every line is read as it was written.
TEST(PricedbClients, AFailedWriteLeavesLinesThatAreReadAsWritten) {
    harness::scratch dir;
    dir.put("many.csv", quote_forms::many_prices(20000, ".25"));
    dir.put("prices.journal", "P 2026-12-01 IBM 1.00 USD\n");
    auto cut = shell(dir, "(ulimit -f 8; pricedb -q many.csv >>prices.journal); "
                          "printf 'P 2026-12-22 SPY 700.00 USD\\n' >>prices.journal");
    EXPECT_NE(cut.out.find("pricedb: write error: File too large"), std::string::npos) << cut.out;
    std::string journal = dir.get("prices.journal");
    auto written = ledger_directives(journal);
    ASSERT_GT(written.size(), 10u);
    EXPECT_EQ(written.back(), (directive{"SPY", "2026-12-22", "700", "USD"}));
    EXPECT_EQ(sorted(hledger_reads(dir, "prices.journal")), sorted(written));
    EXPECT_EQ(sorted(ledger_reads(dir, "prices.journal", written)), sorted(later_of_each_day(written)));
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
