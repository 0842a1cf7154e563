/*
 * Gathers what the compositor says of one output, from wl_output and, where there is a manager for
 * it, from xdg-output, and publishes it in whole sets. The listener callbacks only note each
 * event, mostly in pending_; done() decides whether a set is complete, copies it to state_ and
 * emits changed(). Readers of state() therefore don't see a half-told set, such as a new position
 * with the old size.
 */
#include "platform/wayland/WaylandOutput.h"

#include "WaylandProtocols.h"

#include <algorithm>

namespace vantora {

// Both listeners hand back as data the pointer given when they were added, so every callback finds
// its object through self().
struct OutputCallbacks
{
    static WaylandOutput& self(void* data) { return *static_cast<WaylandOutput*>(data); }

    static void geometry(void* data, wl_output*, std::int32_t x, std::int32_t y, std::int32_t, std::int32_t,
                         std::int32_t, const char*, const char* model, std::int32_t)
    {
        auto& o = self(data);
        // Kept apart from pending_.position, which belongs to xdg-output; done() falls back on
        // this one when there is no manager.
        o.geometryPosition_ = {x, y};
        o.pending_.model = QString::fromUtf8(model);
    }
    static void mode(void* data, wl_output*, std::uint32_t flags, std::int32_t width, std::int32_t height, std::int32_t)
    {
        if (flags & WL_OUTPUT_MODE_CURRENT)
            self(data).pending_.mode = {width, height};
    }
    static void done(void* data, wl_output*)
    {
        auto& o = self(data);
        o.outputDone_ = true;
        o.done();
    }
    static void scale(void* data, wl_output*, std::int32_t factor) { self(data).pending_.scale = factor; }
    static void name(void* data, wl_output*, const char* name)
    {
        self(data).pending_.name = QString::fromUtf8(name);
    }
    static void description(void* data, wl_output*, const char* description)
    {
        self(data).pending_.description = QString::fromUtf8(description);
    }

    static void logicalPosition(void* data, zxdg_output_v1*, std::int32_t x, std::int32_t y)
    {
        self(data).pending_.position = {x, y};
    }
    static void logicalSize(void* data, zxdg_output_v1*, std::int32_t width, std::int32_t height)
    {
        auto& o = self(data);
        o.pending_.size = {width, height};
        o.logicalKnown_ = true;
    }
    static void xdgDone(void* data, zxdg_output_v1*)
    {
        // Since version 3 wl_output.done alone ends a set of changes.
        auto& o = self(data);
        o.xdgDone_ = true;
        if (o.xdgVersion_ < 3)
            o.done();
    }
    static void xdgName(void* data, zxdg_output_v1*, const char* name)
    {
        auto& o = self(data);
        // The name from wl_output wins: this one fills an empty field, and a wl_output name that
        // comes later overwrites it.
        if (o.pending_.name.isEmpty())
            o.pending_.name = QString::fromUtf8(name);
    }
    static void xdgDescription(void* data, zxdg_output_v1*, const char* description)
    {
        auto& o = self(data);
        if (o.pending_.description.isEmpty())
            o.pending_.description = QString::fromUtf8(description);
    }
};

namespace {

const wl_output_listener outputListener = {
    .geometry = OutputCallbacks::geometry,
    .mode = OutputCallbacks::mode,
    .done = OutputCallbacks::done,
    .scale = OutputCallbacks::scale,
    .name = OutputCallbacks::name,
    .description = OutputCallbacks::description,
};

const zxdg_output_v1_listener xdgOutputListener = {
    .logical_position = OutputCallbacks::logicalPosition,
    .logical_size = OutputCallbacks::logicalSize,
    .done = OutputCallbacks::xdgDone,
    .name = OutputCallbacks::xdgName,
    .description = OutputCallbacks::xdgDescription,
};

} // namespace

WaylandOutput::WaylandOutput(std::uint32_t globalName, wl_output* output, zxdg_output_manager_v1* outputManager)
    : globalName_(globalName)
    , output_(output)
{
    wl_output_add_listener(output_, &outputListener, this);
    if (outputManager) {
        xdgOutput_ = zxdg_output_manager_v1_get_xdg_output(outputManager, output_);
        xdgVersion_ = zxdg_output_v1_get_version(xdgOutput_);
        zxdg_output_v1_add_listener(xdgOutput_, &xdgOutputListener, this);
        hasLogical_ = true;
    }
}

WaylandOutput::~WaylandOutput()
{
    if (xdgOutput_)
        zxdg_output_v1_destroy(xdgOutput_);
    // A release also tells the compositor that the output is no longer used, but exists only from
    // that version on; older proxies can just be dropped on this side.
    if (wl_output_get_version(output_) >= WL_OUTPUT_RELEASE_SINCE_VERSION)
        wl_output_release(output_);
    else
        wl_output_destroy(output_);
}

void WaylandOutput::done()
{
    // The first set is complete once both objects have spoken (since version
    // 3 xdg-output has no done event of its own).
    if (!outputDone_ || (hasLogical_ && !logicalKnown_ && !xdgDone_))
        return;
    if (!hasLogical_) {
        pending_.position = geometryPosition_;
        // A scale below 1 would spoil the division. A mode of 3840x2160 at scale 2 gives a logical
        // size of 1920x1080.
        const int scale = std::max(1, pending_.scale);
        pending_.size = pending_.mode / scale;
    }
    // A set that repeats the last one is not announced. The first one is, even if it equals a
    // default State, since complete_ is still false.
    if (complete_ && pending_ == state_)
        return;
    // Copied before the signal, so that slots read the new values. pending_ is not cleared: the
    // next set may name just what changed, and the rest carries over.
    state_ = pending_;
    complete_ = true;
    Q_EMIT changed();
}

} // namespace vantora
