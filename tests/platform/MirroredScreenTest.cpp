/*
 * Builds fake screens from plain rectangles and checks how those that mirror each other are merged
 * into one. Screens belong together when their top-left corners coincide, which in y-up space
 * means equal x and equal y plus height. The merged screen takes its frame from the overlap, its
 * reach from the union, and its visible frame from what is left clear on every member.
 */
#include "platform/MirroredScreen.h"
#include "support/FakeScreens.h"

#include <gtest/gtest.h>

namespace vantora {
namespace {

using test::FakeScreen;

ScreenPtr screen(const char* name, Rect frame)
{
    return std::make_shared<FakeScreen>(QString::fromLatin1(name), std::nullopt, frame);
}

QStringList names(const std::vector<ScreenPtr>& screens)
{
    QStringList list;
    for (const ScreenPtr& s : screens)
        list.append(s->name());
    return list;
}

// Global space has y up: a 1920x1080 panel at the origin and a projector
// showing its top-left 1024x768, beside a third monitor.
TEST(MirroredScreen, OutputsSharingATopLeftCornerBecomeOneShowingWhatAllShow)
{
    const ScreenPtr panel = screen("DELL U2419H", {0, 0, 1920, 1080});
    // Its top edge is 312 + 768 = 1080, the same as the panel's, so the corners meet although the
    // y values differ.
    const ScreenPtr projector = screen("Projector", {0, 312, 1024, 768});
    const ScreenPtr side = screen("Side", {1920, 0, 1280, 1024});
    const ScreenPtr twin = screen("Twin", {0, 0, 1920, 1080});

    // A merged screen stands where its first member stood, and the names are joined in input
    // order: in the second case the projector comes after the side screen but moves up to the
    // panel. The screen below shares x = 0, but its top is at -768 + 768 = 0, not 1080.
    const struct
    {
        const char* label;
        std::vector<ScreenPtr> in;
        QStringList out;
    } cases[] = {
        {"none mirrored", {panel, side}, {QStringLiteral("DELL U2419H"), QStringLiteral("Side")}},
        {"different sizes", {panel, side, projector}, {QStringLiteral("DELL U2419H + Projector"), QStringLiteral("Side")}},
        {"the same size, three of them", {side, panel, projector, twin},
         {QStringLiteral("Side"), QStringLiteral("DELL U2419H + Projector + Twin")}},
        {"a corner shared by x alone is no mirror", {panel, screen("Below", {0, -768, 1024, 768})},
         {QStringLiteral("DELL U2419H"), QStringLiteral("Below")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(names(MirroredScreen::merge(c.in)), c.out);
    }

    const auto merged = MirroredScreen::merge({panel, projector});
    ASSERT_EQ(merged.size(), 1u);
    EXPECT_EQ(merged[0]->frame(), (Rect{0, 312, 1024, 768})) << "the area both show";
    EXPECT_EQ(merged[0]->reach(), (Rect{0, 0, 1920, 1080})) << "the area either shows";
    // Compares pointers, so the very same object has to come back, not a wrapper around it.
    EXPECT_EQ(MirroredScreen::merge({panel})[0], panel) << "a lone screen stays itself";
}

TEST(MirroredScreen, APanelOnEitherIsKeptClearOnBoth)
{
    auto panel = std::make_shared<FakeScreen>(QStringLiteral("A"), std::nullopt, Rect{0, 0, 1920, 1080});
    panel->setVisibleFrame(Rect{0, 0, 1920, 1040}); // a 40-point bar at the top
    auto projector = std::make_shared<FakeScreen>(QStringLiteral("B"), std::nullopt, Rect{0, 312, 1024, 768});
    projector->setVisibleFrame(Rect{48, 312, 976, 768}); // a dock at the left
    const MirroredScreen merged({panel, projector});
    // The overlap of both visible frames: x runs from 48 to 1024, which is 976 wide, and y from
    // 312 to 1040, which is 728 high.
    EXPECT_EQ(merged.visibleFrame(), (Rect{48, 312, 976, 728}));
}

} // namespace
} // namespace vantora
