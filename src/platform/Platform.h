#pragma once

namespace vantora {

class GlobalKeys;
class HttpClient;
class PointerSource;
class ScreenList;
class WakeWatcher;

// The facilities the program takes from the desktop it runs on. One
// implementation per window system; the rest of the program sees only this.
class Platform
{
public:
    virtual ~Platform() = default;

    virtual ScreenList& screens() = 0;
    virtual GlobalKeys& globalKeys() = 0;
    virtual PointerSource& pointer() = 0;
    virtual HttpClient& http() = 0;
    virtual WakeWatcher& wake() = 0;
};

} // namespace vantora
