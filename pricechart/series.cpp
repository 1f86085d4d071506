// The series of the symbols read: found by name in a table of every symbol
// seen, so that a symbol past the charted ones is counted once.
#include <algorithm>

#include "chart.h"
#include "quotes.h"

namespace {

constexpr size_t first_table_size = 256;

uint64_t symbol_hash(std::string_view symbol) {
    uint64_t h = 14695981039346656037ull;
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
        place_name(set, symbol_hash(set.names[n]), static_cast<uint32_t>(n + 1));
}

// The index of symbol in the order of first appearance; a new symbol is
// entered.
size_t symbol_index(series_set& set, std::string_view symbol) {
    uint64_t hash = symbol_hash(symbol);
    if (!set.slot_hashes.empty()) {
        size_t mask = set.slot_hashes.size() - 1;
        for (size_t i = hash & mask; set.slot_names[i] != 0; i = (i + 1) & mask)
            if (set.slot_hashes[i] == hash && same_symbol(set.names[set.slot_names[i] - 1], symbol))
                return set.slot_names[i] - 1;
    }
    if (2 * (set.names.size() + 1) > set.slot_hashes.size())
        grow_table(set);
    set.names.emplace_back(symbol);
    set.next_names.push_back(-1);
    place_name(set, hash, static_cast<uint32_t>(set.names.size()));
    if (set.names.size() <= max_charted_symbols)
        set.charted.push_back({std::string(symbol), {}, {}});
    else
        ++set.further_symbols;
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

void add_close(series_set& set, std::string_view symbol, int32_t day, double price,
               std::string_view text) {
    // Most files give a symbol's days one after another, and a listing of
    // every stock gives the stocks in the order of the day before: the
    // symbol before, or the one that followed it last time, is looked at
    // before the table.
    int64_t index = set.last_name;
    if (index >= 0 && !same_symbol(set.names[static_cast<size_t>(index)], symbol)) {
        int32_t next = set.next_names[static_cast<size_t>(index)];
        if (next >= 0 && same_symbol(set.names[static_cast<size_t>(next)], symbol)) {
            index = next;
        } else {
            int64_t before = index;
            index = static_cast<int64_t>(symbol_index(set, symbol));
            set.next_names[static_cast<size_t>(before)] = static_cast<int32_t>(index);
        }
    } else if (index < 0) {
        index = static_cast<int64_t>(symbol_index(set, symbol));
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
    add_close(set, symbol, day, price, price_text(price));
}

void add_close(series_set& set, const quote& q) {
    // The lines of a listing share their dates: the last one's day is kept.
    static std::chrono::year_month_day last_date{};
    static int32_t last_day = 0;
    if (q.date != last_date) {
        last_date = q.date;
        last_day = day_number(q.date);
    }
    add_close(set, view_of(q.symbol), last_day, q.price, view_of(q.price_text));
}

std::string_view close_text(const price_series& s, const day_close& c) {
    size_t length = static_cast<unsigned char>(s.texts[c.text]);
    return std::string_view(s.texts).substr(c.text + 1, length);
}

void finish_series(series_set& set) {
    for (auto& series : set.charted)
        put_in_date_order(series.closes);
}
