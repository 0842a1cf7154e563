#pragma once

#include "display/DisplayInfo.h"

#include <QColor>
#include <QWidget>

#include <memory>

namespace vantora {

class FloatingSurface;
class OverlayView;

// One identify overlay: a click-through window over the whole frame of its
// display, fully transparent and off screen when made.
class OverlayWindow : public QWidget
{
    Q_OBJECT

public:
    OverlayWindow(const DisplayInfo& info, const QColor& accent);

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
