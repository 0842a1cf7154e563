#pragma once

namespace vantora {

class GlobalKeys;
class PointerSource;
class ScreenList;

// The facilities the program takes from the desktop it runs on. One
// implementation per window system; the rest of the program sees only this.
class Platform
{
public:
    virtual ~Platform() = default;

    virtual ScreenList& screens() = 0;
    virtual GlobalKeys& globalKeys() = 0;
    virtual const PointerSource& pointer() = 0;
};

} // namespace vantora
