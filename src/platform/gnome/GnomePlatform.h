#pragma once

#include "platform/Platform.h"

#include <memory>

namespace vantora {

class ShellDrawing;
class ShellExtension;
class ShellKeys;
class ShellMenuMirror;
class ShellScreens;

// The platform of a GNOME session. While Vantora's Shell extension runs, it
// draws the badges and cards, follows the pointer, holds the hot keys and
// carries the menu in the top bar; the program keeps the rest. While it does
// not (switched off, being updated, not installed), the fallback (X11, on
// XWayland or Xorg) serves as it would anywhere, where there is one. Either
// way can follow the other while the program runs.
class GnomePlatform final : public Platform
{
public:
    // The fallback may be null: a session without X11.
    explicit GnomePlatform(std::unique_ptr<Platform> fallback);
    ~GnomePlatform() override;

    ScreenList& screens() override;
    GlobalKeys& globalKeys() override;
    PointerSource& pointer() override;
    HttpClient& http() override;
    WakeWatcher& wake() override;
    void popUpMenu(QMenu& menu) override;
    DesktopDrawing* drawing() override;
    void mirrorMenu(QMenu& menu) override;

private:
    void logWay() const;

    std::unique_ptr<Platform> fallback_;
    std::unique_ptr<ShellExtension> extension_;
    std::unique_ptr<ShellScreens> screens_;
    std::unique_ptr<ShellKeys> keys_;
    std::unique_ptr<ShellDrawing> drawing_;
    std::unique_ptr<ShellMenuMirror> menu_;
    std::unique_ptr<PointerSource> noPointer_;
    std::unique_ptr<HttpClient> http_;
    std::unique_ptr<WakeWatcher> wake_;
};

} // namespace vantora
