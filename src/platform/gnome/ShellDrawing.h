/*
 * Declares the drawing side of the extension: calls go out to it, and its drops return through a
 * private slot function as the base class's signal.
 */
#pragma once

#include "platform/DesktopDrawing.h"

namespace vantora {

class ShellExtension;
class ShellScreens;

// The badges and cards drawn by Vantora's GNOME Shell extension.
class ShellDrawing final : public DesktopDrawing
{
    Q_OBJECT

public:
    ShellDrawing(ShellExtension& extension, const ShellScreens& screens, QObject* parent = nullptr);

    bool available() const override;
    std::optional<QString> howToEnable() const override;
    void showBadges(const BadgeSettings& settings, const std::vector<Badge>& badges) override;
    void hideBadges() override;
    void showCards(const std::vector<Card>& cards, CardTimings timings) override;

private:
    void moved(const QString& connector, double x, double y);

    ShellExtension& extension_;
    // Borrowed, like the extension: both must outlive this object.
    const ShellScreens& screens_;
};

} // namespace vantora
