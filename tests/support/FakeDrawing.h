#pragma once

#include "platform/DesktopDrawing.h"

namespace vantora::test {

// A desktop that draws badges and cards itself, recording what it is told;
// the test switches it on and off and delivers drops.
class FakeDrawing final : public DesktopDrawing
{
public:
    bool available() const override { return on; }
    std::optional<QString> howToEnable() const override
    {
        return on ? std::nullopt : std::optional<QString>(QStringLiteral("switch it on"));
    }
    void showBadges(const BadgeSettings& s, const std::vector<Badge>& b) override
    {
        ++badgeSends;
        settings = s;
        badges = b;
    }
    void hideBadges() override
    {
        ++hides;
        badges.clear();
    }
    void showCards(const std::vector<Card>& c, CardTimings t) override
    {
        cards = c;
        timings = t;
    }

    void setOn(bool value)
    {
        on = value;
        Q_EMIT availabilityChanged();
    }

    bool on = true;
    int badgeSends = 0;
    int hides = 0;
    BadgeSettings settings;
    std::vector<Badge> badges;
    std::vector<Card> cards;
    CardTimings timings{};
};

} // namespace vantora::test
