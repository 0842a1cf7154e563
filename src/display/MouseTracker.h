#pragma once

#include "base/Geometry.h"
#include "platform/PointerSource.h"
#include "platform/Throttle.h"

#include <QObject>

#include <chrono>
#include <functional>
#include <optional>

namespace vantora {

// Follows the pointer: hands each change of its position or of whether a
// capture key is held to one callback, at most 30 times a second, the last
// change of a burst always included. The source pushes what changes, so
// nothing runs while the pointer and the keys are still. The pointer is
// followed over every application's windows.
class MouseTracker : public QObject
{
    Q_OBJECT

public:
    using Callback = std::function<void(Point position, bool capture)>;

    static constexpr std::chrono::milliseconds interval = PointerSource::interval;

    explicit MouseTracker(PointerSource& source, QObject* parent = nullptr);
    ~MouseTracker() override;

    // Replaces the previous callback; kept across stop and start.
    void setOnUpdate(Callback onUpdate) { onUpdate_ = std::move(onUpdate); }

    // Both idempotent.
    void start();
    void stop();
    bool isFollowing() const { return bool(connection_); }
    // Nothing waits to be handed on and no timer runs.
    bool isIdle() const { return throttle_.isIdle(); }

    // Capture: Alt or Ctrl held, alone or with other keys.
    static bool isCapture(Qt::KeyboardModifiers modifiers);
    static bool captureHeld(const PointerSource& source);

private:
    struct Update
    {
        Point position;
        bool capture = false;
        friend bool operator==(const Update&, const Update&) = default;
    };

    void received(const PointerSample& sample);
    void handOn();

    PointerSource& source_;
    QMetaObject::Connection connection_; // present exactly while following
    Throttle throttle_;
    std::optional<Update> waiting_;
    std::optional<Update> handedOn_;
    Callback onUpdate_;
};

} // namespace vantora
