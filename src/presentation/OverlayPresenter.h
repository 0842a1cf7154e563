#pragma once

#include <QColor>
#include <QObject>

#include <array>
#include <chrono>
#include <memory>
#include <vector>

namespace vantora {

class OverlayWindow;
class ScreenList;

// Puts a dimmed overlay with a coloured card on every display, then fades the
// set out and removes it.
class OverlayPresenter : public QObject
{
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds visibleDuration{1500};
    static constexpr std::chrono::milliseconds fadeDuration{350};

    explicit OverlayPresenter(const ScreenList& screens, QObject* parent = nullptr);
    ~OverlayPresenter() override;

    static const std::array<QColor, 8>& palette();

    // Replaces any overlays on screen by a fresh set and schedules its
    // fade-out.
    void flash();

    // The overlays of the current flash, in screen order.
    std::vector<const OverlayWindow*> windows() const;

private:
    void fadeIn(OverlayWindow& window);
    void fadeOutAndClose();

    const ScreenList& screens_;
    std::vector<std::unique_ptr<OverlayWindow>> windows_;
};

} // namespace vantora
