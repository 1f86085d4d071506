// pricechart's drawing over arbitrary quote files: the bytes' lines go
// through the toolkit's reader of quote files into the series, as the
// program reads a file, and both the chart and the terminal's lines are
// drawn, in any of the styles (log axes, side by side) and with a
// currency of the file's own now and then.  Whatever the symbols and prices, the chart must be text
// that XML takes (UTF-8, no control character but the line end) with its markup balanced, and each
// terminal line must reach no terminal control.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "chart.h"
#include "quotes.h"

namespace {

quote_file file;
quote price;

[[noreturn]] void broken(const char* what) {
    std::fprintf(stderr, "pricechart: %s\n", what);
    std::abort();
}

void check_chart(const std::string& svg) {
    int open_elements = 0;
    for (size_t i = 0; i < svg.size();) {
        size_t length = printable_char_length(svg, i);
        if (length == 0 && svg[i] != '\n')
            broken("a byte that XML does not take in the chart");
        if (svg.compare(i, 2, "</") == 0)
            --open_elements;
        else if (svg[i] == '<' && svg.compare(i, 2, "<?") != 0)
            ++open_elements;
        if (svg.compare(i, 2, "/>") == 0)
            --open_elements;
        i += length == 0 ? 1 : length;
    }
    if (open_elements != 0)
        broken("the chart's elements are not closed");
}

void check_lines(const std::string& lines) {
    for (char c : lines)
        if ((static_cast<unsigned char>(c) < 32 && c != '\n') || c == 127)
            broken("a control character in the terminal's lines");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The first byte chooses the width of the terminal's lines, the size
    // the style and whether every other price is in a currency of its own.
    int width = size > 0 ? data[0] : 80;
    chart_style style;
    style.log_scale = size % 5 < 2;
    style.side_by_side = size % 7 < 3;
    bool own_currency = size % 11 < 4;
    std::string bytes(reinterpret_cast<const char*>(data), size);
    std::chrono::year_month_day default_date{std::chrono::year{2026}, std::chrono::month{12},
                                             std::chrono::day{21}};
    begin_quote_file(file, text_view("ibm.us.csv"), text_view(""),
                     size % 2 == 0 ? &default_date : nullptr);
    series_set set;
    set.currency = size % 13 < 6 ? "USD" : "EUR";
    bool odd = false;
    for (size_t start = size > 0 ? 1 : 0; start < bytes.size();) {
        size_t end = bytes.find_first_of("\r\n", start);
        if (end == std::string::npos)
            end = bytes.size();
        // The reader may read quote_line_reach characters from a line's
        // start, as next_line allows: each line is given in a room that long.
        std::string room = bytes.substr(start, end - start);
        room.resize(room.size() + quote_line_reach, '\0');
        text_view line(reinterpret_cast<const byte*>(room.data()), static_cast<int>(end - start));
        if (read_quote_line(file, line, true, price) == quote_kind::price) {
            odd = !odd;
            if (own_currency && odd)
                text_assign(price.currency, text_view("CHF"));
            add_close(set, price);
        }
        start = end + 1;
    }
    finish_series(set);
    if (set.charted.empty())
        return 0;
    if (style.side_by_side) {
        set = side_by_side(set);
        if (set.charted.front().closes.empty())
            return 0;
    }
    check_chart(chart_svg(set, style));
    check_lines(sparkline_lines(set, width, size % 3 == 0));
    return 0;
}
