#pragma once

#include "platform/Platform.h"
#include "platform/x11/X11Connection.h"

#include <QObject>

#include <memory>
#include <optional>

namespace vantora {

class X11Screens;
class GlobalKeys;
class HttpClient;
class PointerSource;
class WakeWatcher;

// The platform of an X11 session, over the toolkit's own X connection.
class X11Platform final : public Platform
{
public:
    X11Platform();
    ~X11Platform() override;

    ScreenList& screens() override;
    GlobalKeys& globalKeys() override;
    PointerSource& pointer() override;
    HttpClient& http() override;
    WakeWatcher& wake() override;

private:
    std::optional<X11Connection> x11_;
    // Ends the flush before the loop sleeps with the platform.
    QObject flusher_;
    std::unique_ptr<X11Screens> screens_;
    std::unique_ptr<GlobalKeys> globalKeys_;
    std::unique_ptr<PointerSource> pointer_;
    std::unique_ptr<HttpClient> http_;
    std::unique_ptr<WakeWatcher> wake_;
};

} // namespace vantora
