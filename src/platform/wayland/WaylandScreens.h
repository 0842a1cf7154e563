#pragma once

#include "base/Geometry.h"
#include "platform/DeskSpace.h"
#include "platform/ScreenList.h"

#include <QTimer>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>

struct wl_output;

namespace vantora {

class FreeAreaProbe;
class FreeAreaSource;
class WaylandConnection;
class WaylandOutput;

// The screen list of a Wayland session: the compositor's outputs, laid out
// by their logical positions and sizes, each with the numbers of the EDID
// its connector holds. The output the toolkit calls primary comes first, else
// the one at the layout's origin. A screen's visible frame is what panels
// leave free of it: its size from a probe on the output, its place from the
// compositor where it can be asked (else the whole output).
class WaylandScreens final : public ScreenList
{
    Q_OBJECT

public:
    // Without a source of free areas panels are not known.
    WaylandScreens(WaylandConnection& connection, std::unique_ptr<FreeAreaSource> freeAreas, QObject* parent = nullptr);
    ~WaylandScreens() override;

    const std::vector<ScreenPtr>& screens() const override;
    const DeskSpace& desk() const;
    // A position in the compositor's logical coordinates, in the global
    // space.
    Point fromCompositor(QPointF position) const;

private:
    struct Layout
    {
        std::vector<ScreenPtr> screens;
        std::shared_ptr<const DeskSpace> desk;
    };

    void added(std::uint32_t name, wl_output* output);
    void removed(std::uint32_t name);
    void scheduleChange();
    void panelsChanged();
    void askFreeAreas(int attempt);
    // Whether the compositor's last answer has an area of the probe's size
    // for every output that panels keep part of.
    bool areasFitProbes() const;
    std::optional<QRect> knownArea(const WaylandOutput& output, QSize size) const;
    // The part of the output that panels leave free, in logical
    // coordinates.
    QRect freeArea(const WaylandOutput& output) const;
    const Layout& layout() const;
    Layout build() const;

    WaylandConnection& connection_;
    std::unique_ptr<FreeAreaSource> freeAreas_;
    std::map<std::uint32_t, std::shared_ptr<WaylandOutput>> outputs_;
    std::map<std::uint32_t, std::unique_ptr<FreeAreaProbe>> probes_;
    // The compositor's last answer: output name or rectangle, free area.
    std::vector<std::pair<std::pair<QString, QRect>, QRect>> knownAreas_;
    mutable bool toldUnknownPanels_ = false;
    QTimer coalesce_;
    mutable std::optional<Layout> cache_;
};

} // namespace vantora
