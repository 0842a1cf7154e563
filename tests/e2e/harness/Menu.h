#pragma once

#include "XClient.h"

#include <ostream>
#include <utility>
#include <vector>

namespace vantora::e2e {

// A horizontal band of a popup menu as it appears on screen: an item's line
// (check box, title, shortcut, submenu arrow) or a separator. Coordinates are
// relative to the menu image.
struct MenuRow
{
    int top = 0;
    int bottom = 0; // exclusive
    // Runs of columns with ink, left to right; gaps narrower than a few
    // characters are bridged, so a title with its check box is one run and a
    // shortcut or a submenu arrow in the right-hand column is another.
    std::vector<std::pair<int, int>> runs; // first and last column
    bool separator = false;
    bool highlighted = false; // drawn on a background of its own

    int centerY() const { return (top + bottom) / 2; }
    int inkLeft() const { return runs.empty() ? 0 : runs.front().first; }
    int inkRight() const { return runs.empty() ? 0 : runs.back().second; }
};

// Splits a menu's picture into its rows, top to bottom. Works from pixels
// alone, so it reads any toolkit's menu without asking the program.
std::vector<MenuRow> menuRows(const Image& menu);

// Whether an item's row shows a key shortcut: a separate run of text at
// least minWidth wide to the right of the title (a submenu arrow is
// narrower).
bool showsShortcut(const MenuRow& row, int minWidth = 40);

std::ostream& operator<<(std::ostream& out, const MenuRow& row);

} // namespace vantora::e2e
