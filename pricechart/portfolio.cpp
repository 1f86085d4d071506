// The portfolio of -H: the holdings valued on each date at their stocks'
// last closes on or before it, in exact decimals as revalue values them,
// and what they cost.  The dates go by once; each held stock keeps its
// last close and the shares of the holdings that count, and the value
// changes by the shares times the change of a close.
#include <algorithm>
#include <limits>
#include <unordered_map>

#include "amounts.h"
#include "chart.h"
#include "holdings.h"

namespace {

text_view text_of(std::string_view s) {
    return text_view(reinterpret_cast<const byte*>(s.data()), static_cast<int>(s.size()));
}

// A stock that holdings name, as the dates go by.
struct held_stock {
    const price_series* series = nullptr;
    size_t next = 0;    // its first close after the date: it is priced when not 0
    bool held = false;  // a holding of it counts
    amount shares;      // of the holdings that count
    size_t valued = 0;  // closes[valued - 1] is in close; next while held
    amount close;
};

// The reader writes every price as an exact decimal.
amount close_amount(const price_series& s, const day_close& c) {
    amount a;
    if (!read_amount(text_of(close_text(s, c)), price_whole_limit, price_decimals_limit, a))
        a = amount();
    return a;
}

// The stock's last close on or before day.
void move_to(held_stock& stock, int32_t day) {
    const std::vector<day_close>& closes = stock.series->closes;
    while (stock.next < closes.size() && closes[stock.next].day <= day)
        ++stock.next;
}

// The value follows the change of a held stock's close.  A stock that no
// counting holding holds is priced only when one comes.
void revalue_stock(held_stock& stock, amount& value) {
    if (stock.valued == stock.next)
        return;
    amount close = close_amount(*stock.series, stock.series->closes[stock.next - 1]);
    if (stock.held)
        value = plus(value, times(stock.shares, minus(close, stock.close)));
    stock.close = close;
    stock.valued = stock.next;
}

// Every date on which a held stock has a close, in order.
std::vector<int32_t> dates_of(const std::vector<held_stock>& stocks) {
    std::vector<int32_t> days;
    for (const held_stock& stock : stocks)
        for (const day_close& c : stock.series->closes)
            days.push_back(c.day);
    std::sort(days.begin(), days.end());
    days.erase(std::unique(days.begin(), days.end()), days.end());
    return days;
}

}  // namespace

portfolio_series value_portfolio(const series_set& set,
                                 const std::vector<portfolio_holding>& holdings,
                                 std::vector<holding_fate>& fates) {
    portfolio_series p;
    p.currency = set.currency;
    fates.assign(holdings.size(), holding_fate::counted);
    // The held stocks, and the holdings with a price in the order they
    // were bought.
    std::vector<held_stock> stocks;
    std::unordered_map<const price_series*, size_t> stock_of_series;
    std::vector<size_t> stock_of(holdings.size());
    std::vector<size_t> by_date;
    for (size_t i = 0; i < holdings.size(); ++i) {
        const price_series* series = find_series(set, holdings[i].symbol);
        if (series == nullptr) {
            fates[i] = holding_fate::no_price;
            ++p.left_out;
            continue;
        }
        auto [at, added] = stock_of_series.try_emplace(series, stocks.size());
        if (added)
            stocks.emplace_back().series = series;
        stock_of[i] = at->second;
        by_date.push_back(i);
    }
    std::stable_sort(by_date.begin(), by_date.end(),
                     [&](size_t a, size_t b) { return holdings[a].bought < holdings[b].bought; });

    amount value;
    int64_t cost = 0;
    size_t counted = 0, next_bought = 0;
    std::vector<size_t> waiting;  // bought by the date, their stock not priced yet
    for (int32_t day : dates_of(stocks)) {
        for (held_stock& stock : stocks) {
            move_to(stock, day);
            if (stock.held)
                revalue_stock(stock, value);
        }
        while (next_bought < by_date.size() && holdings[by_date[next_bought]].bought <= day)
            waiting.push_back(by_date[next_bought++]);
        for (size_t k = 0; k < waiting.size();) {
            const portfolio_holding& h = holdings[waiting[k]];
            held_stock& stock = stocks[stock_of[waiting[k]]];
            if (stock.next == 0) {
                ++k;
                continue;
            }
            revalue_stock(stock, value);
            amount shares = shares_amount(text_of(h.shares));
            stock.shares = plus(stock.shares, shares);
            stock.held = true;
            value = plus(value, times(shares, stock.close));
            cost += h.cost;
            ++counted;
            waiting[k] = waiting.back();
            waiting.pop_back();
        }
        if (p.values.empty() && (counted == 0 || !waiting.empty()))
            continue;
        if (p.values.empty())
            p.first_value_text = amount_text(value, 2);
        p.values.push_back({day, amount_value(value)});
        p.costs.push_back({day, static_cast<double>(cost)});
    }
    for (size_t i = next_bought; i < by_date.size(); ++i)
        fates[by_date[i]] = holding_fate::bought_after;
    if (p.values.empty())
        return p;
    p.holdings = counted;
    amount paid = whole_amount(cost);
    amount gain = minus(value, paid);
    p.value_text = amount_text(value, 2);
    p.cost_text = amount_text(paid, 2);
    p.gain_text = amount_text(gain, 2);
    p.gain_percent = cost > 0 ? amount_value(gain) / static_cast<double>(cost) * 100
                              : std::numeric_limits<double>::quiet_NaN();
    return p;
}
