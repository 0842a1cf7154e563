#pragma once

#include "base/Geometry.h"

#include <QObject>

#include <chrono>

namespace vantora {

// The pointer position, in the global space, and the modifier keys held on
// the whole desktop, read together.
struct PointerSample
{
    Point position;
    Qt::KeyboardModifiers modifiers;

    friend bool operator==(const PointerSample&, const PointerSample&) = default;
};

// Where the pointer is and which modifier keys are held. Between start() and
// stop() a source pushes a sample whenever either changes, at most once per
// interval and the last change of a burst always included. Where the window
// system says when something changes, a source costs nothing at rest.
class PointerSource : public QObject
{
    Q_OBJECT

public:
    // 1/30 s, to the millisecond a timer can keep.
    static constexpr std::chrono::milliseconds interval{33};

    using QObject::QObject;

    // The pointer now, asked of the window system.
    virtual PointerSample current() const = 0;

    // Whether the desktop tells this program where the pointer is at all
    // (many Wayland compositors do not); without it current() is a fixed
    // place and nothing is ever pushed.
    virtual bool knowsPosition() const { return true; }
    // Whether the samples carry the modifier keys held on the whole desktop,
    // so that holding one can let input through to the badges.
    virtual bool knowsModifiers() const { return true; }

    // Both idempotent.
    virtual void start() = 0;
    virtual void stop() = 0;

Q_SIGNALS:
    void changed(const vantora::PointerSample& sample);
    // knowsPosition() or knowsModifiers() now answers otherwise, as when the
    // desktop stops telling where the pointer is.
    void abilitiesChanged();
};

} // namespace vantora
