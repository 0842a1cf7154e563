#pragma once

#include "platform/Screen.h"

#include <vector>

namespace vantora {

// Outputs that show the same area (same top-left corner, a projector beside
// a laptop panel, say) as the one display the user sees: one badge and one
// card, named after all of them. Its frame is what every one of them shows;
// its reach what any of them does.
class MirroredScreen final : public Screen
{
public:
    // mirrors: two or more, the first the one the others are measured by.
    explicit MirroredScreen(std::vector<ScreenPtr> mirrors);

    QString name() const override;
    std::optional<std::uint32_t> displayNumber() const override { return first().displayNumber(); }
    DisplayNumbers numbers() const override { return first().numbers(); }
    Rect frame() const override { return frame_; }
    Rect reach() const override { return reach_; }
    Rect visibleFrame() const override;
    QScreen* qtScreen() const override { return first().qtScreen(); }
    QRectF toToolkit(const Rect& global) const override { return first().toToolkit(global); }
    Point fromToolkit(QPointF position) const override { return first().fromToolkit(position); }
    std::unique_ptr<FloatingSurface> floatingSurface(QWidget& content, bool clickThrough) const override;

    const std::vector<ScreenPtr>& mirrors() const { return mirrors_; }

    // The list with the outputs that share a top-left corner made one, in
    // the place of the first of them; the others keep their order.
    static std::vector<ScreenPtr> merge(const std::vector<ScreenPtr>& screens);

private:
    const Screen& first() const { return *mirrors_.front(); }

    std::vector<ScreenPtr> mirrors_;
    Rect frame_;
    Rect reach_;
};

} // namespace vantora
