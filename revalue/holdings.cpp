// The lines of a holdings file, and the stocks they name.
#include "holdings.h"

namespace revalue {

namespace {

bool is_blank(byte c) { return c == ' ' || c == '\t'; }

// The characters from column to the end of its field, as far as the line
// reaches.
text_view field_at(text_view line, int column) {
    int start = column - 1;
    if (line.length <= start)
        return text_view(line.chars, 0);
    int length = line.length - start < field_width ? line.length - start : field_width;
    return text_view(line.chars + start, length);
}

// A number as gaintotal reads one (leading blanks, a sign, digits or "$"
// and hexadecimal digits, nothing after them).
bool holds_number(text_view field, int32_t& value) {
    parsed_int n = parse_int(field);
    value = n.value;
    return n.error_pos == 0;
}

// The next word from at: its start and end, false when only blanks are left.
bool next_word(text_view line, int& at, text_view& word) {
    while (at < line.length && is_blank(line.chars[at]))
        ++at;
    if (at == line.length)
        return false;
    int start = at;
    while (at < line.length && !is_blank(line.chars[at]))
        ++at;
    word = text_view(line.chars + start, at - start);
    return true;
}

bool is_shares(text_view word) {
    amount unused;
    return read_amount(word, shares_whole_limit, shares_decimals_limit, unused);
}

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

line_kind read_holding(text_view line, holding_line& h) {
    int32_t cost = 0;
    bool costed = holds_number(field_at(line, cost_column), cost);
    // Three words in the columns before the cost's, and nothing else there.
    text_view before = text_first(line, cost_column - 1);
    int at = 0;
    text_view word[4] = {before, before, before, before};
    for (int i = 0; i < 3; ++i)
        if (!next_word(before, at, word[i]))
            return costed ? line_kind::costed : line_kind::other;
    if (!costed || next_word(before, at, word[3]) || word[0].length > quote_symbol_limit ||
        !is_shares(word[1]) || !read_quote_date(word[2], h.bought))
        return costed ? line_kind::costed : line_kind::other;
    h.name = word[0];
    h.shares = word[1];
    h.cost = cost;
    return line_kind::holding;
}

bool value_field_free(text_view line) {
    text_view field = field_at(line, value_column);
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

amount shares_amount(text_view shares) {
    amount a;
    read_amount(shares, shares_whole_limit, shares_decimals_limit, a);
    return a;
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

// Performance-critical: every price of the files is looked up here
// (guarded by bench/run's revalue row).
int find_stock(const stock_table& table, text_view symbol) {
    if (table.slots.empty())
        return -1;
    return table.slots[slot_of(table, symbol)].entry - 1;
}

}  // namespace revalue
