#pragma once

#include <QObject>

#include <xcb/xcb.h>

#include <cstdint>
#include <memory>

class QSocketNotifier;

namespace vantora {

// Whether a compositing manager runs on the X screen (someone owns
// _NET_WM_CM_S<screen>): without one, translucent pixels of a window show
// black rather than what lies below. Follows managers that start and stop,
// through XFixes selection events on a connection of its own; wakes only
// when the owner changes.
class X11CompositorWatch final : public QObject
{
    Q_OBJECT

public:
    explicit X11CompositorWatch(QObject* parent = nullptr);
    ~X11CompositorWatch() override;

    // True where it cannot tell (no X server, no XFixes): windows then look
    // as they always did.
    bool running() const { return running_; }

Q_SIGNALS:
    void changed();

private:
    void readEvents();
    bool ownerExists() const;

    xcb_connection_t* connection_ = nullptr;
    xcb_atom_t selection_ = XCB_ATOM_NONE;
    std::uint8_t xfixesFirstEvent_ = 0;
    std::unique_ptr<QSocketNotifier> notifier_;
    bool running_ = true;
};

} // namespace vantora
