// pricedb -u FILE: the inputs' prices merged into a file of prices.
//
// The file is read whole through the reader, as a file of prices whatever
// its name: each price with the comments and metadata lines after it, the
// lines before its first price apart.  Any other line stops the run before
// anything is changed.  Then the inputs are read, each price made into its
// line in the file's format.  All are sorted by date, bare symbol (byte
// order) and currency; of a date, symbol and currency one price stays: the
// last input's, or where no input has one, the file's last.  A file's price
// keeps its line (its time, its comment) while it stays, and its comments
// follow the price that takes its place.
#include "update.h"

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "order.h"

namespace pricedb {

namespace {

constexpr place at_file_written{0x0003, 0x0010};
constexpr int prices_told = 10;

// A price of the file or of an input, and the lines that go with it.
struct stored {
    int32_t day;
    int32_t symbol;    // in symbols, then by rank
    int32_t currency;  // in currencies, then by rank
    uint32_t order;    // the file's prices first, then the inputs', as read
    uint64_t at;       // its line and the lines that follow it, in texts
    uint32_t line_length;
    uint32_t attached_length;
    bool from_file;
};

struct update_state {
    bstring<255> file, backup;
    text_view name = text_view("");  // as the command line gives it
    bool csv = false;
    std::string top;     // the lines before the file's first price
    std::string texts;   // the lines of the prices, one after another
    std::string line_end = "\n";  // of the lines made: the file's first line's
    std::vector<stored> prices;
    symbol_table symbols, currencies;
    int64_t added = 0, replaced = 0, kept = 0;
};

line_file input, output;
quote q;
quote_file reread;

std::string string_of(text_view t) {
    return std::string(reinterpret_cast<const char*>(t.chars), static_cast<size_t>(t.length));
}

text_view view_of(const std::string& s, size_t at = 0, size_t length = std::string::npos) {
    length = std::min(length, s.size() - at);
    return text_view(reinterpret_cast<const byte*>(s.data() + at), static_cast<int>(length));
}

int32_t day_of(std::chrono::year_month_day date) {
    return static_cast<int32_t>(std::chrono::sys_days{date}.time_since_epoch().count());
}

const char* end_text(line_end end) {
    switch (end) {
        case line_end::crlf:
            return "\r\n";
        case line_end::cr:
            return "\r";
        case line_end::lf:
        case line_end::none:
            break;
    }
    return "\n";
}

// The key of a price beside its date: the bare symbol and the currency as
// the format writes them.
void keep_price(update_state& u, const quote& price, price_writer& writer, bool from_file) {
    byte symbol[quote_symbol_limit];
    int n = written_symbol(writer, price, symbol);
    u.prices.push_back({day_of(price.date), symbol_index(u.symbols, text_view(symbol, n)),
                        symbol_index(u.currencies, written_currency(writer, price)),
                        static_cast<uint32_t>(u.prices.size()), u.texts.size(), 0, 0, from_file});
}

[[noreturn]] void stop_at(const update_state& u, int64_t line, text_view reason, text_view field,
                          const char* after) {
    bstring<20> number;
    int_to_text(line, 0, number);
    if (field.length > 0)
        tell({u.name, ":", number, ": ", reason, ": \"", field, "\"", after});
    else
        tell({u.name, ":", number, ": ", reason, after});
    end_run(1);
}

void begin_file_reading(const update_state& u, quote_file& file) {
    begin_quote_file(file, u.file, "", nullptr);
    if (!u.csv)
        take_as_price_file(file);
}

// The file's lines: its prices, each with the lines after it, and what
// stands before the first.  Any line that is none of these stops the run.
void read_price_file(update_state& u, price_writer& writer) {
    open_read(input, u.file);
    check(at_file_written);
    struct stat st {};
    if (stat(string_of(u.file).c_str(), &st) == 0) {
        // Room for what the file holds at once: no copy of it while it grows.
        u.texts.reserve(static_cast<size_t>(st.st_size) + 4096);
        u.prices.reserve(static_cast<size_t>(st.st_size) / 24);
    }
    static quote_file file;
    begin_file_reading(u, file);
    line_text line;
    while (next_line(input, line)) {
        quote_kind kind = read_quote_line(file, line.text, line.whole, q);
        if (file.line_number == 1 && line.end != line_end::none)
            u.line_end = end_text(line.end);
        if (kind == quote_kind::price) {
            keep_price(u, q, writer, true);
        } else if (kind == quote_kind::fault) {
            stop_at(u, file.line_number, whole_text(quote_fault_text(file.fault)), file.fault_text,
                    file.fault == quote_fault::not_directive ? ": -u keeps a file of prices" : "");
        } else if (kind != quote_kind::passed) {
            stop_at(u, file.line_number, "no symbol column", "", ": -u keeps a file of prices");
        }
        // A line moves with the price before it; a last line gets a line end.
        std::string& to = u.prices.empty() ? u.top : u.texts;
        size_t before = to.size();
        to.append(reinterpret_cast<const char*>(line.text.chars), static_cast<size_t>(line.text.length));
        to += line.end == line_end::none ? u.line_end : end_text(line.end);
        auto length = static_cast<uint32_t>(to.size() - before);
        if (kind == quote_kind::price)
            u.prices.back().line_length = length;
        else if (&to == &u.texts)
            u.prices.back().attached_length += length;
    }
    close_file(input);
    check(at_file_written);
}

// The inputs' prices, each made into its line.
void read_inputs(update_state& u, const quote_options& options, price_writer& writer, int count,
                 char** inputs) {
    static quote_run run;
    begin_quote_run(run, options, count, inputs);
    byte line[line_room];
    while (next_quote(run, q)) {
        int n = price_line(writer, run, q, line);
        if (n < 0)
            continue;
        keep_price(u, q, writer, false);
        u.texts.append(reinterpret_cast<const char*>(line), static_cast<size_t>(n - 1));
        u.texts += u.line_end;
        u.prices.back().line_length = static_cast<uint32_t>(u.texts.size() - u.prices.back().at);
    }
    if (quote_run_status(run) != 0) {
        tell({u.name, ": not updated: an input could not be read"});
        end_run(1);
    }
}

// The ranks of a table's texts in byte order, by index.
std::vector<int32_t> ranks_of(const symbol_table& table) {
    std::vector<std::pair<std::string, int32_t>> all(table.index.begin(), table.index.end());
    std::sort(all.begin(), all.end());
    std::vector<int32_t> rank(all.size());
    for (size_t i = 0; i < all.size(); ++i)
        rank[static_cast<size_t>(all[i].second)] = static_cast<int32_t>(i);
    return rank;
}

void sort_prices(update_state& u) {
    std::vector<int32_t> symbol_rank = ranks_of(u.symbols), currency_rank = ranks_of(u.currencies);
    for (stored& p : u.prices) {
        p.symbol = symbol_rank[static_cast<size_t>(p.symbol)];
        p.currency = currency_rank[static_cast<size_t>(p.currency)];
    }
    auto before = [](const stored& a, const stored& b) {
        if (a.day != b.day)
            return a.day < b.day;
        if (a.symbol != b.symbol)
            return a.symbol < b.symbol;
        return a.currency != b.currency ? a.currency < b.currency : a.order < b.order;
    };
    // A file kept by -u is in order already, and the day's prices follow it.
    if (!std::is_sorted(u.prices.begin(), u.prices.end(), before))
        std::sort(u.prices.begin(), u.prices.end(), before);
}

// A stored price read again from its line, into q.
void read_again(const update_state& u, const stored& p) {
    begin_file_reading(u, reread);
    text_view line = view_of(u.texts, p.at, p.line_length);
    while (line.length > 0 && (line.chars[line.length - 1] == '\n' || line.chars[line.length - 1] == '\r'))
        --line.length;
    std::string padded = string_of(line) + std::string(quote_line_reach, ' ');
    read_quote_line(reread, view_of(padded, 0, static_cast<size_t>(line.length)), true, q);
}

// A price as the messages show it: 150.25 USD, $150.25.
std::string amount_of(const update_state& u, const stored& p, price_writer& writer) {
    read_again(u, p);
    std::string price = string_of(q.price_text);
    std::string currency = string_of(written_currency(writer, q));
    return currency == "$" ? "$" + price : price + " " + currency;
}

// The price's value without the zeros after its last decimal: 150.25 and
// 150.2500 are one price.
std::string value_of(const update_state& u, const stored& p) {
    read_again(u, p);
    std::string v = string_of(q.price_text);
    while (v.back() == '0')
        v.pop_back();
    if (v.back() == '.')
        v.pop_back();
    return v;
}

void tell_replaced(update_state& u, const stored& gone, const stored& stays,
                   price_writer& writer, bool quiet) {
    if (++u.replaced > prices_told || quiet)
        return;
    std::string was = amount_of(u, gone, writer), now = amount_of(u, stays, writer);
    bstring<10> date;
    date_to_text(std::chrono::year_month_day{std::chrono::sys_days{std::chrono::days{gone.day}}},
                 date);
    std::string symbol = string_of(q.symbol);
    tell({u.name, ": ", view_of(symbol), " ", date, ": ", view_of(was), " replaced by ",
          view_of(now)});
}

// Texts of any length, a piece at a time.
void write_texts(line_file& out, const std::string& texts, size_t at, size_t length) {
    constexpr size_t piece = 1 << 20;
    for (size_t done = 0; done < length; done += piece)
        write_text(out, view_of(texts, at + done, std::min(piece, length - done)));
}

// Of a date, symbol and currency, the price that stays: the last input's,
// or the file's last.  What stays of the file's lines goes to out.
void merge(update_state& u, price_writer& writer, bool quiet, line_file& out) {
    auto& all = u.prices;
    for (size_t first = 0; first < all.size();) {
        size_t end = first + 1;
        while (end < all.size() && all[end].day == all[first].day &&
               all[end].symbol == all[first].symbol && all[end].currency == all[first].currency)
            ++end;
        // The file's prices come first in a group, then the inputs'.
        size_t inputs = first;
        while (inputs < end && all[inputs].from_file)
            ++inputs;
        const stored* stays = &all[end - 1];
        if (inputs > first && inputs < end && value_of(u, all[inputs - 1]) == value_of(u, *stays))
            stays = &all[inputs - 1];  // the same price: the file's line stays as it is
        for (size_t i = first; i < end; ++i) {
            const stored& p = all[i];
            bool same = &p == stays || (!p.from_file && value_of(u, p) == value_of(u, *stays));
            if (!same)
                tell_replaced(u, p, *stays, writer, quiet);
        }
        if (stays->from_file)
            ++u.kept;
        else if (inputs == first)
            ++u.added;
        write_texts(out, u.texts, stays->at, stays->line_length + stays->attached_length);
        // The comments of the file's prices that went follow the one that stays.
        for (size_t i = first; i < inputs; ++i)
            if (&all[i] != stays)
                write_texts(out, u.texts, all[i].at + all[i].line_length, all[i].attached_length);
        first = end;
    }
}

void tell_counts(const update_state& u, bool quiet) {
    bstring<20> a, r, k;
    int64_t untold = quiet ? u.replaced : u.replaced - prices_told;
    if (untold > 0) {
        int_to_text(untold, 0, r);
        tell({u.name, ": ", r, quiet ? "" : " more", untold == 1 ? " price" : " prices", " replaced"});
    }
    if (quiet)
        return;
    int_to_text(u.added, 0, a);
    int_to_text(u.replaced, 0, r);
    int_to_text(u.kept, 0, k);
    tell({u.name, ": ", a, " added, ", r, " replaced, ", k, " kept"});
}

}  // namespace

void update_price_file(text_view name, const quote_options& options, price_writer& writer,
                       int count, char** inputs) {
    static update_state u;
    u.name = name;
    u.csv = writer.run.chosen == format::csv;
    prepare_replacement(name, u.file, u.backup, backup_rule::whole_name);
    // A file that does not exist yet gets no backup: it is made new.
    if (u.backup.at[0] > 0)
        read_price_file(u, writer);
    else if (u.csv)
        u.top = "symbol,date,price" + u.line_end;
    read_inputs(u, options, writer, count, inputs);
    sort_prices(u);
    begin_replacement(u.file, u.backup, output);
    write_texts(output, u.top, 0, u.top.size());
    merge(u, writer, options.quiet, output);
    commit_rewrite(output, u.file, u.backup, at_file_written);
    tell_counts(u, options.quiet);
    end_run(0);
}

}  // namespace pricedb
