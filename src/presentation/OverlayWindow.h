#pragma once

#include "display/DisplayInfo.h"

#include <QColor>
#include <QWidget>

namespace vantora {

class OverlayView;

// One identify overlay: a click-through window over the whole frame of its
// display, fully transparent and off screen when made.
class OverlayWindow : public QWidget
{
    Q_OBJECT

public:
    OverlayWindow(const DisplayInfo& info, const QColor& accent);

    const OverlayView& view() const { return *view_; }

private:
    OverlayView* view_;
};

} // namespace vantora
