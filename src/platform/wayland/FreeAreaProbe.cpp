/*
 * Learns the free size of an output from a layer surface that never gets a buffer. The constructor
 * creates, describes and commits the surface; the compositor's reply comes through the listener to
 * configured(), which acknowledges it, stores a new size and emits changed(). ProbeCallbacks leads
 * from the C listener back to the object through its data pointer. Without a layer shell or
 * compositor nothing is created and freeSize() stays empty.
 */
#include "platform/wayland/FreeAreaProbe.h"

#include "platform/wayland/WaylandConnection.h"
#include "platform/wayland/WaylandOutput.h"

#include "WaylandProtocols.h"

namespace vantora {

struct ProbeCallbacks
{
    static FreeAreaProbe& self(void* data) { return *static_cast<FreeAreaProbe*>(data); }

    static void configure(void* data, zwlr_layer_surface_v1*, std::uint32_t serial, std::uint32_t width,
                          std::uint32_t height)
    {
        self(data).configured(serial, QSize(int(width), int(height)));
    }
    static void closed(void* data, zwlr_layer_surface_v1*) { self(data).closed(); }
};

namespace {

// libwayland keeps the pointer to this table instead of copying it, so the table needs static
// storage.
const zwlr_layer_surface_v1_listener probeListener = {
    .configure = ProbeCallbacks::configure,
    .closed = ProbeCallbacks::closed,
};

} // namespace

FreeAreaProbe::FreeAreaProbe(WaylandConnection& connection, std::shared_ptr<const WaylandOutput> output,
                             QObject* parent)
    : QObject(parent)
    , output_(std::move(output))
{
    if (!connection.layerShell() || !connection.compositor())
        return;
    surface_ = wl_compositor_create_surface(connection.compositor());
    // Below everything, taking no input, should a compositor ever show it.
    layer_ = zwlr_layer_shell_v1_get_layer_surface(connection.layerShell(), surface_, output_->proxy(),
                                                   ZWLR_LAYER_SHELL_V1_LAYER_BACKGROUND, "vantora-free-area");
    zwlr_layer_surface_v1_add_listener(layer_, &probeListener, this);
    zwlr_layer_surface_v1_set_anchor(layer_, ZWLR_LAYER_SURFACE_V1_ANCHOR_TOP | ZWLR_LAYER_SURFACE_V1_ANCHOR_BOTTOM
                                                 | ZWLR_LAYER_SURFACE_V1_ANCHOR_LEFT
                                                 | ZWLR_LAYER_SURFACE_V1_ANCHOR_RIGHT);
    // Zero leaves a dimension to the compositor. The protocol allows that only with both opposite
    // edges anchored, hence all four anchors above.
    zwlr_layer_surface_v1_set_size(layer_, 0, 0);
    // Zero: kept clear of the other surfaces' exclusive zones.
    zwlr_layer_surface_v1_set_exclusive_zone(layer_, 0);
    // An empty region accepts no input, while a null one would mean the entire surface. The
    // compositor copies the region when it is set, so it can be destroyed at once.
    wl_region* none = wl_compositor_create_region(connection.compositor());
    wl_surface_set_input_region(surface_, none);
    wl_region_destroy(none);
    // The first commit must carry no buffer; it applies the state set above and prompts the first
    // configure.
    wl_surface_commit(surface_);
}

FreeAreaProbe::~FreeAreaProbe()
{
    // The role object has to go before its surface. Both are null if the constructor returned
    // early.
    if (layer_)
        zwlr_layer_surface_v1_destroy(layer_);
    if (surface_)
        wl_surface_destroy(surface_);
}

void FreeAreaProbe::configured(std::uint32_t serial, QSize size)
{
    // Acknowledged ahead of the comparison, so that a configure repeating the known size is
    // answered too.
    zwlr_layer_surface_v1_ack_configure(layer_, serial);
    if (size == freeSize_)
        return;
    freeSize_ = size;
    Q_EMIT changed();
}

void FreeAreaProbe::closed()
{
    // The output went away, and the probe with it.
    freeSize_ = {};
}

} // namespace vantora
