// A value written into a holding line, and the stocks that the holdings name.
#include "stocks.h"

#include <algorithm>

namespace revalue {

namespace {

uint32_t hash_of(text_view symbol) {
    uint32_t h = static_cast<uint32_t>(symbol.length);
    for (int i = 0; i < symbol.length; ++i)
        h = h * 31 + symbol.chars[i];
    return h * 2654435761u;  // the high bits choose the slot
}

// Compared here, without a call: symbols are short (bench/run's revalue row).
bool same_symbol(const bstring<quote_symbol_limit>& held, text_view symbol) {
    if (held.at[0] != symbol.length)
        return false;
    for (int i = 0; i < symbol.length; ++i)
        if (held.at[1 + i] != symbol.chars[i])
            return false;
    return true;
}

// The slot of the symbol, or the empty slot where it belongs.  A slot keeps
// its symbol's hash: a symbol that no holding names reads no stock.
size_t slot_of(const stock_table& table, text_view symbol) {
    size_t last = table.slots.size() - 1;  // the size is a power of two
    uint32_t hash = hash_of(symbol);
    for (size_t i = (hash >> 16) & last;; i = (i + 1) & last) {
        const stock_table::slot& s = table.slots[i];
        if (s.entry == 0 ||
            (s.hash == hash &&
             same_symbol(table.stocks[static_cast<size_t>(s.entry - 1)].symbol, symbol)))
            return i;
    }
}

// Twice the slots, when the stocks fill half of them.
void make_room(stock_table& table) {
    if (table.slots.size() >= 2 * (table.stocks.size() + 1))
        return;
    std::vector<stock_table::slot> taken;
    for (const stock_table::slot& s : table.slots)
        if (s.entry != 0)
            taken.push_back(s);
    table.slots.assign(table.slots.empty() ? 64 : 2 * table.slots.size(), {0, 0});
    for (const stock_table::slot& s : taken)
        table.slots[slot_of(table, table.stocks[static_cast<size_t>(s.entry - 1)].symbol)] = s;
}

}  // namespace

bool value_field_free(text_view line) {
    text_view field = column_field(line, value_column);
    int32_t unused = 0;
    for (int i = 0; i < field.length; ++i)
        if (field.chars[i] != ' ')
            return holds_number(field, unused);
    return true;
}

std::string with_value(text_view line, int64_t value) {
    const char* chars = reinterpret_cast<const char*>(line.chars);
    int kept = line.length < value_column - 1 ? line.length : value_column - 1;
    std::string text(chars, static_cast<size_t>(kept));
    text.resize(value_column - 1, ' ');
    bstring<20> digits;
    int_to_text(value, field_width, digits);
    text.append(reinterpret_cast<const char*>(digits.at + 1), digits.at[0]);
    int after = value_column - 1 + field_width;
    if (line.length > after)
        text.append(chars + after, static_cast<size_t>(line.length - after));
    return text;
}

int enter_stock(stock_table& table, text_view symbol) {
    int found = find_stock(table, symbol);
    if (found >= 0)
        return found;
    make_room(table);
    table.stocks.emplace_back();
    text_assign(table.stocks.back().symbol, symbol);
    int entry = static_cast<int>(table.stocks.size());
    table.slots[slot_of(table, symbol)] = {hash_of(symbol), entry};
    return entry - 1;
}

int find_stock(const stock_table& table, text_view symbol) {
    if (table.slots.empty())
        return -1;
    return table.slots[slot_of(table, symbol)].entry - 1;
}

std::vector<int> order_stocks(stock_table& table) {
    std::vector<int> order(table.stocks.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = static_cast<int>(i);
    std::sort(order.begin(), order.end(), [&](int a, int b) {
        return short_texts_order(table.stocks[static_cast<size_t>(a)].symbol,
                                 table.stocks[static_cast<size_t>(b)].symbol) < 0;
    });
    std::vector<int> index_of(order.size());
    for (size_t i = 0; i < order.size(); ++i)
        index_of[static_cast<size_t>(order[i])] = static_cast<int>(i);
    // Moved to their places in place, without a second copy of them all:
    // round each cycle of places, each place takes the stock that belongs
    // there, the first one's kept aside for the last.
    std::vector<held_stock>& stocks = table.stocks;
    std::vector<bool> placed(order.size(), false);
    for (size_t start = 0; start < order.size(); ++start) {
        if (placed[start])
            continue;
        held_stock first = stocks[start];
        size_t at = start;
        for (;;) {
            placed[at] = true;
            auto from = static_cast<size_t>(order[at]);  // the stock that belongs at at
            if (from == start) {
                stocks[at] = first;
                break;
            }
            stocks[at] = stocks[from];
            at = from;
        }
    }
    for (stock_table::slot& s : table.slots)
        if (s.entry != 0)
            s.entry = index_of[static_cast<size_t>(s.entry - 1)] + 1;
    return index_of;
}

namespace {

// Where symbol comes against the stock at index (negative: before it), as
// order_stocks orders them.
int order_against(const stock_table& table, text_view symbol, int index) {
    return short_texts_order(symbol, table.stocks[static_cast<size_t>(index)].symbol);
}

}  // namespace

// Performance-critical: every price of the files is looked up here
// (guarded by bench/run's revalue row).  A listing gives the symbols in
// their order: a symbol that no holding names is found to be none by two
// comparisons with the stocks about the cursor, a held one by one, each
// with stocks that follow one another in memory as in the listing.  The
// table, looked up at a place of its own for each symbol, is the way for
// any other order.
int next_stock(const stock_table& table, stock_cursor& cursor, text_view symbol) {
    int at = cursor.at, count = static_cast<int>(table.stocks.size());
    if (at != stock_cursor::unknown) {
        // Past the last stock a symbol is below the next one.
        int next = at + 1 < count ? order_against(table, symbol, at + 1) : -1;
        if (next == 0) {
            cursor.at = at + 1;
            return at + 1;
        }
        int here = at >= 0 ? order_against(table, symbol, at) : 1;
        if (next < 0 && here > 0)
            return -1;  // between them: no stock's
        if (next < 0 && here == 0)
            return at;
    }
    int found = find_stock(table, symbol);
    cursor.at = found >= 0 ? found : stock_cursor::unknown;
    return found;
}

}  // namespace revalue
