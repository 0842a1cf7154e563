#pragma once

#include "base/Geometry.h"

#include <QPoint>

class QImage;

namespace vantora {

// Where a badge or an identify card is drawn: a surface above everything on
// one monitor, without decoration, never focused, never bringing the program
// to the front. The presentation draws its content; the platform puts that
// on screen the way its window system allows.
class FloatingSurface
{
public:
    virtual ~FloatingSurface() = default;

    // Place and size in the global space.
    virtual void setFrame(const Rect& frame) = 0;
    // Whether the pointer's input goes through to what lies below.
    virtual void setClickThrough(bool through) = 0;
    // Whether the surface takes the keyboard while it is shown, for content
    // that answers keys (Escape); off by default.
    virtual void setTakesKeys(bool takes) = 0;
    virtual void setOpacity(double opacity) = 0;
    virtual double opacity() const = 0;
    // Shows the surface in front of everything, or takes it off screen.
    virtual void show() = 0;
    virtual void hide() = 0;

    // Whether the content's frames may come at a low rate where each costs
    // the compositor a frame of the whole output: for content that follows
    // something the user watches elsewhere (badges follow the pointer), not
    // for a fade or a drag the user watches. The first frame after a pause
    // and the last one are never held back.
    virtual void setLowFrameRate(bool low) { (void)low; }

    // Device pixels a point where the content is shown now: its pictures
    // are sharp when made at this ratio. When it changes the surface has
    // the content repaint whole.
    virtual double pixelRatio() const = 0;

    // Whether present() puts pictures on screen now. Where it does not, the
    // content is drawn through the toolkit's repaint alone.
    virtual bool presentsDirectly() const { return false; }
    // Whether presentsDirectly(), present() and flushFrames() may be called
    // from a thread other than the main one (never two at once).
    virtual bool presentsFromAnyThread() const { return false; }
    // Puts a picture of part of the content on screen, past the toolkit's
    // repaint; at is its top-left in the content, in points, and the picture
    // carries its device pixel ratio. The toolkit's own picture of that part
    // is stale until it repaints it. It reaches the screen at the latest with
    // flushFrames().
    virtual void present(const QImage& picture, QPoint at)
    {
        (void)picture;
        (void)at;
    }
    virtual void flushFrames() {}
};

} // namespace vantora
