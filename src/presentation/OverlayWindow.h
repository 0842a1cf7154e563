#pragma once

#include "display/DisplayInfo.h"

#include <QColor>
#include <QWidget>

#include <memory>

namespace vantora {

class FloatingSurface;
class OverlayView;

// One identify overlay: a click-through window over the whole frame of its
// display, fully transparent and off screen when made. Where the desktop does
// not blend windows, only the card: a window of its size, cut to its shape.
class OverlayWindow : public QWidget
{
    Q_OBJECT

public:
    enum class Look { dimmed, cardAlone };

    OverlayWindow(const DisplayInfo& info, const QColor& accent, Look look = Look::dimmed);

    ~OverlayWindow() override;

    const OverlayView& view() const { return *view_; }
    FloatingSurface& surface() const { return *surface_; }

private:
    OverlayView* view_;
    // Shows this widget on the display, whose screen outlives it.
    ScreenPtr screen_;
    std::unique_ptr<FloatingSurface> surface_;
};

} // namespace vantora
