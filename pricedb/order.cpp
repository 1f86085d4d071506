// The order in which pricedb writes a file's prices.
#include "order.h"

#include <algorithm>

namespace pricedb {

namespace {

// Days since 1970-01-01, so that dates compare as plain integers: 1970-01-02 gives 1.
int32_t day_of(std::chrono::year_month_day date) {
    return static_cast<int32_t>(std::chrono::sys_days{date}.time_since_epoch().count());
}

std::string string_of(text_view t) {
    return std::string(reinterpret_cast<const char*>(t.chars), static_cast<size_t>(t.length));
}

}  // namespace

int32_t symbol_index(symbol_table& table, text_view symbol) {
    // The index starts at -1, so before the first lookup an empty symbol cannot match the empty
    // last.
    if (table.last_index >= 0 && text_equal(symbol, text_view(reinterpret_cast<const byte*>(
                                                                  table.last.data()),
                                                              static_cast<int>(table.last.size()))))
        return table.last_index;
    table.last = string_of(symbol);
    // The table's size is taken before the insertion, so new symbols get 0, 1, 2 and so on without
    // gaps, and a known one keeps its index. Callers use the index as a position in a vector.
    auto [at, added] = table.index.try_emplace(table.last, static_cast<int32_t>(table.index.size()));
    table.last_index = at->second;
    return table.last_index;
}

bool symbols_rise(char* name, const quote_options& options, price_writer& writer) {
    // Apart from the run that writes: its own file and state.
    static quote_run judged;
    static quote q;
    begin_silent_quote_run(judged, options, 1, &name);
    symbol_table symbols;
    std::vector<int32_t> last_days;
    bool rise = true;
    while (rise && next_quote(judged, q)) {
        byte made[line_room];
        written why = written::line;
        // A price that gives no line must not count here, or its date could make a file look out
        // of order whose written lines are not.
        if (make_price_line(writer, q, made, why) < 0)
            continue;
        auto symbol = static_cast<size_t>(symbol_index(symbols, q.symbol));
        int32_t day = day_of(q.date);
        // Indexes have no gaps, so one equal to the size can only be a symbol's first price; its
        // day is then compared with itself.
        if (symbol == last_days.size())
            last_days.push_back(day);
        // An equal day is no fall. The first fall ends the loop, as the rest of the file cannot
        // change the answer.
        rise = day >= last_days[symbol];
        last_days[symbol] = day;
    }
    leave_quote_run(judged);
    return rise;
}

void hold_price(held_prices& held, const quote& q, text_view line) {
    // Pushed before the line is appended, while the size of lines is still the offset at which it
    // will start.
    held.prices.push_back({day_of(q.date), symbol_index(held.symbols, q.symbol),
                           held.lines.size(), static_cast<uint32_t>(line.length)});
    held.lines.append(reinterpret_cast<const char*>(line.chars), static_cast<size_t>(line.length));
}

void write_held_prices(held_prices& held, line_file& out) {
    auto& prices = held.prices;
    // The lowest day there is, so that a symbol's first price never counts as a fall.
    std::vector<int32_t> last_days(held.symbols.index.size(), INT32_MIN);
    bool rise = true, fall = true;
    for (size_t i = 0; i < prices.size(); ++i) {
        int32_t& last = last_days[static_cast<size_t>(prices[i].symbol)];
        rise = rise && prices[i].day >= last;
        last = prices[i].day;
        // Unlike rise, this compares neighbouring lines whatever their symbols.
        fall = fall && (i == 0 || prices[i].day <= prices[i - 1].day);
    }
    if (!rise && fall) {
        // Newest first: reversed as a whole, so that the rows of one date
        // end on the latest and several symbols stay in date order.
        std::reverse(prices.begin(), prices.end());
    } else if (!rise) {
        // Days A5 B4 A3 B6 neither rise by symbol nor fall throughout, and become A3 A5 B4 B6.
        // Stable, so that prices of one symbol and day keep their reading order.
        std::stable_sort(prices.begin(), prices.end(), [](const auto& a, const auto& b) {
            return a.symbol != b.symbol ? a.symbol < b.symbol : a.day < b.day;
        });
    }
    for (const auto& p : prices)
        write_text(out, text_view(reinterpret_cast<const byte*>(held.lines.data() + p.at),
                                  static_cast<int>(p.length)));
    // The symbols go too, so that the next file's indexes start at 0 again.
    held = held_prices{};
}

}  // namespace pricedb
