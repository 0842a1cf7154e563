#pragma once

#include "base/Geometry.h"
#include "display/DisplayInfo.h"
#include "presentation/LabelView.h"

#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>

#include <QMenu>

namespace vantora {

class Defaults;
class FloatingSurface;
class FrameClock;
class LabelModel;
class Theme;

// The small window that carries one badge on one display. It places itself
// at the position remembered for its display, or in the display's top-left
// corner, and is click-through except while the badge controller lets a
// capture key through: then Alt-drag moves it (and remembers the place) and
// Ctrl-click opens the context menu. Where no capture key can be seen, the
// controller lets a plain drag move it instead, for a while.
class LabelWindow : public QWidget
{
    Q_OBJECT

public:
    // Configured and placed, not yet on screen. The place is remembered in
    // defaults; the badge draws in the theme's colour. Both outlive it.
    // The badge animates on the clock, which outlives it too.
    LabelWindow(DisplayInfo info, bool compact, Defaults& defaults, Theme& theme, FrameClock& clock,
                LabelView::Pointer pointer = LabelView::Pointer::shown);
    ~LabelWindow() override;

    LabelModel& model() const { return *model_; }
    const DisplayInfo& info() const { return info_; }
    const LabelView& view() const { return *view_; }

    // The centre of the window when it was placed or last dropped, in the
    // global space.
    Point badgeCenter() const { return badgeCenter_; }

    QMenu* contextMenu() const { return contextMenu_; }
    void setContextMenu(QMenu* menu) { contextMenu_ = menu; }

    // Shows the badge in front of everything, without activating the program.
    void orderFront();

    // Cut to the pill, for desktops where translucent corners show black.
    void setShaped(bool shaped);
    void setPictureBudget(std::size_t bytes);

    bool ignoresMouseEvents() const { return ignoresMouseEvents_; }
    void setIgnoresMouseEvents(bool ignore);

    // Whether a left drag without Alt moves the badge, as Alt-drag does.
    bool dragsWithoutKey() const { return dragsWithoutKey_; }
    void setDragsWithoutKey(bool drags) { dragsWithoutKey_ = drags; }

    // Whether the badge's frames may be put on screen from a thread other
    // than the main one.
    bool presentsFromAnyThread() const;

    // The window's frame in the global space.
    Rect frame() const { return frame_; }

    // The origin moved so that the window's centre lies in the display's
    // visible frame, edges included.
    Point clamp(Point proposed, Size size) const;

Q_SIGNALS:
    // The user dropped the badge at a new place, which is stored by then.
    void dragFinished();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void setFrameOrigin(Point origin);
    void followViewSize(QSize size);
    void finishDrag();
    Point pointerPosition(const QMouseEvent& event) const;

    DisplayInfo info_;
    // Shows this widget on the display; its screen, in info_, outlives it.
    std::unique_ptr<FloatingSurface> surface_;
    Defaults& defaults_;
    std::unique_ptr<LabelModel> model_;
    LabelView* view_;
    Rect frame_;
    Point badgeCenter_;
    QPointer<QMenu> contextMenu_;
    bool ignoresMouseEvents_ = true;
    bool dragsWithoutKey_ = false;
    bool shaped_ = false;
    // The pointer's offset from the window's origin while a drag runs.
    std::optional<Point> dragGrab_;
};

} // namespace vantora
