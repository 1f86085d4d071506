// The fast way of the reader of quote files and the byte kernel it was
// given, in process, against the plain rules they stand for: the letter
// mask of each processor tier against the letters one by one, and the
// reader's fast way against its rule alone on generated lines of every
// shape, and on every fraction its table holds.  Whenever the fast way
// answers, it must answer as the rule does: symbol, date, price text and
// the price's value to the last bit.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "internal.h"
#include "reader_internal.h"

namespace {

using generator = std::mt19937;

int between(generator& g, int low, int high) {
    return std::uniform_int_distribution<int>(low, high)(g);
}

template <size_t N>
const char* pick(generator& g, const char* const (&from)[N]) {
    return from[between(g, 0, static_cast<int>(N) - 1)];
}

std::string digits(generator& g, int count) {
    std::string s;
    for (int i = 0; i < count; ++i)
        s += static_cast<char>('0' + between(g, 0, 9));
    return s;
}

// ---------------------------------------------------------------------------
// The letter mask, tier by tier

unsigned letter_bits_plainly(const byte* p) {
    unsigned bits = 0;
    for (int i = 0; i < 16; ++i)
        bits |= static_cast<unsigned>((p[i] >= 'A' && p[i] <= 'Z') || (p[i] >= 'a' && p[i] <= 'z'))
                << i;
    return bits;
}

struct tier_case {
    const char* name;
    kernel_tier tier;
    unsigned (*letter_bits)(const byte*);
};

const tier_case letter_tiers[] = {
    {"portable", kernel_tier::portable, portable::letter_bits_16},
#if defined(TOOLKIT_X86_TIERS)
    {"sse2", kernel_tier::sse2, sse2::letter_bits_16},
#endif
    // The 16-byte masks have no wider version: the tier's own takes the
    // narrower one.
    {"this run's", current_tier(), letter_bits_16},
};

class LetterMask : public testing::TestWithParam<tier_case> {};

TEST_P(LetterMask, IsTheLettersOneByOne) {
    const tier_case& t = GetParam();
    if (!tier_available(t.tier))
        GTEST_SKIP() << "tier " << t.name << ": not available on this processor";
    // Every byte in every place, and random runs of the bytes about the
    // letters' edges.
    byte window[16];
    for (int place = 0; place < 16; ++place) {
        for (int c = 0; c < 256; ++c) {
            std::memset(window, 'a', sizeof window);
            window[place] = static_cast<byte>(c);
            ASSERT_EQ(t.letter_bits(window), letter_bits_plainly(window))
                << t.name << ": byte " << c << " at " << place;
        }
    }
    const byte edges[] = {'@',  'A',  'Z',  '[',  '`',  'a',  'z', '{', 0x00, 0x7F,
                          0x80, 0xC1, 0xE1, 0xDA, 0xFA, 0xFF, '0', ' ', '"',  ','};
    generator g(41);
    for (int round = 0; round < 100000; ++round) {
        for (byte& b : window)
            b = edges[between(g, 0, static_cast<int>(sizeof edges) - 1)];
        ASSERT_EQ(t.letter_bits(window), letter_bits_plainly(window)) << t.name;
    }
}

INSTANTIATE_TEST_SUITE_P(EachTier, LetterMask, testing::ValuesIn(letter_tiers),
                         [](const testing::TestParamInfo<tier_case>& info) {
                             return info.index + 1 == std::size(letter_tiers)
                                        ? std::string("ThisRuns")
                                        : std::string(info.param.name);
                         });

// ---------------------------------------------------------------------------
// The reader's fast way against its rule

// A line as next_line gives it: its characters can be read quote_line_reach
// from its start, and what stands past its end must not count.
struct given_line {
    std::vector<byte> bytes;
    int length;
    given_line(const std::string& text, generator& g) : length(static_cast<int>(text.size())) {
        static const char after[] = ",\"0123456789 /.$-";
        bytes.assign(text.begin(), text.end());
        while (bytes.size() < text.size() + quote_line_reach)
            bytes.push_back(static_cast<byte>(after[between(g, 0, sizeof after - 2)]));
    }
    text_view view() const { return text_view(bytes.data(), length); }
};

using line_reader = quote_kind (*)(quote_file&, text_view, bool, quote&);

// What a line gave, in one text, the value's bits included.
std::string result_of(quote_file& file, const given_line& line, line_reader read) {
    quote q{};
    quote_kind kind = read(file, line.view(), true, q);
    auto text = [](text_view t) {
        return std::string(reinterpret_cast<const char*>(t.chars), t.length);
    };
    std::string r =
        std::to_string(static_cast<int>(kind)) + " line " + std::to_string(file.line_number);
    if (kind == quote_kind::price) {
        uint64_t bits;
        std::memcpy(&bits, &q.price, sizeof bits);
        r += " " + text(q.symbol) + " " + text(q.date_text) + " " + text(q.price_text) + " " +
             std::to_string(bits) + " " + std::to_string(static_cast<int>(q.date.year())) + "-" +
             std::to_string(static_cast<unsigned>(q.date.month())) + "-" +
             std::to_string(static_cast<unsigned>(q.date.day()));
    } else if (kind == quote_kind::fault) {
        r += " " + std::string(quote_fault_text(file.fault)) + " " + text(file.fault_text) +
             (file.fault_text_cut ? "..." : "");
    }
    return r;
}

// Two readers of one file, the fast way and the rule alone, given the same
// lines; the lines the fast way took are counted.
struct reader_pair {
    quote_file fast{}, plain{};
    int lines = 0, taken = 0;

    reader_pair(const char* name, const char* symbol,
                const std::chrono::year_month_day* date = nullptr) {
        begin_quote_file(fast, name, symbol, date);
        begin_quote_file(plain, name, symbol, date);
    }

    void read(const std::string& text, generator& g) {
        given_line line(text, g);
        if (fast.started) {
            quote_file probe = fast;
            quote q{};
            taken += read_usual_quote_line(probe, line.view(), q);
        }
        ++lines;
        ASSERT_EQ(result_of(fast, line, read_quote_line),
                  result_of(plain, line, read_quote_line_plainly))
            << "line \"" << text << "\"";
    }
};

// A price of any form, most of them near the common ones.
std::string random_price(generator& g) {
    static const char* const denominators[] = {"2",  "4",  "8",   "16",  "32",  "64",  "0",
                                               "1",  "3",  "6",   "10",  "12",  "20",  "25",
                                               "05", "08", "128", "100", "256", "1024"};
    static const char* const oddities[] = {
        "",     "N/A",      "null",  "-1.5",  "$12.5", "1,234.5", "$ 3",   "abc",      ".",
        "1.2.3", "12  3/8", "12\t3/8", "1 1/2 ", " 1/2", "+1",     "1e5",   "0",        "00",
        "0.00", "0 0/8",    "3/0",   "12 3/", "12 /8", "/8",      "150,25", "1.234,50", "1,234"};
    std::string whole = digits(g, between(g, 0, 4) == 0 ? between(g, 0, 14) : between(g, 1, 3));
    if (between(g, 0, 6) == 0 && !whole.empty())
        whole[0] = '0';
    switch (between(g, 0, 6)) {
        case 0:
            return whole.empty() ? "7" : whole;
        case 1:
        case 2:
            return (whole.empty() ? "1" : whole) + " " + digits(g, between(g, 1, 2)) + "/" +
                   pick(g, denominators);
        case 3:
            return digits(g, between(g, 1, 2)) + "/" + pick(g, denominators);
        case 4:
            return whole + "." + digits(g, between(g, 0, 17));
        case 5:
            return pick(g, oddities);
        default:
            return whole + pick(g, oddities);
    }
}

std::string random_symbol(generator& g) {
    static const char* const odd[] = {"BRK.B", "EXI5", "A\"\"B", " IBM",       "IBM ",  "\tX",
                                      "X\t",   "",     "a,b",    "\xc3\x84RZ", "\x01Q", "Q\x7f"};
    if (between(g, 0, 5) == 0)
        return pick(g, odd);
    int n = between(g, 0, 8) == 0 ? between(g, 1, 34) : between(g, 1, 5);
    std::string s;
    for (int i = 0; i < n; ++i)
        s += static_cast<char>((between(g, 0, 1) ? 'A' : 'a') + between(g, 0, 25));
    return s;
}

// A field of a column the file does not use: digits, or what could part
// the fields another way.
std::string random_filler(generator& g) {
    static const char* const odd[] = {"\"", "\"\"", "\"a\"", "a\"b", " ", "\"\"\"", "x\"", "234.50", ""};
    return between(g, 0, 4) == 0 ? pick(g, odd) : digits(g, between(g, 0, 30));
}

std::string random_date(generator& g) {
    static const char* const dates[] = {
        "12/21/26",     "01/02/90",           "2026-12-21", "20261221",    "1/5/26",
        "Dec 21, 2026", "13/45/26",           "",           " 12/21/26",   "12/21/26 ",
        "2025-02-29",   "21-Dec-26",          "x",          "12/21/2026x", "2026/12/21",
        "1/5/2026",     "1234567890123456789", "2026-12-21 16:00", "12/21/2026 4:00 PM",
        "2026-12-21T16:00:00Z", "2026-12-21 00:00:00-05:00", "20261221 160000", "2026-12-21 25:00"};
    return pick(g, dates);
}

// A field as the file holds it: quoted or not, whatever it holds.
std::string field(generator& g, const std::string& text, int quoting) {
    bool quote = quoting == 1 || (quoting == 2 && between(g, 0, 1) == 0);
    return quote ? "\"" + text + "\"" : text;
}

struct layout {
    const char* what;
    const char* name;    // the file's name, which gives a symbol to a header without one
    const char* symbol;  // -s
    std::string header;  // empty: none
    int columns;         // of each line
    int symbol_column, date_column, price_column;
    char separator = ',';
    bool dated = false;  // -d gives a date
    bool fast = true;    // the fast way takes lines
};

TEST(QuoteReaderFastWay, GivesWhatTheRuleGivesOnGeneratedLines) {
    const layout layouts[] = {
        {"a quote listing", "QUOTES.TXT", "", "", 5, 0, 1, 2},
        {"plain CSV, three fields", "q.csv", "", "", 3, 0, 1, 2},
        {"plain CSV, the symbol given", "q.csv", "MX", "", 4, 0, 1, 2},
        {"a download", "ibm.us.csv", "", "Date,Open,High,Low,Close,Volume", 6, -1, 0, 4},
        {"a download, the symbol given", "x.csv", "BRK.B", "Date,Close/Last,Volume", 3, -1, 0, 1},
        {"columns by name in another order", "x.csv", "", "Volume,Price,Ticker,Date", 4, 2, 3, 1},
        // No symbol: the lines give none.
        {"a header without a symbol", "", "", "Date,Close", 2, -1, 0, 1, ',', false, false},
        // The shapes the fast way leaves to the rule.
        {"fields parted by \";\"", "sap.csv", "", "Date;Open;Close", 3, -1, 0, 2, ';', false,
         false},
        {"fields parted by tabs", "sap.csv", "", "Ticker\tDate\tClose", 3, 0, 1, 2, '\t', false,
         false},
        {"a day's listing of symbols and prices", "day.csv", "", "Symbol,Last", 3, 0, -1, 1, ',',
         true, false},
    };
    std::chrono::year_month_day day{std::chrono::year{2026}, std::chrono::month{12},
                                    std::chrono::day{21}};
    generator g(77);
    for (const layout& l : layouts) {
        reader_pair readers(l.name, l.symbol, l.dated ? &day : nullptr);
        if (!l.header.empty())
            readers.read(l.header, g);
        for (int round = 0; round < 40000; ++round) {
            // All quoted, none, or some; sometimes a field too few, a
            // filler in front of the fields or a long one after them.
            int quoting = between(g, 0, 2);
            std::vector<std::string> fields(static_cast<size_t>(l.columns));
            for (int k = 0; k < l.columns; ++k) {
                std::string text = k == l.symbol_column  ? random_symbol(g)
                                   : k == l.date_column  ? random_date(g)
                                   : k == l.price_column ? random_price(g)
                                                         : random_filler(g);
                fields[static_cast<size_t>(k)] = field(g, text, quoting);
            }
            if (between(g, 0, 9) == 0)
                fields.pop_back();
            if (between(g, 0, 9) == 0)
                fields.push_back(std::string(static_cast<size_t>(between(g, 0, 70)), 'z'));
            std::string line;
            for (size_t k = 0; k < fields.size(); ++k)
                line += (k == 0 ? "" : std::string(1, l.separator)) + fields[k];
            ASSERT_NO_FATAL_FAILURE(readers.read(line, g)) << l.what;
        }
        EXPECT_EQ(readers.taken > readers.lines / 50, l.fast)
            << l.what << ": " << readers.taken << " of " << readers.lines;
    }
}

// Every fraction the fast way's table serves, and those it must leave to
// the rule, written in every way its form allows.
TEST(QuoteReaderFastWay, GivesWhatTheRuleGivesForEveryFractionOfItsTable) {
    generator g(78);
    reader_pair readers("QUOTES.TXT", "");
    for (int denominator = 0; denominator < 100; ++denominator) {
        for (int numerator = 0; numerator < 100; ++numerator) {
            for (const char* numerator_form : {"%d", "%02d"}) {
                char fraction[16];
                std::snprintf(fraction, sizeof fraction, numerator_form, numerator);
                std::string f = std::string(fraction) + "/" + std::to_string(denominator);
                for (const std::string& price : {"7 " + f, f, "123456789012 " + f, "0 " + f})
                    ASSERT_NO_FATAL_FAILURE(
                        readers.read("\"IBM\",\"12/21/26\",\"" + price + "\",\"+1/4\",\"100\"", g));
            }
        }
    }
    EXPECT_GT(readers.taken, 4 * 126) << readers.taken << " of " << readers.lines;
}

// The fields found where the first 32 characters, and the 64 marked, end.
TEST(QuoteReaderFastWay, GivesWhatTheRuleGivesAboutTheEndsOfTheMarks) {
    generator g(79);
    reader_pair readers("QUOTES.TXT", "");
    for (int symbol = 1; symbol <= 32; ++symbol) {
        for (int price = 1; price <= 24; ++price) {
            for (bool quoted : {false, true}) {
                std::string q = quoted ? "\"" : "";
                std::string text = q + std::string(static_cast<size_t>(symbol), 'S') + q + "," + q +
                                   "12/21/26" + q + "," + q +
                                   std::string(static_cast<size_t>(price), '1') + q;
                ASSERT_NO_FATAL_FAILURE(readers.read(text, g));
                ASSERT_NO_FATAL_FAILURE(readers.read(text + ",\"+1/4\"", g));
            }
        }
    }
    EXPECT_GT(readers.taken, 0);
}

}  // namespace
