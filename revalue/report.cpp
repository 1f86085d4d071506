// The report of revalue -r.
#include "report.h"

#include <cmath>
#include <cstdio>

#include "quotes.h"

namespace revalue {

namespace {

using std::chrono::sys_days;
using std::chrono::year_month_day;

// A double, so that a count of days divided by it keeps its fraction: 730 days give 2 years, 548
// about 1.5.
constexpr double days_a_year = 365;
// The money-weighted rate is reckoned as ln(1 + rate) within this of 0.
constexpr double log_rate_reach = 50;
constexpr int halvings = 200;  // enough for a double's every bit

// Negative when to comes before from; yearly_rate and money_weighted_rate both return false for
// such a count.
int64_t days_between(year_month_day from, year_month_day to) {
    return (sys_days(to) - sys_days(from)).count();
}

// A rate in percent with two decimals; never "-0.00".
std::string percent_text(double rate) {
    char text[64];
    std::snprintf(text, sizeof text, "%.2f", rate * 100);
    std::string s = text;
    // A tiny loss gets here: a rate of -0.00001 is -0.001 percent, which printf rounds to "-0.00".
    return s == "-0.00" ? "0.00" : s;
}

// The gain in percent of the cost, exactly, rounded to two decimals; empty
// for a cost that is not above 0.
std::string gain_percent(const amount& gain, int64_t cost) {
    if (cost <= 0)
        return "";
    // Multiplied by 100 before the division, so that only the quotient is rounded: a gain of 50 on
    // a cost of 400 is 5000 / 400, or 12.50.
    return amount_text(divided(times(gain, whole_amount(100)), cost), 2);
}

// What the table shows of a row, column by column (see the headers).
struct cells {
    std::string stock, shares, bought, cost, price, price_date, value, gain, gain_percent, days,
        yearly;
};

cells cells_of(const report_row& row) {
    cells c;
    c.stock = row.stock;
    c.shares = row.shares;
    c.bought = date_text(row.bought);
    c.cost = std::to_string(row.cost);
    // The cells from price on stay empty; text_report then adds no unit to them, and csv_line
    // still writes their commas.
    if (!row.priced)
        return c;
    c.price = row.price;
    c.price_date = date_text(row.price_date);
    c.value = amount_text(row.value, 2);
    amount gain = minus(row.value, whole_amount(row.cost));
    c.gain = amount_text(gain, 2);
    c.gain_percent = gain_percent(gain, row.cost);
    // Counted to the date of the row's own close, not to today; total_of counts to one common date
    // instead.
    int64_t days = days_between(row.bought, row.price_date);
    c.days = std::to_string(days);
    double rate = 0;
    if (yearly_rate(amount_value(row.value), row.cost, days, rate))
        c.yearly = percent_text(rate);
    return c;
}

// The total of the priced rows, valued on the latest of their dates.
cells total_of(const std::vector<report_row>& rows) {
    cells c;
    c.stock = "Total";
    int64_t cost = 0;
    amount value;
    year_month_day date{};
    bool any = false;
    for (const report_row& row : rows)
        if (row.priced) {
            // The cost of an unpriced row is left out along with its value; otherwise the total's
            // gain would show that cost as a loss.
            cost += row.cost;
            value = plus(value, row.value);
            // The first priced row gives its date without a comparison, as date holds no real date
            // until then.
            date = !any || row.price_date > date ? row.price_date : date;
            any = true;
        }
    c.cost = std::to_string(cost);
    if (!any)
        return c;
    c.price_date = date_text(date);
    c.value = amount_text(value, 2);
    amount gain = minus(value, whole_amount(cost));
    c.gain = amount_text(gain, 2);
    c.gain_percent = gain_percent(gain, cost);
    // A second pass, because each payment's days run to the latest date, which is known only once
    // every row has been seen. A row with an older close still counts its days up to that date.
    std::vector<payment> payments;
    for (const report_row& row : rows)
        if (row.priced)
            payments.push_back({row.cost, days_between(row.bought, date)});
    double rate = 0;
    if (money_weighted_rate(payments, amount_value(value), rate))
        c.yearly = percent_text(rate);
    return c;
}

// Also true when no row is priced; text_report therefore checks that the total has a date before
// it puts one in the heading.
bool dates_agree(const std::vector<report_row>& rows) {
    const report_row* first = nullptr;
    for (const report_row& row : rows) {
        if (!row.priced)
            continue;
        if (first != nullptr && row.price_date != first->price_date)
            return false;
        first = first != nullptr ? first : &row;
    }
    return true;
}

// ---------------------------------------------------------------------------
// Text

struct column {
    const char* header;
    // A pointer to member, so that the same list of columns drives the header, the units, the
    // widths and the printing.
    std::string cells::*cell;
    bool left;         // aligned to the left; numbers to the right
    const char* unit;  // after each number that is not blank
};

constexpr int gap = 2;

std::string text_report(const std::vector<report_row>& rows) {
    bool one_date = dates_agree(rows);
    std::vector<column> columns = {
        {"Stock", &cells::stock, true, ""},   {"Shares", &cells::shares, false, ""},
        {"Bought", &cells::bought, true, ""}, {"Cost", &cells::cost, false, ""},
        {"Price", &cells::price, false, ""},  {"Value", &cells::value, false, ""},
        {"Gain", &cells::gain, false, ""},    {"Gain %", &cells::gain_percent, false, "%"},
        {"Days", &cells::days, false, ""},    {"Yearly", &cells::yearly, false, "%"},
    };
    // Position 5 lies between Price and Value, so it depends on the order of the list above. The
    // column has to be in before the header and the widths are made from the list.
    if (!one_date)
        columns.insert(columns.begin() + 5, {"Price date", &cells::price_date, true, ""});

    std::vector<cells> table;
    cells header;
    for (const column& c : columns)
        header.*c.cell = c.header;
    table.push_back(header);
    for (const report_row& row : rows)
        table.push_back(cells_of(row));
    table.push_back(total_of(rows));
    // Starts at 1 to pass over the header. The units go in before the widths are measured, since
    // they take up room in the column.
    for (size_t r = 1; r < table.size(); ++r)
        for (const column& c : columns)
            if (!(table[r].*c.cell).empty())
                table[r].*c.cell += c.unit;

    std::vector<size_t> widths;
    for (const column& c : columns) {
        size_t width = 0;
        for (const cells& row : table)
            width = std::max(width, (row.*c.cell).size());
        widths.push_back(width);
    }
    std::string out = "Holdings";
    const cells& total = table.back();
    if (one_date && !total.price_date.empty())
        out += " at the closes of " + total.price_date;
    out += "\n\n";
    for (const cells& row : table) {
        std::string line;
        for (size_t i = 0; i < columns.size(); ++i) {
            const std::string& cell = row.*columns[i].cell;
            // Cannot go below zero: the width is the largest size in this column, this cell
            // included.
            std::string pad(widths[i] - cell.size(), ' ');
            if (i > 0)
                line += std::string(gap, ' ');
            line += columns[i].left ? cell + pad : pad + cell;
        }
        // Padding of left-aligned or empty cells may end the line. On a line of blanks only, npos
        // + 1 wraps to 0 and the whole line is erased.
        line.erase(line.find_last_not_of(' ') + 1);
        out += line + "\n";
    }
    return out;
}

// ---------------------------------------------------------------------------
// CSV

std::string csv_field(const std::string& text) {
    if (text.find_first_of(",\"") == std::string::npos)
        return text;
    std::string quoted = "\"";
    for (char ch : text) {
        // A quote within the field is doubled: A"B becomes "A""B".
        if (ch == '"')
            quoted += '"';
        quoted += ch;
    }
    return quoted + "\"";
}

std::string csv_line(const cells& c) {
    std::string line = csv_field(c.stock);
    // The order has to match the header in csv_report. Empty cells are written too, so every line
    // has the same number of fields.
    for (const std::string* field : {&c.shares, &c.bought, &c.cost, &c.price, &c.price_date,
                                     &c.value, &c.gain, &c.gain_percent, &c.days, &c.yearly})
        line += "," + csv_field(*field);
    return line + "\n";
}

std::string csv_report(const std::vector<report_row>& rows) {
    std::string out =
        "stock,shares,bought,cost,price,price_date,value,gain,gain_percent,days,yearly_percent\n";
    for (const report_row& row : rows)
        out += csv_line(cells_of(row));
    return out + csv_line(total_of(rows));
}

}  // namespace

std::string date_text(year_month_day date) {
    // The length is in at[0] and the characters start at at[1].
    bstring<10> text;
    date_to_text(date, text);
    return std::string(reinterpret_cast<const char*>(text.at + 1), text.at[0]);
}

std::string make_report(const std::vector<report_row>& rows, report_format format) {
    return format == report_format::csv ? csv_report(rows) : text_report(rows);
}

bool yearly_rate(double value, int64_t cost, int64_t days, double& rate) {
    if (days < days_a_year || cost <= 0)
        return false;
    // A cost of 100 worth 121 after 730 days gives 1.21^(365 / 730) - 1, a rate of 0.10.
    rate = std::pow(value / static_cast<double>(cost), days_a_year / static_cast<double>(days)) - 1;
    return true;
}

bool money_weighted_rate(const std::vector<payment>& payments, double total, double& rate) {
    bool a_year = false;
    for (const payment& p : payments) {
        if (p.cost <= 0 || p.days < 0)
            return false;
        // One payment of at least a year is enough; the others may be younger. With no payments
        // a_year stays false and no rate is given.
        a_year = a_year || p.days >= days_a_year;
    }
    if (!a_year)
        return false;
    // What the payments grow to at ln(1 + rate) = g, less the total: it
    // rises with g, so the root is found by halving the range.
    auto surplus = [&](double g) {
        // At g = ln(1.1) a cost of 100 paid 730 days before grows to 121. A payment of 0 days
        // counts as its bare cost at any g.
        double sum = 0;
        for (const payment& p : payments)
            sum += static_cast<double>(p.cost) *
                   std::exp(g * static_cast<double>(p.days) / days_a_year);
        return sum - total;
    };
    double low = -log_rate_reach, high = log_rate_reach;
    // The root must lie between the two ends, or the halving would close in on an end that is no
    // solution. For a payment more than some 14 years old exp overflows to infinity at the high
    // end, which still compares as above the total.
    if (surplus(low) > 0 || surplus(high) < 0)
        return false;
    // Each step keeps the surplus below 0 at a moved low and not below 0 at a moved high, so the
    // root stays between them. The fixed count ends the loop even when low and high are
    // neighbouring doubles and no longer move.
    for (int i = 0; i < halvings; ++i) {
        double middle = (low + high) / 2;
        (surplus(middle) < 0 ? low : high) = middle;
    }
    // Turns g back into a rate; expm1 keeps the digits of a rate near 0 that exp(g) - 1 would
    // lose.
    rate = std::expm1((low + high) / 2);
    return true;
}

}  // namespace revalue
