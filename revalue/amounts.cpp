// Exact decimal amounts, a digit at a time, as on paper.
#include "amounts.h"

namespace revalue {

namespace {

// Keeps a number as a row of decimal digits around a fixed units place, with the sign beside it,
// and computes by walking that row. The helpers for sums work on magnitudes, and plus chooses
// between them by the signs; minus goes through plus. What overflows the top of the row is dropped
// without a report, so callers keep results in range by the limits they give read_amount. Rounding
// is done in rounded, which amount_text applies before writing.
constexpr int units_index = amount_whole_digits - 1;

bool is_digit(byte c) { return c >= '0' && c <= '9'; }

bool is_zero(const amount& a) {
    for (byte d : a.digits)
        if (d != 0)
            return false;
    return true;
}

// -1, 0 or 1 as the magnitude of a is below, equal to or above that of b.
int compare_magnitudes(const amount& a, const amount& b) {
    for (int i = 0; i < amount_digits; ++i)
        if (a.digits[i] != b.digits[i])
            return a.digits[i] < b.digits[i] ? -1 : 1;
    return 0;
}

// |a| + |b|, with a's sign.
amount add_magnitudes(const amount& a, const amount& b) {
    amount r;
    r.negative = a.negative;
    int carry = 0;
    for (int i = amount_digits - 1; i >= 0; --i) {
        int d = a.digits[i] + b.digits[i] + carry;
        r.digits[i] = static_cast<byte>(d % 10);
        carry = d / 10;
    }
    return r;
}

// |a| - |b| for |a| >= |b|, with a's sign.
amount subtract_magnitudes(const amount& a, const amount& b) {
    amount r;
    r.negative = a.negative;
    int borrow = 0;
    for (int i = amount_digits - 1; i >= 0; --i) {
        int d = a.digits[i] - b.digits[i] - borrow;
        // 0 - 3 with a borrow of 1 gives -4: the digit becomes 6 and the next place to the left
        // lends 1.
        borrow = d < 0;
        r.digits[i] = static_cast<byte>(d + 10 * borrow);
    }
    return r;
}

amount negated(amount a) {
    a.negative = !a.negative;
    return a;
}

}  // namespace

bool read_amount(text_view text, int whole_limit, int decimals_limit, amount& a) {
    a = amount();
    int point = char_index(text, '.');
    int whole = point < 0 ? text.length : point;
    int decimals = point < 0 ? 0 : text.length - point - 1;
    if (whole + decimals == 0 || whole > whole_limit || decimals > decimals_limit ||
        whole > amount_whole_digits || decimals > amount_decimals)
        return false;
    for (int i = 0; i < text.length; ++i) {
        if (i == point)
            continue;
        if (!is_digit(text.chars[i]))
            return false;
        // In 12.5 the 1 goes to index 38, the 2 to 39 (units) and the 5 to 40 (tenths). A second
        // point fails the digit test above.
        int index = i < whole ? units_index - (whole - 1 - i) : units_index + (i - point);
        a.digits[index] = static_cast<byte>(text.chars[i] - '0');
    }
    return true;
}

amount whole_amount(int64_t units) {
    amount a;
    a.negative = units < 0;
    // Negated as unsigned, because the lowest int64_t has no positive counterpart.
    uint64_t left = units < 0 ? 0 - static_cast<uint64_t>(units) : static_cast<uint64_t>(units);
    for (int i = units_index; left > 0; --i) {
        a.digits[i] = static_cast<byte>(left % 10);
        left /= 10;
    }
    return a;
}

amount plus(const amount& a, const amount& b) {
    if (a.negative == b.negative)
        return add_magnitudes(a, b);
    // The larger magnitude goes first, so no borrow is left at the top, and its sign is the
    // result's. Equal magnitudes give a zero that may carry a minus sign.
    if (compare_magnitudes(a, b) >= 0)
        return subtract_magnitudes(a, b);
    return subtract_magnitudes(b, a);
}

amount minus(const amount& a, const amount& b) { return plus(a, negated(b)); }

amount times(const amount& a, const amount& b) {
    // The digit of 10^x times that of 10^y counts 10^(x + y): in index
    // terms i + j - units_index.
    int sums[2 * amount_digits] = {};
    for (int i = 0; i < amount_digits; ++i) {
        if (a.digits[i] == 0)
            continue;
        for (int j = 0; j < amount_digits; ++j)
            sums[i + j] += a.digits[i] * b.digits[j];
    }
    amount r;
    r.negative = a.negative != b.negative;
    int carry = 0;
    // Starts below the last kept decimal, so that carries from the places cut off still reach the
    // kept ones.
    for (int k = 2 * amount_digits - 1; k >= 0; --k) {
        int d = sums[k] + carry;
        carry = d / 10;
        int index = k - units_index;
        if (index >= 0 && index < amount_digits)
            r.digits[index] = static_cast<byte>(d % 10);
    }
    return r;
}

amount divided(const amount& a, int64_t divisor) {
    amount r;
    r.negative = a.negative != (divisor < 0);
    uint64_t by = divisor < 0 ? 0 - static_cast<uint64_t>(divisor) : static_cast<uint64_t>(divisor);
    uint64_t rest = 0;
    for (int i = 0; i < amount_digits; ++i) {
        // The rest stays below the divisor, so each quotient is one digit, provided ten times the
        // divisor fits 64 bits. 1 / 8 leaves rests 1, 2, 4, 0 and gives 0.125.
        rest = rest * 10 + a.digits[i];
        r.digits[i] = static_cast<byte>(rest / by);
        rest %= by;
    }
    return r;
}

amount rounded(const amount& a, int decimals) {
    amount r = a;
    int first_dropped = units_index + decimals + 1;
    if (first_dropped >= amount_digits)
        return r;
    // The first dropped digit alone decides. 2.995 to 2 decimals drops the 5, turns both nines to
    // 0 and ends the carry at the 2: 3.00.
    bool up = r.digits[first_dropped] >= 5;
    for (int i = first_dropped; i < amount_digits; ++i)
        r.digits[i] = 0;
    for (int i = first_dropped - 1; up && i >= 0; --i) {
        up = r.digits[i] == 9;
        r.digits[i] = up ? 0 : static_cast<byte>(r.digits[i] + 1);
    }
    return r;
}

std::string amount_text(const amount& a, int decimals) {
    amount r = rounded(a, decimals);
    // Tested after rounding, so -0.001 to 2 decimals reads 0.00.
    std::string text = r.negative && !is_zero(r) ? "-" : "";
    int first = 0;
    // Stops at the units, which keeps the 0 of 0.50.
    while (first < units_index && r.digits[first] == 0)
        ++first;
    for (int i = first; i <= units_index; ++i)
        text += static_cast<char>('0' + r.digits[i]);
    if (decimals > 0)
        text += '.';
    for (int i = units_index + 1; i <= units_index + decimals; ++i)
        text += static_cast<char>('0' + r.digits[i]);
    return text;
}

double amount_value(const amount& a) {
    double value = 0;
    for (int i = 0; i <= units_index; ++i)
        value = value * 10 + a.digits[i];
    double scale = 0.1;
    for (int i = units_index + 1; i < amount_digits; ++i, scale /= 10)
        value += a.digits[i] * scale;
    return a.negative ? -value : value;
}

}  // namespace revalue
