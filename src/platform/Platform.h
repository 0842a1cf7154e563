#pragma once

class QMenu;

namespace vantora {

class DesktopDrawing;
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

    // Opens a menu of the toolkit's where the user is: at the pointer, or,
    // where the desktop places windows itself, near it on its monitor. It
    // closes when the user clicks elsewhere or turns to another window.
    virtual void popUpMenu(QMenu& menu);

    // Where the desktop draws the badges and cards itself; null where the
    // program draws them.
    virtual DesktopDrawing* drawing() { return nullptr; }
    // Where the desktop shows the program's menu in a place of its own (a
    // shell's top bar), it follows the menu's items from now on.
    virtual void mirrorMenu(QMenu& menu) { (void)menu; }
};

} // namespace vantora
