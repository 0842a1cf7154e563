/*
 * Leaves the window to toolkit_ and adds a short path for pictures: present converts the image,
 * has prepare find or renew the graphics context, and queues the rows as PutImage requests;
 * flushFrames sends what is still buffered. show and hide set and clear the atomic window id that
 * present goes by. The context is kept until another window id turns up.
 */
#include "platform/x11/X11FloatingSurface.h"

#include "platform/x11/X11Reply.h"

#include <QImage>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace vantora {

X11FloatingSurface::X11FloatingSurface(QWidget& content, const Screen& screen, bool clickThrough,
                                       const X11Connection& x11)
    : toolkit_(content, screen, clickThrough, Qt::X11BypassWindowManagerHint)
    , content_(content)
    , x11_(x11)
{
    // Bytes, less the request's header; the length is counted in words.
    maxRequestBytes_ = xcb_get_maximum_request_length(x11_.connection) * 4 - 64;
}

X11FloatingSurface::~X11FloatingSurface()
{
    release();
}

void X11FloatingSurface::release()
{
    if (gc_ != XCB_NONE)
        xcb_free_gc(x11_.connection, gc_);
    gc_ = XCB_NONE;
    window_ = XCB_WINDOW_NONE;
}

void X11FloatingSurface::show()
{
    toolkit_.show();
    // internalWinId gives 0 rather than creating a window, so it is asked after the toolkit has
    // shown the content.
    shownWindow_ = xcb_window_t(content_.internalWinId());
}

void X11FloatingSurface::hide()
{
    // Cleared first, so that a frame beginning from now on is dropped.
    shownWindow_ = XCB_WINDOW_NONE;
    toolkit_.hide();
}

void X11FloatingSurface::flushFrames()
{
    xcb_flush(x11_.connection);
}

bool X11FloatingSurface::prepare(xcb_window_t window)
{
    // A window refused for its depth is remembered with no context, so its geometry is not asked
    // for again at every frame.
    if (window == window_)
        return gc_ != XCB_NONE;
    release();
    xcb_connection_t* c = x11_.connection;
    auto geometry = x11Reply(xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr));
    window_ = window;
    // Pictures are 32 bits a pixel, as the window's format is for depth 24
    // and 32 alike; anything else is left to the toolkit.
    if (!geometry || (geometry->depth != 24 && geometry->depth != 32))
        return false;
    depth_ = geometry->depth;
    gc_ = xcb_generate_id(c);
    xcb_create_gc(c, gc_, window, 0, nullptr);
    return true;
}

void X11FloatingSurface::present(const QImage& picture, QPoint at)
{
    const xcb_window_t window = shownWindow_;
    if (window == XCB_WINDOW_NONE || picture.isNull() || !prepare(window))
        return;
    const QImage image = picture.format() == QImage::Format_ARGB32_Premultiplied
        ? picture
        : picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const double ratio = image.devicePixelRatio();
    // The position is scaled to the picture's pixels: at a ratio of 1.5, an x of 11 becomes 16.5
    // and rounds to 17.
    const int x = int(std::lround(at.x() * ratio));
    const int y = int(std::lround(at.y() * ratio));
    const auto stride = std::uint32_t(image.bytesPerLine());
    // In bands of rows that fit one request.
    const int rowsPerRequest = std::max(1, int(maxRequestBytes_ / std::max<std::uint32_t>(stride, 1)));
    // With 262076 bytes to a request and a stride of 4000, 65 rows fit: a picture of 100 rows goes
    // in bands of 65 and 35.
    for (int row = 0; row < image.height(); row += rowsPerRequest) {
        const int rows = std::min(rowsPerRequest, image.height() - row);
        xcb_put_image(x11_.connection, XCB_IMAGE_FORMAT_Z_PIXMAP, window, gc_, std::uint16_t(image.width()),
                      std::uint16_t(rows), std::int16_t(x), std::int16_t(y + row), 0, depth_, stride * std::uint32_t(rows),
                      image.constScanLine(row));
    }
}

} // namespace vantora
