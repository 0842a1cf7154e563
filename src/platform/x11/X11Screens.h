#pragma once

#include "platform/DeskSpace.h"
#include "platform/ScreenList.h"
#include "platform/x11/X11Connection.h"

#include <QTimer>

#include <memory>
#include <optional>

class QScreen;

namespace vantora {

class X11CompositorWatch;
class X11WorkArea;

// The screen list of an X11 session: Qt's screens, primary first, each with
// its RandR output id as identifier (the monitor's name atom for a monitor
// without an output) and the numbers and name of its EDID. Frames are laid
// out in points (DeskSpace); visible frames leave out what panels keep.
class X11Screens final : public ScreenList
{
    Q_OBJECT

public:
    explicit X11Screens(std::optional<X11Connection> x11, QObject* parent = nullptr);
    ~X11Screens() override;

    const std::vector<ScreenPtr>& screens() const override;
    bool blends() const override;
    // The desk as the screens are laid out now.
    const DeskSpace& desk() const;

private:
    struct Layout
    {
        std::vector<ScreenPtr> screens;
        std::shared_ptr<const DeskSpace> desk;
    };

    void watch(QScreen* screen);
    void scheduleChange();
    const Layout& layout() const;
    Layout build() const;
    QSize rootSize() const;

    std::optional<X11Connection> x11_;

    std::unique_ptr<X11WorkArea> workArea_;
    std::unique_ptr<X11CompositorWatch> compositor_;
    QTimer coalesce_;
    // Rebuilt lazily after a change, so that pointer samples never wait on
    // the X server for EDID.
    mutable std::optional<Layout> cache_;
};

} // namespace vantora
