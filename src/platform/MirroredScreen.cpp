/*
 * Groups screens by their top-left corner and lets each group answer as one screen. merge() forms
 * the groups and wraps those of two or more; the constructor then works out the common frame and
 * the united reach once, while the name and the visible area are asked of the mirrors at each
 * call.
 */
#include "platform/MirroredScreen.h"

#include "platform/FloatingSurface.h"

#include <QStringList>

#include <algorithm>

namespace vantora {

namespace {

// Global space has y up: the top-left corner is (minX, maxY).
bool sameTopLeft(const Rect& a, const Rect& b)
{
    return a.minX() == b.minX() && a.maxY() == b.maxY();
}

// What two areas with the same top-left corner both cover.
Rect common(const Rect& a, const Rect& b)
{
    const double width = std::min(a.width, b.width);
    const double height = std::min(a.height, b.height);
    // The shared corner is the top one, so the origin moves up: with maxY 1080 and heights 1080
    // and 768, the area starts at y 312.
    return {a.minX(), a.maxY() - height, width, height};
}

} // namespace

// first() reads mirrors_, so that member must stay declared before frame_ and reach_, and the list
// must not be empty.
MirroredScreen::MirroredScreen(std::vector<ScreenPtr> mirrors)
    : mirrors_(std::move(mirrors))
    , frame_(first().frame())
    , reach_(first().frame())
{
    for (const ScreenPtr& mirror : mirrors_) {
        frame_ = common(frame_, mirror->frame());
        reach_ = reach_.united(mirror->frame());
    }
}

QString MirroredScreen::name() const
{
    QStringList names;
    for (const ScreenPtr& mirror : mirrors_)
        names.append(mirror->name());
    return names.join(QStringLiteral(" + "));
}

std::unique_ptr<FloatingSurface> MirroredScreen::floatingSurface(QWidget& content, bool clickThrough) const
{
    return first().floatingSurface(content, clickThrough);
}

Rect MirroredScreen::visibleFrame() const
{
    // Panels on any of them cover the area on that one: kept clear on all.
    Rect visible = frame_;
    for (const ScreenPtr& mirror : mirrors_) {
        const Rect own = mirror->visibleFrame();
        const double left = std::max(visible.minX(), own.minX());
        const double bottom = std::max(visible.minY(), own.minY());
        const double right = std::min(visible.maxX(), own.maxX());
        const double top = std::min(visible.maxY(), own.maxY());
        // A mirror whose visible area misses what is left so far is passed over, as the
        // intersection would have no size or a negative one.
        if (right > left && top > bottom)
            visible = {left, bottom, right - left, top - bottom};
    }
    return visible;
}

std::vector<ScreenPtr> MirroredScreen::merge(const std::vector<ScreenPtr>& screens)
{
    std::vector<ScreenPtr> merged;
    std::vector<bool> taken(screens.size(), false);
    for (std::size_t i = 0; i < screens.size(); ++i) {
        if (taken[i])
            continue;
        std::vector<ScreenPtr> group{screens[i]};
        for (std::size_t j = i + 1; j < screens.size(); ++j) {
            if (!taken[j] && sameTopLeft(screens[i]->frame(), screens[j]->frame())) {
                group.push_back(screens[j]);
                taken[j] = true;
            }
        }
        // A screen without mirrors stays the same object, with no wrapper.
        merged.push_back(group.size() == 1 ? screens[i] : std::make_shared<MirroredScreen>(std::move(group)));
    }
    return merged;
}

} // namespace vantora
