// The report of revalue -r: every holding at its price, what it gained in
// all and a year, and the total with its money-weighted yearly rate.
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "amounts.h"

namespace revalue {

/// A holding as the report shows it.
struct report_row {
    std::string stock;  // as the holdings file writes them
    std::string shares;
    std::chrono::year_month_day bought;
    int32_t cost = 0;
    bool priced = false;  // without a price the row shows no price, value or gain
    std::chrono::year_month_day price_date{};
    std::string price;  // the price text the reader gave
    amount value;       // shares times price, exact
};

enum class report_format : byte { text, csv };

/// A date as the report writes it, YYYY-MM-DD.
std::string date_text(std::chrono::year_month_day date);

/// The whole report: a text table that lines up (the price date in its
/// heading when every price has one date, else as a column), or CSV with a
/// header and the price date as a column; then the total of the priced
/// holdings.
std::string make_report(const std::vector<report_row>& rows, report_format format);

/// The rate a year at which cost grows to value in days: (value /
/// cost)^(365 / days) - 1.  False when it is not shown: for fewer than 365
/// days, and for a cost that is not above 0.
bool yearly_rate(double value, int64_t cost, int64_t days, double& rate);

/// A payment of a cost, days before the date the total is valued on.
struct payment {
    int64_t cost;
    int64_t days;
};
/// The money-weighted yearly rate: the one rate at which every cost, paid
/// its days before, grows to the total value (annual compounding, years of
/// 365 days).  False when there is none to show: every payment is of fewer
/// than 365 days, a cost is not above 0, a payment comes after the date, or
/// the rate is past what is reckoned (a factor of e^50 a year either way).
bool money_weighted_rate(const std::vector<payment>& payments, double total, double& rate);

}  // namespace revalue
