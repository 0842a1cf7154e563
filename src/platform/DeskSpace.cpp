/*
 * Turns the screens' device-pixel layout into one layout in points, then converts rectangles and
 * positions between device pixels, toolkit coordinates and the global space. The constructor does
 * all the placing: it walks outward from display 0, whose corner stays at (0, 0), and fixes each
 * display's top-left corner and size with y down. The conversions only read that result. They
 * choose a display, by index or by position, take the offset from its corner, scale it if it is in
 * device pixels, and flip y against the primary display's height.
 */
#include "platform/DeskSpace.h"

#include <algorithm>
#include <deque>
#include <limits>

namespace vantora {

namespace {

int right(const QRect& r)
{
    // QRect::right() is x + width - 1 for integer rectangles, so touching displays would never
    // compare equal with it; this is the edge just past the last pixel.
    return r.x() + r.width();
}

int bottom(const QRect& r)
{
    return r.y() + r.height();
}

bool overlap(int firstStart, int firstEnd, int secondStart, int secondEnd)
{
    // Strict, so ranges that meet only at an end do not overlap: two displays touching at a corner
    // are not neighbours.
    return std::min(firstEnd, secondEnd) > std::max(firstStart, secondStart);
}

bool sideBySide(const QRect& a, const QRect& b)
{
    return (a.x() == right(b) || right(a) == b.x()) && overlap(a.y(), bottom(a), b.y(), bottom(b));
}

bool aboveOrBelow(const QRect& a, const QRect& b)
{
    return (a.y() == bottom(b) || bottom(a) == b.y()) && overlap(a.x(), right(a), b.x(), right(b));
}

// Half-open, like pixels: the right and bottom edges are outside.
bool holds(const QRectF& r, QPointF p)
{
    return p.x() >= r.left() && p.x() < r.left() + r.width() && p.y() >= r.top() && p.y() < r.top() + r.height();
}

double distanceSquared(const QRectF& r, QPointF p)
{
    const double dx = std::max({r.left() - p.x(), p.x() - (r.left() + r.width()), 0.0});
    const double dy = std::max({r.top() - p.y(), p.y() - (r.top() + r.height()), 0.0});
    return dx * dx + dy * dy;
}

double distanceSquared(const QRect& a, const QRect& b)
{
    // Each term is the gap on one side, negative when there is none, so the zero makes overlapping
    // or touching rectangles count as distance 0 on this axis.
    const double dx = std::max({a.x() - right(b), b.x() - right(a), 0});
    const double dy = std::max({a.y() - bottom(b), b.y() - bottom(a), 0});
    return dx * dx + dy * dy;
}

// The index of the rectangle that holds p, else of the one nearest to it.
template<typename Rects>
std::size_t pick(std::size_t count, Rects rectOf, QPointF p)
{
    // With a count of 0 this index would be returned too, so callers handle an empty desk first.
    // Where rectangles overlap, the lowest index wins.
    std::size_t best = 0;
    double bestDistance = std::numeric_limits<double>::infinity();
    for (std::size_t i = 0; i < count; ++i) {
        const QRectF r = rectOf(i);
        if (holds(r, p))
            return i;
        if (const double d = distanceSquared(r, p); d < bestDistance) {
            bestDistance = d;
            best = i;
        }
    }
    return best;
}

} // namespace

DeskSpace::DeskSpace(std::vector<DeviceScreen> screens)
{
    placed_.reserve(screens.size());
    for (DeviceScreen& screen : screens) {
        // A scale of zero or less becomes 1, and is stored back below, because every conversion
        // divides by it.
        const double scale = screen.scale > 0 ? screen.scale : 1;
        screen.scale = scale;
        const QSizeF size(screen.device.width() / scale, screen.device.height() / scale);
        placed_.push_back({std::move(screen), QPointF(), size});
    }
    if (placed_.empty())
        return;
    primaryHeight_ = placed_.front().size.height();

    std::vector<bool> done(placed_.size(), false);
    std::deque<std::size_t> from{0};
    done[0] = true;
    std::size_t left = placed_.size() - 1;
    while (left > 0) {
        while (!from.empty()) {
            // Refers into placed_, not the queue, so it outlives the pop; placed_ must not grow
            // during this loop.
            const Placed& neighbour = placed_[from.front()];
            from.pop_front();
            for (std::size_t i = 0; i < placed_.size(); ++i) {
                const QRect& device = placed_[i].screen.device;
                // The first placed neighbour that touches a display settles its position; others
                // touching it later do not move it.
                if (done[i] || !(sideBySide(device, neighbour.screen.device) || aboveOrBelow(device, neighbour.screen.device)))
                    continue;
                placeAgainst(i, neighbour);
                done[i] = true;
                --left;
                from.push_back(i);
            }
        }
        // A display apart from the rest (or over another one, as a mirror):
        // its device offset from the nearest placed display, in that one's
        // scale.
        const auto apart = std::find(done.begin(), done.end(), false);
        if (apart == done.end())
            break;
        const auto index = std::size_t(apart - done.begin());
        const Placed& nearest = placed_[nearestPlaced(placed_[index].screen.device, done)];
        // Corner to corner, not the gap between edges: beside a 3840 pixel wide primary at scale
        // 2, a display starting at x = 4000 lands at 2000 points, 80 past the primary's right edge
        // at 1920.
        const QPoint offset = placed_[index].screen.device.topLeft() - nearest.screen.device.topLeft();
        placed_[index].topLeft = nearest.topLeft + QPointF(offset) / nearest.screen.scale;
        done[index] = true;
        --left;
        // Queued like the others, so displays touching this one are joined to it before another
        // separate one is looked for.
        from.push_back(index);
    }
}

void DeskSpace::placeAgainst(std::size_t index, const Placed& neighbour)
{
    const Placed& self = placed_[index];
    const QRect& s = self.screen.device;
    const QRect& n = neighbour.screen.device;
    // Along the shared edge the two are joined where its stretch starts, so
    // the pointer crosses there without a jump.
    const auto along = [&](int selfStart, int neighbourStart, double neighbourPosition) {
        // The shared stretch starts at the later of the two starts. With a neighbour at 0 in scale
        // 2 and this display at 540 in scale 1, start is 540 and the result 0 + 540 / 2 - 0 = 270.
        // With this display at -200, start is 0 and the result -200.
        const int start = std::max(selfStart, neighbourStart);
        return neighbourPosition + (start - neighbourStart) / neighbour.screen.scale
            - (start - selfStart) / self.screen.scale;
    };
    // The caller has checked that the two touch, so whatever is not side by side is above or
    // below.
    if (sideBySide(s, n)) {
        const double x = s.x() == right(n) ? neighbour.topLeft.x() + neighbour.size.width()
                                           : neighbour.topLeft.x() - self.size.width();
        placed_[index].topLeft = {x, along(s.y(), n.y(), neighbour.topLeft.y())};
    } else {
        const double y = s.y() == bottom(n) ? neighbour.topLeft.y() + neighbour.size.height()
                                            : neighbour.topLeft.y() - self.size.height();
        placed_[index].topLeft = {along(s.x(), n.x(), neighbour.topLeft.x()), y};
    }
}

std::size_t DeskSpace::nearestPlaced(const QRect& device, const std::vector<bool>& done) const
{
    std::size_t best = 0;
    double bestDistance = std::numeric_limits<double>::infinity();
    for (std::size_t i = 0; i < placed_.size(); ++i) {
        // Unplaced displays still have a zero corner and cannot serve as a reference. The primary
        // is done from the start, so there is a candidate.
        if (!done[i])
            continue;
        if (const double d = distanceSquared(placed_[i].screen.device, device); d < bestDistance) {
            bestDistance = d;
            best = i;
        }
    }
    return best;
}

Rect DeskSpace::frame(std::size_t screen) const
{
    const Placed& p = placed_.at(screen);
    // The global origin of a rectangle is its bottom-left corner, hence top plus height before the
    // flip: with a primary 1080 high, a display of the same height whose top is at 270 gets y =
    // 1080 - 1350 = -270.
    return {p.topLeft.x(), primaryHeight_ - (p.topLeft.y() + p.size.height()), p.size.width(), p.size.height()};
}

Rect DeskSpace::fromDevice(std::size_t screen, const QRect& device) const
{
    const Placed& p = placed_.at(screen);
    // Device rectangles are relative to the root window, so the display's own device origin comes
    // off before scaling.
    const QPointF topLeft = p.topLeft + QPointF(device.topLeft() - p.screen.device.topLeft()) / p.screen.scale;
    const double width = device.width() / p.screen.scale;
    const double height = device.height() / p.screen.scale;
    return {topLeft.x(), primaryHeight_ - (topLeft.y() + height), width, height};
}

Point DeskSpace::fromDevice(QPoint device) const
{
    if (placed_.empty())
        return {double(device.x()), double(device.y())};
    const Placed& p = placed_[pick(placed_.size(), [this](std::size_t i) { return QRectF(placed_[i].screen.device); },
                                   QPointF(device))];
    // A position outside the chosen display is not clamped to it; it carries on past the edge in
    // that display's scale.
    return toGlobal(p.topLeft + QPointF(device - p.screen.device.topLeft()) / p.screen.scale);
}

Point DeskSpace::fromToolkit(QPointF position) const
{
    if (placed_.empty())
        return {position.x(), position.y()};
    const Placed& p = placed_[pick(placed_.size(), [this](std::size_t i) { return QRectF(placed_[i].screen.toolkit); },
                                   position)];
    // Not divided by the scale: within a screen the toolkit already counts in points, and only its
    // origin differs.
    return toGlobal(p.topLeft + (position - QPointF(p.screen.toolkit.topLeft())));
}

QRectF DeskSpace::toToolkit(const Rect& global) const
{
    // With y up, the top edge is the one at maxY.
    const QPointF topLeft = toDesk({global.minX(), global.maxY()});
    if (placed_.empty())
        return {topLeft, QSizeF(global.width, global.height)};
    const QPointF centre = topLeft + QPointF(global.width / 2, global.height / 2);
    const Placed& p = placed_[pick(placed_.size(), [this](std::size_t i) { return QRectF(placed_[i].topLeft, placed_[i].size); },
                                   centre)];
    // One display places the whole rectangle, even a part reaching over another, so the window
    // keeps its size in points.
    return {QPointF(p.screen.toolkit.topLeft()) + (topLeft - p.topLeft), QSizeF(global.width, global.height)};
}

} // namespace vantora
