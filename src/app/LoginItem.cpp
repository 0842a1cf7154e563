/*
 * Reads and switches the start at login through an Autostart object made afresh for each call, so
 * no state is kept between calls. The menu command, toggle(), is built from the other functions
 * here.
 */
#include "app/LoginItem.h"

#include "base/BuildSettings.h"
#include "presentation/Alert.h"
#include "usage/UsageTracker.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QUrl>

namespace vantora::LoginItem {

namespace {

Autostart autostart()
{
    // Named after the application's desktop file, so desktops show it as
    // Vantora and a system-wide entry of the same name is overridden.
    return Autostart(QString::fromLatin1(BuildSettings::appId) + QStringLiteral(".desktop"));
}

} // namespace

Status status()
{
    // Every state other than enabled becomes notRegistered, so a toggle then writes the entry
    // again.
    return autostart().state() == Autostart::State::enabled ? Status::enabled : Status::notRegistered;
}

bool isEnabled()
{
    return status() == Status::enabled;
}

bool needsApproval()
{
    return status() == Status::requiresApproval;
}

Expected<void, Error> enable()
{
    return autostart().enable({
        .name = QStringLiteral("Vantora"),
        .comment = QStringLiteral("Tells which display is which and where the pointer is"),
        .icon = QString::fromLatin1(BuildSettings::appId),
        .executable = QCoreApplication::applicationFilePath(),
    });
}

Expected<void, Error> disable()
{
    return autostart().disable();
}

void openLoginItemsPane()
{
    const QString folder = autostart().userFolder();
    // The folder may not exist yet, and the file manager needs one to open.
    QDir().mkpath(folder);
    QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
}

bool toggle(UsageTracker& tracker)
{
    // Counted before the switch, so a failed attempt counts too.
    tracker.track(UsageAction::loginItemToggle);
    // The direction comes from the folder, not from the menu's check mark, which may be out of
    // date.
    const auto changed = isEnabled() ? disable() : enable();
    if (!changed)
        Alert::warn(QCoreApplication::translate("LoginItem", "Couldn't change Login Item"), changed.error().description());
    // Read back, not assumed: if enabling fails with no entry in place, this gives false.
    const bool enabled = isEnabled();
    if (needsApproval())
        openLoginItemsPane();
    return enabled;
}

} // namespace vantora::LoginItem
