#include "presentation/DisplayLabeler.h"

#include "display/DisplayInfo.h"
#include "display/LabelModel.h"
#include "platform/PointerSource.h"
#include "platform/ScreenList.h"
#include "presentation/LabelWindow.h"
#include "presentation/Settings.h"

#include <QMenu>

#include <cmath>

namespace vantora {

DisplayLabeler::DisplayLabeler(const ScreenList& screens, PointerSource& pointer, Defaults& defaults, Theme& theme,
                               QObject* parent)
    : QObject(parent)
    , screens_(screens)
    , pointer_(pointer)
    , defaults_(defaults)
    , theme_(theme)
    , tracker_(pointer)
{
}

DisplayLabeler::~DisplayLabeler() = default;

void DisplayLabeler::show()
{
    visible_ = true;
    rebuild();
    const QPointer<DisplayLabeler> self(this);
    tracker_.setOnUpdate([self](Point p, bool capture) {
        if (self)
            self->applyMouse(p, capture);
    });
    tracker_.start();
}

void DisplayLabeler::hide()
{
    visible_ = false;
    tracker_.stop();
    dropWindows();
}

void DisplayLabeler::refresh()
{
    if (!visible_)
        return;
    dropWindows();
    rebuild();
}

void DisplayLabeler::dropWindows()
{
    for (const auto& window : windows_)
        window->hide();
    windows_.clear();
}

void DisplayLabeler::rebuild()
{
    const bool compact = Settings::compactBadges(defaults_);
    for (const ScreenPtr& screen : screens_.screens()) {
        auto info = DisplayInfo::make(screen);
        if (!info)
            continue;
        auto window = std::make_unique<LabelWindow>(std::move(*info), compact, defaults_, theme_);
        window->setContextMenu(contextMenu_);
        connect(window.get(), &LabelWindow::dragFinished, this, &DisplayLabeler::badgeDragged);
        windows_.push_back(std::move(window));
    }

    // Fresh badges show the pointer from their first frame, even when it has
    // not moved since the last applied sample (as after hiding and showing
    // them again), rather than the state of a badge that has never seen it.
    lastMouse_.reset();
    lastCapture_.reset();
    const PointerSample sample = pointer_.current();
    applyMouse(sample.position, MouseTracker::isCapture(sample.modifiers));

    for (const auto& window : windows_)
        window->orderFront();
}

double DisplayLabeler::arrowAngle(Point pointer, Point badgeCenter)
{
    // Toward the pointer: the badge answers "where is it?".
    return std::atan2(pointer.y - badgeCenter.y, pointer.x - badgeCenter.x);
}

void DisplayLabeler::applyMouse(Point p, bool capture)
{
    if (lastMouse_ == p && lastCapture_ == capture)
        return;
    lastMouse_ = p;
    lastCapture_ = capture;

    const std::vector<ScreenPtr>& screens = screens_.screens();
    const Screen* here = nullptr;
    Rect hereFrame;
    Rect all = Rect::null();
    for (const ScreenPtr& screen : screens) {
        const Rect frame = screen->frame();
        if (!here && frame.contains(p)) {
            here = screen.get();
            hereFrame = frame;
        }
        all = all.united(frame);
    }
    const std::optional<QString> hereName = here ? std::optional<QString>(here->name()) : std::nullopt;
    const Point corners[] = {{all.minX(), all.minY()}, {all.minX(), all.maxY()},
                             {all.maxX(), all.minY()}, {all.maxX(), all.maxY()}};

    for (const auto& window : windows_) {
        window->setIgnoresMouseEvents(!capture);

        const Rect frame = window->info().screen()->frame();
        const bool isHere = here && hereFrame == frame;
        const double d = frame.distanceTo(p);
        double reach = 0;
        for (const Point& corner : corners)
            reach = std::max(reach, frame.distanceTo(corner));
        const double fill = reach > 0 ? std::min(1.0, d / reach) : 0.0;

        if (isHere)
            window->model().update(true, std::nullopt, fill, std::nullopt);
        else
            window->model().update(false, hereName, fill, arrowAngle(p, window->badgeCenter()));
    }
}

} // namespace vantora
