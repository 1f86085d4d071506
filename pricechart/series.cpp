// The series of the symbols read: found by symbol and currency in a table
// of every one seen, so that one past the charted ones is counted once and
// one line never mixes currencies.
#include <algorithm>

#include "chart.h"
#include "quotes.h"

namespace {

constexpr size_t first_table_size = 256;

uint64_t symbol_hash(std::string_view symbol, uint16_t currency) {
    uint64_t h = 14695981039346656037ull ^ currency;
    for (char c : symbol)
        h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    return h;
}

// Symbols are a few characters: compared in place, as a call to compare
// them costs more than the comparison.
bool same_symbol(const std::string& name, std::string_view symbol) {
    if (name.size() != symbol.size())
        return false;
    for (size_t i = 0; i < symbol.size(); ++i)
        if (name[i] != symbol[i])
            return false;
    return true;
}

void place_name(series_set& set, uint64_t hash, uint32_t name) {
    size_t mask = set.slot_hashes.size() - 1;
    size_t i = hash & mask;
    while (set.slot_names[i] != 0)
        i = (i + 1) & mask;
    set.slot_hashes[i] = hash;
    set.slot_names[i] = name;
}

// Twice the slots, every name placed anew; the table stays at most half full.
void grow_table(series_set& set) {
    size_t size = set.slot_hashes.empty() ? first_table_size : 2 * set.slot_hashes.size();
    set.slot_hashes.assign(size, 0);
    set.slot_names.assign(size, 0);
    for (size_t n = 0; n < set.names.size(); ++n)
        place_name(set, symbol_hash(set.names[n], set.name_currencies[n]),
                   static_cast<uint32_t>(n + 1));
}

bool same_name(const series_set& set, size_t name, std::string_view symbol, uint16_t currency) {
    return set.name_currencies[name] == currency && same_symbol(set.names[name], symbol);
}

const std::string& currency_of(const series_set& set, uint16_t currency) {
    return currency == 0 ? set.currency : set.other_currencies[currency - 1u];
}

// "$" is how ledger writes USD.
bool same_currency(std::string_view a, std::string_view b) {
    auto dollars = [](std::string_view c) { return c == "$" || c == "USD"; };
    return a == b || (dollars(a) && dollars(b));
}

// The number of a currency: 0 for none or the set's own, else 1 + its index
// in other_currencies, where a new one is entered.  Past the numbers a name
// can keep, the last one stands for the rest.
uint16_t currency_number(series_set& set, std::string_view currency) {
    if (currency.empty() || same_currency(currency, set.currency))
        return 0;
    for (size_t i = 0; i < set.other_currencies.size(); ++i)
        if (same_currency(currency, set.other_currencies[i]))
            return static_cast<uint16_t>(i + 1);
    if (set.other_currencies.size() < UINT16_MAX)
        set.other_currencies.emplace_back(currency == "$" ? "USD" : currency);
    return static_cast<uint16_t>(set.other_currencies.size());
}

// The index of symbol in currency in the order of first appearance; a new
// one is entered.
size_t symbol_index(series_set& set, std::string_view symbol, uint16_t currency) {
    uint64_t hash = symbol_hash(symbol, currency);
    if (!set.slot_hashes.empty()) {
        size_t mask = set.slot_hashes.size() - 1;
        for (size_t i = hash & mask; set.slot_names[i] != 0; i = (i + 1) & mask)
            if (set.slot_hashes[i] == hash &&
                same_name(set, set.slot_names[i] - 1, symbol, currency))
                return set.slot_names[i] - 1;
    }
    if (2 * (set.names.size() + 1) > set.slot_hashes.size())
        grow_table(set);
    set.names.emplace_back(symbol);
    set.name_currencies.push_back(currency);
    set.next_names.push_back(-1);
    place_name(set, hash, static_cast<uint32_t>(set.names.size()));
    if (set.names.size() <= max_charted_symbols) {
        set.charted.emplace_back();
        set.charted.back().symbol = symbol;
        set.charted.back().currency = currency_of(set, currency);
    } else {
        ++set.further_symbols;
    }
    return set.names.size() - 1;
}

template <int N>
std::string_view view_of(const bstring<N>& s) {
    return std::string_view(reinterpret_cast<const char*>(s.at + 1),
                            static_cast<size_t>(text_length(s)));
}

bool earlier(const day_close& a, const day_close& b) { return a.day < b.day; }

// Date order, one close a day: the last added of each date.  Downloads come
// newest first, so a series in falling order is turned round before the
// stable sort, which keeps the order of a date's closes.
void put_in_date_order(std::vector<day_close>& closes) {
    if (std::is_sorted(closes.begin(), closes.end(), earlier) &&
        std::adjacent_find(closes.begin(), closes.end(),
                           [](auto& a, auto& b) { return a.day == b.day; }) == closes.end())
        return;
    bool falling = std::is_sorted(closes.rbegin(), closes.rend(), earlier);
    if (falling)
        std::reverse(closes.begin(), closes.end());
    std::stable_sort(closes.begin(), closes.end(), earlier);
    // Of a run of one date the last added stands last, or first when the
    // series was turned round.
    size_t kept = 0;
    for (size_t i = 0; i < closes.size();) {
        size_t end = i;
        while (end < closes.size() && closes[end].day == closes[i].day)
            ++end;
        closes[kept++] = falling ? closes[i] : closes[end - 1];
        i = end;
    }
    closes.erase(closes.begin() + static_cast<std::ptrdiff_t>(kept), closes.end());
}

}  // namespace

void add_close(series_set& set, std::string_view symbol, std::string_view currency, int32_t day,
               double price, std::string_view text) {
    // Most files give a symbol's days one after another, and a listing of
    // every stock gives the stocks in the order of the day before: the
    // symbol before, or the one that followed it last time, is looked at
    // before the table.
    uint16_t number = currency_number(set, currency);
    int64_t index = set.last_name;
    if (index >= 0 && !same_name(set, static_cast<size_t>(index), symbol, number)) {
        int32_t next = set.next_names[static_cast<size_t>(index)];
        if (next >= 0 && same_name(set, static_cast<size_t>(next), symbol, number)) {
            index = next;
        } else {
            int64_t before = index;
            index = static_cast<int64_t>(symbol_index(set, symbol, number));
            set.next_names[static_cast<size_t>(before)] = static_cast<int32_t>(index);
        }
    } else if (index < 0) {
        index = static_cast<int64_t>(symbol_index(set, symbol, number));
    }
    set.last_name = index;
    if (static_cast<size_t>(index) >= set.charted.size())
        return;
    price_series& series = set.charted[static_cast<size_t>(index)];
    size_t length = std::min<size_t>(text.size(), 255);
    auto at = static_cast<uint32_t>(series.texts.size());
    series.texts += static_cast<char>(length);
    series.texts.append(text.substr(0, length));
    series.closes.push_back({day, price, at});
}

void add_close(series_set& set, std::string_view symbol, int32_t day, double price) {
    add_close(set, symbol, "", day, price, price_text(price));
}

void add_close(series_set& set, const quote& q) {
    // The lines of a listing share their dates: the last one's day is kept.
    static std::chrono::year_month_day last_date{};
    static int32_t last_day = 0;
    if (q.date != last_date) {
        last_date = q.date;
        last_day = day_number(q.date);
    }
    add_close(set, view_of(q.symbol), view_of(q.currency), last_day, q.price,
              view_of(q.price_text));
}

std::string_view close_text(const price_series& s, const day_close& c) {
    size_t length = static_cast<unsigned char>(s.texts[c.text]);
    return std::string_view(s.texts).substr(c.text + 1, length);
}

std::string series_name(const price_series& s) {
    return s.shares_symbol ? s.symbol + " (" + s.currency + ")" : s.symbol;
}

void finish_series(series_set& set) {
    for (auto& series : set.charted)
        put_in_date_order(series.closes);
    for (auto& a : set.charted)
        for (auto& b : set.charted)
            if (&a != &b && a.symbol == b.symbol)
                a.shares_symbol = true;
}

namespace {

// The days that every one of the first count series has, in date order.
std::vector<int32_t> shared_days(const std::vector<price_series>& series, size_t count) {
    std::vector<int32_t> days;
    for (const day_close& c : series.front().closes)
        days.push_back(c.day);
    for (size_t i = 1; i < count; ++i) {
        std::vector<int32_t> kept;
        auto at = series[i].closes.begin(), end = series[i].closes.end();
        for (int32_t d : days) {
            while (at != end && at->day < d)
                ++at;
            if (at != end && at->day == d)
                kept.push_back(d);
        }
        days.swap(kept);
    }
    return days;
}

}  // namespace

series_set side_by_side(const series_set& set) {
    series_set drawn;
    drawn.currency = set.currency;
    size_t count = std::min<size_t>(set.charted.size(), max_side_by_side);
    drawn.further_symbols = set.further_symbols + static_cast<int>(set.charted.size() - count);
    if (count == 0)
        return drawn;
    std::vector<int32_t> days = shared_days(set.charted, count);
    for (size_t i = 0; i < count; ++i) {
        const price_series& s = set.charted[i];
        price_series& cut = drawn.charted.emplace_back();
        cut.symbol = s.symbol;
        cut.currency = s.currency;
        cut.shares_symbol = s.shares_symbol;
        auto at = s.closes.begin();
        for (int32_t d : days) {
            while (at->day < d)
                ++at;
            auto text = static_cast<uint32_t>(cut.texts.size());
            std::string_view given = close_text(s, *at);
            cut.texts += static_cast<char>(given.size());
            cut.texts.append(given);
            cut.closes.push_back({d, at->price, text});
        }
    }
    return drawn;
}
