#pragma once

#include "base/Geometry.h"

#include <QObject>

#include <chrono>
#include <functional>
#include <memory>

class QTimer;

namespace vantora {

class PointerSource;

// Samples the pointer 30 times a second and hands each sample, with whether a
// capture key is held, to one callback. No pointer events are used: the pointer
// is followed over every application's windows.
class MouseTracker : public QObject
{
    Q_OBJECT

public:
    using Callback = std::function<void(Point position, bool capture)>;

    // 1/30 s, to the millisecond the timer can keep.
    static constexpr std::chrono::milliseconds interval{33};

    explicit MouseTracker(const PointerSource& source, QObject* parent = nullptr);
    ~MouseTracker() override;

    // Replaces the previous callback; kept across stop and start.
    void setOnUpdate(Callback onUpdate) { onUpdate_ = std::move(onUpdate); }

    // Both idempotent.
    void start();
    void stop();
    bool isSampling() const { return timer_ != nullptr; }

    // Capture: Alt or Ctrl held, alone or with other keys.
    static bool isCapture(Qt::KeyboardModifiers modifiers);
    static bool captureHeld(const PointerSource& source);

private:
    void tick();

    const PointerSource& source_;
    std::unique_ptr<QTimer> timer_; // present exactly while sampling
    Callback onUpdate_;
};

} // namespace vantora
