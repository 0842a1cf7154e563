/*
 * Turns the program's badges and cards into maps for the Shell extension and its drops back into
 * screens. Going out, each screen is named by its connector, and an entry without one is skipped.
 * Coming back, the connector is looked up among the current screens and badgeMoved is emitted for
 * the match. No drawing state is kept here, so whoever shows badges has to show them again after
 * availabilityChanged.
 */
#include "platform/gnome/ShellDrawing.h"

#include "platform/gnome/ShellExtension.h"
#include "platform/gnome/ShellScreens.h"


#include <QCoreApplication>

#include <cmath>

namespace vantora {

namespace {

QString hex(const QColor& colour)
{
    return colour.name(QColor::HexRgb);
}

} // namespace

ShellDrawing::ShellDrawing(ShellExtension& extension, const ShellScreens& screens, QObject* parent)
    : DesktopDrawing(parent)
    , extension_(extension)
    , screens_(screens)
{
    // Signal to signal: availability is the extension's presence, with nothing cached between
    // them.
    connect(&extension_, &ShellExtension::presenceChanged, this, &DesktopDrawing::availabilityChanged);
    connect(&extension_, &ShellExtension::badgeMoved, this, &ShellDrawing::moved);
}

bool ShellDrawing::available() const
{
    return extension_.present();
}

std::optional<QString> ShellDrawing::howToEnable() const
{
    if (available())
        return std::nullopt;
    // English for the log; the menu shows it through the catalogue.
    return QString::fromUtf8(QT_TRANSLATE_NOOP(
        "PlatformSetup", "Vantora's GNOME Shell extension is off, so the pointer is followed only over X11 windows. "
                         "Switch it on in the Extensions app or with: gnome-extensions enable vantora@halcott.app"));
}

void ShellDrawing::showBadges(const BadgeSettings& settings, const std::vector<Badge>& badges)
{
    const QVariantMap shown{
        {QStringLiteral("shown"), true},
        {QStringLiteral("compact"), settings.compact},
        {QStringLiteral("colour"), hex(settings.colour)},
        {QStringLiteral("mouse-on"), settings.mouseOn},
    };
    QList<QVariantMap> entries;
    for (const Badge& badge : badges) {
        // Without a screen or a connector the extension could not be told where to draw, so the
        // badge is left out while the others still go.
        const auto connector = badge.screen ? ShellScreens::connector(*badge.screen) : std::nullopt;
        if (!connector)
            continue;
        QVariantMap entry{
            {QStringLiteral("connector"), *connector},
            {QStringLiteral("name"), badge.name},
            {QStringLiteral("label"), badge.label},
        };
        // The offset goes as a pair or not at all: with x = 0.5 and y = NaN neither key is sent.
        if (badge.offset && std::isfinite(badge.offset->x) && std::isfinite(badge.offset->y)) {
            entry.insert(QStringLiteral("offset-x"), badge.offset->x);
            entry.insert(QStringLiteral("offset-y"), badge.offset->y);
        }
        entries.append(entry);
    }
    extension_.setBadges(shown, entries);
}

void ShellDrawing::hideBadges()
{
    const QVariantMap hidden{
        {QStringLiteral("shown"), false},
        {QStringLiteral("compact"), false},
        {QStringLiteral("colour"), QStringLiteral("#000000")},
        {QStringLiteral("mouse-on"), QStringLiteral("%1")},
    };
    // Carries the same four keys as showBadges, with an empty badge list.
    extension_.setBadges(hidden, {});
}

void ShellDrawing::showCards(const std::vector<Card>& cards, CardTimings timings)
{
    QList<QVariantMap> entries;
    for (const Card& card : cards) {
        const auto connector = card.screen ? ShellScreens::connector(*card.screen) : std::nullopt;
        if (!connector)
            continue;
        entries.append({
            {QStringLiteral("connector"), *connector},
            {QStringLiteral("title"), card.title},
            {QStringLiteral("subtitle"), card.subtitle},
            {QStringLiteral("colour"), hex(card.colour)},
        });
    }
    // The cast fixes the D-Bus type as an unsigned 32-bit integer; the bare count would go out in
    // whatever integer type the duration uses.
    const QVariantMap options{
        {QStringLiteral("visible-ms"), uint(timings.visible.count())},
        {QStringLiteral("fade-ms"), uint(timings.fade.count())},
    };
    extension_.showCards(entries, options);
}

// A drop names its monitor by connector; the program keeps places by
// display, so it is told which one.
void ShellDrawing::moved(const QString& connector, double x, double y)
{
    // The numbers come over the bus, where a double may be NaN or infinite; such a drop is
    // ignored.
    if (!std::isfinite(x) || !std::isfinite(y))
        return;
    // A drop on a monitor that has since left the list matches nothing and emits nothing.
    for (const ScreenPtr& screen : screens_.screens()) {
        if (ShellScreens::connector(*screen) == connector) {
            Q_EMIT badgeMoved(screen, Point{x, y});
            return;
        }
    }
}

} // namespace vantora
