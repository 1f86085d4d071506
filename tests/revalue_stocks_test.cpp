// revalue's held stocks, in process: the lookup of a run over prices at
// the cursor against the table's, and the stocks' order.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "harness.h"
#include "internal.h"
#include "stocks.h"

using namespace revalue;

namespace {

using generator = std::mt19937;

int between(generator& g, int low, int high) {
    return std::uniform_int_distribution<int>(low, high)(g);
}

std::string random_text(generator& g, int length, const std::string& alphabet) {
    std::string s;
    for (int i = 0; i < length; ++i)
        s += alphabet[static_cast<size_t>(between(g, 0, static_cast<int>(alphabet.size()) - 1))];
    return s;
}

text_view view(const std::string& s) {
    return text_view(reinterpret_cast<const byte*>(s.data()), static_cast<int>(s.size()));
}

std::string text_of(text_view t) {
    return std::string(reinterpret_cast<const char*>(t.chars), static_cast<size_t>(t.length));
}

}  // namespace

// The held stock of each symbol of a run over prices, found at the cursor
// as in the table: in a listing's order day after day, in runs of one
// symbol and at random, symbols past 16 characters among them; the stocks
// in their symbols' order, each one's new index told.
TEST(RevalueStocks, FoundAtTheCursorAsInTheTable) {
    generator g(71);
    const std::string symbol_chars = "ABZab.1\xc3";
    int found = 0;
    for (int round = 0; round < 200; ++round) {
        std::vector<std::string> symbols;
        for (int i = between(g, 0, 300); i > 0; --i)
            symbols.push_back(random_text(g, between(g, 1, i % 10 == 0 ? 32 : 5), symbol_chars));
        std::sort(symbols.begin(), symbols.end());
        symbols.erase(std::unique(symbols.begin(), symbols.end()), symbols.end());
        // Two of three held, entered in another order than the symbols'.
        std::vector<std::string> held;
        for (const std::string& symbol : symbols)
            if (between(g, 0, 2) != 0)
                held.push_back(symbol);
        std::shuffle(held.begin(), held.end(), g);
        stock_table table;
        for (const std::string& symbol : held)
            enter_stock(table, view(symbol));
        std::vector<int> index_of = order_stocks(table);
        for (size_t i = 0; i < held.size(); ++i)
            ASSERT_EQ(text_of(table.stocks[static_cast<size_t>(index_of[i])].symbol), held[i]);
        for (size_t i = 1; i < table.stocks.size(); ++i)
            ASSERT_LT(short_texts_order_plainly(table.stocks[i - 1].symbol, table.stocks[i].symbol),
                      0);
        // Days of the listing, then runs of one symbol, then symbols at random.
        std::vector<std::string> run;
        for (int day = between(g, 1, 3); day > 0; --day)
            run.insert(run.end(), symbols.begin(), symbols.end());
        for (int i = 0; i < 200 && !symbols.empty(); ++i) {
            std::string symbol =
                symbols[static_cast<size_t>(between(g, 0, static_cast<int>(symbols.size()) - 1))];
            run.insert(run.end(), static_cast<size_t>(between(g, 1, 3)), symbol);
            if (between(g, 0, 3) == 0)
                run.push_back(random_text(g, between(g, 1, 18), symbol_chars));
        }
        stock_cursor cursor;
        for (const std::string& symbol : run) {
            int at_cursor = next_stock(table, cursor, view(symbol));
            ASSERT_EQ(at_cursor, find_stock(table, view(symbol))) << harness::show(symbol);
            found += at_cursor >= 0;
        }
    }
    EXPECT_GT(found, 10000);
}
