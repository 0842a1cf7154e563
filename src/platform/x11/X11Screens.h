#pragma once

#include "platform/ScreenList.h"
#include "platform/x11/X11Connection.h"

#include <QTimer>

#include <optional>

class QScreen;

namespace vantora {

// The screen list of an X11 session: Qt's screens, primary first, each with
// its RandR output id as identifier (the monitor's name atom for a monitor
// without an output) and the numbers and name of its EDID.
class X11Screens final : public ScreenList
{
    Q_OBJECT

public:
    explicit X11Screens(std::optional<X11Connection> x11, QObject* parent = nullptr);

    const std::vector<ScreenPtr>& screens() const override;

private:
    void watch(QScreen* screen);
    void scheduleChange();
    std::vector<ScreenPtr> build() const;

    std::optional<X11Connection> x11_;
    QTimer coalesce_;
    // Rebuilt lazily after a change, so that pointer samples never wait on
    // the X server for EDID.
    mutable std::optional<std::vector<ScreenPtr>> cache_;
};

} // namespace vantora
