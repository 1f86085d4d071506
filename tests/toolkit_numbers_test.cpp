// Number fields: reading decimal and "$" hexadecimal text with its error
// positions, numbers as text, range checks and division by zero that stop
// the run, and wrapping 32-bit arithmetic.
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <string>

#include "harness.h"
#include "internal.h"

namespace {

// Checks the number routines mostly by tables of cases: a test walks its table, calls one routine
// for each row and names the input when a comparison fails. Tests of the Numbers fixture run after
// start_run and a discarded io_result call. Cases that end the process run in a death-test child,
// whose exit code and message are matched. The Words test works on raw characters and masks alone,
// so it stands outside the fixture.
std::string str(text_view t) {
    return std::string(reinterpret_cast<const char*>(t.chars), t.length);
}

// The view is built from a pointer into s and a length, so s has to outlive its use. A temporary
// made for the argument lasts until the full expression ends, which covers a call such as
// open_write(f, view(...)).
text_view view(const std::string& s) {
    return text_view(reinterpret_cast<const byte*>(s.data()), static_cast<int>(s.size()));
}

class Numbers : public testing::Test {
protected:
    void SetUp() override {
        char* argv[] = {const_cast<char*>("test"), nullptr};
        start_run(1, argv);
        // The value is dropped: the call is there so that no earlier code is left for a test that
        // checks io_result itself.
        io_result();
    }
};

// Success gives error_pos 0. Failure gives value 0 and the 1-based position of the character that
// stopped the reading, or one past the end when the text stops too early: three blanks give 4.
// Blanks are skipped in front only, so "42 " fails at 3, and a tab is not skipped at all.
TEST_F(Numbers, ParseIntGivesTheValueOrThePositionWhereReadingFailed) {
    struct parse_case {
        const char* s;
        int32_t value;
        int error_pos;
    };
    // Decimal limits are symmetric: "-2147483648" fails at its last digit, position 11, although
    // int32_t could hold it. Hexadecimal fills all 32 bits, so "$FFFFFFFF" is -1, and a ninth
    // digit fails only if the digits before it are not just leading zeros.
    const parse_case cases[] = {
        {"  42", 42, 0},
        {"42 ", 0, 3},
        {"4x2", 0, 2},
        {"", 0, 1},
        {"   ", 0, 4},
        {"-", 0, 2},
        {" -", 0, 3},
        {"+-5", 0, 2},
        {"- 5", 0, 2},
        {"-17", -17, 0},
        {"+17", 17, 0},
        {"x", 0, 1},
        {"\t5", 0, 1},
        {"12.5", 0, 3},
        {"0000000000042", 42, 0},
        {"268435456", 268435456, 0},
        {"2147483647", 2147483647, 0},
        {"-2147483647", -2147483647, 0},
        {"2147483648", 0, 10},
        {"2684354560", 0, 10},
        {"-2147483648", 0, 11},
        {"99999999999", 0, 10},
        {"$1F", 31, 0},
        {"$1f", 31, 0},
        {"-$10", -16, 0},
        {"$", 0, 2},
        {"$G", 0, 2},
        {"$1G", 0, 3},
        {"$FFFFFFFF", -1, 0},
        {"$80000000", INT_MIN, 0},
        {"$000000001", 1, 0},
        {"$100000000", 0, 10},
        {" $12 ", 0, 5},
    };
    for (auto& c : cases) {
        parsed_int r = parse_int(c.s);
        EXPECT_EQ(r.value, c.value) << '"' << c.s << '"';
        EXPECT_EQ(r.error_pos, c.error_pos) << '"' << c.s << '"';
    }
}

// A caller cannot tell a real "0" from a failure here: negative, unreadable and overflowing text
// all give 0.
TEST_F(Numbers, ParseCountTakesNegativeAndUnreadableAsZero) {
    struct count_case {
        const char* s;
        int32_t value;
    };
    const count_case cases[] = {
        {"12", 12},  {"  550", 550}, {"$10", 16}, {"0", 0},          {"-1", 0},
        {"-$10", 0}, {"x", 0},       {"", 0},     {"2147483648", 0}, {"2147483647", 2147483647},
        {"12 ", 0},  {"1.5", 0},
    };
    for (auto& c : cases)
        EXPECT_EQ(parse_count(c.s), c.value) << '"' << c.s << '"';
}

// The capacity is a template argument, so a value from a table cannot select it at run time; the
// caller has to name each instance.
template <int N>
std::string int_text(int64_t value, int width) {
    bstring<N> target;
    int_to_text(value, width, target);
    return str(target);
}

TEST_F(Numbers, IntToTextPadsToTheWidthAndKeepsTheTargetsCapacity) {
    struct text_case {
        int64_t value;
        int width;
        int capacity;  // 3, 5 or 255
        std::string expected;
    };
    // Padding stops at the capacity: 42 at width 10 in 5 characters gets three blanks. Digits that
    // do not fit are cut at the right, so 123456 at width 10 in 3 characters gives "123" with no
    // blanks.
    const text_case cases[] = {
        {1234, 0, 255, "1234"},
        {7, 4, 255, "   7"},
        {-5, 4, 255, "  -5"},
        {0, 0, 255, "0"},
        {5, -3, 255, "5"},
        {6553500, 4, 255, "6553500"},
        {INT_MIN, 0, 255, "-2147483648"},
        {214748364700, 4, 255, "214748364700"},
        {42, 300, 255, std::string(253, ' ') + "42"},
        {123456, 0, 3, "123"},
        {123456, 10, 3, "123"},
        {42, 10, 5, "   42"},
        {-1234567, 0, 5, "-1234"},
    };
    for (auto& c : cases) {
        // Any capacity other than 3 or 5 falls through to 255, so a new one in the table needs its
        // own branch.
        std::string got = c.capacity == 3   ? int_text<3>(c.value, c.width)
                          : c.capacity == 5 ? int_text<5>(c.value, c.width)
                                            : int_text<255>(c.value, c.width);
        EXPECT_EQ(got, c.expected) << c.value << " width " << c.width << " into " << c.capacity;
    }
}

TEST_F(Numbers, WriteIntWritesTheWholeTextAfterTheBlanksOfItsWidth) {
    struct write_case {
        int64_t value;
        int width;
        std::string expected;
    };
    // Width 1000 yields 999 blanks and the digit: the 255 characters of a bounded string are no
    // limit here.
    const write_case cases[] = {
        {7, 4, "   7"},
        {-5, 4, "  -5"},
        {123456, 4, "123456"},
        {0, 0, "0"},
        {5, -1, "5"},
        {12337, 4, "12337"},
        {214748364700, 4, "214748364700"},
        {1, 1000, std::string(999, ' ') + "1"},
    };
    for (auto& c : cases) {
        harness::scratch dir;
        line_file f;
        open_write(f, view(dir.at("out")));
        write_int(f, c.value, c.width);
        // Closing comes before dir.get, so that text still held in a buffer reaches the file
        // before it is read back.
        close_file(f);
        EXPECT_EQ(io_result(), 0);
        EXPECT_EQ(dir.get("out"), c.expected) << c.value << " width " << c.width;
    }
    // This file was never opened. The write does not stop the run but leaves 105 for io_result.
    line_file closed;
    write_int(closed, 1, 4);
    EXPECT_EQ(io_result(), 105);
}

// Both bounds belong to the range. Unreadable text parses to value 0, which passes to_word, so a
// caller that cares must look at error_pos.
TEST_F(Numbers, InRangeValuesAreStoredUnchanged) {
    EXPECT_EQ(to_word(0, {0, 1}), 0);
    EXPECT_EQ(to_word(65535, {0, 1}), 65535);
    EXPECT_EQ(to_word(parse_int("x").value, {0, 1}), 0);
    EXPECT_EQ(to_range(50, 1, 50, {0, 1}), 50);
    EXPECT_EQ(to_range(-32768, -32768, 32767, {0, 1}), -32768);
}

// The stop message goes to the standard output; the death test reads the
// standard error, so the child sends the one to the other.
void on_stderr() { dup2(STDERR_FILENO, STDOUT_FILENO); }

// The comma operator runs on_stderr first, inside the child, so the parent keeps its own output.
// The place is printed as two four-digit hexadecimal numbers, and the anchored pattern allows no
// other output around the message.
TEST_F(Numbers, OutOfRangeValuesStopTheRunWithCode201) {
    const char* stop = "^Runtime error 201 at 0000:01A0\\.\r\n$";
    constexpr place where{0x0000, 0x01A0};
    // 65536 is read without error as a 32-bit number; it is to_word that stops the run.
    EXPECT_EXIT((on_stderr(), to_word(parse_int("65536").value, where)),
                testing::ExitedWithCode(201), stop);
    EXPECT_EXIT((on_stderr(), to_word(parse_int("-1").value, where)), testing::ExitedWithCode(201),
                stop);
    EXPECT_EXIT((on_stderr(), to_range(51, 1, 50, where)), testing::ExitedWithCode(201), stop);
    EXPECT_EXIT((on_stderr(), to_range(INT_MIN, -32768, 32767, {0x1234, 0xABCD})),
                testing::ExitedWithCode(201), "^Runtime error 201 at 1234:ABCD\\.\r\n$");
}

// ExitedWithCode demands a normal exit, so a child killed by a signal from an unchecked division
// would fail the test.
TEST_F(Numbers, DivisionByZeroStopsTheRunWithCode200) {
    const char* stop = "^Runtime error 200 at 0000:0BE0\\.\r\n$";
    constexpr place where{0x0000, 0x0BE0};
    EXPECT_EXIT((on_stderr(), div32(7, 0, where)), testing::ExitedWithCode(200), stop);
    EXPECT_EXIT((on_stderr(), mod32(7, 0, where)), testing::ExitedWithCode(200), stop);
    EXPECT_EXIT((on_stderr(), div16(7, 0, where)), testing::ExitedWithCode(200), stop);
}

TEST_F(Numbers, TextWrittenBeforeAStopComesBeforeItsMessage) {
    EXPECT_EXIT(
        {
            on_stderr();
            write_text(console_out, "before");
            write_line(console_out);
            div32(1, 0, {0x0000, 0x0010});
        },
        testing::ExitedWithCode(200), "^before\r\nRuntime error 200 at 0000:0010\\.\r\n$");
}

// Signed overflow is undefined for the plain C++ operators, so these results rest on the functions
// wrapping by themselves.
TEST_F(Numbers, ArithmeticWrapsAndDivisionTruncatesTowardZero) {
    constexpr place where{0, 1};
    EXPECT_EQ(add32(INT_MAX, 1), INT_MIN);
    EXPECT_EQ(sub32(INT_MIN, 1), INT_MAX);
    EXPECT_EQ(mul32(65536, 65536), 0);
    EXPECT_EQ(mul32(100000, 100000), 1410065408);  // 10^10 modulo 2^32
    EXPECT_EQ(mul32(-3, 7), -21);
    // The remainder takes the sign of the dividend, so that quotient times divisor plus remainder
    // gives it back: -3 * 2 + -1 = -7.
    EXPECT_EQ(div32(-7, 2, where), -3);
    EXPECT_EQ(mod32(-7, 2, where), -1);
    EXPECT_EQ(div32(7, -2, where), -3);
    EXPECT_EQ(mod32(7, -2, where), 1);
    // The true quotient, 2^31, does not fit in 32 bits and wraps to INT_MIN.
    EXPECT_EQ(div32(INT_MIN, -1, where), INT_MIN);
    EXPECT_EQ(mod32(INT_MIN, -1, where), 0);
    // The operand counts as unsigned: 65535 read as a signed 16-bit number would be -1.
    EXPECT_EQ(div16(65535, 2, where), 32767);
    EXPECT_EQ(div16(4464, 8, where), 558);
}

// Eight characters read as one word: the first in the low byte, digits
// joined into their number with anything in front counting as zeros.
TEST(Words, EightCharactersAtOnce) {
    auto chars = [](const char* s) { return reinterpret_cast<const byte*>(s); };
    EXPECT_EQ(word_at(chars("ABCDEFGH")), 0x4847464544434241u);
    // The count is held to 0 through 8. A bare shift by eight times the count would be undefined
    // for -1 and for 8 or more.
    EXPECT_EQ(low_bytes(-1), 0u);
    EXPECT_EQ(low_bytes(0), 0u);
    EXPECT_EQ(low_bytes(3), 0xFFFFFFu);
    EXPECT_EQ(low_bytes(8), ~uint64_t{0});
    EXPECT_EQ(low_bytes(12), ~uint64_t{0});
    const struct {
        const char* text;
        int64_t value;
    } numbers[] = {
        {"12345678", 12345678}, {"00000042", 42}, {"   12337", 12337},
        {"99999999", 99999999}, {"00000000", 0},
    };
    for (auto& n : numbers)
        EXPECT_EQ(eight_digits_value(word_at(chars(n.text))), n.value) << n.text;
    // The shift drops '6', '7' and '8' and leaves three zero bytes before '1' to '5'.
    EXPECT_EQ(eight_digits_value(word_at(chars("12345678")) << 24), 12345) << "zero bytes in front";
    // Bit i for character i; bytes above 127 are never digits.
    EXPECT_EQ(digit_bits_16(chars("0a9/:5\xb0 12345678x")), 0xFF25u);
}

}  // namespace
