/*
 * Turns the caller's widget into a frameless window that stays on top, and carries out the
 * surface's calls on it. The constructor sets the flags on the widget; later changes go to the
 * native window once there is one. takesKeys_ keeps the focus choice, so that show() knows whether
 * to activate the window.
 */
#include "platform/QtFloatingSurface.h"

#include "platform/Screen.h"

#include <QScreen>
#include <QWidget>
#include <QWindow>

namespace vantora {

QtFloatingSurface::QtFloatingSurface(QWidget& content, const Screen& screen, bool clickThrough,
                                     Qt::WindowFlags windowSystemFlags)
    : content_(content)
    , screen_(screen)
{
    Qt::WindowFlags flags = Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint
        | Qt::WindowDoesNotAcceptFocus | Qt::NoDropShadowWindowHint | windowSystemFlags;
    if (clickThrough)
        flags |= Qt::WindowTransparentForInput;
    content_.setWindowFlags(flags);
    content_.setAttribute(Qt::WA_TranslucentBackground);
    content_.setAttribute(Qt::WA_ShowWithoutActivating);
    content_.setAttribute(Qt::WA_NoSystemBackground);
    // Without a toolkit screen the widget stays on the one it already has.
    if (QScreen* qt = screen_.qtScreen())
        content_.setScreen(qt);
}

void QtFloatingSurface::setFrame(const Rect& frame)
{
    const QRect placed = screen_.toToolkit(frame).toRect();
    // Even at the size it has: a widget never resized takes a size of its
    // own when shown, and a new one is 640x480 already.
    content_.resize(placed.size());
    content_.move(placed.topLeft());
}

void QtFloatingSurface::setClickThrough(bool through)
{
    // On the existing native window: changing the widget's flags would hide
    // and recreate it.
    if (QWindow* window = content_.windowHandle())
        window->setFlag(Qt::WindowTransparentForInput, through);
    else
        content_.setWindowFlag(Qt::WindowTransparentForInput, through);
}

void QtFloatingSurface::setTakesKeys(bool takes)
{
    // A repeated call ends here, so it does not activate a visible window again.
    if (takes == takesKeys_)
        return;
    takesKeys_ = takes;
    if (QWindow* window = content_.windowHandle())
        window->setFlag(Qt::WindowDoesNotAcceptFocus, !takes);
    else
        content_.setWindowFlag(Qt::WindowDoesNotAcceptFocus, !takes);
    // This attribute acts when the widget is next shown; one already visible needs the activation
    // below to get the keys.
    content_.setAttribute(Qt::WA_ShowWithoutActivating, !takes);
    if (takes && content_.isVisible())
        content_.activateWindow();
}

void QtFloatingSurface::setOpacity(double opacity)
{
    content_.setWindowOpacity(opacity);
}

double QtFloatingSurface::opacity() const
{
    return content_.windowOpacity();
}

double QtFloatingSurface::pixelRatio() const
{
    return content_.devicePixelRatioF();
}

void QtFloatingSurface::show()
{
    content_.show();
    content_.raise();
    // Raising only changes the stacking order, so the focus has to be asked for separately.
    if (takesKeys_)
        content_.activateWindow();
}

void QtFloatingSurface::hide()
{
    content_.hide();
}

} // namespace vantora
