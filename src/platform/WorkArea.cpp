/*
 * Works out which part of a monitor windows may use. freeArea takes the published areas when there
 * are any; otherwise it moves the monitor's four edges inward, strut by strut, each edge keeping
 * the innermost limit. Both ways fall back to the whole monitor when nothing is left. Right and
 * bottom are the last pixels inside, as QRect counts them.
 */
#include "platform/WorkArea.h"

#include <algorithm>

namespace vantora::WorkArea {

namespace {

// Both ranges include their ends, so sharing a single pixel counts as overlap.
bool spans(int start, int end, int from, int to)
{
    return start <= to && end >= from;
}

// The published area that covers most of the monitor.
QRect publishedArea(const QRect& monitor, const std::vector<QRect>& areas)
{
    QRect best;
    long long bestSize = 0;
    for (const QRect& area : areas) {
        const QRect common = area & monitor;
        // An area that misses the monitor has size 0 and is passed over; on a tie the earlier one
        // stays.
        if (const long long size = (long long)common.width() * common.height(); size > bestSize) {
            bestSize = size;
            best = common;
        }
    }
    return best.isEmpty() ? monitor : best;
}

} // namespace

QRect freeArea(const QRect& monitor, const Reservations& reserved, QSize root)
{
    if (!reserved.workAreas.empty())
        return publishedArea(monitor, reserved.workAreas);

    int left = monitor.left();
    int right = monitor.right();
    int top = monitor.top();
    int bottom = monitor.bottom();
    for (const Strut& s : reserved.struts) {
        if (s.thickness <= 0)
            continue;
        switch (s.edge) {
        case Strut::Edge::left:
            if (spans(s.start, s.end, monitor.top(), monitor.bottom()) && monitor.left() <= s.thickness - 1
                && s.thickness - 1 <= monitor.right())
                left = std::max(left, s.thickness);
            break;
        case Strut::Edge::right: {
            // With a root 3840 wide and a thickness of 40, inner is 3800, the panel's first
            // column: a monitor from 1920 to 3839 gets right = 3799, while one from 0 to 1919 does
            // not contain 3800 and keeps its edge.
            const int inner = root.width() - s.thickness;
            if (spans(s.start, s.end, monitor.top(), monitor.bottom()) && monitor.left() <= inner
                && inner <= monitor.right())
                right = std::min(right, inner - 1);
            break;
        }
        case Strut::Edge::top:
            if (spans(s.start, s.end, monitor.left(), monitor.right()) && monitor.top() <= s.thickness - 1
                && s.thickness - 1 <= monitor.bottom())
                top = std::max(top, s.thickness);
            break;
        case Strut::Edge::bottom: {
            const int inner = root.height() - s.thickness;
            if (spans(s.start, s.end, monitor.left(), monitor.right()) && monitor.top() <= inner
                && inner <= monitor.bottom())
                bottom = std::min(bottom, inner - 1);
            break;
        }
        }
    }
    // Panels that would leave nothing are not believed.
    if (left > right || top > bottom)
        return monitor;
    return QRect(QPoint(left, top), QPoint(right, bottom));
}

} // namespace vantora::WorkArea
