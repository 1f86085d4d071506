// One table of the quote files that the programs reading prices by date
// (pricedb, pricechart) read, each small file written by us in one of the
// shapes in use, with the prices every program must take from it: the
// symbol, the date and the price as pricedb writes them, in input order.
#pragma once

#include <string>
#include <vector>

namespace quote_forms {

struct quote {
    std::string symbol;
    std::string date;   // YYYY-MM-DD
    std::string price;  // as written out: 150.25, 40.8125
};

struct form {
    const char* what;
    std::string name;               // the file's name
    std::string bytes;              // its content
    std::vector<std::string> args;  // options before the name (-s, -d)
    std::vector<quote> quotes;      // the prices it gives, in input order
};

inline const std::vector<form>& forms() {
    static const std::vector<form> table = {
        {"the suite's quote listing with fractions, and !PICKED's end marker",
         "!PICKED",
         "\"IBM\",\"12/21/26\",\"40 13/16\",\"+3/8\",\"810\"\r\n"
         "\"T\",\"12/21/26\",\"21 5/8\",\"+3/8\",\"988370\"\r\n"
         "\"IBM\",\"12/22/26\",\"41 1/64\",\"+3/8\",\"810\"\r\n"
         "\"ZZZZ\"\r\n",
         {},
         {{"IBM", "2026-12-21", "40.8125"},
          {"T", "2026-12-21", "21.625"},
          {"IBM", "2026-12-22", "41.015625"}}},
        {"plain CSV with the symbol first, under a header",
         "quotes.csv",
         "symbol,date,price\nIBM,2026-12-01,150.25\nIBM,2026-12-02,147.99\nKO,2026-12-01,63\n",
         {},
         {{"IBM", "2026-12-01", "150.25"},
          {"IBM", "2026-12-02", "147.99"},
          {"KO", "2026-12-01", "63.00"}}},
        {"plain CSV without a header, every date form",
         "dates.csv",
         "A,2026/12/01,1\nA,20261202,2\nA,12/3/2026,3\nA,Dec 4 2026,4\nA,\"Dec 7, 2026\",5\n"
         "A,8-Dec-26,6\nA,9-DEC-2026,7\n",
         {},
         {{"A", "2026-12-01", "1.00"},
          {"A", "2026-12-02", "2.00"},
          {"A", "2026-12-03", "3.00"},
          {"A", "2026-12-04", "4.00"},
          {"A", "2026-12-07", "5.00"},
          {"A", "2026-12-08", "6.00"},
          {"A", "2026-12-09", "7.00"}}},
        {"a daily-history download with the adjusted close, newest first",
         "ibm.us.csv",
         "Date,Open,High,Low,Close,Adj Close,Volume\n"
         "2026-12-21,150.25,152.00,150.00,151.5,149.33,1200\n"
         "2026-12-18,149.00,151.00,148.50,150.25,148.10,1000\n",
         {},
         {{"IBM", "2026-12-21", "151.50"}, {"IBM", "2026-12-18", "150.25"}}},
        {"a download without the adjusted close",
         "msft.csv",
         "Date,Open,High,Low,Close,Volume\r\n2026-12-18,1,2,0.5,1.70,100\r\n"
         "2026-12-21,1,2,0.5,1.75,100\r\n",
         {},
         {{"MSFT", "2026-12-18", "1.70"}, {"MSFT", "2026-12-21", "1.75"}}},
        {"timestamps, lower case",
         "ko.csv",
         "timestamp,open,high,low,close,volume\n2026-12-21,63.1,63.5,62.9,63.18,5000\n",
         {},
         {{"KO", "2026-12-21", "63.18"}}},
        {"close/last with dollars and MM/DD/YYYY, newest first",
         "ge.csv",
         "Date,Close/Last,Volume,Open,High,Low\n12/21/2026,$171.05,3000,$170.00,$172.00,$169.50\n"
         "12/18/2026,\"$1,170.50\",3000,$170.00,$172.00,$169.50\n",
         {},
         {{"GE", "2026-12-21", "171.05"}, {"GE", "2026-12-18", "1170.50"}}},
        {"a byte-order mark, and the header again after files were joined",
         "a.csv",
         "\xEF\xBB\xBF"
         "Date,Close\n2026-12-21,1.5\nDate,Close\n2026-12-22,.5\n",
         {},
         {{"A", "2026-12-21", "1.50"}, {"A", "2026-12-22", "0.50"}}},
        {"-s names the symbol of a file without a symbol column",
         "history.csv",
         "Date,Close\n2026-12-21,12 2/3\n",
         {"-s", "BRK.B"},
         {{"BRK.B", "2026-12-21", "12.666667"}}},
        {"-d dates a day's listing",
         "day.csv",
         "IBM,,150.25\nKO,,63.18\n",
         {"-d", "12/21/26"},
         {{"IBM", "2026-12-21", "150.25"}, {"KO", "2026-12-21", "63.18"}}},
    };
    return table;
}

}  // namespace quote_forms
