// Quote files of every shape and form that the reader of quote files takes,
// with the prices each gives: one table for every program that reads them
// (pricedb writes them, pricechart draws them), so that both read alike.
#pragma once

#include <string>
#include <vector>

namespace quote_forms {

/// A price as the reader gives it: the symbol, the date as YYYY-MM-DD and
/// the price as it is written out.
struct price {
    // Expected without the CSV quotes and with the letter case the file has: "BRK.B" in quotes
    // gives BRK.B and ge stays ge. A symbol column is kept whole, so IBM.US stays IBM.US. Where
    // the symbol comes from the file's name, the part before the first point is expected in
    // capitals: ibm.us.csv gives IBM.
    std::string symbol;
    // A time or zone in the file leaves no trace here and moves no day: 2026-12-18 00:00:00-05:00
    // is expected as 2026-12-18. Two-digit years turn between 68 and 69: 1/2/68 is 2068-01-02, but
    // 12/31/69 is 1969-12-31.
    std::string date;
    // Kept as text, because the number of decimals is part of what is expected. There are at least
    // two, so 63.1 becomes 63.10, and longer ones stay, as in 150.259. A fraction that ends is
    // written in full, 40 13/16 as 40.8125 and 1/1048576 with all its twenty decimals; one that
    // does not end is rounded to six, 12 2/3 as 12.666667.
    std::string value;
};

/// A quote file and what it gives.
struct file_form {
    // A bare pointer, which the tables here set to string literals. Those live as long as the
    // program, so a copied entry stays good after its table is gone; text built at run time would
    // not.
    const char* what;
    // Part of the test where the content has no symbol and no -s is given, so renaming such a file
    // changes the expected prices. Names are not unique: msft.csv stands in the table twice with
    // different content, so entries written into one directory can overwrite one another.
    std::string name;               // the file's name
    // May hold NUL bytes, as the UTF-16 entries do, so it has to be written by its length and not
    // as a C string. Line ends and any byte-order mark are already in it.
    std::string bytes;              // its content
    // Empty when the content and the name are enough. -s gives the symbol for history.csv, which
    // has only dates and closes; -d gives the day for listings whose lines carry none, written as
    // 12/21/26 in one entry and 2026-12-21 in another.
    std::vector<std::string> args;  // options it needs (-s, -d)
    // Neither sorted nor thinned out: a newest-first download stays newest first, and the two XOM
    // times of one day stay two prices. A test of a program that sorts or keeps one price a day
    // has to work its own expectation out from this.
    std::vector<price> prices;      // in file order
    // The default lets entries that carry their symbol, or get it by -s, leave this last field
    // out.
    bool named = false;             // its symbol is taken from its name, and said
};

/// The text as UTF-16 with its byte-order mark, little or big endian (the
/// text's characters are ASCII).
inline std::string utf16(const std::string& text, bool big_endian) {
    // The mark is U+FEFF in the byte order of the text after it, so it must come first and agree
    // with the loop below. An empty text gives these two bytes alone.
    std::string bytes = big_endian ? "\xFE\xFF" : "\xFF\xFE";
    // The braces build a string of exactly two chars, which keeps the zero byte; a C string
    // literal would stop at it. D (0x44) becomes 00 44 in big endian and 44 00 in little. A
    // character outside ASCII would go wrong, since its UTF-8 bytes would be widened one by one.
    // Line ends must be in the text already, so that they are widened too.
    for (char c : text)
        bytes += big_endian ? std::string{'\0', c} : std::string{c, '\0'};
    return bytes;
}

/// The lines joined, each ended by end.
inline std::string lines(const std::vector<std::string>& all, const std::string& end = "\n") {
    std::string s;
    // The last line gets its end as well, so {"a", "b"} with CR LF gives a, CR LF, b, CR LF. An
    // empty element makes a blank line, and an empty list gives an empty text. Content whose last
    // line has no end cannot be made here.
    for (const auto& l : all)
        s += l + end;
    return s;
}

/// Lines of IBM's prices on one day: 1, 2, 3 and on, each with the
/// decimals given.
inline std::string many_prices(int count, const std::string& decimals = "") {
    std::string s;
    // The decimals bring their own point: a count of 3 with ".5" gives 1.5, 2.5 and 3.5. Symbol
    // and day are the same throughout, so these lines are rivals for one place wherever a single
    // price a day is kept. A count of zero gives an empty text.
    for (int i = 0; i < count; ++i)
        s += "IBM,2026-12-21," + std::to_string(i + 1) + decimals + "\n";
    return s;
}

/// The shapes of file in use: the suite's listings, plain CSV, the
/// daily-history downloads, price files and journals (small files of each
/// shape, written for these tests).
inline std::vector<file_form> shapes() {
    // Entries are filled by position, in the order of file_form's fields, so a new field belongs
    // at the end with a default. The values are chosen to show a wrong reading: in ibm.us.csv the
    // expected 149.50 is Close, where Adj Close would give 147.26, and in sap.de.csv 1.201,60 must
    // come out as 1201.60, not as 1.20. Some lines are there to give nothing, such as the lone
    // "ZZZZ" and the P line between comment and end comment.
    return {
        {"the suite's quote listing, CR LF",
         "QUOTES.TXT",
         lines({"\"GE\",\"12/21/26\",\"93 1/8\",\"0\",\"940\"",
                "\"IBM\",\"12/21/26\",\"40 13/16\",\"+3/8\",\"810\"",
                "\"MO\",\"12/21/26\",\"6 1/8\",\"-1/8\",\"920\""},
               "\r\n"),
         {},
         {{"GE", "2026-12-21", "93.125"},
          {"IBM", "2026-12-21", "40.8125"},
          {"MO", "2026-12-21", "6.125"}}},
        {"!PICKED with its end marker",
         "!PICKED",
         lines({"\"KO\",\"12/21/26\",\"72 1/8\",\"-1/4\",\"81180\"",
                "\"T\",\"12/21/26\",\"21 5/8\",\"+3/8\",\"988370\"", "\"ZZZZ\""},
               "\r\n"),
         {},
         {{"KO", "2026-12-21", "72.125"}, {"T", "2026-12-21", "21.625"}}},
        {"plain CSV with the symbol first and a header",
         "quotes.csv",
         lines({"symbol,date,price", "B,2026-12-01,97.12", "GE,2026-12-01,171.05",
                "IBM,2026-12-02,150.25"}),
         {},
         {{"B", "2026-12-01", "97.12"},
          {"GE", "2026-12-01", "171.05"},
          {"IBM", "2026-12-02", "150.25"}}},
        {"plain CSV with the symbol first, no header",
         "plain.csv",
         lines({"IBM,2026-12-21,150.25", "KO,\"Dec 21, 2026\",\"63.18\""}),
         {},
         {{"IBM", "2026-12-21", "150.25"}, {"KO", "2026-12-21", "63.18"}}},
        {"a download with the adjusted close",
         "ibm.us.csv",
         lines({"Date,Open,High,Low,Close,Adj Close,Volume",
                "2026-12-17,148.10,150.00,147.95,149.50,147.26,4210000",
                "2026-12-18,149.50,151.20,149.00,150.75,148.49,3980000",
                "2026-12-21,150.75,151.00,149.80,150.25,148.00,4102000"}),
         {},
         {{"IBM", "2026-12-17", "149.50"},
          {"IBM", "2026-12-18", "150.75"},
          {"IBM", "2026-12-21", "150.25"}},
         true},
        {"a download without the adjusted close",
         "msft.csv",
         lines({"Date,Open,High,Low,Close,Volume", "2026-12-18,370.00,372.5,369,371.25,2000000",
                "2026-12-21,371.25,373,370.5,372.875,1800000"}),
         {},
         {{"MSFT", "2026-12-18", "371.25"}, {"MSFT", "2026-12-21", "372.875"}},
         true},
        {"a download of timestamps",
         "ko.csv",
         lines({"timestamp,open,high,low,close,volume",
                "2026-12-21,63.10,63.50,62.90,63.18,5100000",
                "2026-12-18,62.80,63.20,62.70,63.10,4900000"}),
         {},
         {{"KO", "2026-12-21", "63.18"}, {"KO", "2026-12-18", "63.10"}},
         true},
        {"a download with dollars, MM/DD/YYYY, newest first",
         "GE.csv",
         lines({"Date,Close/Last,Volume,Open,High,Low",
                "12/21/2026,$171.05,3012000,$170.10,$172.00,$169.75",
                "12/18/2026,\"$1,070.50\",2987000,$169.00,$171.40,$168.80"},
               "\r\n"),
         {},
         {{"GE", "2026-12-21", "171.05"}, {"GE", "2026-12-18", "1070.50"}},
         true},
        {"a download with a byte-order mark, its symbol given",
         "history.csv",
         "\xEF\xBB\xBF" + lines({"Date,Close", "20261218,12 1/2", "20261221,12 2/3"}),
         {"-s", "BRK.B"},
         {{"BRK.B", "2026-12-18", "12.50"}, {"BRK.B", "2026-12-21", "12.666667"}}},
        {"a day's listing without dates",
         "day.csv",
         lines({"Symbol,Date,Price", "AA,,430 1/8", "DD,,8 7/8"}),
         {"-d", "12/21/26"},
         {{"AA", "2026-12-21", "430.125"}, {"DD", "2026-12-21", "8.875"}}},
        {"a file of prices kept by hand",
         "prices.txt",
         lines({"; the prices of my stocks", "P 2026-12-18 IBM 150.75 USD",
                "P 2026/12/21 16:00:00 IBM USD150.25 ; from the broker", "",
                "P 2026.12.22 \"BRK.B\" 12.5"}),
         {},
         {{"IBM", "2026-12-18", "150.75"},
          {"IBM", "2026-12-21", "150.25"},
          {"BRK.B", "2026-12-22", "12.50"}}},
        {"the prices of ledger's own pricedb command",
         "ledger.db",
         lines({"P 2026/12/18 00:00:00 KO USD63.1", "P 2026/12/21 00:00:00 KO USD63.18"}),
         {},
         {{"KO", "2026-12-18", "63.10"}, {"KO", "2026-12-21", "63.18"}}},
        {"a journal: its transactions are passed over",
         "main.journal",
         lines({"2026-12-21 * Buy", "    Assets:Stock    10 KO @ 63.18 USD", "    Assets:Cash",
                "", "P 2026-12-21 KO 63.18 USD", "comment", "P 2026-12-21 KO 1 USD",
                "end comment", "include prices.journal"}),
         {},
         {{"KO", "2026-12-21", "63.18"}}},
        {"beancount's prices with metadata",
         "prices.beancount",
         lines({"option \"operating_currency\" \"USD\"", "2026-12-18 price IBM 150.75 USD",
                "  source: \"the broker\"", "2026-12-21 price IBM 1,150.25 USD ; a split?"}),
         {},
         {{"IBM", "2026-12-18", "150.75"}, {"IBM", "2026-12-21", "1150.25"}}},
        {"a table copied from a web page: names with marks, dates with a comma",
         "SPY.csv",
         lines({"Date,Open,High,Low,Close*,Adj Close**,Volume",
                "\"Dec 21, 2026\",\"690.10\",\"694.25\",\"688.80\",\"693.14\",\"691.02\",\"61,402,300\"",
                "\"Dec 18, 2026\",\"1,002.50\",\"1,004.00\",\"686.00\",\"1,001.75\",\"689.10\",\"58,330,100\""}),
         {},
         {{"SPY", "2026-12-21", "693.14"}, {"SPY", "2026-12-18", "1001.75"}},
         true},
        {"a market-data export, names between < >, its symbol in a column",
         "ibm.us.txt",
         lines({"<TICKER>,<PER>,<DATE>,<TIME>,<OPEN>,<HIGH>,<LOW>,<CLOSE>,<VOL>",
                "IBM.US,D,20261218,000000,156.20,157.90,155.80,157.06,3650000",
                "IBM.US,D,20261221,000000,157.06,159.00,156.75,158.46,3920000"},
               "\r\n"),
         {},
         {{"IBM.US", "2026-12-18", "157.06"}, {"IBM.US", "2026-12-21", "158.46"}}},
        {"fields parted by \";\", decimal commas and thousands points",
         "sap.de.csv",
         lines({"Date;Open;High;Low;Close;Volume",
                "2026-12-18;1.198,40;1.205,00;1.190,20;1.201,60;1520300",
                "2026-12-21;201,60;203,10;200,05;202,35;1498000"},
               "\r\n"),
         {},
         {{"SAP", "2026-12-18", "1201.60"}, {"SAP", "2026-12-21", "202.35"}},
         true},
        {"a spreadsheet's Unicode text: UTF-16 little endian, tabs",
         "KO.txt",
         utf16(lines({"Date\tClose\tVolume", "12/18/2026\t63,10\t4900000",
                      "12/21/2026\t63,18\t5100000"},
                     "\r\n"),
               false),
         {},
         {{"KO", "2026-12-18", "63.10"}, {"KO", "2026-12-21", "63.18"}},
         true},
        {"UTF-16 big endian",
         "ge.txt",
         utf16(lines({"Date\tPrice", "2026-12-21\t171.05"}), true),
         {},
         {{"GE", "2026-12-21", "171.05"}},
         true},
        {"a data frame's dates with a time and a zone",
         "msft.csv",
         lines({"Date,Open,High,Low,Close,Volume",
                "2026-12-18 00:00:00-05:00,370.00,372.5,369,371.25,2000000",
                "2026-12-21 00:00:00-05:00,371.25,373,370.5,372.875,1800000"}),
         {},
         {{"MSFT", "2026-12-18", "371.25"}, {"MSFT", "2026-12-21", "372.875"}},
         true},
        {"an intraday export, ISO 8601 times",
         "xom.csv",
         lines({"Datetime,Open,High,Low,Close,Volume",
                "2026-12-21T15:00:00Z,66.10,66.50,66.00,66.40,120000",
                "2026-12-21T16:00:00Z,66.40,66.60,66.30,66.4375,98000"}),
         {},
         {{"XOM", "2026-12-21", "66.40"}, {"XOM", "2026-12-21", "66.4375"}},
         true},
        {"times with AM/PM, under a time column",
         "cat.csv",
         lines({"Time,Price", "12/18/2026 4:00:00 PM,214.5", "12/21/2026 4:00:00 PM,214.625"}),
         {},
         {{"CAT", "2026-12-18", "214.50"}, {"CAT", "2026-12-21", "214.625"}},
         true},
        {"dates and times of digits alone",
         "dis.csv",
         lines({"Timestamp;Close", "20261218 160000;93,50", "20261221 160000;93,3125"}),
         {},
         {{"DIS", "2026-12-18", "93.50"}, {"DIS", "2026-12-21", "93.3125"}},
         true},
        {"a day's listing of symbols and last prices",
         "portfolio.csv",
         lines({"Symbol,Last,Change", "MMM,101.375,0", "\"JNJ\",13.25,-0.125"}),
         {"-d", "2026-12-21"},
         {{"MMM", "2026-12-21", "101.375"}, {"JNJ", "2026-12-21", "13.25"}}},
    };
}

/// Every date form, every price form and the symbols of every kind, one to
/// a line, in a headerless file (LF line ends).
inline file_form every_form() {
    struct line_form {
        // Put into the file as they stand, so a field that holds a comma brings its own CSV
        // quotes: without them, jan 7, 2027 would fall apart into two fields.
        std::string symbol, date, value;  // the fields of the line
        // Written out by hand and not worked out from the fields, so that a mistake in reading
        // cannot slip into the expectation too.
        price gives;
    };
    // Beyond the plain forms, the rows try the edges: a leap day, the years 1400 and 9999, a
    // fraction with no whole number, one not in lowest terms (12 3/6 is 12.50) and blanks around a
    // price. The last row repeats the symbol and date of the first with another price, 1.50 after
    // 1.00, and both are expected; keep it after the first, as the order tells which is the later.
    const line_form forms[] = {
        // Dates.
        {"IBM", "2026-12-21", "1", {"IBM", "2026-12-21", "1.00"}},
        {"IBM", "2026/12/22", "2", {"IBM", "2026-12-22", "2.00"}},
        {"IBM", "20261223", "3", {"IBM", "2026-12-23", "3.00"}},
        {"IBM", "12/24/2026", "4", {"IBM", "2026-12-24", "4.00"}},
        {"IBM", "12/28/26", "5", {"IBM", "2026-12-28", "5.00"}},
        {"IBM", "1/5/27", "6", {"IBM", "2027-01-05", "6.00"}},
        {"IBM", "\"Jan 6 2027\"", "7", {"IBM", "2027-01-06", "7.00"}},
        {"IBM", "\"jan 7, 2027\"", "8", {"IBM", "2027-01-07", "8.00"}},
        {"IBM", "8-JAN-27", "9", {"IBM", "2027-01-08", "9.00"}},
        {"IBM", "11-Jan-2027", "10", {"IBM", "2027-01-11", "10.00"}},
        {"IBM", "12/31/69", "11", {"IBM", "1969-12-31", "11.00"}},
        {"IBM", "1/2/68", "12", {"IBM", "2068-01-02", "12.00"}},
        {"IBM", "2024-02-29", "13", {"IBM", "2024-02-29", "13.00"}},
        {"IBM", "1400-01-02", "14", {"IBM", "1400-01-02", "14.00"}},
        {"IBM", "9999-12-31", "15", {"IBM", "9999-12-31", "15.00"}},
        // Prices.
        {"KO", "2026-12-01", "150.25", {"KO", "2026-12-01", "150.25"}},
        {"KO", "2026-12-02", "150.259", {"KO", "2026-12-02", "150.259"}},
        {"KO", "2026-12-03", "150", {"KO", "2026-12-03", "150.00"}},
        {"KO", "2026-12-04", ".5", {"KO", "2026-12-04", "0.50"}},
        {"KO", "2026-12-07", "\"$1,234.50\"", {"KO", "2026-12-07", "1234.50"}},
        {"KO", "2026-12-08", "40 13/16", {"KO", "2026-12-08", "40.8125"}},
        {"KO", "2026-12-09", "13/16", {"KO", "2026-12-09", "0.8125"}},
        {"KO", "2026-12-10", "1/64", {"KO", "2026-12-10", "0.015625"}},
        {"KO", "2026-12-11", "12 2/3", {"KO", "2026-12-11", "12.666667"}},
        {"KO", "2026-12-14", "12 3/6", {"KO", "2026-12-14", "12.50"}},
        {"KO", "2026-12-15", "7 3/5", {"KO", "2026-12-15", "7.60"}},
        {"KO", "2026-12-16", " $ 12 1/3 ", {"KO", "2026-12-16", "12.333333"}},
        {"KO", "2026-12-17", "999999999999.99", {"KO", "2026-12-17", "999999999999.99"}},
        {"KO", "2026-12-18", "0.000001", {"KO", "2026-12-18", "0.000001"}},
        {"KO", "2026-12-21", "1/1048576", {"KO", "2026-12-21", "0.00000095367431640625"}},
        {"KO", "2026-12-22", "0.0001", {"KO", "2026-12-22", "0.0001"}},
        // Symbols: letters only, with a point, with digits, lower case.
        {"\"BRK.B\"", "2026-12-21", "1", {"BRK.B", "2026-12-21", "1.00"}},
        {"EXI5", "2026-12-21", "2", {"EXI5", "2026-12-21", "2.00"}},
        {"ge", "2026-12-21", "3", {"ge", "2026-12-21", "3.00"}},
        {"BF-B", "2026-12-21", "4", {"BF-B", "2026-12-21", "4.00"}},
        {"T", "2026-12-21", "5", {"T", "2026-12-21", "5.00"}},
        // A symbol and a date given twice.
        {"IBM", "2026-12-21", "1.5", {"IBM", "2026-12-21", "1.50"}},
    };
    // Content and prices start empty and are filled together below. The lines carry their symbols,
    // so the file's name gives none and named keeps its default of false.
    file_form form{"every date, price and symbol form", "forms.csv", "", {}, {}};
    for (const auto& f : forms) {
        // No header goes before the first row, so the order symbol, date, price has to be found
        // from the fields themselves.
        form.bytes += f.symbol + "," + f.date + "," + f.value + "\n";
        // One price for one line, added in the same pass: prices[i] belongs to line i + 1 of the
        // file, which helps to find the form behind a mismatch. A row that gives no price would
        // break this.
        form.prices.push_back(f.gives);
    }
    return form;
}

}  // namespace quote_forms
