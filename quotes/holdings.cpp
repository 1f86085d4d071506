// The holding-line rule of holdings files, and the reading of their lines
// by it.
#include "holdings.h"

namespace {

bool is_blank(byte c) { return c == ' ' || c == '\t'; }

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

// Parses the word only to test it and drops the amount; shares_amount parses it again with the
// same two limits, so the two calls must change together.
bool is_shares(text_view word) {
    amount unused;
    return read_amount(word, shares_whole_limit, shares_decimals_limit, unused);
}

}  // namespace

// Columns count from 1, so column 28 starts at index 27: a line of 30 characters gives a field of
// 3, and one of 27 or fewer an empty field.
text_view column_field(text_view line, int column) {
    int start = column - 1;
    if (line.length <= start)
        return text_view(line.chars, 0);
    int length = line.length - start < field_width ? line.length - start : field_width;
    return text_view(line.chars + start, length);
}

// value is overwritten even when the result is false, so look at the result first.
bool holds_number(text_view field, int32_t& value) {
    parsed_int n = parse_int(field);
    value = n.value;
    return n.error_pos == 0;
}

line_kind read_holding(text_view line, holding_line& h) {
    int32_t cost = 0;
    bool costed = holds_number(column_field(line, cost_column), cost);
    // Three words in the columns before the cost's, and nothing else there.
    text_view before = text_first(line, cost_column - 1);
    int at = 0;
    text_view word[4] = {before, before, before, before};
    for (int i = 0; i < 3; ++i)
        if (!next_word(before, at, word[i]))
            return costed ? line_kind::costed : line_kind::other;
    // A fourth word before the cost column rules the line out. The date is tested last because it
    // is read straight into h; the caller may use h only when the result is holding.
    if (!costed || next_word(before, at, word[3]) || word[0].length > quote_symbol_limit ||
        !is_shares(word[1]) || !read_quote_date(word[2], h.bought))
        return costed ? line_kind::costed : line_kind::other;
    // Name and shares are views into the line's characters and last no longer than those do.
    h.name = word[0];
    h.shares = word[1];
    h.cost = cost;
    return line_kind::holding;
}

amount shares_amount(text_view shares) {
    amount a;
    read_amount(shares, shares_whole_limit, shares_decimals_limit, a);
    return a;
}

holding_lines_read read_holding_lines(
    line_file& f, const std::function<void(int64_t line, const holding_line& h)>& take,
    const std::function<void(int64_t line, text_view text)>& costed) {
    holding_lines_read read;
    line_text line;
    while (next_line(f, line)) {
        ++read.lines;
        read.last_end = line.end;
        holding_line h;
        // A line cut short reaches neither callback but is still counted, which keeps later line
        // numbers right.
        line_kind kind = line.whole ? read_holding(line.text, h) : line_kind::other;
        if (kind == line_kind::holding)
            take(read.lines, h);
        else if (kind == line_kind::costed)
            costed(read.lines, line.text);
    }
    return read;
}

int64_t ctrl_z_line(line_file& f, const holding_lines_read& read) {
    if (!at_eof(f) || lines_ahead(f).length == 0)
        return 0;
    // A last line without a line end holds the Ctrl-Z itself; otherwise it stands on the next one:
    // after 5 ended lines the answer is 6, and with no lines read it is 1.
    return read.last_end == line_end::none ? read.lines : read.lines + 1;
}
