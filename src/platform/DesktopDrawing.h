#pragma once

#include "base/Geometry.h"
#include "platform/Screen.h"

#include <QColor>
#include <QObject>
#include <QString>

#include <chrono>
#include <optional>
#include <vector>

namespace vantora {

// A part of the desktop that draws the badges and identify cards itself and
// follows the pointer itself (a shell extension), where no program may place
// such surfaces. The program tells it only what changes: settings, names,
// remembered places, the cards to show.
class DesktopDrawing : public QObject
{
    Q_OBJECT

public:
    struct BadgeSettings
    {
        bool compact = false;
        QColor colour;
        // The translated line of a badge away from the pointer, "%1" the
        // name of the pointer's display.
        QString mouseOn;
    };
    struct Badge
    {
        ScreenPtr screen;
        // Named so in other badges' lines.
        QString name;
        // The badge's own line.
        QString label;
        // Where the user put it: the badge's origin from its display's
        // origin, in the global space.
        std::optional<Point> offset;
    };
    struct Card
    {
        ScreenPtr screen;
        QString title;
        QString subtitle;
        QColor colour;
    };
    struct CardTimings
    {
        std::chrono::milliseconds visible;
        std::chrono::milliseconds fade;
    };

    using QObject::QObject;

    // Whether it runs now; while it does not, the program draws for itself
    // where it can.
    virtual bool available() const = 0;
    // What the user should do to have it (in English, a text of the
    // catalogue's "PlatformSetup" context), while it is not available.
    virtual std::optional<QString> howToEnable() const = 0;

    // Replaces the badges shown; an empty list takes them all away.
    virtual void showBadges(const BadgeSettings& settings, const std::vector<Badge>& badges) = 0;
    virtual void hideBadges() = 0;
    // Replaces any cards on screen; they go by themselves.
    virtual void showCards(const std::vector<Card>& cards, CardTimings timings) = 0;

Q_SIGNALS:
    void availabilityChanged();
    // The user dropped a badge at a new place, an offset as in Badge.
    void badgeMoved(const vantora::ScreenPtr& screen, vantora::Point offset);
};

} // namespace vantora
