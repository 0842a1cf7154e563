#pragma once

#include "platform/GlobalSpace.h"
#include "platform/QtFloatingSurface.h"
#include "platform/ScreenList.h"

#include <memory>
#include <optional>
#include <vector>

namespace vantora::test {

// A display that exists only in a test. Every property can be changed after
// it is handed out, the way a real display is moved or resized.
class FakeScreen final : public Screen
{
public:
    FakeScreen(QString name, std::optional<std::uint32_t> displayNumber, Rect frame, DisplayNumbers numbers = {});

    QString name() const override { return name_; }
    std::optional<std::uint32_t> displayNumber() const override { return displayNumber_; }
    DisplayNumbers numbers() const override { return numbers_; }
    Rect frame() const override { return frame_; }
    // The whole frame unless set otherwise.
    Rect visibleFrame() const override { return visibleFrame_.value_or(frame_); }
    QScreen* qtScreen() const override { return qtScreen_; }
    // Through the toolkit's own layout, in which every screen has scale 1.
    QRectF toToolkit(const Rect& global) const override { return GlobalSpace::current().toQt(global); }
    Point fromToolkit(QPointF position) const override { return GlobalSpace::current().fromQt(position); }
    std::unique_ptr<FloatingSurface> floatingSurface(QWidget& content, bool clickThrough) const override
    {
        return std::make_unique<QtFloatingSurface>(content, *this, clickThrough);
    }

    void setName(QString name) { name_ = std::move(name); }
    void setDisplayNumber(std::optional<std::uint32_t> number) { displayNumber_ = number; }
    void setNumbers(DisplayNumbers numbers) { numbers_ = numbers; }
    void setFrame(Rect frame) { frame_ = frame; }
    void setVisibleFrame(std::optional<Rect> frame) { visibleFrame_ = frame; }
    void setQtScreen(QScreen* screen) { qtScreen_ = screen; }

private:
    QString name_;
    std::optional<std::uint32_t> displayNumber_;
    DisplayNumbers numbers_;
    Rect frame_;
    std::optional<Rect> visibleFrame_;
    QScreen* qtScreen_ = nullptr;
};

std::shared_ptr<FakeScreen> makeScreen(QString name, std::optional<std::uint32_t> displayNumber, Rect frame,
                                       DisplayNumbers numbers = {});

// A screen list whose contents the test sets; a change is announced only when
// the test says so, as the platform would after a rearrangement.
class FakeScreenList final : public ScreenList
{
public:
    FakeScreenList() = default;
    explicit FakeScreenList(std::vector<ScreenPtr> screens);

    const std::vector<ScreenPtr>& screens() const override { return screens_; }

    void setScreens(std::vector<ScreenPtr> screens) { screens_ = std::move(screens); }
    void announceChange() { Q_EMIT screensChanged(); }

private:
    std::vector<ScreenPtr> screens_;
};

} // namespace vantora::test
