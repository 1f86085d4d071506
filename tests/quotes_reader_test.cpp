// The reader of quote files, in process: every date and price form, the
// symbol taken from a file's name, and what each kind of line gives, line by
// line, for the shapes of file that it reads.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "harness.h"
#include "quotes.h"
#include "reader_internal.h"

namespace {

using std::chrono::year_month_day;

// Copies the viewed bytes into a string of its own, taking the count from t.length and not from an
// ending zero, so the result outlives the buffer behind the view. The tests also hand it the
// bounded buffers that the reader fills.
std::string str(text_view t) {
    return std::string(reinterpret_cast<const char*>(t.chars), t.length);
}

// The view borrows the characters of s. One made from a literal, as in view("a.csv"), points into
// a temporary string that dies at the end of the statement, so a view needed for longer must be
// made from a named string.
text_view view(const std::string& s) {
    return text_view(reinterpret_cast<const byte*>(s.data()), static_cast<int>(s.size()));
}

std::string iso(year_month_day d) {
    // Ten characters are just what YYYY-MM-DD takes: four, two and two digits and two dashes.
    bstring<10> text;
    date_to_text(d, text);
    return str(text);
}

// The date read, as YYYY-MM-DD, or "-" for none.
std::string date_of(const std::string& text) {
    // d is read back by iso only after read_quote_date has returned true. A refused text gives
    // "-", which no written date can equal, so one column of a table can hold both outcomes.
    year_month_day d{};
    return read_quote_date(view(text), d) ? iso(d) : "-";
}

// The cases form a table, and each is checked with EXPECT, so a wrong one is told with its text
// and the rest still run.
TEST(QuoteDates, EveryFormGivesItsDay) {
    struct date_case {
        const char* text;
        const char* date;  // "-": no date
    };
    // The rows come in near pairs that mark where a form ends. Dashed dates need two digits for
    // month and day, so "2026-12-2" is none, while "1/5/26" is one. Two-digit years turn between
    // 68, read as 2068, and 69, read as 1969. A time without colons goes with the eight-digit date
    // alone: "20261221 1600" is read, "2026-12-21 1600" is not.
    const date_case cases[] = {
        {"2026-12-21", "2026-12-21"},
        {"2026/12/21", "2026-12-21"},
        {"2026.12.21", "2026-12-21"},
        {"20261221", "2026-12-21"},
        {"12/21/26", "2026-12-21"},
        {"12/21/2026", "2026-12-21"},
        {"1/5/26", "2026-01-05"},
        {"01/05/2026", "2026-01-05"},
        {"1/05/2026", "2026-01-05"},
        {"Dec 21 2026", "2026-12-21"},
        {"Dec 21, 2026", "2026-12-21"},
        {"dec 5, 2026", "2026-12-05"},
        {"DEC 05 2026", "2026-12-05"},
        {"Sep  7,  2026", "2026-09-07"},
        {"21-Dec-26", "2026-12-21"},
        {"5-jan-2026", "2026-01-05"},
        {"05-JAN-2026", "2026-01-05"},
        {"  2026-12-21\t", "2026-12-21"},
        // Two-digit years by the POSIX rule.
        {"12/31/68", "2068-12-31"},
        {"1/1/69", "1969-01-01"},
        {"12/31/99", "1999-12-31"},
        {"1/1/00", "2000-01-01"},
        {"21-Dec-69", "1969-12-21"},
        {"21-Dec-68", "2068-12-21"},
        // The calendar decides which days exist.
        {"2024-02-29", "2024-02-29"},
        {"2000-02-29", "2000-02-29"},
        {"2025-02-29", "-"},
        {"1900-02-29", "-"},
        {"02/30/26", "-"},
        {"04/31/26", "-"},
        {"13/01/26", "-"},
        {"2026-13-01", "-"},
        {"2026-00-10", "-"},
        {"2026-12-00", "-"},
        {"2026-12-32", "-"},
        {"0/10/26", "-"},
        {"31-Feb-2026", "-"},
        // The years the accounting tools take.
        {"1400-01-01", "1400-01-01"},
        {"9999-12-31", "9999-12-31"},
        {"1399-12-31", "-"},
        {"0000-01-01", "-"},
        // Other forms are no dates.
        {"", "-"},
        {"   ", "-"},
        {"2026-12-2", "-"},
        {"2026-1-21", "-"},
        {"202612211", "-"},
        {"2026122", "-"},
        {"12/21/226", "-"},
        {"12/21/20266", "-"},
        {"123/21/26", "-"},
        {"12-21-26", "-"},
        {"Dec 21,2026", "-"},
        {"Dec 21, 26", "-"},
        {"December 21, 2026", "-"},
        {"Dex 21 2026", "-"},
        {"21-Dec", "-"},
        {"21 Dec 2026", "-"},
        {"Dec 2026", "-"},
        {"12/21/26x", "-"},
        {"x12/21/26", "-"},
        {"N/A", "-"},
        // A time after the date, with or without a zone or AM/PM, is dropped:
        // the date stands as written, not moved to another zone.
        {"2026-12-21 16:00", "2026-12-21"},
        {"12/21/2026 4:00:00 PM", "2026-12-21"},
        {"2026-12-21 00:00:00-05:00", "2026-12-21"},
        {"2026-12-22 23:30:00+09:00", "2026-12-22"},
        {"2026-12-21T16:00:00Z", "2026-12-21"},
        {"2026-12-21T16:00:00.125+0530", "2026-12-21"},
        {"20261221 160000", "2026-12-21"},
        {"20261221 1600", "2026-12-21"},
        {"Dec 21, 2026 4:00 PM", "2026-12-21"},
        {"21-Dec-26 9:30am", "2026-12-21"},
        {"2026/12/21  16:00:00 EST", "2026-12-21"},
        {"2026-12-21 0:00", "2026-12-21"},
        {"2026-12-21 24:00", "-"},
        {"2026-12-21 16:60", "-"},
        {"2026-12-21 16:00:61", "-"},
        {"12/21/2026 13:00 PM", "-"},
        {"12/21/2026 0:30 AM", "-"},
        {"2026-12-21 16", "-"},
        {"2026-12-21 1600", "-"},
        {"2026-12-21T", "-"},
        {"2026-12-21 16:00 x", "-"},
        {"2026-12-21 16:00+24", "-"},
        {"2026-12-21 16:00 ESTERN", "-"},
        {"2026-12-21X16:00", "-"},
        {"20261221 16000", "-"},
        {"2025-02-29 16:00", "-"},
        {"16:00 2026-12-21", "-"},
    };
    // date_of returns a std::string, so the comparison with the table's const char* is one of
    // characters, not of addresses.
    for (const auto& c : cases)
        EXPECT_EQ(date_of(c.text), c.date) << "date text \"" << c.text << "\"";
}

// One row serves prices and refusals alike. The texts are std::string because some rows are put
// together from repeated zeros or from the thirty digits. In a row that expects a reason, value is
// a filler 0 and is not compared.
struct price_case {
    std::string text;
    std::string written;  // the price text, or the reason
    double value;
};

// Gives the price text, or the reason's text when the reader refuses, so that a table needs one
// expected column. The number comes back through value. It passes no decimal mark, so these prices
// are read by the default rule, under which "1,234.50" is 1234.50 and "12,34" is no price.
std::string price_of(const std::string& text, double& value) {
    bstring<price_text_limit> written;
    // The reason has to be looked at before written is: the buffer is turned into a string only
    // where the reader reported no fault.
    quote_fault why = read_quote_price(view(text), written, value);
    return why == quote_fault::none ? str(written) : quote_fault_text(why);
}

TEST(QuotePrices, EveryFormIsWrittenExactly) {
    // Thirty digits are the most decimals a price may have. The table uses them once as they are,
    // which is accepted, and once with a further "1", which is refused.
    const std::string thirty = "123456789012345678901234567890";
    // A fraction ends when its reduced denominator has no factor but 2 and 5: 3/6 is 1/2, so "12
    // 3/6" is 12.50, while "12 2/3" is rounded to 12.666667. Rounding may carry: 9999999/10000001
    // is about 0.9999998, so with 2 before it the result is 3.000000, but with 999999999999 before
    // it the result would need a thirteenth whole digit and is refused. Leading zeros do not count
    // towards the twelve.
    const price_case cases[] = {
        // Decimals keep their digits, at least two, with a digit before the point.
        {"150.25", "150.25", 150.25},
        {"150", "150.00", 150},
        {".5", "0.50", 0.5},
        {"150.", "150.00", 150},
        {"0", "price of zero", 0},
        {"0.000", "price of zero", 0},
        {"0 0/8", "price of zero", 0},
        {"$0.00", "price of zero", 0},
        {"0." + std::string(29, '0') + "1", "0." + std::string(29, '0') + "1", 1e-30},
        {"150.2", "150.20", 150.2},
        {"150.259", "150.259", 150.259},
        {"150.250", "150.250", 150.25},
        {"007.5", "7.50", 7.5},
        {"0.07", "0.07", 0.07},
        {"0." + thirty, "0." + thirty, 0.12345678901234568},
        // A dollar sign, thousands commas and blanks around go.
        {"$150.25", "150.25", 150.25},
        {"$ 150.25", "150.25", 150.25},
        {"  150.25 ", "150.25", 150.25},
        {"1,234.50", "1234.50", 1234.5},
        {"$1,234,567.5", "1234567.50", 1234567.5},
        {"999,999,999,999.99", "999999999999.99", 999999999999.99},
        {"0000000000000001", "1.00", 1},
        // Fractions that end are written in full, others rounded to 6 decimals.
        {"40 13/16", "40.8125", 40.8125},
        {"13/16", "0.8125", 0.8125},
        {"1/64", "0.015625", 0.015625},
        {"12 1/2", "12.50", 12.5},
        {"12 1/8", "12.125", 12.125},
        {"12 3/6", "12.50", 12.5},
        {"12 2/8", "12.25", 12.25},
        {"12 9/8", "13.125", 13.125},
        {"12 0/8", "12.00", 12},
        {"12 8/8", "13.00", 13},
        {"12  3/8", "12.375", 12.375},
        {"$1,040 13/16", "1040.8125", 1040.8125},
        {"7 3/5", "7.60", 7.6},
        {"1 1/1024", "1.0009765625", 1.0009765625},
        {"1/536870912", "0.00000000186264514923095703125", 1.862645149230957e-09},
        {"12 2/3", "12.666667", 12.666667},
        {"12 1/3", "12.333333", 12.333333},
        {"5/7", "0.714286", 0.714286},
        {"1/12", "0.083333", 0.083333},
        {"2 999999/1000001", "2.999998", 2.999998},
        {"2 9999999/10000001", "3.000000", 3},
        {"12 003/08", "12.375", 12.375},
        // No price.
        {"", "no price", 0},
        {"N/A", "no price", 0},
        {"n/a", "no price", 0},
        {"null", "no price", 0},
        {"NULL", "no price", 0},
        {"-1.50", "negative price", 0},
        {"$-1.50", "negative price", 0},
        {"-$1.50", "negative price", 0},
        {"-12 3/8", "negative price", 0},
        {"12 3/0", "zero denominator", 0},
        {"3/0", "zero denominator", 0},
        {"1234567890123", "price past 12 whole digits or 30 decimals", 0},
        {"1,000,000,000,000", "price past 12 whole digits or 30 decimals", 0},
        {"1234567890123 1/2", "price past 12 whole digits or 30 decimals", 0},
        {"0." + thirty + "1", "price past 12 whole digits or 30 decimals", 0},
        {"999999999999 2/3", "999999999999.666667", 999999999999.666667},
        {"999999999999 9999999/10000000", "999999999999.9999999", 999999999999.9999999},
        {"999999999999 9999999/10000001", "price past 12 whole digits or 30 decimals", 0},
        {"abc", "not a price", 0},
        {"$", "not a price", 0},
        {"-", "not a price", 0},
        {".", "not a price", 0},
        {"1.2.3", "not a price", 0},
        {"12x", "not a price", 0},
        {"12 3/", "not a price", 0},
        {"12 /8", "not a price", 0},
        {"12 3 8", "not a price", 0},
        {"12 3/8 x", "not a price", 0},
        {"12 3x8", "not a price", 0},
        {"12-3/8", "not a price", 0},
        {"12.5 3/8", "not a price", 0},
        {"1,234/8", "not a price", 0},
        {"1,23.5", "not a price", 0},
        {"12,34", "not a price", 0},
        {",123", "not a price", 0},
        {"1,2345", "not a price", 0},
        {"1234,567", "not a price", 0},
        {"1e5", "not a price", 0},
        {"+1.5", "not a price", 0},
        {"12 1234567890/2", "not a price", 0},
        {"1 1/1234567890", "not a price", 0},
        {"150.25 USD", "not a price", 0},
    };
    for (const auto& c : cases) {
        // Starts at -1 anew for each row, a value no row expects, so a reader that reported a
        // price without setting the number would not pass on what the row before had left there.
        double value = -1;
        EXPECT_EQ(price_of(c.text, value), c.written) << "price text \"" << c.text << "\"";
        // A written price begins with a digit, as even ".5" becomes "0.50", and a reason begins
        // with a letter. The first character therefore tells whether there is a number to compare.
        if (c.written[0] >= '0' && c.written[0] <= '9') {
            // The tolerance is relative above 1 and a fixed 1e-9 below it: 1234567.5 may be off by
            // about 0.0012. The exact digits are held by the comparison of the texts above; this
            // one ties the double to them.
            EXPECT_NEAR(value, c.value, 1e-9 * (c.value > 1 ? c.value : 1))
                << "price text \"" << c.text << "\"";
        }
    }
}

// Where a comma may be the decimal mark (price directives, files parted by
// ";" or tabs), it is one unless three digits and a point or a further
// group follow it; a lone comma before three digits tells neither.
TEST(QuotePrices, ACommaMayBeTheDecimalMark) {
    // What follows the comma decides. In "1,2345" four digits follow, so it is a decimal mark; in
    // "1,234.50" a point comes after the group, so it marks thousands; "1,234" could be either and
    // is refused, not guessed. A lone point stays the decimal mark, so "1.234" is a little over
    // one. Points that mark thousands must stand before groups of three, which is why "12.34,5" is
    // no price.
    const price_case cases[] = {
        {"150,25", "150.25", 150.25},
        {"1.234,50", "1234.50", 1234.5},
        {"1.234.567,5", "1234567.50", 1234567.5},
        {"$1.234,50", "1234.50", 1234.5},
        {",5", "0.50", 0.5},
        {"1,2345", "1.2345", 1.2345},
        {"1,234.50", "1234.50", 1234.5},
        {"1,234,567", "1234567.00", 1234567},
        {"1,234,567.5", "1234567.50", 1234567.5},
        {"289.30", "289.30", 289.3},
        {"1.234", "1.234", 1.234},
        {"1,234", "a comma that may mark thousands or decimals", 0},
        {"$1,234", "a comma that may mark thousands or decimals", 0},
        {"12.34,5", "not a price", 0},
        {"1,23,45", "not a price", 0},
        {"-1,5", "negative price", 0},
        {"0,00", "price of zero", 0},
    };
    for (const auto& c : cases) {
        bstring<price_text_limit> written;
        double value = 0;
        // The fourth argument is what lets a comma be the decimal mark. price_of leaves it out, so
        // these rows call the reader themselves.
        quote_fault why = read_quote_price(view(c.text), written, value, decimal_mark::point_or_comma);
        EXPECT_EQ(why == quote_fault::none ? str(written) : quote_fault_text(why), c.written)
            << "price text \"" << c.text << "\"";
        // A refused text has no number to compare. For the others the check is tighter than in the
        // test before: EXPECT_DOUBLE_EQ allows a difference of four units in the last place.
        if (why == quote_fault::none) {
            EXPECT_DOUBLE_EQ(value, c.value) << c.text;
        }
    }
    // Where only the point is, a comma marks thousands as before.
    bstring<price_text_limit> written;
    double value = 0;
    // The same text that is refused in the table above, now read without the fourth argument, is
    // one thousand two hundred and thirty-four.
    EXPECT_EQ(read_quote_price(view("1,234"), written, value), quote_fault::none);
    EXPECT_EQ(str(written), "1234.00");
}

// The long exact fractions against a plain long division.
TEST(QuotePrices, ExactFractionsAreEveryDigitOfTheQuotient) {
    // These denominators are products of 2 and 5 alone, as 20, 3125 or 536870912, which is 2 to
    // the 29th. That keeps each quotient finite, which the division loop below needs in order to
    // end, and within thirty decimals, the most a price may have: 1/536870912 takes 29.
    for (uint64_t denominator :
         {2,   4,   5,   8,    16,   20,    25,     32,      40,      64,       125,
          128, 256, 625, 1024, 3125, 65536, 390625, 1048576, 9765625, 33554432, 536870912}) {
        // The numerators are the smallest, a small one above it, and the largest that still gives
        // a fraction below one.
        for (uint64_t numerator : {uint64_t{1}, uint64_t{3}, denominator - 1}) {
            // The fraction has to be below one, because the expected text starts with "0." and the
            // first division must give a single digit. So 3/2 is left out.
            if (numerator >= denominator || (numerator % 2 == 0 && denominator % 2 == 0))
                continue;
            std::string expected = "0.";
            uint64_t rest = numerator;
            // Long division by hand: rest stays below the denominator, so ten times rest divided
            // by it is one digit from 0 to 9. For 3/8 the steps are 30/8 = 3 rest 6, 60/8 = 7 rest
            // 4, 40/8 = 5 rest 0, which gives 0.375. The loop stops when nothing is left, so no
            // digit is rounded.
            while (rest != 0) {
                rest *= 10;
                expected += static_cast<char>('0' + rest / denominator);
                rest %= denominator;
            }
            // Three characters mean "0." and one digit. A price is written with at least two
            // decimals, so the "0.5" of 1/2 has to become "0.50"; longer quotients stay as they
            // are.
            if (expected.size() == 3)
                expected += '0';
            std::string text = std::to_string(numerator) + "/" + std::to_string(denominator);
            double value = 0;
            // Only the text is compared here; value is passed because price_of needs somewhere to
            // put the number.
            EXPECT_EQ(price_of(text, value), expected) << text;
        }
    }
}

TEST(QuoteSymbols, AFileNameGivesItsBaseNameUpToTheFirstPointBlankOrParenthesis) {
    struct name_case {
        const char* name;
        const char* symbol;
    };
    // The directory goes first, then one leading point, then the name is cut: ".hidden" gives
    // HIDDEN, but "..x" has a second point at once and gives nothing. A symbol too long is
    // dropped, not cut short: 32 letters pass, 33 give an empty symbol. Only ASCII letters are
    // raised, so the bytes of an accented letter stay as they were.
    const name_case cases[] = {
        {"ibm.us.csv", "IBM"},
        {"data/ibm.us.csv", "IBM"},
        {"/home/me/brk-b.csv", "BRK-B"},
        {"IBM", "IBM"},
        {"Msft.txt", "MSFT"},
        {"a.b.c", "A"},
        {"./x.csv", "X"},
        {"\xc3\xa9t\xc3\xa9.csv", "\xc3\xa9T\xc3\xa9"},
        {"ibm 2.csv", "IBM"},
        {"IBM (1).csv", "IBM"},
        {"IBM(2).csv", "IBM"},
        {"SPX Historical Data.csv", "SPX"},
        {"dl/ko\t2.csv", "KO"},
        {".hidden", "HIDDEN"},
        {"dir/.ge.csv", "GE"},
        {"..x", ""},
        {" ibm.csv", ""},
        {"(1).csv", ""},
        {"dir/", ""},
        {"", ""},
        {"abcdefghijabcdefghijabcdefghijab.csv", "ABCDEFGHIJABCDEFGHIJABCDEFGHIJAB"},
        {"abcdefghijabcdefghijabcdefghijabc.csv", ""},
    };
    for (const auto& c : cases) {
        // A new buffer for each name, so that a name which gives no symbol is not compared with
        // what the name before it left.
        bstring<quote_symbol_limit> symbol;
        symbol_from_name(view(c.name), symbol);
        EXPECT_EQ(str(symbol), c.symbol) << "file name \"" << c.name << "\"";
    }
}

// A line as next_line gives it: its characters can be read quote_line_reach
// from its start.  What stands after it are commas, quotes and digits, which
// must not be taken for its own.
std::string with_reach(const std::string& line) {
    // The caller must keep the returned string for as long as a view points into it, and must take
    // the length of the view from the line, not from this longer copy.
    std::string padded = line;
    // Whole pieces are added until the room is reached, so the copy may run a few characters past
    // what is needed, which does no harm. Even an empty line gets its full reach.
    while (padded.size() < line.size() + quote_line_reach)
        padded += ",\"1/8\" ";
    return padded;
}

using line_reader = quote_kind (*)(quote_file&, text_view, bool, quote&);

std::string header_names_of(quote_file& file) {
    // header_names fills this local array and returns how much it wrote. That length makes the
    // view, and str copies it before the array goes away.
    byte names[quote_header_room];
    return str(text_view(names, header_names(file, names, sizeof names)));
}

// What a line gave, in one text: "IBM 2026-12-21 150.25", "passed", "named
// IBM", "unnamed", or the reason and the text of the field at fault.
std::string line_result(quote_file& file, const std::string& line, bool whole = true,
                        line_reader read = read_quote_line, bool with_value = false) {
    // Starts empty for each line, so a symbol, currency or price of an earlier line cannot appear
    // in this one's result. What must carry over between lines, such as the columns found in a
    // header, is kept in file, so a file's lines have to be given in order.
    quote q{};
    std::string padded = with_reach(line);
    // The view ends where the line ends although the string goes on. The reader may look at the
    // padding but must not take it as part of the line; a reader that did would find further
    // fields there.
    text_view chars(reinterpret_cast<const byte*>(padded.data()), static_cast<int>(line.size()));
    switch (read(file, chars, whole, q)) {
        case quote_kind::price:
            // The currency and the number are added only when there is one or when asked for, so
            // quote lines read "IBM 2026-12-21 150.25" and a directive's line ends in its
            // currency, as in "158.46 USD". The number is wanted where two readers are compared.
            return str(q.symbol) + " " + str(q.date_text) + " " + str(q.price_text) +
                   (q.currency.at[0] != 0 ? " " + str(q.currency) : "") +
                   (with_value ? " " + testing::PrintToString(q.price) : "");
        case quote_kind::passed:
            return "passed";
        case quote_kind::named:
            // The symbol is taken from the file's state, not from q: a header line gives no quote,
            // but it settles the symbol that the lines below it will use.
            return "named " + str(file.own_symbol);
        case quote_kind::unnamed:
            return "unnamed";
        // This outcome concerns the whole file and not one line, so the header's names are told
        // instead of a field.
        case quote_kind::unreadable:
            return "unreadable, " + std::string(quote_fault_text(file.fault)) + ": " +
                   header_names_of(file);
        case quote_kind::fault:
            break;
    }
    // Reached by the break above. Some reasons stand alone, as "no date" for a missing field;
    // others are followed by the text at fault. Three points show that the text was longer than
    // the room kept for it, as with a price of seventy nines.
    std::string text = quote_fault_text(file.fault);
    if (file.fault_text.at[0] != 0)
        text += ": " + str(file.fault_text) + (file.fault_text_cut ? "..." : "");
    return text;
}

// One file and what it should give. The lines are a sequence, not a set: the first may be a header
// that decides how the later ones are read, so moving a line changes what the others mean.
struct file_case {
    const char* what;
    std::string name;    // the file's name, empty for standard input
    std::string symbol;  // -s
    std::string date;    // -d, empty for none
    std::vector<std::pair<std::string, std::string>> lines;  // line, what it gives
};

// Each line of the file gives what the case says.
void expect_lines(const file_case& c) {
    // A new state for each case, so that no header, symbol or count of one file reaches the next.
    quote_file file{};
    year_month_day date{};
    if (!c.date.empty()) {
        // ASSERT leaves only this function, so a date that a case spells wrongly ends that case
        // and the caller goes on to the next.
        ASSERT_TRUE(read_quote_date(view(c.date), date)) << c.what;
    }
    // A null pointer stands for no -d. The date is declared outside the if above, so its address
    // stays good while all the lines are read.
    begin_quote_file(file, view(c.name), view(c.symbol), c.date.empty() ? nullptr : &date);
    for (size_t i = 0; i < c.lines.size(); ++i) {
        EXPECT_EQ(line_result(file, c.lines[i].first), c.lines[i].second)
            << c.what << ", line " << i + 1 << ": " << c.lines[i].first;
        // Lines that are passed over or give a fault are counted too, so the number is that of the
        // line in the file, starting at 1.
        EXPECT_EQ(file.line_number, static_cast<int64_t>(i + 1)) << c.what;
    }
}

TEST(QuoteFiles, EachLineGivesAPriceOrIsPassedOverOrGivesAReason) {
    // The three bytes of the UTF-8 byte-order mark. A header is looked for behind it, both on the
    // first line and where a second file was joined on.
    const std::string bom = "\xEF\xBB\xBF";
    // One character more than a symbol may have, to stand just past the limit.
    const std::string long_symbol(33, 'A');
    // A header met again is passed over when it has the same text; "Date,Close," and "date,close"
    // differ from it, are read as data and fail on the date. With -d an empty or missing date
    // field takes the given day, but a date in the field wins over it. That is why the line "IBM"
    // alone is "no date" without -d and "no price" with it.
    const file_case cases[] = {
        {"the suite's quote listing and !PICKED",
         "!PICKED",
         "",
         "",
         {{"\"IBM\",\"12/21/26\",\"40 13/16\",\"+3/8\",\"810\"", "IBM 2026-12-21 40.8125"},
          {"\"T\",\"12/21/26\",\"21 5/8\",\"+3/8\",\"988370\"", "T 2026-12-21 21.625"},
          {"\"ZZZZ\"", "passed"}}},
        {"a download with the adjusted close",
         "ibm.us.csv",
         "",
         "",
         {{"Date,Open,High,Low,Close,Adj Close,Volume", "named IBM"},
          {"2026-12-18,149.00,151.00,148.50,150.25,148.10,1000", "IBM 2026-12-18 150.25"},
          {"2026-12-21,150.25,152.00,150.00,151.5,149.33,1200", "IBM 2026-12-21 151.50"}}},
        {"a download without the adjusted close",
         "msft.csv",
         "",
         "",
         {{"Date,Open,High,Low,Close,Volume", "named MSFT"},
          {"2026-12-21,1,2,0.5,1.75,100", "MSFT 2026-12-21 1.75"}}},
        {"timestamps, lower case",
         "ko.csv",
         "",
         "",
         {{"timestamp,open,high,low,close,volume", "named KO"},
          {"2026-12-21,63.1,63.5,62.9,63.18,5000", "KO 2026-12-21 63.18"}}},
        {"close/last with dollars, newest first",
         "ge.csv",
         "",
         "",
         {{"Date,Close/Last,Volume,Open,High,Low", "named GE"},
          {"12/21/2026,$171.05,3000,$170.00,$172.00,$169.50", "GE 2026-12-21 171.05"},
          {"12/17/2026,\"$1,170.50\",3000,$170.00,$172.00,$169.50", "GE 2026-12-17 1170.50"}}},
        {"symbol, date and price by name",
         "quotes.csv",
         "",
         "",
         {{"symbol,date,price", "passed"},
          {"IBM,2026-12-21,150.25", "IBM 2026-12-21 150.25"},
          {"symbol,date,price", "passed"},
          {"B,2026-12-22,97.12", "B 2026-12-22 97.12"}}},
        {"-s names the symbol of every line, over a symbol column too",
         "ibm.us.csv",
         "IBM",
         "",
         {{"<TICKER>,<PER>,<DATE>,<TIME>,<CLOSE>", "passed"},
          {"IBM.US,D,20261221,000000,150.25", "IBM 2026-12-21 150.25"}}},
        {"-s over the symbol of a listing",
         "",
         "T",
         "",
         {{"\"IBM\",\"12/21/26\",\"40 13/16\"", "T 2026-12-21 40.8125"},
          {"\"ZZZZ\"", "passed"}}},
        {"columns in any order, letter case aside, blanks around the names",
         "x.csv",
         "",
         "",
         {{"Volume, PRICE ,Ticker,DATE", "passed"},
          {"100,12 3/8,T,12/21/26", "T 2026-12-21 12.375"}}},
        {"the close wins over the adjusted close, wherever it stands",
         "x.csv",
         "",
         "",
         {{"Date,Adj Close,Close", "named X"}, {"2026-12-21,1.10,1.25", "X 2026-12-21 1.25"}}},
        {"the adjusted close when there is no close",
         "x.csv",
         "",
         "",
         {{"Date,Adj Close", "named X"}, {"2026-12-21,1.10", "X 2026-12-21 1.10"}}},
        {"-s names the symbol of a file without a symbol column",
         "ibm.us.csv",
         "BRK.B",
         "",
         {{"Date,Close", "passed"}, {"2026-12-21,1", "BRK.B 2026-12-21 1.00"}}},
        {"standard input with a header without a symbol column and no -s",
         "",
         "",
         "",
         {{"Date,Close", "unnamed"}}},
        {"a name that gives no symbol", "dir/..prices", "", "", {{"Date,Close", "unnamed"}}},
        {"standard input without a header needs no symbol",
         "",
         "",
         "",
         {{"IBM,2026-12-21,150.25", "IBM 2026-12-21 150.25"}}},
        {"a byte-order mark, empty lines and the header again after cat",
         "a.csv",
         "",
         "",
         {{bom + "Date,Close", "named A"},
          {"", "passed"},
          {"  \t ", "passed"},
          {"2026-12-21,1.5", "A 2026-12-21 1.50"},
          {"Date,Close", "passed"},
          {bom + "Date,Close", "passed"},
          {"Date,Close,", "not a date: Date"},
          {"date,close", "not a date: date"},
          {"2026-12-22,1.75", "A 2026-12-22 1.75"}}},
        {"empty lines before the header",
         "a.csv",
         "",
         "",
         {{"", "passed"}, {"Date,Close", "named A"}, {"2026-12-21,2", "A 2026-12-21 2.00"}}},

        {"plain CSV with the symbol first, quoted fields, doubled quotes",
         "q.csv",
         "",
         "",
         {{"IBM,\"Dec 21, 2026\",\"150.25\"", "IBM 2026-12-21 150.25"},
          {"\"A\"\"B\",2026-12-21,1", "A\"B 2026-12-21 1.00"},
          {"\" BRK.B \" , 2026-12-21 , 1 ", "BRK.B 2026-12-21 1.00"},
          {"BR\"K,.\"B,2026-12-21,1", "BRK,.B 2026-12-21 1.00"},
          {"IBM,2026-12-21,150.25,more,fields", "IBM 2026-12-21 150.25"},
          {"ZZZZ", "passed"},
          {"\"ZZZZ\",\"12/21/26\",\"1\"", "ZZZZ 2026-12-21 1.00"}}},
        {"a day's listing takes the date of -d",
         "day.csv",
         "",
         "2026-12-21",
         {{"IBM,,150.25", "IBM 2026-12-21 150.25"},
          {"IBM,  ,150.25", "IBM 2026-12-21 150.25"},
          {"IBM,12/18/26,150.25", "IBM 2026-12-18 150.25"},
          {"IBM", "no price"}}},
        {"a day's listing with a header",
         "day.csv",
         "",
         "2026-12-21",
         {{"Symbol,Date,Close", "passed"}, {"IBM,,1", "IBM 2026-12-21 1.00"}, {"KO", "no price"}}},
        {"the reasons a line gives no price",
         "r.csv",
         "",
         "",
         {{",2026-12-21,1", "no symbol"},
          {"\"\",2026-12-21,1", "no symbol"},
          {long_symbol + ",2026-12-21,1", "symbol longer than 32 characters: " + long_symbol},
          {"IBM,,1", "no date"},
          {"IBM", "no date"},
          {"IBM,13/45/26,1", "not a date: 13/45/26"},
          {"IBM,2026-12-21", "no price"},
          {"IBM,2026-12-21,", "no price"},
          {"IBM,2026-12-21,N/A", "no price: N/A"},
          {"IBM,2026-12-21,x", "not a price: x"},
          {"IBM,2026-12-21,-1", "negative price: -1"},
          {"IBM,2026-12-21,1 1/0", "zero denominator: 1 1/0"},
          {"IBM,2026-12-21,1234567890123",
           "price past 12 whole digits or 30 decimals: 1234567890123"},
          {"IBM,2026-12-21," + std::string(70, '9'),
           "not a price: " + std::string(quote_field_room, '9') + "..."},
          {"IBM,2026-12-21,\"" + std::string(70, '9') + "\"\"\"",
           "not a price: " + std::string(quote_field_room, '9') + "..."},
          {"IBM,2026-12-21,1", "IBM 2026-12-21 1.00"}}},
        {"a header with a symbol column: the reasons of its lines",
         "r.csv",
         "",
         "",
         {{"Ticker,Date,Close", "passed"},
          {"IBM,2026-12-21", "no price"},
          {",2026-12-21,1", "no symbol"},
          {"IBM", "no date"}}},
    };
    // The cases share nothing: each call begins a file of its own, so they may be added, taken out
    // or moved freely.
    for (const auto& c : cases)
        expect_lines(c);
}

// The shapes of the downloads in common use: header names with marks and
// their order of preference, ";" and tabs with decimal commas, dates with a
// time, lines with more fields than the header names, and headers that
// name no date or no price column.
TEST(QuoteFiles, EveryDownloadShapeGivesItsPricesOrSaysWhyNot) {
    // The one reason that several cases share, kept here so that their lines stay readable. It
    // ends in a question because the reader sees the surplus field, not why it is there.
    const std::string more = "more fields than the header names (a price with a thousands comma "
                             "outside quotes?)";
    // Fields past the header's are allowed while they are empty or blank; one with text is a
    // fault, because "$1,170.50" without quotes would otherwise give a price of 1 and move the
    // later columns. A file without a header has no count to go by, so the form decides:
    // "1,234.50" is refused, but "1234,234.50", "150,25.5" and a quoted "1" before "234.50" give
    // their first number.
    const file_case cases[] = {
        {"names with marks copied from a web page",
         "spy.csv",
         "",
         "",
         {{"Date,Open,High,Low,Close*,Adj Close**,Volume", "named SPY"},
          {"\"Dec 21, 2026\",\"150.75\",\"151.00\",\"149.80\",\"150.25\",\"148.00\",\"4,102,000\"",
           "SPY 2026-12-21 150.25"}}},
        {"names between < >",
         "ibm.us.txt",
         "",
         "",
         {{"<TICKER>,<PER>,<DATE>,<TIME>,<OPEN>,<HIGH>,<LOW>,<CLOSE>,<VOL>", "passed"},
          {"IBM.US,D,20261221,000000,150.75,151.00,149.80,150.25,4102000",
           "IBM.US 2026-12-21 150.25"}}},
        {"letter case, blanks and quotes around names aside",
         "x.csv",
         "",
         "",
         {{"\" DATE \",'Last Price', TICKER", "passed"}, {"2026-12-21,1.5,T", "T 2026-12-21 1.50"}}},
        {"the close before the other price names",
         "x.csv",
         "",
         "",
         {{"Price,Closing Price,Last,Date,Close/Last,Close,Adj Close", "named X"},
          {"1,2,3,2026-12-21,5,6,7", "X 2026-12-21 6.00"}}},
        {"close/last before last, last before price",
         "x.csv",
         "",
         "",
         {{"Price,Last,Date,Close/Last", "named X"}, {"1,2,2026-12-21,3", "X 2026-12-21 3.00"}}},
        {"last price before price, closing price last",
         "x.csv",
         "",
         "",
         {{"Closing Price,Price,Last Price,Date", "named X"}, {"1,2,3,2026-12-21", "X 2026-12-21 3.00"}}},
        {"the time is the date only where no other name stands",
         "x.csv",
         "",
         "",
         {{"Time,Price", "named X"}, {"12/21/2026 4:00:00 PM,150.25", "X 2026-12-21 150.25"}}},
        {"a date name before the time",
         "x.csv",
         "",
         "",
         {{"Time,Datetime,Close", "named X"},
          {"16:00,2026-12-21T16:00:00Z,150.25", "X 2026-12-21 150.25"}}},
        {"dates with a time, as a data frame writes them",
         "x.csv",
         "",
         "",
         {{"Date,Open,High,Low,Close,Volume", "named X"},
          {"2026-12-21 00:00:00-05:00,1,2,0.5,1.75,100", "X 2026-12-21 1.75"},
          {"2026-12-22 00:00:00-05:00,1,2,0.5,1.5,100", "X 2026-12-22 1.50"},
          {"20261223 160000,1,2,0.5,1.25,100", "X 2026-12-23 1.25"},
          {"2026-12-24 25:00,1,2,0.5,1.25,100", "not a date: 2026-12-24 25:00"}}},
        {"fields parted by \";\", decimal commas",
         "sap.de.csv",
         "",
         "",
         {{"Date;Open;High;Low;Close;Volume", "named SAP"},
          {"2026-12-21;150,75;151,00;149,80;150,25;4102000", "SAP 2026-12-21 150.25"},
          {"2026-12-22;1;1;1;1.234,50;1", "SAP 2026-12-22 1234.50"},
          {"2026-12-23;1;1;1;289.30;1", "SAP 2026-12-23 289.30"},
          {"2026-12-24;1;1;1;\"1,5\";1", "SAP 2026-12-24 1.50"},
          {"2026-12-28;1;1;1;1,234;1", "a comma that may mark thousands or decimals: 1,234"},
          {"2026-12-29;1;1;1;1,2;1;2", more},
          {"Date;Open;High;Low;Close;Volume", "passed"}}},
        {"fields parted by tabs, blanks kept apart from them",
         "x.txt",
         "",
         "",
         {{"Date\tClose\tVolume", "named X"},
          {"12/21/2026\t 150,25 \t100", "X 2026-12-21 150.25"},
          {"12/22/2026\t\t100", "no price"},
          {"12/23/2026 4:00 PM\t1.234,5\t", "X 2026-12-23 1234.50"}}},
        {"where \";\" parts the fields, a comma parts none",
         "x.csv",
         "",
         "",
         {{"Date;Close;Name, first name", "named X"}, {"2026-12-21;1,5;Doe, Jane", "X 2026-12-21 1.50"}}},
        {"more fields than the header names: a thousands comma outside quotes",
         "ge.csv",
         "",
         "",
         {{"Date,Close/Last,Volume,Open,High,Low", "named GE"},
          {"12/18/2026,$1,170.50,1234,$1,160.00,$1,180.00,$1,150.00", more},
          {"12/19/2026,$170.50,1234,$160.00,$180.00,$150.00,,", "GE 2026-12-19 170.50"},
          {"12/19/2026,$170.50,1234,$160.00,$180.00,$150.00, ,\"\"", "GE 2026-12-19 170.50"},
          {"12/19/2026,$170.50,1234,$160.00,$180.00,$150.00,x", more},
          {"12/19/2026,\"$1,170.50\",1234", "GE 2026-12-19 1170.50"}}},
        {"a thousands comma outside quotes in a file without a header",
         "h.csv",
         "",
         "",
         {{"IBM,2026-12-21,1,234.50", more},
          {"IBM,2026-12-21,$1,234.50", more},
          {"IBM,2026-12-21,\"1,234.50\"", "IBM 2026-12-21 1234.50"},
          {"IBM,2026-12-21,1234,234.50", "IBM 2026-12-21 1234.00"},
          {"IBM,2026-12-21,1,234", "IBM 2026-12-21 1.00"},
          {"IBM,2026-12-21,\"1\",\"234.50\"", "IBM 2026-12-21 1.00"},
          {"IBM,2026-12-21,150,25.5", "IBM 2026-12-21 150.00"}}},
        {"a day's listing: a symbol and a price, the date of -d",
         "day.csv",
         "",
         "2026-12-21",
         {{"Symbol,Last", "passed"}, {"IBM,150.25", "IBM 2026-12-21 150.25"}, {"KO", "no price"}}},
        {"a price alone, the date of -d and the symbol of the name",
         "ibm.csv",
         "",
         "12/21/26",
         {{"price", "named IBM"}, {"150.25", "IBM 2026-12-21 150.25"}}},
        {"a day's listing without -d",
         "day.csv",
         "",
         "",
         {{"symbol,price", "unreadable, no date column: give -d DATE: symbol, price"}}},
        {"a header without a price column",
         "yweb.csv",
         "",
         "2026-12-21",
         {{"Date,Open,High,Low,Volume",
           "unreadable, the header names no price column (close, close/last, last, price): "
           "Date, Open, High, Low, Volume"}}},
        {"a price column without a date column or -d",
         "x.csv",
         "",
         "",
         {{"\"Last\";\"<VOL>\"", "unreadable, the header names no date column (date, timestamp, "
                                 "datetime, time): Last, <VOL>"}}},
        {"a first line of prices that holds a name",
         "q.csv",
         "",
         "2026-12-21",
         {{"LAST,2026-12-21,12.5", "LAST 2026-12-21 12.50"}, {"PRICE,,3", "PRICE 2026-12-21 3.00"}}},
        {"a first line of prices whose symbol is a price name, without -d",
         "q.csv",
         "",
         "",
         {{"\"CLOSE\",\"12/21/26\",\"12 3/8\"", "CLOSE 2026-12-21 12.375"}}},
    };
    // Where a header has several price names, the close comes first, then close/last, last, price
    // and closing price, wherever they stand in the line. So in "1,2,3,2026-12-21,5,6,7" the price
    // is 6.
    for (const auto& c : cases)
        expect_lines(c);
}

// The bytes of a UTF-16 text: its byte-order mark, then each code unit.
std::string utf16(const std::u16string& text, bool big_endian) {
    // The mark is U+FEFF in the byte order of the text. Reading these two bytes is how the order
    // is told apart: FE FF for big endian, FF FE for little.
    std::string bytes = big_endian ? "\xFE\xFF" : "\xFF\xFE";
    // Goes by code unit, not by letter, so U+1F4C8 is written as its two halves, D83D and DCC8,
    // each with its own bytes in order. This also lets a test write half a pair alone.
    for (char16_t unit : text) {
        char high = static_cast<char>(unit >> 8), low = static_cast<char>(unit & 0xFF);
        // The braces make a string of exactly two characters. For an ASCII letter the high byte is
        // zero, and appending it as C text would lose it.
        bytes += big_endian ? std::string{high, low} : std::string{low, high};
    }
    return bytes;
}

// A UTF-16 file, read as the run over quote files reads it: its lines as
// UTF-8, each with "|" and whether it came whole, and whether text
// followed a Ctrl-Z.
struct decoded {
    std::vector<std::string> lines;
    bool text_after_ctrl_z = false;
};

// Takes the way a real file takes: the bytes go to a scratch file, which is opened, looked at for
// its mark, decoded line by line and closed. The result holds copies, so it stays good after the
// file and its directory are gone.
decoded read_utf16(const std::string& bytes) {
    char name[] = "test";
    // Shaped like the arguments of main: a name in a writable array and a null pointer after the
    // last one.
    char* argv[] = {name, nullptr};
    start_run(1, argv);
    harness::scratch dir;
    dir.put("in.txt", bytes);
    // These two live on from one call to the next, and the tests call this function many times.
    // open_read and begin_utf16 therefore have to start them afresh before the first line is asked
    // for.
    static line_file f;
    static utf16_text text;
    open_read(f, view(dir.at("in.txt")));
    bool big_endian = false;
    // Looks at the first two bytes and sets big_endian, which begin_utf16 needs next. Looking does
    // not use the mark up: the first decoded line still begins with it, in its UTF-8 form.
    EXPECT_TRUE(is_utf16(bytes_ahead(f, 2), big_endian));
    begin_utf16(text, big_endian);
    decoded d;
    line_text line;
    // Each text is copied before the next line is asked for. Forty bytes are kept, enough to know
    // a line by, so a line of 70000 letters shows as forty of them and "|cut".
    while (next_utf16_line(text, f, line))
        d.lines.push_back(str(line.text).substr(0, 40) + (line.whole ? "|" : "|cut"));
    // Read after the loop, since whether text follows a Ctrl-Z can be known only once the lines
    // have ended.
    d.text_after_ctrl_z = text.text_after_ctrl_z;
    close_file(f);
    // The end of the loop does not tell an end of file from a failed read; this makes sure that no
    // input or output error was noted.
    EXPECT_EQ(io_result(), 0);
    return d;
}

// A UTF-16 text with its byte-order mark, little or big endian, is read as
// the UTF-8 lines it holds (the mark kept before the first, as a UTF-8 file
// may hold one); its download shapes give their prices.
TEST(QuoteFiles, AUtf16TextIsReadAsItsUtf8Lines) {
    const std::string bom = "\xEF\xBB\xBF";
    // Longer than the room for one line, so it comes back cut, and the line after it must still
    // begin at the right place.
    const std::string long_line(70000, 'x');
    struct encoding_case {
        const char* what;
        std::u16string text;
        std::vector<std::string> lines;
        bool text_after_ctrl_z;
    };
    // A carriage return, a line feed and the two together each end one line, so CR LF, CR, CR LF,
    // LF are four empty lines. Half a pair alone becomes U+FFFD, the bytes EF BF BD. After a
    // Ctrl-Z, blanks, line ends and another Ctrl-Z are not text, but a letter is. The literal is
    // split before "A" because A is a hexadecimal digit and would be read as part of the escape.
    const encoding_case cases[] = {
        {"CR LF, LF, a lone CR, no end", u"a\r\nb\nc\rd", {bom + "a|", "b|", "c|", "d|"}, false},
        {"empty lines", u"\r\n\r\r\n\n", {bom + "|", "|", "|", "|"}, false},
        {"letters of two, three and four bytes",
         u"\u00e9\u20ac\U0001F4C8\r\n",
         {bom + "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x93\x88|"},
         false},
        {"halves of a pair alone",
         std::u16string{0xD83D, u'A', 0xDCC8, u'\r', 0xD83D},
         {bom + "\xEF\xBF\xBD" "A\xEF\xBF\xBD|", "\xEF\xBF\xBD|"},
         false},
        {"a Ctrl-Z ends the text", u"a\r\n\x1a\r\n \x1a", {bom + "a|"}, false},
        {"and text after it is told", u"a\x1a\r\nb", {bom + "a|"}, true},
        {"a line longer than the room", u"a\r\n" + std::u16string(long_line.begin(), long_line.end()) + u"\r\nb",
         {bom + "a|", std::string(40, 'x') + "|cut", "b|"}, false},
    };
    for (const auto& c : cases) {
        // The same lines are expected in both byte orders; only the bytes written to the file
        // differ.
        for (bool big_endian : {false, true}) {
            decoded d = read_utf16(utf16(c.text, big_endian));
            EXPECT_EQ(d.lines, c.lines) << c.what << (big_endian ? ", big endian" : "");
            EXPECT_EQ(d.text_after_ctrl_z, c.text_after_ctrl_z) << c.what;
        }
    }
    // A byte alone at the end.
    EXPECT_EQ(read_utf16(utf16(u"ab", false) + "c").lines,
              (std::vector<std::string>{bom + "ab\xEF\xBF\xBD|"}));
    bool big_endian = false;
    // Neither a UTF-8 mark nor the first half of a UTF-16 one is enough: the second text has one
    // byte, so there is no second byte to settle the order.
    EXPECT_FALSE(is_utf16(view("\xEF\xBB\xBF" "Date"), big_endian));
    EXPECT_FALSE(is_utf16(view("\xFF"), big_endian));

    // A spreadsheet's "Unicode text" export: tabs, decimal commas, CR LF;
    // its lines read by the reader.
    std::u16string sheet = u"Date\tOpen\tClose\r\n12/21/2026\t150,75\t150,25\r\n";
    // Each line is 22 characters, so 44 bytes in UTF-16, and the whole comes to about 1.3 million
    // bytes. A letter or a line end may then fall on the seam between two reads.
    for (int i = 0; i < 30000; ++i)  // past a chunk of the line file
        sheet += u"12/22/2026\t1\t1.234,50\r\n";
    decoded d = read_utf16(utf16(sheet, false));
    // The header, the first line of prices and the 30000 added ones. It is an ASSERT because the
    // checks below take lines by position and need them to be there.
    ASSERT_EQ(d.lines.size(), 30002u);
    quote_file file{};
    begin_quote_file(file, view("sap.csv"), view(""), nullptr);
    // The last character is the "|" added by read_utf16 and has to come off before the line is
    // read. The lines are shorter than the forty bytes kept, so nothing else is missing. This one
    // still carries the byte-order mark in front of Date.
    EXPECT_EQ(line_result(file, d.lines[0].substr(0, d.lines[0].size() - 1)), "named SAP");
    EXPECT_EQ(line_result(file, d.lines[1].substr(0, d.lines[1].size() - 1)),
              "SAP 2026-12-21 150.25");
    // The last line lies far behind the start of the file. It is read under the header seen at the
    // top, whose tabs let the comma be the decimal mark, so 1.234,50 is 1234.50.
    EXPECT_EQ(line_result(file, d.lines.back().substr(0, d.lines.back().size() - 1)),
              "SAP 2026-12-22 1234.50");
}

// The lines of price files and journals: every form of ledger's, hledger's
// and beancount's price directives, the comments beside them, a journal's
// other lines passed over, and the reasons of a directive that gives no price.
TEST(QuoteFiles, PriceDirectivesGiveTheirPriceAndCurrency) {
    // One character past the most that a currency may have.
    const std::string long_currency(33, 'C');
    // "PM" belongs to the time only where it fits one: in "4:00 pm PM 84 USD" the first is the
    // time's and the second the symbol, and after 00:00:00 it is the symbol. In a P line "1,234
    // USD" is refused as unclear, while in a "price" line a comma marks thousands, so it is
    // 1234.00. In a journal, lines of other kinds are passed over, and so is a directive between
    // "comment" and "end comment"; in a file of prices such other lines are faults.
    const file_case cases[] = {
        {"a price file: every form of the ledger and hledger directive",
         "prices.txt",
         "",
         "",
         {{"; the prices of the day", "passed"},
          {"P 2026-12-21 IBM 158.46 USD", "IBM 2026-12-21 158.46 USD"},
          {"P 2026/12/21 IBM $158.46", "IBM 2026-12-21 158.46 $"},
          {"P 2026.12.21 IBM USD 158.46", "IBM 2026-12-21 158.46 USD"},
          {"P 2026/1/5 00:00:00 IBM USD158.46", "IBM 2026-01-05 158.46 USD"},
          {"P 2026-12-21 16:00 IBM $ 158.46", "IBM 2026-12-21 158.46 $"},
          {"P 2026-12-21 4:00 PM IBM 158.46USD", "IBM 2026-12-21 158.46 USD"},
          {"P 2026-12-21 4:00PM \"BRK.B\" 40.8125 \"EXI5\"", "BRK.B 2026-12-21 40.8125 EXI5"},
          {"P 2026/12/21 00:00:00 PM USD84", "PM 2026-12-21 84.00 USD"},
          {"P 2026-12-21 4:00 pm PM 84 USD", "PM 2026-12-21 84.00 USD"},
          {"P 2026-12-21 IBM 158.46 ; from the broker", "IBM 2026-12-21 158.46"},
          {"P  2026-12-21\tIBM   158.46   EUR  ", "IBM 2026-12-21 158.46 EUR"},
          {"# a comment", "passed"},
          {"% a comment", "passed"},
          {"| a comment", "passed"},
          {"* a heading", "passed"},
          {"    ; a note", "passed"},
          {"2026-12-21 price IBM 158.46 USD", "IBM 2026-12-21 158.46 USD"},
          {"  source: \"the broker\"", "passed"},
          {"2026-12-21 * \"Buy\"", "not a price directive"},
          {"    Assets:Stock    10 IBM", "not a price directive"},
          {"include other.journal", "not a price directive"}}},
        {"numbers as ledger and hledger read them, and beancount its own",
         "prices.txt",
         "",
         "",
         {{"P 2026-12-21 A 1,234.50 USD", "A 2026-12-21 1234.50 USD"},
          {"P 2026-12-21 A 1,234,567.5 USD", "A 2026-12-21 1234567.50 USD"},
          {"P 2026-12-21 A 150,25 EUR", "A 2026-12-21 150.25 EUR"},
          {"P 2026-12-21 A 1.234,50 EUR", "A 2026-12-21 1234.50 EUR"},
          {"P 2026-12-21 A 1,234 USD", "a comma that may mark thousands or decimals: 1,234 USD"},
          {"P 2026-12-21 A 1234 USD", "A 2026-12-21 1234.00 USD"},
          {"P 2026-12-21 A .5 USD", "A 2026-12-21 0.50 USD"},
          {"2026-12-21 price A 1,234 USD", "A 2026-12-21 1234.00 USD"},
          {"2026-12-21 price A 150,25 USD", "not a price: 150,25 USD"}}},
        {"the reasons a directive gives no price",
         "prices.txt",
         "",
         "",
         {{"P 2026-13-01 A 1 USD", "not a date: 2026-13-01"},
          {"P 2026-12-21", "no symbol"},
          {"P 2026-12-21 A", "no price"},
          {"P 2026-12-21 A -1 USD", "negative price: -1 USD"},
          {"P 2026-12-21 A -$1", "negative price: -$1"},
          {"P 2026-12-21 A 0 USD", "price of zero: 0 USD"},
          {"P 2026-12-21 A 1 USD more", "not a price: 1 USD more"},
          {"P 2026-12-21 \"A 1 USD", "no symbol"},
          {"P 2026-12-21 A 1 " + long_currency,
           "currency longer than 32 characters: " + long_currency},
          {"2026-12-21 price A 1", "not a price: 1"},
          {"P,2026-12-21,1", "not a price directive"}}},
        {"a journal: its other lines are passed over, includes are not followed",
         "main.journal",
         "",
         "",
         {{"2026-12-21 * Buy", "passed"},
          {"    Assets:Stock    10 IBM @ $1", "passed"},
          {"P 2026-12-21 IBM 1 USD", "IBM 2026-12-21 1.00 USD"},
          {"comment", "passed"},
          {"P 2026-12-21 HIDDEN 1 USD", "passed"},
          {"end comment", "passed"},
          {"include prices.journal", "passed"},
          {"2026-12-21 open Assets:X", "passed"},
          {"2026-12-21 price IBM 2 USD", "IBM 2026-12-21 2.00 USD"}}},
        {"a journal's name is known in any letter case",
         "dir/MAIN.LEDGER",
         "",
         "",
         {{"2026-12-21 * Buy", "passed"}, {"P 2026-12-21 IBM 1 USD", "IBM 2026-12-21 1.00 USD"}}},
        {"-s names the symbol of directives too",
         "prices.txt",
         "KO",
         "",
         {{"P 2026-12-21 IBM 1 USD", "KO 2026-12-21 1.00 USD"}}},
        {"a file of quote lines is none of directives",
         "q.csv",
         "",
         "",
         {{"P,2026-12-21,1", "P 2026-12-21 1.00"},
          {"P 2026-12-21 IBM 1 USD", "no date"},
          {"; a comment", "no date"}}},
    };
    // No date is handed over for these files, since each directive carries its own. A case's lines
    // share one state, which a journal needs: the line "comment" changes how the ones after it are
    // read until "end comment".
    for (const auto& c : cases) {
        quote_file file{};
        begin_quote_file(file, view(c.name), view(c.symbol), nullptr);
        for (size_t i = 0; i < c.lines.size(); ++i)
            EXPECT_EQ(line_result(file, c.lines[i].first), c.lines[i].second)
                << c.what << ", line " << i + 1 << ": " << c.lines[i].first;
    }
    // A journal taken as a file of prices: its other lines give no price.
    quote_file file{};
    begin_quote_file(file, view("prices.journal"), view(""), nullptr);
    // Has to come after begin_quote_file, which sets up the state from the name, and before the
    // first line. Without it the ending ".journal" would have the other lines passed over, and
    // "comment" would open a block instead of giving a fault.
    take_as_price_file(file);
    EXPECT_EQ(line_result(file, "; prices"), "passed");
    EXPECT_EQ(line_result(file, "2026-12-21 * Buy"), "not a price directive");
    EXPECT_EQ(line_result(file, "comment"), "not a price directive");
}

TEST(QuoteFiles, ALineTooLongToBeGivenWholeGivesItsReason) {
    quote_file file{};
    begin_quote_file(file, view("a.csv"), view(""), nullptr);
    // The false says that the line did not come whole. It is refused although the part given here
    // would read as a full quote, because a cut line could end in the middle of its price.
    EXPECT_EQ(line_result(file, "IBM,2026-12-21,1", false), "line too long");
    // It was the first line: the next one is no header.
    EXPECT_EQ(line_result(file, "Date,Close"), "not a date: Close");
    // The refused lines leave the file in order: a good line after them is read as symbol, date
    // and price.
    EXPECT_EQ(line_result(file, "IBM,2026-12-21,1"), "IBM 2026-12-21 1.00");
}

// The date field read last is kept with what it gave: a line with another
// date, or one that is no date, must not take the one before.
TEST(QuoteFiles, EachLineHasItsOwnDate) {
    // One state for all the lines below, since the date kept from the line before lives in it.
    // With a new state for each line there would be nothing to confuse.
    quote_file file{};
    begin_quote_file(file, view("a.csv"), view(""), nullptr);
    // The order matters. A date comes twice, then changes; a bad one comes twice and must fail
    // both times; then a good one follows it. "Dec 24 20266" stands just before "Dec 24 2026",
    // which is its beginning, so a comparison that left out the length would take one for the
    // other.
    const std::pair<std::string, std::string> lines[] = {
        {"A,12/21/26,1", "A 2026-12-21 1.00"},
        {"A,12/21/26,2", "A 2026-12-21 2.00"},
        {"A,12/22/26,2", "A 2026-12-22 2.00"},
        {"A,12/32/26,2", "not a date: 12/32/26"},
        {"A,12/32/26,2", "not a date: 12/32/26"},
        {"A,12/22/26,3", "A 2026-12-22 3.00"},
        {"A,\"12/22/26\",3", "A 2026-12-22 3.00"},
        {"A,20261223,4", "A 2026-12-23 4.00"},
        {"A,Dec 24 20266,5", "not a date: Dec 24 20266"},
        {"A,Dec 24 2026,5", "A 2026-12-24 5.00"},
    };
    for (const auto& [line, result] : lines)
        EXPECT_EQ(line_result(file, line), result) << line;
}

TEST(QuoteFiles, TheFirstTenReasonsAreToldAndTheRestCounted) {
    for (bool quiet : {false, true}) {
        quote_file file{};
        begin_quote_file(file, view("a.csv"), view(""), nullptr);
        int told = 0;
        for (int i = 0; i < 25; ++i) {
            quote q{};
            // Held in a named string because the view below points into it. The line proper is the
            // seven characters of "IBM,x,1", whose "x" is no date, and the rest is padding.
            std::string line = with_reach("IBM,x,1");
            ASSERT_EQ(read_quote_line(
                          file, text_view(reinterpret_cast<const byte*>(line.data()), 7), true, q),
                      quote_kind::fault);
            // The call both counts the fault and says whether it should be told, so it is made
            // once for each fault. Its true or false adds one or nothing.
            told += count_quote_fault(file, quiet);
        }
        // Of 25 faults, ten are told and 15 are left to be counted at the end. When quiet, none is
        // told and all 25 are left. Told and untold add up to the faults in both cases.
        EXPECT_EQ(told, quiet ? 0 : 10);
        EXPECT_EQ(untold_quote_faults(file, quiet), quiet ? 25 : 15);
        // A new file counts from 0 again.
        begin_quote_file(file, view("b.csv"), view(""), nullptr);
        // The same object is used for a second file, so the zero comes from begin_quote_file and
        // not from a new, empty state.
        EXPECT_EQ(untold_quote_faults(file, quiet), 0);
    }
}

// The fast way for the usual line gives what the rule gives, value and
// all, for lines of every form, in files with and without a header, with
// the fields before, across and after the 64th character.
TEST(QuoteFiles, TheFastWayGivesWhatTheRuleGives) {
    // The symbols, dates and prices are combined each with each: 11 by 12 by 43, which is 5676
    // lines for every layout. Odd symbols such as "A,B" in quotes or a doubled quote are there so
    // that a comma or quote inside a field is met before the date is.
    const std::string symbols[] = {"IBM",
                                   "\"IBM\"",
                                   "BRK.B",
                                   "\" IBM\"",
                                   "A\"\"B",
                                   "\"\"",
                                   "",
                                   std::string(32, 'S'),
                                   std::string(33, 'S'),
                                   "\"A,B\"",
                                   "T\t"};
    const std::string dates[] = {"12/21/26",         "\"12/21/26\"",         "2026-12-21",
                                 "",                 "13/45/26",             "\"Dec 21, 2026\"",
                                 " 20261221",        "12/22/26",             std::string(17, '1'),
                                 "2026-12-21 16:00", "2026-12-21T16:00:00Z", "20261221 160000"};
    // Many of these stand next to a limit: twelve and thirteen whole digits, 18 and 19 decimals,
    // numerators of nine and ten digits. Those with a comma outside quotes split into two fields
    // where commas part the fields, and both readers must see the split alike.
    const std::string prices[] = {"150.25",
                                  "150",
                                  ".5",
                                  "150.",
                                  "0",
                                  "00",
                                  "007.5",
                                  "0.07",
                                  "40 13/16",
                                  "13/16",
                                  "1/64",
                                  "12 1/2",
                                  "12 2/8",
                                  "12 9/8",
                                  "12 0/8",
                                  "5/1",
                                  "12 0/1",
                                  "12 03/08",
                                  "12 2/3",
                                  "12  3/8",
                                  "$150.25",
                                  "1,234.50",
                                  "N/A",
                                  "",
                                  "-1.5",
                                  "12 3/0",
                                  "abc",
                                  "\"12 3/8\"",
                                  "\"150.25\"",
                                  " 1.5",
                                  "1.5 ",
                                  "999999999999",
                                  "1234567890123",
                                  "0.123456789012345678",
                                  "0.1234567890123456789",
                                  "1 1/524288",
                                  "1 1/1048576",
                                  "123456789 1/2",
                                  "1 123456789/134217728",
                                  "1 1234567890/2",
                                  "150,25",
                                  "1.234,50",
                                  "1,234"};
    // A line is made as before, symbol, date and price with the separator between them, then
    // after. A header has to name its columns in the places this gives.
    struct layout {
        const char* what;
        std::string header;  // empty: none
        std::string before;  // fields in front of the symbol, the date and the price
        std::string after;   // fields after them
        std::string separator = ",";
        bool fast = true;    // the fast way takes some lines
    };
    // The lengths in front place the fields. 20, 10 and 5 letters with their commas make 38
    // characters, so after a short symbol the price lies near the 64th, and a symbol of 32 letters
    // runs across it. 70 letters and a comma put all three fields beyond it.
    const layout layouts[] = {
        {"a quote listing", "", "", ",\"+3/8\",\"810\""},
        {"plain CSV, three fields", "", "", ""},
        {"columns by name", "x,Symbol,Date,Close,y", "1,", ",2"},
        {"fields about the 64th character", "a,b,c,Ticker,Date,Price",
         std::string(20, 'a') + "," + std::string(10, 'b') + "," + std::string(5, 'c') + ",", ""},
        {"fields past the 64th character", "a,Symbol,Date,Close", std::string(70, 'a') + ",", "",
         ",", false},
        {"a long line, the fields at its start", "", "", "," + std::string(200, 'z')},
        {"no header, a field after the price", "", "", ",234.50"},
        {"more fields than the header names", "Symbol,Date,Close", "", ",x", ",", false},
        {"empty fields past the header's", "Symbol,Date,Close", "", ",,", ",", false},
        {"fields parted by \";\"", "Symbol;Date;Close;x", "", ";1", ";", false},
        {"fields parted by tabs", "Symbol\tDate\tClose", "", "", "\t", false},
        // The run reads no further; the reader is read alike both ways.
        {"after a header that cannot be read", "Date;Open", "", ""},
    };
    for (const auto& l : layouts) {
        // Each reader has its own state and is given the same lines in the same order. What a
        // state keeps from line to line, such as the last date, then has the same history on both
        // sides, and a difference can come only from the way of reading.
        quote_file fast{}, plain{};
        begin_quote_file(fast, view("f.csv"), view(""), nullptr);
        begin_quote_file(plain, view("f.csv"), view(""), nullptr);
        if (!l.header.empty()) {
            line_result(fast, l.header);
            line_result(plain, l.header);
        }
        // taken counts the lines that the fast way accepted by itself. It is checked after the
        // loops against the layout's fast: were each line handed on to the rule, the comparison of
        // results would hold without testing anything.
        int lines = 0, taken = 0;
        for (const auto& symbol : symbols) {
            for (const auto& date : dates) {
                // The price changes fastest, so one date text comes on many lines running and the
                // kept date is used as well as replaced.
                for (const auto& price : prices) {
                    std::string line =
                        l.before + symbol + l.separator + date + l.separator + price + l.after;
                    // A copy of the state as it is before this line. Trying the fast way on it
                    // leaves fast itself untouched, so the line is not counted or remembered twice
                    // when it is read in earnest below.
                    quote_file probe = fast;
                    quote q{};
                    std::string padded = with_reach(line);
                    taken += read_usual_quote_line(
                        probe,
                        text_view(reinterpret_cast<const byte*>(padded.data()),
                                  static_cast<int>(line.size())),
                        q);
                    ++lines;
                    // The last argument adds the number to the text, so two readers that write the
                    // same digits but compute different values, as gtest prints them, are told
                    // apart. Reasons and the fields at fault are compared in the same way.
                    EXPECT_EQ(line_result(fast, line, true, read_quote_line, true),
                              line_result(plain, line, true, read_quote_line_plainly, true))
                        << l.what << ": " << line;
                }
            }
        }
        // The fast way took lines, where it can.
        EXPECT_EQ(taken > 0, l.fast) << l.what << ": " << taken << " of " << lines;
    }
}

}  // namespace
