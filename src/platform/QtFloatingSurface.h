#pragma once

#include "platform/FloatingSurface.h"

#include <Qt>

class QWidget;

namespace vantora {

class Screen;

// A floating surface made of the content's own top-level window, through the
// toolkit alone. A window system adds the flags that keep such a window out
// of its window manager's hands.
class QtFloatingSurface final : public FloatingSurface
{
public:
    // The content stays the caller's and must outlive the surface.
    QtFloatingSurface(QWidget& content, const Screen& screen, bool clickThrough, Qt::WindowFlags windowSystemFlags = {});

    void setFrame(const Rect& frame) override;
    void setClickThrough(bool through) override;
    void setTakesKeys(bool takes) override;
    void setOpacity(double opacity) override;
    double opacity() const override;
    void show() override;
    void hide() override;
    double pixelRatio() const override;

private:
    QWidget& content_;
    const Screen& screen_;
    bool takesKeys_ = false;
};

} // namespace vantora
