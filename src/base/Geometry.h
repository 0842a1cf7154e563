#pragma once

#include <algorithm>
#include <cmath>
#include <limits>

namespace vantora {

// Points and rectangles in the global space: origin at the bottom-left corner
// of the primary display, x to the right, y upward. A rectangle's origin is its
// bottom-left corner.

struct Point
{
    double x = 0;
    double y = 0;

    friend bool operator==(const Point&, const Point&) = default;
    friend Point operator+(Point a, Point b) { return {a.x + b.x, a.y + b.y}; }
    friend Point operator-(Point a, Point b) { return {a.x - b.x, a.y - b.y}; }
};

struct Size
{
    double width = 0;
    double height = 0;

    friend bool operator==(const Size&, const Size&) = default;
};

struct Rect
{
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;

    // The neutral start of a union, like CGRectNull.
    static constexpr Rect null()
    {
        return {std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity(), 0, 0};
    }
    bool isNull() const { return std::isinf(x) || std::isinf(y); }

    double minX() const { return x; }
    double maxX() const { return x + width; }
    double minY() const { return y; }
    double maxY() const { return y + height; }
    Point origin() const { return {x, y}; }
    Size size() const { return {width, height}; }
    Point center() const { return {x + width * 0.5, y + height * 0.5}; }

    // Left and top edges belong to the rectangle, right and bottom edges do
    // not: minX <= x < maxX and minY < y <= maxY.
    bool contains(Point p) const { return minX() <= p.x && p.x < maxX() && minY() < p.y && p.y <= maxY(); }

    Rect united(const Rect& other) const
    {
        if (isNull())
            return other;
        if (other.isNull())
            return *this;
        const double left = std::min(minX(), other.minX());
        const double bottom = std::min(minY(), other.minY());
        const double right = std::max(maxX(), other.maxX());
        const double top = std::max(maxY(), other.maxY());
        return {left, bottom, right - left, top - bottom};
    }

    // Straight-line distance from p to the nearest point of the rectangle; 0
    // inside and on the border.
    double distanceTo(Point p) const
    {
        const double dx = std::max({minX() - p.x, p.x - maxX(), 0.0});
        const double dy = std::max({minY() - p.y, p.y - maxY(), 0.0});
        return std::sqrt(dx * dx + dy * dy);
    }

    friend bool operator==(const Rect&, const Rect&) = default;
};

} // namespace vantora
