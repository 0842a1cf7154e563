#pragma once

#include "base/Geometry.h"

#include <QPointF>
#include <QRectF>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>

class QScreen;
class QWidget;

namespace vantora {

class FloatingSurface;

// The manufacturer numbers of a monitor, as its EDID gives them; all 0 when
// the monitor has none.
struct DisplayNumbers
{
    std::uint32_t vendor = 0;
    std::uint32_t model = 0;
    std::uint32_t serial = 0;

    friend bool operator==(const DisplayNumbers&, const DisplayNumbers&) = default;
};

// One attached display, with its frames in the global space (points, origin
// at the bottom-left of the primary display, y up) as the display list laid
// them out last.
class Screen
{
public:
    virtual ~Screen() = default;

    virtual QString name() const = 0;
    // The platform's identifier of the display; absent when it has none.
    virtual std::optional<std::uint32_t> displayNumber() const = 0;
    virtual DisplayNumbers numbers() const = 0;
    virtual Rect frame() const = 0;
    // All of the global space the display shows: beyond its frame only where
    // mirrored outputs of different sizes show it together.
    virtual Rect reach() const { return frame(); }
    // The frame without panels and docks that the desktop reserves.
    virtual Rect visibleFrame() const = 0;
    // The toolkit screen that windows for this display are placed on; null
    // for screens that exist only in tests.
    virtual QScreen* qtScreen() const = 0;

    // Conversions to and from the toolkit's coordinates over the whole desk
    // this display belongs to: where a window covering a rectangle of the
    // global space goes, and where a position the toolkit reports (an
    // event's) lies.
    virtual QRectF toToolkit(const Rect& global) const = 0;
    virtual Point fromToolkit(QPointF position) const = 0;

    // A floating surface on this display that shows content, which stays the
    // caller's and must outlive it.
    virtual std::unique_ptr<FloatingSurface> floatingSurface(QWidget& content, bool clickThrough) const = 0;
};

using ScreenPtr = std::shared_ptr<const Screen>;

} // namespace vantora
