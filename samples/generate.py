#!/usr/bin/env python3
"""Make the bundled sample data of the portfolio suite.

Run once by hand (python3 samples/generate.py, from the project root or from
inside samples/); the output is committed. The generator draws from its own
seeded number generator, so every run writes byte-identical files on any
Python 3. Every line is ended CR LF, as the tools themselves write lines.

Files written beside this script:
  RORORUDA      ticker list, one stock name per line
  QUOTES.TXT    daily quote listing, about 3000 stocks, fractional prices
  HISTORY.TXT   ten trading days of eight portfolio stocks, same format
  HOLDINGS.TXT  holdings with purchase and current value columns
  quotes.csv    plain CSV as published today, decimal prices
  ibm.us.csv    a daily-history download of one stock, with a header
  holdings.journal  the holdings as a journal of purchases, for hledger
                and ledger, valued at the prices that pricedb keeps
  README        what each file is

The files describe one market: a stock's close on a date is the same in
every file that lists it (IBM's of 2026-12-21 is 40 13/16 in QUOTES.TXT,
HISTORY.TXT, quotes.csv and ibm.us.csv alike).
"""

import datetime
import os

OUT_DIR = os.path.dirname(os.path.abspath(__file__))
EOL = "\r\n"

QUOTE_DATE = datetime.date(2026, 12, 21)   # the listing's trading day, a Monday
QUOTE_COUNT = 3000
HISTORY_DAYS = 10
CSV_FIRST_DAY = datetime.date(2026, 12, 1)
CSV_DAYS = 15


class Lcg:
    """64-bit linear congruential generator (Knuth's MMIX constants).

    Used instead of the random module so that the sample bytes cannot change
    with the Python version.
    """

    def __init__(self, seed):
        self.state = seed & 0xFFFFFFFFFFFFFFFF

    def below(self, n):
        """A number from 0 to n - 1, taken from the high bits."""
        self.state = (self.state * 6364136223846793005
                      + 1442695040888963407) & 0xFFFFFFFFFFFFFFFF
        return ((self.state >> 33) * n) >> 31

    def between(self, low, high):
        return low + self.below(high - low + 1)

    def weighted(self, pairs):
        """Pick a value from (value, weight) pairs."""
        total = sum(weight for _, weight in pairs)
        pick = self.below(total)
        for value, weight in pairs:
            if pick < weight:
                return value
            pick -= weight
        raise AssertionError("weights exhausted")


RNG = Lcg(19261221)

# The user's portfolio as typed into the ticker list: mostly bare names, two
# written between double quotes, and one seven-letter name that the control
# list keeps as its first six letters, so that nothing is picked for it.
TICKER_LINES = [
    "IBM", "T", '"GE"', "XOM", "KO", "MRK", "DIS", "PG", "MMM", "CAT",
    "BA", "MO", '"JNJ"', "AA", "HON", "SILICON", "DD", "UTX", "WMT", "MCD",
]
NOT_LISTED = "SILICON"

# Stocks that are not in the portfolio but must be in the listing: ATT and GEN
# share letters with T and GE, B is the one-letter symbol of the CSV file.
EXTRA_NAMES = ["ATT", "GEN", "B"]

HISTORY_NAMES = ["CAT", "DIS", "GE", "IBM", "KO", "MMM", "T", "XOM"]

# One history stock is fixed by hand: it crosses 100 dollars (99 1/2 to
# 100 1/4), and has an equal price and a fall. Prices in 32nds of a dollar.
HISTORY_FIXED = {
    "MMM": [x * 4 for x in (783, 786, 786, 790, 796, 802, 808, 805, 811, 811)],
}

HOLDING_SHARES = [
    ("IBM", 100, datetime.date(2023, 3, 14)),
    ("T", 500, datetime.date(2021, 6, 1)),
    ("GE", 300, datetime.date(2022, 9, 20)),
    ("XOM", 200, datetime.date(2020, 11, 2)),
    ("KO", 400, datetime.date(2019, 1, 8)),
    ("MMM", 150, datetime.date(2024, 2, 27)),
    ("CAT", 120, datetime.date(2022, 4, 11)),
    ("DIS", 250, datetime.date(2023, 8, 30)),
    ("PG", 180, datetime.date(2021, 10, 5)),
    ("WMT", 300, datetime.date(2025, 5, 19)),
]

CSV_SYMBOLS = ["B", "GE", "IBM", "KO", "T"]
# B, the symbol outside the portfolio, is fixed by hand: it crosses 100
# dollars and holds one price for two days; its last is its close in the
# listing. Prices in 32nds of a dollar.
B_SERIES = [x * 4 for x in (778, 780, 775, 778, 785, 785, 790, 795, 793, 799,
                            802, 808, 805, 810, 815)]

# Letter weights that make the made-up names look like ticker symbols rather
# than noise: frequent letters often, Q X Z J rarely.
LETTER_WEIGHTS = [
    ("A", 9), ("B", 4), ("C", 6), ("D", 4), ("E", 8), ("F", 3), ("G", 3),
    ("H", 3), ("I", 6), ("J", 1), ("K", 2), ("L", 5), ("M", 5), ("N", 6),
    ("O", 6), ("P", 4), ("Q", 1), ("R", 6), ("S", 7), ("T", 6), ("U", 3),
    ("V", 2), ("W", 2), ("X", 1), ("Y", 2), ("Z", 1),
]
NAME_LENGTHS = [(1, 1), (2, 6), (3, 44), (4, 42), (5, 7)]


def trading_days(first, count):
    days = []
    day = first
    while len(days) < count:
        if day.weekday() < 5:
            days.append(day)
        day += datetime.timedelta(days=1)
    return days


def trading_days_ending(last, count):
    days = []
    day = last
    while len(days) < count:
        if day.weekday() < 5:
            days.append(day)
        day -= datetime.timedelta(days=1)
    return list(reversed(days))


def us_date(day):
    return day.strftime("%m/%d/%y")


def fraction_text(thirty_seconds):
    """Price text of a non-negative amount in 32nds: 123 3/8, 7, 3/8."""
    whole, rest = divmod(thirty_seconds, 32)
    if rest == 0:
        return str(whole)
    numerator, denominator = rest, 32
    while numerator % 2 == 0:
        numerator //= 2
        denominator //= 2
    fraction = "%d/%d" % (numerator, denominator)
    return fraction if whole == 0 else "%d %s" % (whole, fraction)


def change_text(thirty_seconds):
    """Change field: 0, +1/4, -1 1/8."""
    if thirty_seconds == 0:
        return "0"
    sign = "+" if thirty_seconds > 0 else "-"
    return sign + fraction_text(abs(thirty_seconds))


def random_name():
    """A made-up symbol; one letter three times running looks like noise."""
    while True:
        length = RNG.weighted(NAME_LENGTHS)
        name = "".join(RNG.weighted(LETTER_WEIGHTS) for _ in range(length))
        if not any(name[i] == name[i + 1] == name[i + 2]
                   for i in range(len(name) - 2)):
            return name


def listing_names():
    names = {line.strip('"') for line in TICKER_LINES}
    names.discard(NOT_LISTED)
    names.update(EXTRA_NAMES)
    while len(names) < QUOTE_COUNT:
        names.add(random_name())
    return sorted(names)


def random_price():
    """A price in 32nds: mostly below 100 dollars, a good share above."""
    band = RNG.weighted([("penny", 3), ("low", 42), ("mid", 33), ("high", 22)])
    if band == "penny":
        return fraction_part(RNG.weighted([(2, 1), (4, 2), (8, 4), (16, 2),
                                           (32, 1)]))
    if band == "low":
        whole = RNG.between(1, 19)
    elif band == "mid":
        whole = RNG.between(20, 99)
    else:
        whole = RNG.between(100, 480)
    denominator = RNG.weighted([(1, 20), (2, 15), (4, 25), (8, 30),
                                (16, 8), (32, 2)])
    return whole * 32 + (fraction_part(denominator) if denominator > 1 else 0)


def fraction_part(denominator):
    """A reduced fraction with this denominator, in 32nds."""
    numerator = 2 * RNG.below(denominator // 2) + 1
    return numerator * (32 // denominator)


def random_change(price):
    """Change from the day before, in 32nds; yesterday's price stays above 0."""
    change = 4 * RNG.weighted([(-3, 2), (-2, 4), (-1, 8), (0, 6), (1, 8),
                               (2, 4), (3, 2)])
    return change if change < price else 0


def random_volume():
    """Shares traded, in tens: mostly thousands, now and then a million."""
    low, high = RNG.weighted([((1, 99), 3), ((100, 9999), 6),
                              ((10000, 99999), 1)])
    return RNG.between(low, high) * 10


def history_prices(name):
    if name in HISTORY_FIXED:
        return HISTORY_FIXED[name]
    price = random_price()
    while price < 20 * 32:
        price = random_price()
    prices = [price]
    for _ in range(HISTORY_DAYS - 1):
        step = RNG.weighted([(-12, 2), (-8, 4), (-4, 6), (-2, 2), (0, 4),
                             (2, 2), (4, 6), (8, 4), (12, 2)])
        prices.append(prices[-1] + step)
    return prices


def quote_line(name, day, price, change, volume):
    fields = [name, us_date(day), fraction_text(price), change_text(change),
              str(volume)]
    return ",".join('"%s"' % field for field in fields)


def make_history():
    """Prices per history stock, and the history listing's lines."""
    days = trading_days_ending(QUOTE_DATE, HISTORY_DAYS)
    series = {name: history_prices(name) for name in HISTORY_NAMES}
    lines = []
    for name in HISTORY_NAMES:
        prices = series[name]
        for index, day in enumerate(days):
            change = prices[index] - prices[index - 1] if index else 0
            lines.append(quote_line(name, day, prices[index], change,
                                    random_volume()))
    check_history(series)
    return series, lines


def check_history(series):
    """The rise analysis must meet rises, equal prices, falls and a price
    that crosses 100 dollars in the sample."""
    moves = [later - earlier for prices in series.values()
             for earlier, later in zip(prices, prices[1:])]
    assert any(m > 0 for m in moves) and any(m < 0 for m in moves)
    assert any(m == 0 for m in moves)
    assert any(earlier < 100 * 32 <= later for prices in series.values()
               for earlier, later in zip(prices, prices[1:]))


def make_quotes(series):
    """Today's listing: the history stocks at their last history price, B
    at its own series' last."""
    lines = []
    prices = {}
    for name in listing_names():
        if name in series:
            price = series[name][-1]
            change = series[name][-1] - series[name][-2]
        else:
            price = random_price()
            change = random_change(price)
        if name == "B":
            # Drawn all the same, so that the stocks after B stay as they were.
            price, change = B_SERIES[-1], B_SERIES[-1] - B_SERIES[-2]
        prices[name] = price
        lines.append(quote_line(name, QUOTE_DATE, price, change,
                                random_volume()))
    return prices, lines


def make_holdings(prices):
    """Holdings with the purchase value in columns 28-33, the current value
    in columns 39-44; the current values come from today's listing.  The
    lines, and each holding's name, shares, day and cost."""
    lines = [
        "HOLDINGS AT CLOSE %s" % us_date(QUOTE_DATE),
        "%-7s%7s  %-8s   %6s     %6s" % ("Stock", "Shares", "Bought",
                                          "  Cost", " Value"),
    ]
    cost_total = value_total = 0
    holdings = []
    for name, shares, bought in HOLDING_SHARES:
        value = (shares * prices[name] + 16) // 32
        # Bought between 30 percent cheaper and 12 percent dearer.
        cost = value * RNG.between(700, 1120) // 1000
        cost_total += cost
        value_total += value
        assert 0 < cost <= 999999 and 0 < value <= 999999
        lines.append("%-7s%7d  %-8s   %6d     %6d"
                     % (name, shares, us_date(bought), cost, value))
        holdings.append((name, shares, bought, cost))
    assert value_total > cost_total, "the sample totals must show a gain"
    return lines, holdings


# The days before the history's first are drawn backwards from it, by a
# generator of their own, so that the other files stay as they were before
# the market was one.
MARKET_RNG = Lcg(20261208)
DOWNLOAD_DAYS = 35


def market_series(series):
    """Each stock's closes in 32nds, from the first trading day a file of
    them needs to QUOTE_DATE: the history's days, the days before drawn
    backwards."""
    market = {"B": B_SERIES}
    for name, days in (("GE", CSV_DAYS), ("IBM", DOWNLOAD_DAYS),
                       ("KO", CSV_DAYS), ("T", CSV_DAYS)):
        closes = list(series[name])
        while len(closes) < days:
            step = MARKET_RNG.weighted([(-8, 2), (-4, 5), (-2, 3), (0, 3),
                                        (2, 3), (4, 5), (8, 2)])
            closes.insert(0, max(closes[0] - step, 32))
        market[name] = closes
    return market


def decimal_text(thirty_seconds):
    """An amount in 32nds as an exact decimal, at least two decimals:
    40.8125, 93.125, 38.00."""
    whole, rest = divmod(thirty_seconds, 32)
    decimals = "%05d" % (rest * 3125)
    decimals = decimals.rstrip("0").ljust(2, "0")
    return "%d.%s" % (whole, decimals)


def make_csv(market):
    """Plain CSV: symbol first, ISO dates, the market's closes as decimals."""
    days = trading_days(CSV_FIRST_DAY, CSV_DAYS)
    assert days[-1] == QUOTE_DATE
    lines = ["symbol,date,price"]
    for symbol in CSV_SYMBOLS:
        for day, close in zip(days, market[symbol][-CSV_DAYS:]):
            lines.append("%s,%s,%s" % (symbol, day.isoformat(),
                                       decimal_text(close)))
    return lines


# The download's other columns draw from a generator of their own.
DOWNLOAD_RNG = Lcg(20261221)


def make_download(market):
    """A daily-history download as the common sites give it: a header that
    names the columns, one line per trading day in date order, decimal
    prices (the market's closes, exact), the close adjusted for dividends a
    little below the close."""
    lines = ["Date,Open,High,Low,Close,Adj Close,Volume"]
    closes = market["IBM"]
    days = trading_days_ending(QUOTE_DATE, DOWNLOAD_DAYS)
    before = closes[0]
    for day, close in zip(days, closes):
        opening = max(before + DOWNLOAD_RNG.between(-4, 4), 1)
        high = max(opening, close) + DOWNLOAD_RNG.between(0, 6)
        low = max(min(opening, close) - DOWNLOAD_RNG.between(0, 6), 1)
        adjusted = (close * 100 * 985 + 16000) // 32000  # cents
        volume = DOWNLOAD_RNG.between(2000, 9000) * 1000
        lines.append("%s,%s,%s,%s,%s,%s,%d" % (
            day.isoformat(), decimal_text(opening), decimal_text(high),
            decimal_text(low), decimal_text(close), cents_text(adjusted),
            volume))
        before = close
    return lines


def cents_text(cents):
    return "%d.%02d" % (cents // 100, cents % 100)


def make_holdings_journal(holdings):
    """The holdings as a journal for hledger and ledger: each bought at its
    cost on its day; valued at the prices that pricedb keeps in
    prices.journal, which it includes."""
    lines = [
        "; The holdings of HOLDINGS.TXT, each bought at its cost on its day.",
        "; Their value at the day's closes: pricedb -u prices.journal QUOTES.TXT,",
        "; then hledger -f holdings.journal bal -V -e 2026-12-22 Assets:Stocks",
        "include prices.journal",
        "commodity 1,000.00 USD",
        "",
    ]
    for name, shares, bought, cost in holdings:
        lines += [
            "%s Bought %s" % (bought.isoformat(), name),
            "    Assets:Stocks:%-4s  %4d %s @@ %d.00 USD" % (name, shares, name,
                                                          cost),
            "    Assets:Cash",
            "",
        ]
    return lines[:-1]


README_LINES = [
    "Sample data for the portfolio tools",
    "",
    "RORORUDA      Ticker list for listprep: one stock name per line, two",
    "              written between double quotes, and SILICON, which the",
    "              control list keeps as its first six letters, so nothing",
    "              is picked for it.",
    "QUOTES.TXT    Daily quote listing of 3000 stocks for winnower and",
    "              todecimal: \"name\",\"date\",\"price\",\"change\",\"volume\",",
    "              prices in dollars and fractions such as 12 3/8.",
    "HISTORY.TXT   Ten trading days of eight portfolio stocks in the same",
    "              format, grouped by stock in date order, for todecimal",
    "              and then risefind; MMM goes from 99 1/2 to 100 1/4.",
    "HOLDINGS.TXT  Holdings for gaintotal: purchase value in columns 28-33,",
    "              current value in columns 39-44.",
    "quotes.csv    Plain CSV as published today: symbol,date,price with",
    "              unquoted symbols and decimal prices, for winnower and",
    "              todecimal; B is not in the ticker list, T is.",
    "ibm.us.csv    A daily-history download of IBM as the common sites",
    "              give it: Date,Open,High,Low,Close,Adj Close,Volume,",
    "              for pricedb, which takes the symbol from the name.",
    "holdings.journal  The holdings of HOLDINGS.TXT as a journal of",
    "              purchases for hledger and ledger; it includes the",
    "              prices.journal that pricedb -u keeps.",
    "",
    "The files describe one market: a stock's close on a date is the same",
    "in every file that lists it, so the journal is valued at the figures",
    "that HOLDINGS.TXT shows.",
    "",
    "All lines end with CR LF, holdings.journal's with LF as the accounting",
    "tools write them. generate.py makes every file here (this one",
    "included) from a fixed seed; run it with python3 samples/generate.py",
    "from the project root, or python3 generate.py from inside samples/.",
    "The tools rewrite HOLDINGS.TXT in place, so run them on a copy.",
]


def write_lines(file_name, lines, eol=EOL):
    for line in lines:
        assert "\r" not in line and "\n" not in line
    with open(os.path.join(OUT_DIR, file_name), "wb") as out:
        out.write("".join(line + eol for line in lines).encode("ascii"))


def check_one_market(market, prices, series):
    """A stock's close on a date is the same in every file."""
    for name, closes in market.items():
        assert closes[-1] == prices[name], name
        if name in series:
            assert closes[-HISTORY_DAYS:] == series[name], name


def main():
    series, history = make_history()
    prices, quotes = make_quotes(series)
    market = market_series(series)
    check_one_market(market, prices, series)
    holding_lines, holdings = make_holdings(prices)
    write_lines("RORORUDA", TICKER_LINES)
    write_lines("QUOTES.TXT", quotes)
    write_lines("HISTORY.TXT", history)
    write_lines("HOLDINGS.TXT", holding_lines)
    write_lines("quotes.csv", make_csv(market))
    write_lines("ibm.us.csv", make_download(market))
    write_lines("holdings.journal", make_holdings_journal(holdings), "\n")
    write_lines("README", README_LINES)


if __name__ == "__main__":
    main()
