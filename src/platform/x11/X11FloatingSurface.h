#pragma once

#include "platform/FloatingSurface.h"
#include "platform/QtFloatingSurface.h"
#include "platform/x11/X11Connection.h"

#include <xcb/xproto.h>

#include <atomic>

class QWidget;

namespace vantora {

class Screen;

// A floating surface of the content's own window that also takes pictures
// of parts of it straight to the X server: one PutImage of the changed
// rectangle, without the toolkit's repaint and backing store in between.
class X11FloatingSurface final : public FloatingSurface
{
public:
    // The content and the connection stay the caller's and must outlive the
    // surface.
    X11FloatingSurface(QWidget& content, const Screen& screen, bool clickThrough, const X11Connection& x11);
    ~X11FloatingSurface() override;

    void setFrame(const Rect& frame) override { toolkit_.setFrame(frame); }
    void setClickThrough(bool through) override { toolkit_.setClickThrough(through); }
    void setTakesKeys(bool takes) override { toolkit_.setTakesKeys(takes); }
    void setOpacity(double opacity) override { toolkit_.setOpacity(opacity); }
    double opacity() const override { return toolkit_.opacity(); }
    double pixelRatio() const override { return toolkit_.pixelRatio(); }
    void show() override;
    void hide() override;

    bool presentsDirectly() const override { return shownWindow_ != XCB_WINDOW_NONE; }
    bool presentsFromAnyThread() const override { return true; }
    void present(const QImage& picture, QPoint at) override;
    void flushFrames() override;

private:
    // The graphics context for the content's window as it is now; false
    // where there is none to draw with.
    bool prepare(xcb_window_t window);
    void release();

    QtFloatingSurface toolkit_;
    QWidget& content_;
    X11Connection x11_;
    // The content's window while it is shown, for frames from another
    // thread, which must not ask the widget.
    std::atomic<xcb_window_t> shownWindow_ = XCB_WINDOW_NONE;
    // Used by whichever thread presents.
    xcb_window_t window_ = XCB_WINDOW_NONE;
    xcb_gcontext_t gc_ = XCB_NONE;
    std::uint8_t depth_ = 0;
    std::uint32_t maxRequestBytes_ = 0;
};

} // namespace vantora
