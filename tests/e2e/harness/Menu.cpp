/*
 * Finds the rows of a menu in its picture. Each pixel line is first classified by its most
 * frequent colour and its ink; neighbouring lines that hold either are then joined into a row, and
 * the row's ink columns into runs. Lines that show neither separate the rows.
 */
#include "Menu.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <tuple>

namespace vantora::e2e {

namespace {

constexpr int frame = 2;      // the menu's own border, left out
// The comparisons are strict: a pixel 16 off in each of the three channels sums to 48 and is not
// ink yet.
constexpr int threshold = 48; // summed channel difference that counts as ink
constexpr int bridge = 12;    // widest gap inside one run

int distance(const Rgb& a, const Rgb& b)
{
    return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b);
}

// The most frequent colour in columns x0 up to but not including x1; on a tie the colour that
// reached the count first stays.
Rgb rowMode(const Image& image, int y, int x0, int x1)
{
    std::map<std::tuple<int, int, int>, int> counts;
    std::pair<std::tuple<int, int, int>, int> best{{}, 0};
    for (int x = x0; x < x1; ++x) {
        const Rgb& p = image.at(x, y);
        const auto key = std::make_tuple(p.r, p.g, p.b);
        if (const int n = ++counts[key]; n > best.second)
            best = {key, n};
    }
    return {std::get<0>(best.first), std::get<1>(best.first), std::get<2>(best.first)};
}

} // namespace

std::ostream& operator<<(std::ostream& out, const MenuRow& row)
{
    out << (row.separator ? "separator" : row.highlighted ? "highlighted item" : "item") << " y " << row.top << ".."
        << row.bottom << " ink";
    for (const auto& [first, last] : row.runs)
        out << ' ' << first << ".." << last;
    return out;
}

std::vector<MenuRow> menuRows(const Image& menu)
{
    std::vector<MenuRow> rows;
    if (menu.width <= 2 * frame || menu.height <= 2 * frame)
        return rows;
    const Rgb background = menu.dominant();
    const int x0 = frame, x1 = menu.width - frame;

    struct Line
    {
        bool own = false; // a background of its own (highlight, separator)
        std::vector<bool> ink;
        bool any = false;
    };
    // Sized for the full height so that y is the index; the border lines are left unfilled and
    // never read.
    std::vector<Line> lines(std::size_t(menu.height));
    for (int y = frame; y < menu.height - frame; ++y) {
        Line& line = lines[std::size_t(y)];
        const Rgb mode = rowMode(menu, y, x0, x1);
        line.own = distance(mode, background) > threshold;
        line.ink.assign(std::size_t(menu.width), false);
        for (int x = x0; x < x1; ++x) {
            // Ink differs from the menu's background and from the row's own,
            // so the rounded corners of a highlight are not taken for text.
            const Rgb& p = menu.at(x, y);
            if (distance(p, background) > threshold && distance(p, mode) > threshold) {
                line.ink[std::size_t(x)] = true;
                line.any = true;
            }
        }
    }

    const auto busy = [&](int y) { return lines[std::size_t(y)].own || lines[std::size_t(y)].any; };
    for (int y = frame; y < menu.height - frame;) {
        if (!busy(y)) {
            ++y;
            continue;
        }
        MenuRow row;
        row.top = y;
        std::vector<bool> columns(std::size_t(menu.width), false);
        int ownLines = 0;
        for (; y < menu.height - frame && busy(y); ++y) {
            const Line& l = lines[std::size_t(y)];
            ownLines += l.own ? 1 : 0;
            for (int x = x0; x < x1; ++x)
                columns[std::size_t(x)] = columns[std::size_t(x)] || l.ink[std::size_t(x)];
        }
        row.bottom = y;
        const int height = row.bottom - row.top;
        row.separator = height <= 3;
        // More than half of the lines need a background of their own: 11 of 20 make a highlight,
        // 10 do not.
        row.highlighted = !row.separator && ownLines * 2 > height;
        for (int x = x0; x < x1; ++x) {
            if (!columns[std::size_t(x)])
                continue;
            // After a run ending at column 30, ink at column 42 extends it, while ink at 43 starts
            // a new run.
            if (!row.runs.empty() && x - row.runs.back().second <= bridge)
                row.runs.back().second = x;
            else
                row.runs.emplace_back(x, x);
        }
        // A separator's own colour is its line's most frequent one, so it may hold no ink; it gets
        // the full width instead, 2..197 in an image 200 wide.
        if (row.separator)
            row.runs = {{x0, x1 - 1}};
        rows.push_back(row);
    }
    return rows;
}

bool showsShortcut(const MenuRow& row, int minWidth)
{
    // Both ends of a run are inclusive, hence the + 1: 100..139 is 40 columns wide and passes at
    // the default.
    return !row.separator && row.runs.size() >= 2 && row.runs.back().second - row.runs.back().first + 1 >= minWidth;
}

} // namespace vantora::e2e
