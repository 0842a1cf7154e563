#pragma once

#include <QObject>
#include <QSize>

#include <cstdint>
#include <memory>

struct wl_surface;
struct zwlr_layer_surface_v1;

namespace vantora {

class WaylandConnection;
class WaylandOutput;

// How much of an output the panels leave free. Wayland tells no client
// where panels are, but sizes a layer surface anchored to every edge of an
// output to the output less the panels' exclusive zones, and sizes it again
// whenever they change. This one is never drawn: it is only sized.
class FreeAreaProbe final : public QObject
{
    Q_OBJECT

public:
    // The connection and the output must outlive the probe.
    FreeAreaProbe(WaylandConnection& connection, std::shared_ptr<const WaylandOutput> output, QObject* parent = nullptr);
    ~FreeAreaProbe() override;

    // In points; empty until the compositor has said.
    QSize freeSize() const { return freeSize_; }

Q_SIGNALS:
    void changed();

private:
    friend struct ProbeCallbacks;
    void configured(std::uint32_t serial, QSize size);
    void closed();

    std::shared_ptr<const WaylandOutput> output_;
    wl_surface* surface_ = nullptr;
    zwlr_layer_surface_v1* layer_ = nullptr;
    QSize freeSize_;
};

} // namespace vantora
