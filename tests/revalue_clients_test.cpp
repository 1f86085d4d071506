// revalue's report held to the real accounting tools, Debian's hledger and
// ledger: a journal of the holdings (one purchase of each at its cost, on
// the day it was bought) with the prices that pricedb writes of the same
// quote files, valued at market by each tool.  Each holding's value and the
// total, rounded to the cent half away from zero, must be those of
// revalue -r.  The tools are asked to show ten decimals, more than any value
// here has: they show it exactly, and the rounding is the test's own.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>
#include <sstream>

#include "harness.h"

namespace {

struct lot {
    std::string symbol, shares, bought, bought_iso;
    int cost;
};

// Two lots of one stock, decimal shares, a close that ends in a half cent
// (5 x 21.625 = 108.125), a rounded fraction (12 2/3 gives 12.666667) and
// a stale close.
const lot lots[] = {
    {"IBM", "100", "03/14/23", "2023-03-14", 4252},
    {"IBM", "12.5", "2024-06-03", "2024-06-03", 500},
    {"KO", "3.333", "20250108", "2025-01-08", 200},
    {"T", "5", "06/01/21", "2021-06-01", 100},
    {"THIRD", "0.75", "1-Jan-24", "2024-01-01", 5},
    {"OLD", "40", "2022-02-02", "2022-02-02", 300},
};

const char extra_quotes[] = "symbol,date,price\nTHIRD,2026-12-21,12 2/3\nOLD,2026-12-18,7.0625\n";

std::string holdings_file() {
    std::string text = "Stock   Shares  Bought       Cost      Value\r\n";
    for (const lot& l : lots) {
        std::string head = l.symbol + " " + l.shares + " " + l.bought;
        head.resize(27, ' ');
        std::string cost = std::to_string(l.cost);
        text += head + std::string(6 - cost.size(), ' ') + cost + "\r\n";
    }
    return text;
}

std::string journal() {
    std::string text;
    for (size_t i = 0; i < std::size(lots); ++i)
        text += lots[i].bought_iso + " bought\n    Assets:Lot" + std::to_string(i + 1) + "    " +
                lots[i].shares + " " + lots[i].symbol + " @@ " + std::to_string(lots[i].cost) +
                " USD\n    Equity:Paid\n\n";
    return text;
}

// An exact decimal rounded to the cent, half away from zero (the values
// here are not negative).
std::string to_the_cent(const std::string& exact) {
    size_t point = exact.find('.');
    std::string whole = exact.substr(0, point);
    std::string decimals = point == std::string::npos ? "" : exact.substr(point + 1);
    decimals.resize(3, '0');
    long cents = std::stol(whole) * 100 + std::stol(decimals.substr(0, 2)) + (decimals[2] >= '5');
    std::string c = std::to_string(cents % 100);
    return std::to_string(cents / 100) + "." + (c.size() < 2 ? "0" : "") + c;
}

// The balance report "   4081.2500000000 USD  Assets:Lot1", each lot's
// value and then the total's after the rule, rounded to the cent.
std::map<std::string, std::string> values_shown(const std::string& report) {
    std::map<std::string, std::string> values;
    bool total = false;
    std::istringstream lines(report);
    for (std::string line; std::getline(lines, line);) {
        if (line.find("----") != std::string::npos) {
            total = true;
            continue;
        }
        std::istringstream words(line);
        std::string number, currency, account;
        words >> number >> currency >> account;
        if (currency != "USD" || (account.empty() && !total)) {
            ADD_FAILURE() << "not a balance line: " << line;
            continue;
        }
        values[total ? "Total" : account] = to_the_cent(number);
    }
    return values;
}

// revalue -r -f csv: each lot's value column, and the total's.
std::map<std::string, std::string> values_reported(const std::string& csv) {
    std::map<std::string, std::string> values;
    std::istringstream lines(csv);
    std::string line;
    std::getline(lines, line);  // the header
    for (int row = 1; std::getline(lines, line); ++row) {
        std::vector<std::string> fields;
        std::istringstream parts(line);
        for (std::string field; std::getline(parts, field, ',');)
            fields.push_back(field);
        if (fields.size() < 7) {
            ADD_FAILURE() << "not a report line: " << line;
            continue;
        }
        values[fields[0] == "Total" ? "Total" : "Assets:Lot" + std::to_string(row)] = fields[6];
    }
    return values;
}

TEST(RevalueClients, EachValueAndTheTotalAreTheAccountingToolsOwn) {
    for (const char* client : {"ledger", "hledger"})
        ASSERT_TRUE(harness::installed(client))
            << client << " is missing: run script/bootstrap --tests";
    harness::scratch dir;
    dir.put("HOLDINGS.TXT", holdings_file());
    std::ifstream listing(TOOLS_SAMPLES_DIR "/QUOTES.TXT", std::ios::binary);
    dir.put("QUOTES.TXT", std::string(std::istreambuf_iterator<char>(listing), {}));
    dir.put("extra.csv", extra_quotes);
    dir.put("holdings.journal", journal());
    harness::run_options quiet;
    quiet.capture_err = true;
    auto prices = harness::run(dir, "pricedb", {"-q", "QUOTES.TXT", "extra.csv"}, quiet);
    ASSERT_EQ(prices.status, 0) << prices.err;
    dir.put("prices.journal", prices.out);

    auto report = harness::run(
        dir, "revalue", {"-r", "-f", "csv", "HOLDINGS.TXT", "QUOTES.TXT", "extra.csv"}, quiet);
    ASSERT_EQ(report.status, 0) << report.err;
    auto reported = values_reported(report.out);
    ASSERT_EQ(reported.size(), std::size(lots) + 1) << report.out;
    EXPECT_EQ(reported["Assets:Lot4"], "108.13") << "the half cent rounds away from zero";

    // ledger and hledger value at the latest price up to the date they are
    // given, after every price here.
    auto hledger = harness::shell(dir,
                                  "hledger -f holdings.journal -f prices.journal bal -V "
                                  "-e 9999-12-31 -c '1000.0000000000 USD' '^Assets:'");
    ASSERT_EQ(hledger.status, 0) << hledger.out;
    EXPECT_EQ(values_shown(hledger.out), reported) << hledger.out;

    dir.put("style.journal", "commodity USD\n    format 1000.0000000000 USD\n\n");
    auto ledger = harness::shell(dir,
                                 "ledger --args-only -f style.journal -f holdings.journal "
                                 "--price-db prices.journal --now 9999-12-31 bal -V --flat "
                                 "'^Assets:'");
    ASSERT_EQ(ledger.status, 0) << ledger.out;
    EXPECT_EQ(values_shown(ledger.out), reported) << ledger.out;
}

}  // namespace
