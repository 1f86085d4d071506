// pricedb's fast way of making a line, in process, against its rule: for
// every format and currency, on generated prices of the usual and the
// unusual kinds, both must give the same line, or refuse the price for the
// same reason.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <random>
#include <string>

#include "directives.h"
#include "harness.h"

using namespace pricedb;

namespace {

using generator = std::mt19937;

int between(generator& g, int low, int high) {
    return std::uniform_int_distribution<int>(low, high)(g);
}

std::string from(generator& g, const std::string& alphabet, int length) {
    std::string s;
    for (int i = 0; i < length; ++i)
        s += alphabet[static_cast<size_t>(between(g, 0, static_cast<int>(alphabet.size()) - 1))];
    return s;
}

// A symbol of letters most of the time (the usual one), else of anything a
// file may hold, up to the reader's limit; now and then the currency itself.
std::string symbol_of(generator& g, const std::string& currency) {
    switch (between(g, 0, 9)) {
        case 0:
            return currency;
        case 1:
            return from(g, "ABC.\"; ,-_'\x01\xff\xc3\xa9" "09", between(g, 1, quote_symbol_limit));
        case 2:
            return from(g, "ABCDEFGHIJKLMNOPQRSTUVWXYZ", between(g, 17, quote_symbol_limit));
        default:
            return from(g, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcxyz", between(g, 1, 8));
    }
}

std::string price_of(generator& g) {
    std::string whole = between(g, 0, 3) == 0 ? "0"
                        : from(g, "123456789", 1) + from(g, "0123456789", between(g, 0, 11));
    if (between(g, 0, 3) == 0)
        return whole + ".00";
    return whole + "." + from(g, "0123456789", between(g, 1, 30));
}

std::string text_of(text_view t) {
    return std::string(reinterpret_cast<const char*>(t.chars), static_cast<size_t>(t.length));
}

std::string line_of(int n, const byte* line, written why) {
    if (n < 0)
        return "refused " + std::to_string(static_cast<int>(why));
    return harness::show(std::string(reinterpret_cast<const char*>(line), static_cast<size_t>(n)));
}

}  // namespace

TEST(PricedbDirectives, TheFastWayMakesWhatTheRuleMakes) {
    generator g(20261221);
    const char* currencies[] = {"USD", "$", "EUR", "EXI5", "CHF", "ABCDEFGHIJKLMNOPQRSTUVWXYZABCDEF"};
    int usual = 0;
    for (format f : {format::ledger, format::hledger, format::beancount, format::csv}) {
        for (const char* currency : currencies) {
            directive_style style;
            if (!set_style(style, f, currency))
                continue;  // a currency the format cannot write is an option error
            for (int i = 0; i < 4000; ++i) {
                std::string symbol = symbol_of(g, text_of(style.currency));
                std::string price = price_of(g);
                quote q;
                text_assign(q.symbol, text_view(reinterpret_cast<const byte*>(symbol.data()),
                                                static_cast<int>(symbol.size())));
                text_assign(q.date_text, "2026-12-21");
                text_assign(q.price_text, text_view(reinterpret_cast<const byte*>(price.data()),
                                                    static_cast<int>(price.size())));
                q.currency.at[0] = 0;
                // Different bytes where each way may read past the parts.
                byte fast[line_room], plain[line_room];
                std::memset(fast, 0x55, sizeof fast);
                std::memset(plain, 0xAA, sizeof plain);
                written fast_why = written::line, plain_why = written::line;
                int n = make_directive(style, q, fast, fast_why);
                int m = make_directive_plainly(style, q, plain, plain_why);
                usual += q.symbol.at[0] <= 8 && q.price_text.at[0] <= 16;
                ASSERT_EQ(line_of(n, fast, fast_why), line_of(m, plain, plain_why))
                    << format_name(f) << " " << currency << " symbol " << harness::show(symbol);
            }
        }
    }
    EXPECT_GT(usual, 10000);  // the usual line was met often
}

// The parts of the usual line, joined, are the line the rule makes, each
// short and readable as far as a fixed move reaches; the dates change now
// and then, as the parts around the symbol are kept from one date to the
// next.  A price they do not take is left to the rule.
TEST(PricedbDirectives, TheUsualLinesPartsJoinToTheRulesLine) {
    using namespace std::chrono;
    generator g(20261222);
    const char* currencies[] = {"USD", "$", "EUR", "CHF"};
    const year_month_day dates[] = {2026y / 12 / 21, 2026y / 12 / 22, 1990y / 1 / 2};
    int taken = 0;
    for (format f : {format::ledger, format::hledger, format::beancount, format::csv}) {
        for (const char* currency : currencies) {
            directive_style style;
            if (!set_style(style, f, currency))
                continue;
            date_parts around;
            quote q;
            q.date = dates[0];
            for (int i = 0; i < 4000; ++i) {
                std::string symbol = symbol_of(g, text_of(style.currency));
                std::string price = price_of(g);
                text_assign(q.symbol, text_view(reinterpret_cast<const byte*>(symbol.data()),
                                                static_cast<int>(symbol.size())));
                if (between(g, 0, 9) == 0)
                    q.date = dates[between(g, 0, 2)];
                date_to_text(q.date, q.date_text);
                text_assign(q.price_text, text_view(reinterpret_cast<const byte*>(price.data()),
                                                    static_cast<int>(price.size())));
                q.currency.at[0] = 0;
                byte plain[line_room];
                written why = written::line;
                int n = make_directive_plainly(style, q, plain, why);
                line_parts parts;
                if (!usual_line_parts(style, q, around, parts))
                    continue;
                ++taken;
                std::string joined;
                for (text_view part : parts.at) {
                    ASSERT_LE(part.length, usual_part);
                    ASSERT_GE(part.reach, usual_part);
                    joined += text_of(part);
                }
                ASSERT_EQ(harness::show(joined), line_of(n, plain, why))
                    << format_name(f) << " " << currency << " symbol " << harness::show(symbol);
            }
        }
    }
    if (fast_kernels)
        EXPECT_GT(taken, 10000);  // the usual line was met often
    else
        EXPECT_EQ(taken, 0);  // the plain build takes the rule's way alone
}
