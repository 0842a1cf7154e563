#pragma once

#include "base/Geometry.h"
#include "display/MouseTracker.h"
#include "platform/Screen.h"
#include "presentation/FrameClock.h"

#include <QObject>
#include <QPointer>

#include <memory>
#include <optional>
#include <vector>

#include <QMenu>

namespace vantora {

class BadgeMoveBar;
class Defaults;
class DesktopDrawing;
class LabelWindow;
class PointerSource;
class ScreenList;
class Theme;

// The badge controller: while shown it keeps one badge on every display and,
// on every pointer sample, tells each badge whether the pointer is on its
// display, which display holds it, where it is and how far away. While a
// capture key is held the badges take mouse input; otherwise they are
// click-through.
//
// Where the desktop does not tell where the pointer is, the badges say only
// which display is which and nothing follows the pointer. Where it does not
// tell the modifier keys, no capture key can be seen: moving the badges is a
// mode of its own instead, in which a plain drag moves them.
class DisplayLabeler : public QObject
{
    Q_OBJECT

public:
    // The badges' settings and places are kept in defaults and drawn in the
    // theme's colour; both outlive the labeler.
    DisplayLabeler(const ScreenList& screens, PointerSource& pointer, Defaults& defaults, Theme& theme,
                   QObject* parent = nullptr);
    ~DisplayLabeler() override;

    // Called only while hidden. The badges show the pointer at once.
    void show();
    void hide();
    // While shown: a fresh set of badges for the current displays and
    // settings, with the pointer applied at once. While hidden: nothing.
    // Both end moving.
    void refresh();

    // While shown: every badge takes the pointer and a plain drag moves it,
    // with a bar that offers the way out, until stopMoving(). Again while
    // moving: nothing.
    void startMoving();
    void stopMoving();
    bool isMoving() const { return bool(moveBar_); }
    BadgeMoveBar* moveBar() const { return moveBar_.get(); }

    bool visible() const { return visible_; }
    QMenu* contextMenu() const { return contextMenu_; }
    // Reaches the badges at the next rebuild.
    void setContextMenu(QMenu* menu) { contextMenu_ = menu; }

    // Where the desktop draws badges itself: while it can, the badges are
    // its, told what changes, and the program follows no pointer. It must
    // outlive the labeler.
    void setDrawing(DesktopDrawing* drawing);
    bool drawnByDesktop() const;

    // The current badges, in screen order.
    const std::vector<std::unique_ptr<LabelWindow>>& windows() const { return windows_; }

    // One pointer sample; public for the tracker's callback and for tests.
    void applyMouse(Point p, bool capture);

    // The direction of a badge's arrow: from the badge's centre toward the
    // pointer.
    static double arrowAngle(Point pointer, Point badgeCenter);

Q_SIGNALS:
    // The user dropped a badge at a new place.
    void badgeDragged();

private:
    // A badge on every display, told where the pointer is before it shows.
    void rebuild();
    // The badges as the desktop is to draw them.
    void sendToDesktop();
    void desktopMoved(const ScreenPtr& screen, Point offset);
    void dropWindows();
    // Follows the pointer exactly while shown and the desktop tells where
    // it is.
    void followPointer();
    void abilitiesChanged();
    void setMovable(bool movable);
    // The refresh rate of the slowest display; 0 when none is known.
    double slowestRefresh() const;

    const ScreenList& screens_;
    PointerSource& pointer_;
    Defaults& defaults_;
    Theme& theme_;
    FrameClock clock_;
    std::vector<std::unique_ptr<LabelWindow>> windows_;
    MouseTracker tracker_;
    std::optional<Point> lastMouse_;
    std::optional<bool> lastCapture_;
    bool visible_ = false;
    QPointer<QMenu> contextMenu_;
    DesktopDrawing* drawing_ = nullptr;
    // Present exactly while moving.
    std::unique_ptr<BadgeMoveBar> moveBar_;
};

} // namespace vantora
