#include "presentation/OverlayPresenter.h"

#include "display/DisplayInfo.h"
#include "platform/ScreenList.h"
#include "presentation/Fade.h"
#include "presentation/FloatingWindow.h"
#include "presentation/OverlayWindow.h"

#include <QTimer>
#include <QVariantAnimation>

namespace vantora {

OverlayPresenter::OverlayPresenter(const ScreenList& screens, QObject* parent)
    : QObject(parent)
    , screens_(screens)
{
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
    for (const auto& window : windows_)
        window->hide();
    windows_.clear();

    const auto screens = screens_.screens();
    for (std::size_t i = 0; i < screens.size(); ++i) {
        const auto info = DisplayInfo::make(screens[i]);
        if (!info)
            continue; // the palette slot of a skipped screen is not reused
        auto window = std::make_unique<OverlayWindow>(*info, palette()[i % palette().size()]);
        FloatingWindow::orderFront(*window);
        fadeIn(*window);
        windows_.push_back(std::move(window));
    }

    QTimer::singleShot(visibleDuration, this, &OverlayPresenter::fadeOutAndClose);
}

std::vector<const OverlayWindow*> OverlayPresenter::windows() const
{
    std::vector<const OverlayWindow*> result;
    result.reserve(windows_.size());
    for (const auto& window : windows_)
        result.push_back(window.get());
    return result;
}

void OverlayPresenter::fadeIn(OverlayWindow& window)
{
    // Parented to the window, so a new flash that drops the window stops it.
    fadeWindows({&window}, 1.0, fadeDuration, &window);
}

void OverlayPresenter::fadeOutAndClose()
{
    auto taken = std::make_shared<std::vector<std::unique_ptr<OverlayWindow>>>(std::move(windows_));
    windows_.clear();

    std::vector<QWidget*> targets;
    for (const auto& window : *taken) {
        // A fade-in still running would fight the fade-out over the opacity.
        for (auto* running : window->findChildren<QVariantAnimation*>())
            running->stop();
        targets.push_back(window.get());
    }
    fadeWindows(std::move(targets), 0.0, fadeDuration, this, [taken] {
        for (const auto& window : *taken)
            window->hide();
        taken->clear();
    });
}

} // namespace vantora
