#pragma once

#include "platform/WorkArea.h"

#include <QObject>
#include <QTimer>

#include <xcb/xcb.h>

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

class QSocketNotifier;

namespace vantora {

// What panels and docks keep for themselves on an X11 desktop: the struts
// of every window that sets _NET_WM_STRUT_PARTIAL (or _NET_WM_STRUT), or the
// per-monitor work areas a desktop publishes (_GTK_WORKAREAS_D<n>). Follows
// panels that appear, move or go, over a connection of its own so that the
// windows it watches never disturb the toolkit's event selection.
class X11WorkArea final : public QObject
{
    Q_OBJECT

public:
    explicit X11WorkArea(QObject* parent = nullptr);
    ~X11WorkArea() override;

    // As of the last look; nothing reserved without an X server.
    const Reservations& reserved() const { return reserved_; }

    // The struts of _NET_WM_STRUT_PARTIAL's twelve values, or of
    // _NET_WM_STRUT's four (which span whole edges).
    static std::vector<Strut> strutsOf(std::span<const std::uint32_t> values);
    // The areas of a _GTK_WORKAREAS_D<n> property: x, y, width, height each.
    static std::vector<QRect> areasOf(std::span<const std::uint32_t> values);

Q_SIGNALS:
    void changed();

private:
    void readEvents();
    bool concerns(const xcb_generic_event_t& event) const;
    void rescan();
    std::vector<xcb_window_t> candidates(bool& managed);
    std::vector<Strut> strutsOfWindows(const std::vector<xcb_window_t>& windows);
    std::vector<QRect> publishedAreas();
    xcb_atom_t atom(const char* name) const;

    xcb_connection_t* connection_ = nullptr;
    xcb_window_t root_ = XCB_WINDOW_NONE;
    std::unique_ptr<QSocketNotifier> notifier_;
    // One look for a burst of changes.
    QTimer rescan_;
    bool watchingChildren_ = false;
    Reservations reserved_;

    xcb_atom_t clientList_ = XCB_ATOM_NONE;
    xcb_atom_t strutPartial_ = XCB_ATOM_NONE;
    xcb_atom_t strut_ = XCB_ATOM_NONE;
    xcb_atom_t currentDesktop_ = XCB_ATOM_NONE;
    xcb_atom_t workArea_ = XCB_ATOM_NONE;
    xcb_atom_t windowType_ = XCB_ATOM_NONE;
    xcb_atom_t dock_ = XCB_ATOM_NONE;
};

} // namespace vantora
