#pragma once

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <array>
#include <chrono>
#include <memory>
#include <vector>

class QVariantAnimation;

namespace vantora {

class DesktopDrawing;
class OverlayWindow;
class ScreenList;

// How long an identify stays on screen. Tests that wait for it in real time
// shorten it; the program keeps these.
struct OverlayTimings
{
    std::chrono::milliseconds visible{1500};
    std::chrono::milliseconds fade{350};
    // How long the set waits for an overlay that shows nothing, as one placed
    // on a display that has just gone.
    std::chrono::milliseconds drawWait{500};
};

// Puts a dimmed overlay with a coloured card on every display, then fades the
// set out and removes it.
//
// A full-screen window takes a while to appear. The overlays go on screen one
// per turn of the event loop, so that a fade running meanwhile keeps moving,
// and the set fades in once all of it is drawn, so that its fade runs from
// the start where it can be seen.
class OverlayPresenter : public QObject
{
    Q_OBJECT

public:
    explicit OverlayPresenter(const ScreenList& screens, OverlayTimings timings = {}, QObject* parent = nullptr);
    ~OverlayPresenter() override;

    static const std::array<QColor, 8>& palette();

    // Replaces any overlays on screen by a fresh set and schedules its
    // fade-out.
    void flash();

    // Where the desktop draws the cards itself: while it can, a flash is
    // its, with the same texts, colours and timings. It must outlive the
    // presenter.
    void setDrawing(DesktopDrawing* drawing) { drawing_ = drawing; }

    // The overlays of the current flash, in screen order, also those still
    // waiting for their turn to show.
    std::vector<const OverlayWindow*> windows() const;

private:
    void showNext();
    void windowDrawn();
    void fadeIn();
    void fadeOutAndClose();
    // Ends the showing and fading in of the current set.
    void stopShowing();
    void flashOnDesktop();

    const ScreenList& screens_;
    const OverlayTimings timings_;
    std::vector<std::unique_ptr<OverlayWindow>> windows_;
    // How many of windows_ are on screen, and how many of those drawn.
    std::size_t shown_ = 0;
    std::size_t drawn_ = 0;
    QTimer showTimer_;
    QTimer drawTimer_;
    QPointer<QVariantAnimation> fadeIn_;
    DesktopDrawing* drawing_ = nullptr;
};

} // namespace vantora
