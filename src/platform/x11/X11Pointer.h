#pragma once

#include "platform/PointerSource.h"
#include "platform/Throttle.h"
#include "platform/x11/X11Connection.h"

#include <cstdint>
#include <memory>
#include <optional>

class QSocketNotifier;

namespace vantora {

class X11PointerQuery;
class X11Screens;
class X11WarpWatch;

// The pointer on X11, pushed. It sleeps until the server reports input (raw
// pointer motion, raw key presses and releases, raw touches, through XInput 2
// on the root window: nothing is grabbed and every other client gets its
// events as before) or a program warps the pointer; then it asks for the
// pointer and the modifiers, at most once per interval while changes keep
// coming and once more after the last.
class X11Pointer final : public PointerSource
{
    Q_OBJECT

public:
    // An X11Pointer where the server has XInput 2.1 or later; elsewhere a
    // source that polls through the same query, with one log line saying why.
    static std::unique_ptr<PointerSource> make(X11Connection shared, const X11Screens& screens);

    // Takes over the events connection, on which the server answered with
    // XInput 2.<inputMinor>, at least 2.1.
    X11Pointer(std::unique_ptr<X11PointerQuery> query, X11Connection events, int inputMinor);
    ~X11Pointer() override;

    PointerSample current() const override;
    void start() override;
    void stop() override;

private:
    void select(bool on);
    void watchWarps();
    void readEvents();
    void sample();

    std::unique_ptr<X11PointerQuery> query_;
    X11Connection events_;
    std::uint8_t inputOpcode_ = 0;
    std::uint32_t rawEvents_ = 0;
    std::unique_ptr<QSocketNotifier> notifier_;
    std::unique_ptr<X11WarpWatch> warps_;
    Throttle throttle_;
    std::optional<PointerSample> pushed_;
    bool started_ = false;
    bool toldOfWarps_ = false;
};

} // namespace vantora
