// The chart's texts: dates, prices, amounts and percentages in the C
// locale's digits whatever the user's locale, and names made fit for XML.
#include <charconv>
#include <chrono>
#include <cmath>

#include "chart.h"

namespace {

// Amounts are built in layers: fixed makes the digits, unsigned_zero drops a leftover minus,
// grouped sets the commas and amount_text adds the currency. price_text and change_text choose how
// many decimals to show, while the tick functions are told. xml_text walks its input by the
// lengths that printable_char_length returns.
constexpr int most_price_decimals = 6;
constexpr int fewest_price_decimals = 2;
// A change is shown with two decimals, or as many more as it needs not to
// read 0, up to six.
constexpr int change_decimals = 2;
constexpr int most_change_decimals = 6;

// std::to_chars is the one formatting of doubles that ignores the locale.
std::string fixed(double value, int decimals) {
    char text[64];
    auto [end, error] =
        std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals);
    // to_chars fails when the text outgrows the 64 characters, as 1e70's would.
    if (error != std::errc())
        return "0";
    return std::string(text, end);
}

std::string two_digits(unsigned n) {
    return std::string(1, static_cast<char>('0' + n / 10 % 10)) + static_cast<char>('0' + n % 10);
}

// A number's text without the sign of a -0 (to_chars writes "-0.00").
std::string unsigned_zero(std::string number) {
    // With two decimals -0.004 comes as "-0.00" and leaves as "0.00"; "-0.01" holds another digit
    // and keeps its sign.
    if (number[0] == '-' && number.find_first_not_of("-0.") == std::string::npos)
        number.erase(0, 1);
    return number;
}

// Judges the rounded text, not the value. A minus counts as a nonzero character, so callers pass
// numbers without the sign of a zero.
bool all_zeros(const std::string& number) {
    return number.find_first_not_of("0.") == std::string::npos;
}

constexpr char replacement[] = "\xEF\xBF\xBD";  // U+FFFD

}  // namespace

std::string grouped(std::string_view number) {
    size_t point = number.find('.');
    size_t whole_end = point == std::string::npos ? number.size() : point;
    size_t whole_start = !number.empty() && number[0] == '-' ? 1 : 0;
    std::string result(number.substr(0, whole_start));
    for (size_t i = whole_start; i < whole_end; ++i) {
        result += number[i];
        size_t left = whole_end - i - 1;
        // A comma follows each digit with a multiple of three still to come: "-1234567.5" has 6
        // left after the 1 and 3 after the 4, giving "-1,234,567.5".
        if (left > 0 && left % 3 == 0)
            result += ',';
    }
    result.append(number.substr(whole_end));
    return result;
}

int char_count(std::string_view text) {
    int count = 0;
    // Counts every byte but UTF-8 continuation bytes (10xxxxxx), so a two-byte letter counts once.
    for (char c : text)
        count += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return count;
}

// The bytes taken by the character at i, or 0 when it is malformed or not to be shown, tabs and
// newlines included. i must be below text.size().
size_t printable_char_length(std::string_view text, size_t i) {
    auto at = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
    unsigned c = at(i);
    if (c < 0x80)
        return c >= 0x20 && c != 0x7F ? 1 : 0;
    // Stray continuation bytes and the leads C0 and C1, which only begin overlong forms, get 0.
    size_t length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 ? 2 : 0;
    if (length == 0 || c > 0xF4 || i + length > text.size())
        return 0;
    // Keeps the lead byte's payload bits: for E2 82 AC, E2 gives 2, then 0x82, then 0x20AC.
    unsigned code = c & (0x7F >> length);
    for (size_t k = 1; k < length; ++k) {
        if ((at(i + k) & 0xC0) != 0x80)
            return 0;
        code = code << 6 | (at(i + k) & 0x3F);
    }
    bool shortest =
        (length == 3 && code >= 0x800) || (length == 4 && code >= 0x10000) || length == 2;
    // Leaves out the control characters 0x80 to 0x9F, the surrogates and two code points that XML
    // forbids.
    bool allowed = code >= 0xA0 && (code < 0xD800 || code > 0xDFFF) && code != 0xFFFE &&
                   code != 0xFFFF && code <= 0x10FFFF;
    return shortest && allowed ? length : 0;
}

std::string date_text(int32_t day) {
    std::chrono::year_month_day ymd{std::chrono::sys_days{std::chrono::days{day}}};
    int y = static_cast<int>(ymd.year());
    std::string year = std::to_string(y);
    // The subtraction is unsigned and would wrap for a year of five characters, hence the test.
    year.insert(0, year.size() < 4 ? 4 - year.size() : 0, '0');
    return year + "-" + two_digits(static_cast<unsigned>(ymd.month())) + "-" +
           two_digits(static_cast<unsigned>(ymd.day()));
}

// The shortest digits that read back as the same double: the price as the
// quote file gave it, for every price of up to 15 digits.
std::string price_text(double price) {
    char digits[400];
    auto [end, error] =
        std::to_chars(digits, digits + sizeof digits, price, std::chars_format::fixed);
    if (error != std::errc())
        return fixed(price, most_price_decimals);
    std::string text(digits, end);
    size_t point = text.find('.');
    if (point == std::string::npos) {
        point = text.size();
        text += '.';
    }
    // 12.5 becomes "12.50" and 7 becomes "7.00"; longer fractions stay whole.
    while (text.size() < point + 1 + fewest_price_decimals)
        text += '0';
    return text;
}

std::string amount_text(std::string_view number, std::string_view currency) {
    std::string text = grouped(number);
    if (currency != "USD" && currency != "$")
        return text + " " + std::string(currency);
    // The minus goes before the dollar sign: "-$5.00", not "$-5.00".
    if (!text.empty() && text[0] == '-')
        return "-$" + text.substr(1);
    return "$" + text;
}

std::string tick_amount_text(double value, int decimals, std::string_view currency) {
    return amount_text(unsigned_zero(fixed(value, decimals)), currency);
}

std::string tick_percent_text(double percent, int decimals) {
    std::string number = unsigned_zero(fixed(percent, decimals));
    return (number[0] == '-' || all_zeros(number) ? "" : "+") + number + "%";
}

std::string change_text(double first, double last) {
    // No percentage exists from a zero start, so the text is empty.
    if (first == 0)
        return "";
    double percent = (last - first) / first * 100;
    if (percent == 0)
        return fixed(0, change_decimals) + "%";
    const char* sign = percent > 0 ? "+" : "-";
    // From 250000 to 250001 is 0.0004%, which reads 0 at two and three decimals and so is shown
    // with four.
    for (int decimals = change_decimals; decimals <= most_change_decimals; ++decimals) {
        std::string number = fixed(std::fabs(percent), decimals);
        if (!all_zeros(number))
            return sign + number + "%";
    }
    return percent > 0 ? "<+0.000001%" : ">-0.000001%";
}

std::string xml_text(std::string_view text) {
    std::string result;
    result.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        size_t length = printable_char_length(text, i);
        if (length == 0) {
            result += replacement;
            // Only one byte is skipped, so a broken sequence can yield several replacements, but a
            // good character right after it is kept.
            ++i;
            continue;
        }
        // One byte is enough to choose by, since no byte of a multibyte character equals an ASCII
        // one.
        switch (text[i]) {
            case '&':
                result += "&amp;";
                break;
            case '<':
                result += "&lt;";
                break;
            case '>':
                result += "&gt;";
                break;
            case '"':
                result += "&quot;";
                break;
            case '\'':
                result += "&#39;";
                break;
            default:
                result.append(text, i, length);
        }
        i += length;
    }
    return result;
}
