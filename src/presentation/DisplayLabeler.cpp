/*
 * Keeps a set of badge windows in step with the displays, the settings and the pointer, or hands
 * the badges to the desktop when it can draw them. Changes of displays or settings go through
 * dropWindows() and rebuild(), which makes new windows instead of altering old ones. Pointer
 * samples come from the tracker into applyMouse(), which works out one state per badge and passes
 * it to that window's model. The visible flag gates most of this, so it is set before the steps
 * that read it.
 */
#include "presentation/DisplayLabeler.h"

#include "display/DisplayInfo.h"
#include "display/LabelModel.h"
#include "display/PositionStore.h"
#include "platform/DesktopDrawing.h"
#include "platform/PointerSource.h"
#include "platform/ScreenList.h"
#include "presentation/BadgeMoveBar.h"
#include "presentation/LabelWindow.h"
#include "presentation/Settings.h"
#include "presentation/Theme.h"

#include <QMenu>
#include <QScreen>

#include <algorithm>
#include <cmath>

namespace vantora {

namespace {

// What the badges' kept pictures may take together: reuse that pays on a
// few monitors, memory that stays bounded on many.
constexpr std::size_t badgePictureBudget = std::size_t(6) << 20;

} // namespace

DisplayLabeler::DisplayLabeler(const ScreenList& screens, PointerSource& pointer, Defaults& defaults, Theme& theme,
                               QObject* parent)
    : QObject(parent)
    , screens_(screens)
    , pointer_(pointer)
    , defaults_(defaults)
    , theme_(theme)
    , tracker_(pointer)
{
    // The guarded pointer turns null once the labeler is gone, so a late sample does nothing.
    const QPointer<DisplayLabeler> self(this);
    tracker_.setOnUpdate([self](Point p, bool capture) {
        if (self)
            self->applyMouse(p, capture);
    });
    connect(&pointer_, &PointerSource::abilitiesChanged, this, &DisplayLabeler::abilitiesChanged);
    connect(&screens_, &ScreenList::blendingChanged, this, [this] {
        for (const auto& window : windows_)
            window->setShaped(!screens_.blends());
    });
}

// Members are destroyed in reverse order of declaration, so the windows go before the clock they
// were given a reference to.
DisplayLabeler::~DisplayLabeler() = default;

void DisplayLabeler::setDrawing(DesktopDrawing* drawing)
{
    drawing_ = drawing;
    if (!drawing_)
        return;
    // Whoever draws, the badges start afresh when the way changes.
    connect(drawing_, &DesktopDrawing::availabilityChanged, this, [this] {
        if (!visible_)
            return;
        // Moving ends while the old windows still exist; the tracker is settled last because
        // whether it runs depends on who draws now.
        stopMoving();
        dropWindows();
        rebuild();
        followPointer();
    });
    connect(drawing_, &DesktopDrawing::badgeMoved, this, &DisplayLabeler::desktopMoved);
    connect(&theme_, &Theme::activeChanged, this, [this] {
        if (visible_ && drawnByDesktop())
            sendToDesktop();
    });
}

bool DisplayLabeler::drawnByDesktop() const
{
    return drawing_ && drawing_->available();
}

void DisplayLabeler::sendToDesktop()
{
    std::vector<DesktopDrawing::Badge> badges;
    for (const ScreenPtr& screen : screens_.screens()) {
        auto info = DisplayInfo::make(screen);
        if (!info)
            continue;
        // The offset is looked up with both the stable and the legacy key, while desktopMoved()
        // saves under the stable key.
        badges.push_back({screen, info->name(), info->badgeText(),
                          PositionStore::savedOffset(defaults_, info->stableKey(), info->legacyKey())});
    }
    const DesktopDrawing::BadgeSettings settings{Settings::compactBadges(defaults_), theme_.active(),
                                                 LabelView::tr("Mouse on %1")};
    drawing_->showBadges(settings, badges);
}

void DisplayLabeler::desktopMoved(const ScreenPtr& screen, Point offset)
{
    const auto info = DisplayInfo::make(screen);
    if (!info)
        return;
    PositionStore::save(defaults_, offset, info->stableKey());
    Q_EMIT badgeDragged();
}

void DisplayLabeler::show()
{
    visible_ = true;
    rebuild();
    followPointer();
}

void DisplayLabeler::hide()
{
    visible_ = false;
    stopMoving();
    // With the flag already cleared, this stops the tracker, so no further samples are asked for
    // while the windows are dropped.
    followPointer();
    dropWindows();
    if (drawnByDesktop())
        drawing_->hideBadges();
}

void DisplayLabeler::refresh()
{
    if (!visible_)
        return;
    stopMoving();
    dropWindows();
    rebuild();
}

void DisplayLabeler::followPointer()
{
    if (visible_ && pointer_.knowsPosition() && !drawnByDesktop())
        tracker_.start();
    else
        tracker_.stop();
}

void DisplayLabeler::abilitiesChanged()
{
    if (!visible_)
        return;
    // refresh() leaves the tracker alone, so it has to be started or stopped here.
    followPointer();
    // The badges' form follows what the desktop tells.
    refresh();
}

void DisplayLabeler::startMoving()
{
    // The bar doubles as the sign that moving is on, so a second call ends here. Without a display
    // there is nowhere to put the bar, and badges drawn by the desktop have no windows to move.
    if (!visible_ || moveBar_ || screens_.screens().empty() || drawnByDesktop())
        return;
    // The primary display comes first.
    moveBar_ = std::make_unique<BadgeMoveBar>(screens_.screens().front());
    connect(moveBar_.get(), &BadgeMoveBar::done, this, &DisplayLabeler::stopMoving);
    setMovable(true);
    moveBar_->orderFront();
}

void DisplayLabeler::stopMoving()
{
    if (!moveBar_)
        return;
    // Input goes back to following the capture key before the bar is given up. Releasing the
    // pointer below makes isMoving() false at once, although the bar itself is destroyed later by
    // the event loop.
    setMovable(false);
    moveBar_->orderOut();
    // The bar may be what asked for this, from inside its own handler.
    moveBar_.release()->deleteLater();
}

void DisplayLabeler::setMovable(bool movable)
{
    for (const auto& window : windows_) {
        window->setDragsWithoutKey(movable);
        // A badge takes the mouse when moving is on or a capture key was held in the last sample;
        // with no sample yet, the key counts as not held.
        window->setIgnoresMouseEvents(!movable && !lastCapture_.value_or(false));
    }
}

void DisplayLabeler::dropWindows()
{
    for (const auto& window : windows_)
        window->hide();
    windows_.clear();
}

// Appends to the window list without emptying it, so callers drop the old windows first or each
// display would get two badges. When the desktop draws, no windows are made.
void DisplayLabeler::rebuild()
{
    if (drawnByDesktop()) {
        sendToDesktop();
        return;
    }
    const bool compact = Settings::compactBadges(defaults_);
    const bool knowsPosition = pointer_.knowsPosition();
    const auto pointer = knowsPosition ? LabelView::Pointer::shown : LabelView::Pointer::unknown;
    clock_.setRefreshRate(slowestRefresh());
    for (const ScreenPtr& screen : screens_.screens()) {
        auto info = DisplayInfo::make(screen);
        if (!info)
            continue;
        auto window = std::make_unique<LabelWindow>(std::move(*info), compact, defaults_, theme_, clock_, pointer);
        window->setContextMenu(contextMenu_);
        window->setShaped(!screens_.blends());
        connect(window.get(), &LabelWindow::dragFinished, this, &DisplayLabeler::badgeDragged);
        windows_.push_back(std::move(window));
    }
    // The share needs the final number of windows, hence a second loop: three badges get 2 MiB
    // each. With no windows the body never runs, so nothing is divided by zero.
    for (const auto& window : windows_)
        window->setPictureBudget(badgePictureBudget / windows_.size());

    // Frames are drawn off the main thread where every badge can take them
    // from there: a wake-up of the main loop costs about as much again.
    const bool anyThread = !windows_.empty()
        && std::all_of(windows_.begin(), windows_.end(), [](const auto& w) { return w->presentsFromAnyThread(); });
    clock_.setPacing(anyThread ? FrameClock::Pacing::ownThread : FrameClock::Pacing::mainThread);

    // Fresh badges show the pointer from their first frame, even when it has
    // not moved since the last applied sample (as after hiding and showing
    // them again), rather than the state of a badge that has never seen it.
    lastMouse_.reset();
    // Both must be cleared, or applyMouse() would take an unchanged sample as already applied and
    // leave the new windows without a state.
    lastCapture_.reset();
    if (knowsPosition) {
        const PointerSample sample = pointer_.current();
        applyMouse(sample.position, MouseTracker::isCapture(sample.modifiers));
    }

    // Showing comes last, after pacing, budget and pointer state are in place.
    for (const auto& window : windows_)
        window->orderFront();
}

double DisplayLabeler::slowestRefresh() const
{
    // No badge is drawn faster than its display shows it.
    double slowest = 0;
    for (const ScreenPtr& screen : screens_.screens()) {
        const QScreen* qt = screen->qtScreen();
        const double rate = qt ? qt->refreshRate() : 0;
        // Rates below 1 count as unknown and are passed over. Displays at 60 and 144 give 60; if
        // none is known the result is 0, which the clock turns into its default of 60.
        if (rate >= 1 && (slowest == 0 || rate < slowest))
            slowest = rate;
    }
    return slowest;
}

double DisplayLabeler::arrowAngle(Point pointer, Point badgeCenter)
{
    // Toward the pointer: the badge answers "where is it?".
    return std::atan2(pointer.y - badgeCenter.y, pointer.x - badgeCenter.x);
}

void DisplayLabeler::applyMouse(Point p, bool capture)
{
    // A change of the capture key alone must still get through, since it decides whether the
    // badges take the mouse.
    if (lastMouse_ == p && lastCapture_ == capture)
        return;
    lastMouse_ = p;
    lastCapture_ = capture;

    const std::vector<ScreenPtr>& screens = screens_.screens();
    const Screen* here = nullptr;
    Rect hereFrame;
    Rect all = Rect::null();
    for (const ScreenPtr& screen : screens) {
        const Rect reach = screen->reach();
        // Where displays overlap, the first in screen order holds the pointer; the union still
        // takes in all of them.
        if (!here && reach.contains(p)) {
            here = screen.get();
            hereFrame = screen->frame();
        }
        all = all.united(reach);
    }
    // Stays empty when the pointer is on no display, for instance in a gap between them.
    const std::optional<QString> hereName = here ? std::optional<QString>(here->name()) : std::nullopt;
    const Point corners[] = {{all.minX(), all.minY()}, {all.minX(), all.maxY()},
                             {all.maxX(), all.minY()}, {all.maxX(), all.maxY()}};

    for (const auto& window : windows_) {
        window->setIgnoresMouseEvents(!capture && !isMoving());

        const Screen& screen = *window->info().screen();
        // Frames are compared, not screens, so displays showing the same area all count as holding
        // the pointer.
        const bool isHere = here && hereFrame == screen.frame();
        const Rect shown = screen.reach();
        const double d = shown.distanceTo(p);
        double farthest = 0;
        for (const Point& corner : corners)
            farthest = std::max(farthest, shown.distanceTo(corner));
        // The distance is measured against the farthest corner of the whole desktop as seen from
        // this display. With two displays 1920 wide side by side and the pointer in the middle of
        // the right one, the left badge gets 960 / 1920 = 0.5. A single display reaches every
        // corner itself, which leaves 0 and takes the guarded branch.
        const double fill = farthest > 0 ? std::min(1.0, d / farthest) : 0.0;

        if (isHere)
            window->model().update(true, std::nullopt, fill, std::nullopt);
        else
            window->model().update(false, hereName, fill, arrowAngle(p, window->badgeCenter()));
    }
}

} // namespace vantora
