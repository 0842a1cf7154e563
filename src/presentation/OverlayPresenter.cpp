/*
 * Puts one overlay window on each display it can describe, brings the set up and takes it away
 * again. flash() drops the previous set, then either hands the cards to the desktop or builds the
 * windows. From there showNext() shows one window per timer turn, windowDrawn() counts first
 * frames, and fadeIn() starts on the last of them or when the draw timer runs out. A timer set by
 * flash() leads to fadeOutAndClose(), which moves the windows into the closing fade. shown_ and
 * drawn_ refer to windows_, so stopShowing() resets them whenever the set is replaced or taken.
 */
#include "presentation/OverlayPresenter.h"

#include "display/DisplayInfo.h"
#include "platform/DesktopDrawing.h"
#include "platform/FloatingSurface.h"
#include "platform/ScreenList.h"
#include "presentation/Fade.h"
#include "presentation/OverlayView.h"
#include "presentation/OverlayWindow.h"

#include <QCoreApplication>
#include <QTimer>
#include <QVariantAnimation>

namespace vantora {

OverlayPresenter::OverlayPresenter(const ScreenList& screens, OverlayTimings timings, QObject* parent)
    : QObject(parent)
    , screens_(screens)
    , timings_(timings)
{
    showTimer_.setSingleShot(true);
    // Even at zero the timer goes through the event loop, so waiting events get their turn between
    // two overlays.
    showTimer_.setInterval(0);
    connect(&showTimer_, &QTimer::timeout, this, &OverlayPresenter::showNext);
    drawTimer_.setSingleShot(true);
    drawTimer_.setInterval(timings_.drawWait);
    connect(&drawTimer_, &QTimer::timeout, this, &OverlayPresenter::fadeIn);
}

OverlayPresenter::~OverlayPresenter() = default;

const std::array<QColor, 8>& OverlayPresenter::palette()
{
    // Blue, pink, orange, green, purple, teal, yellow, indigo.
    static const std::array<QColor, 8> colours{
        QColor(0, 122, 255), QColor(255, 45, 85),  QColor(255, 149, 0), QColor(52, 199, 89),
        QColor(175, 82, 222), QColor(48, 176, 199), QColor(255, 204, 0), QColor(88, 86, 214),
    };
    return colours;
}

void OverlayPresenter::flash()
{
    // Goes first, so that no timer or running fade-in still works on the windows destroyed below.
    stopShowing();
    for (const auto& window : windows_)
        window->surface().hide();
    windows_.clear();
    if (drawing_ && drawing_->available()) {
        flashOnDesktop();
        return;
    }

    const auto screens = screens_.screens();
    const auto look = screens_.blends() ? OverlayWindow::Look::dimmed : OverlayWindow::Look::cardAlone;
    for (std::size_t i = 0; i < screens.size(); ++i) {
        const auto info = DisplayInfo::make(screens[i]);
        if (!info)
            continue; // the palette slot of a skipped screen is not reused
        windows_.push_back(std::make_unique<OverlayWindow>(*info, palette()[i % palette().size()], look));
    }
    showNext();

    // Counted from here, not from the end of the fade-in: by default the 1500 ms include showing
    // the windows and the 350 ms fade-in.
    QTimer::singleShot(timings_.visible, this, &OverlayPresenter::fadeOutAndClose);
}

void OverlayPresenter::flashOnDesktop()
{
    std::vector<DesktopDrawing::Card> cards;
    const auto screens = screens_.screens();
    // Colours go by screen index, skipped screens included, as in flash(), so a display gets the
    // same colour either way. A ninth screen wraps round to the first colour.
    for (std::size_t i = 0; i < screens.size(); ++i) {
        const auto info = DisplayInfo::make(screens[i]);
        if (!info)
            continue;
        const auto lines = info->overlayLines();
        cards.push_back({screens[i], lines.title, lines.subtitle, palette()[i % palette().size()]});
    }
    drawing_->showCards(cards, {timings_.visible, timings_.fade});
}

std::vector<const OverlayWindow*> OverlayPresenter::windows() const
{
    std::vector<const OverlayWindow*> result;
    result.reserve(windows_.size());
    for (const auto& window : windows_)
        result.push_back(window.get());
    return result;
}

void OverlayPresenter::showNext()
{
    // Also true at once for an empty set, which then starts neither timer.
    if (shown_ == windows_.size())
        return;
    OverlayWindow& window = *windows_[shown_++];
    connect(&window.view(), &OverlayView::firstFrameShown, this, &OverlayPresenter::windowDrawn);
    window.surface().show();
    // Showing posts a request to paint the window whole. Delivered after the
    // display's first expose has had the window painted, it would paint and
    // send every pixel a second time.
    QCoreApplication::sendPostedEvents(&window, QEvent::UpdateLater);
    for (QWidget* child : window.findChildren<QWidget*>())
        QCoreApplication::sendPostedEvents(child, QEvent::UpdateLater);

    // The wait for frames starts only with the last window, so a long row of displays does not use
    // it up.
    if (shown_ < windows_.size())
        showTimer_.start();
    else
        drawTimer_.start();
}

void OverlayPresenter::windowDrawn()
{
    // Compared with the whole set, not with shown_, so early frames cannot start the fade while
    // windows still wait for their turn.
    if (++drawn_ == windows_.size() && !fadeIn_)
        fadeIn();
}

void OverlayPresenter::fadeIn()
{
    drawTimer_.stop();
    std::vector<FloatingSurface*> targets;
    for (const auto& window : windows_)
        targets.push_back(&window->surface());
    fadeIn_ = fadeSurfaces(std::move(targets), 1.0, timings_.fade, this);
}

void OverlayPresenter::stopShowing()
{
    showTimer_.stop();
    drawTimer_.stop();
    // A fade-in still running would fight a fade-out over the opacity.
    delete fadeIn_;
    shown_ = 0;
    drawn_ = 0;
}

void OverlayPresenter::fadeOutAndClose()
{
    stopShowing();
    // Taken out of windows_, so a flash() during the fade-out builds its set without touching
    // these. Shared, because a callback that captured the vector of unique_ptr itself could not be
    // copied.
    auto taken = std::make_shared<std::vector<std::unique_ptr<OverlayWindow>>>(std::move(windows_));
    windows_.clear();

    std::vector<FloatingSurface*> targets;
    for (const auto& window : *taken)
        targets.push_back(&window->surface());
    // The animation holds the windows until it ends.
    fadeSurfaces(std::move(targets), 0.0, timings_.fade, this, [taken] {
        for (const auto& window : *taken)
            window->surface().hide();
        taken->clear();
    });
}

} // namespace vantora
