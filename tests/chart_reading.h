// pricechart's SVG read back as a reader of the file finds it: the panels,
// each with its plot area (where its axes meet), its tick labels, its lines,
// dots and marks, and the box of every text, counted at 0.65 of the font
// size a character, as the chart promises room for them.  The tests check
// the chart against these, never against a copy of its arithmetic.
#pragma once

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace chart_reading {

struct point {
    double x, y;
};
using polyline = std::vector<point>;

// In the panel's coordinates: x from the left edge, y from the panel's top.
struct text_box {
    std::string text, group;  // the class of the group it stands in, or ""
    double x, y, size;
    double left, right, top, bottom;
};

struct tick {
    std::string label;
    double at;  // y of a value tick, x of a date tick
};

struct stroke {
    std::string kind, colour;  // class: "line", "rises"; its stroke colour
    std::vector<polyline> parts;
};

struct panel {
    double top = 0;  // in the chart
    double left = 0, right = 0, plot_top = 0, plot_bottom = 0;
    bool has_axes = false;
    std::vector<tick> value_ticks, date_ticks;
    std::vector<stroke> lines;  // class "line" and "rises", in drawing order
    std::vector<point> dots;
    std::vector<polyline> marks;
    std::vector<polyline> zero;  // the 0 % line
    std::vector<text_box> texts;
};

struct chart {
    double width = 0, height = 0;
    std::string title, description;
    std::vector<panel> panels;
};

inline std::string unescaped(const std::string& s) {
    static const std::pair<const char*, const char*> entities[] = {
        {"&amp;", "&"}, {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&#39;", "'"}};
    std::string out;
    for (size_t i = 0; i < s.size();) {
        bool replaced = false;
        for (auto [entity, character] : entities)
            if (s.compare(i, std::string(entity).size(), entity) == 0) {
                out += character;
                i += std::string(entity).size();
                replaced = true;
                break;
            }
        if (!replaced)
            out += s[i++];
    }
    return out;
}

inline int characters(const std::string& text) {
    int n = 0;
    for (unsigned char c : text)
        n += (c & 0xC0) != 0x80;
    return n;
}

// The subpaths of a path's d: M, L, H, V, their relative forms and z.
inline std::vector<polyline> path_parts(const std::string& d) {
    std::vector<polyline> parts;
    point at{0, 0}, start{0, 0};
    char command = 'M';
    const char* p = d.c_str();
    auto skip = [&] {
        while (*p == ' ' || *p == ',')
            ++p;
    };
    auto number = [&] {
        skip();
        char* end = nullptr;
        double v = std::strtod(p, &end);
        p = end;
        return v;
    };
    for (skip(); *p != '\0'; skip()) {
        if (std::isalpha(static_cast<unsigned char>(*p)))
            command = *p++;
        bool relative = std::islower(static_cast<unsigned char>(command));
        switch (std::toupper(static_cast<unsigned char>(command))) {
            case 'M': {
                double x = number(), y = number();
                at = relative ? point{at.x + x, at.y + y} : point{x, y};
                start = at;
                parts.push_back({at});
                command = relative ? 'l' : 'L';  // further pairs are lines
                continue;
            }
            case 'L': {
                double x = number(), y = number();
                at = relative ? point{at.x + x, at.y + y} : point{x, y};
                break;
            }
            case 'H': {
                double x = number();
                at.x = relative ? at.x + x : x;
                break;
            }
            case 'V': {
                double y = number();
                at.y = relative ? at.y + y : y;
                break;
            }
            case 'Z':
                at = start;
                break;
            default:
                return parts;  // no other command is drawn
        }
        if (parts.empty())
            parts.push_back({});
        parts.back().push_back(at);
    }
    return parts;
}

inline std::map<std::string, std::string> attributes_of(const std::string& tag) {
    std::map<std::string, std::string> a;
    for (size_t i = tag.find(' '); i != std::string::npos && i < tag.size();) {
        size_t equals = tag.find("=\"", i);
        if (equals == std::string::npos)
            break;
        size_t name_start = tag.find_last_of(' ', equals) + 1;
        size_t end = tag.find('"', equals + 2);
        a[tag.substr(name_start, equals - name_start)] = tag.substr(equals + 2, end - equals - 2);
        i = end + 1;
    }
    return a;
}

inline chart read(const std::string& svg) {
    chart c;
    std::vector<std::map<std::string, std::string>> groups;
    auto inherited = [&](const std::string& name, const std::string& fallback) {
        for (auto g = groups.rbegin(); g != groups.rend(); ++g)
            if (g->count(name))
                return g->at(name);
        return fallback;
    };
    for (size_t at = svg.find('<'); at != std::string::npos; at = svg.find('<', at + 1)) {
        size_t end = svg.find('>', at);
        std::string tag = svg.substr(at + 1, end - at - 1);
        std::string name = tag.substr(0, tag.find_first_of(" /", 1));
        auto a = attributes_of(tag);
        std::string content = unescaped(svg.substr(end + 1, svg.find('<', end) - end - 1));
        if (name == "svg") {
            c.width = std::atof(a["width"].c_str());
            c.height = std::atof(a["height"].c_str());
        } else if (name == "title") {
            c.title = content;
        } else if (name == "desc") {
            c.description = content;
        } else if (name == "g") {
            if (a.count("transform")) {
                panel p;
                p.top = std::atof(a["transform"].substr(a["transform"].find(' ') + 1).c_str());
                c.panels.push_back(p);
            }
            groups.push_back(a);
        } else if (name == "/g") {
            groups.pop_back();
        } else if (!c.panels.empty()) {
            panel& p = c.panels.back();
            std::string kind = a.count("class") ? a["class"] : "";
            if (name == "path" && kind == "axes") {
                auto parts = path_parts(a["d"]);
                p.left = parts[0][0].x;
                p.plot_top = parts[0][0].y;
                p.plot_bottom = parts[0][1].y;
                p.right = parts[0][2].x;
                p.has_axes = true;
            } else if (name == "path" && (kind == "line" || kind == "rises")) {
                p.lines.push_back({kind, a["stroke"], path_parts(a["d"])});
            } else if (name == "path" && kind == "marks") {
                p.marks = path_parts(a["d"]);
            } else if (name == "path" && kind == "zero") {
                p.zero = path_parts(a["d"]);
            } else if (name == "circle" && kind == "line") {
                p.dots.push_back({std::atof(a["cx"].c_str()), std::atof(a["cy"].c_str())});
            } else if (name == "text") {
                text_box b;
                b.text = content;
                b.group = inherited("class", "");
                b.x = std::atof(a["x"].c_str());
                b.y = std::atof(a["y"].c_str());
                b.size = std::atof(
                    (a.count("font-size") ? a["font-size"] : inherited("font-size", "16")).c_str());
                std::string anchor =
                    a.count("text-anchor") ? a["text-anchor"] : inherited("text-anchor", "start");
                double w = characters(b.text) * 0.65 * b.size;
                b.left = anchor == "end" ? b.x - w : anchor == "middle" ? b.x - w / 2 : b.x;
                b.right = b.left + w;
                b.top = b.y - 0.8 * b.size;
                b.bottom = b.y + 0.25 * b.size;
                p.texts.push_back(b);
                if (b.group == "value-ticks")
                    p.value_ticks.push_back({b.text, b.y});
                else if (b.group == "date-ticks")
                    p.date_ticks.push_back({b.text, b.x});
            }
        }
    }
    return c;
}

// The value a tick's label gives: "$1,234.50", "1,234.50 EUR", "+20%", "-2.5%".
inline double label_value(const std::string& label) {
    std::string digits;
    for (char ch : label)
        if ((ch >= '0' && ch <= '9') || ch == '.' || ch == '-')
            digits += ch;
    return std::atof(digits.c_str());
}

// Whether a tick's value is 1, 2 or 5 times a power of ten, as on a log axis.
inline bool is_one_two_five(double v) {
    double exponent = std::floor(std::log10(v) + 1e-9);
    double mantissa = v / std::pow(10.0, exponent);
    for (double m : {1.0, 2.0, 5.0})
        if (std::fabs(mantissa - m) < 1e-6)
            return true;
    return false;
}

// The vertices of a panel's line strokes, each once, from left to right.
inline std::vector<point> vertices(const panel& p) {
    std::vector<point> all;
    for (const stroke& s : p.lines)
        for (const polyline& part : s.parts)
            for (point v : part) {
                bool seen = false;
                for (point w : all)
                    seen = seen || (std::fabs(w.x - v.x) < 0.005 && std::fabs(w.y - v.y) < 0.005);
                if (!seen)
                    all.push_back(v);
            }
    std::stable_sort(all.begin(), all.end(), [](point a, point b) { return a.x < b.x; });
    return all;
}

}  // namespace chart_reading
