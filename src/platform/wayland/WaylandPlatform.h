#pragma once

#include "platform/Platform.h"

#include <memory>

namespace vantora {

class KWinMenuPlacer;
class SwayWindows;
class WaylandConnection;
class WaylandScreens;

// The platform of a Wayland session whose compositor has a layer shell:
// badges and cards on a connection of their own, the pointer and the hot
// keys from the desktop's own services where it offers them.
class WaylandPlatform final : public Platform
{
public:
    explicit WaylandPlatform(std::unique_ptr<WaylandConnection> connection);
    ~WaylandPlatform() override;

    ScreenList& screens() override;
    GlobalKeys& globalKeys() override;
    PointerSource& pointer() override;
    HttpClient& http() override;
    WakeWatcher& wake() override;
    void popUpMenu(QMenu& menu) override;

private:
    std::unique_ptr<GlobalKeys> makeGlobalKeys() const;
    std::unique_ptr<PointerSource> makePointer() const;
    void placeWindows();

    std::unique_ptr<WaylandConnection> connection_;
    std::unique_ptr<WaylandScreens> screens_;
    std::unique_ptr<GlobalKeys> globalKeys_;
    std::unique_ptr<PointerSource> pointer_;
    std::unique_ptr<HttpClient> http_;
    std::unique_ptr<WakeWatcher> wake_;
    std::unique_ptr<SwayWindows> swayWindows_;
    std::unique_ptr<KWinMenuPlacer> kwinMenus_;
};

} // namespace vantora
