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

class WaylandConnection;
class WaylandOutput;

// The screen list of a Wayland session: the compositor's outputs, laid out
// by their logical positions and sizes, each with the numbers of the EDID
// its connector holds. The output the toolkit calls primary comes first, else
// the one at the layout's origin.
class WaylandScreens final : public ScreenList
{
    Q_OBJECT

public:
    explicit WaylandScreens(WaylandConnection& connection, QObject* parent = nullptr);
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
    const Layout& layout() const;
    Layout build() const;

    WaylandConnection& connection_;
    std::map<std::uint32_t, std::shared_ptr<WaylandOutput>> outputs_;
    QTimer coalesce_;
    mutable std::optional<Layout> cache_;
};

} // namespace vantora
