#pragma once

#include <QObject>
#include <QPoint>
#include <QSize>
#include <QString>

#include <cstdint>

struct wl_output;
struct zxdg_output_manager_v1;
struct zxdg_output_v1;

namespace vantora {

// One wl_output with what its xdg-output adds: where it lies in the
// compositor's logical layout and what it is called. Each complete set of
// changes ends with changed().
class WaylandOutput final : public QObject
{
    Q_OBJECT

public:
    struct State
    {
        QString name;        // the connector, "DP-1"
        QString description; // the compositor's words for it
        QString model;
        QPoint position; // logical
        QSize size;      // logical
        QSize mode;      // device pixels
        int scale = 1;

        friend bool operator==(const State&, const State&) = default;
    };

    // Takes the proxy; outputManager may be null (no logical layout then:
    // the geometry event and the mode stand in).
    WaylandOutput(std::uint32_t globalName, wl_output* output, zxdg_output_manager_v1* outputManager);
    ~WaylandOutput() override;

    std::uint32_t globalName() const { return globalName_; }
    wl_output* proxy() const { return output_; }
    // Whether the compositor has said all there is to know at least once.
    bool complete() const { return complete_; }
    const State& state() const { return state_; }

Q_SIGNALS:
    void changed();

private:
    friend struct OutputCallbacks;
    void done();

    std::uint32_t globalName_;
    wl_output* output_;
    zxdg_output_v1* xdgOutput_ = nullptr;
    std::uint32_t xdgVersion_ = 0;
    State pending_;
    State state_;
    QPoint geometryPosition_;
    bool hasLogical_ = false;
    bool outputDone_ = false;
    bool xdgDone_ = false;
    bool logicalKnown_ = false;
    bool complete_ = false;
};

} // namespace vantora
