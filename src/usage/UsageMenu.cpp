/*
 * Keeps four menu items in step with the stored consent, the reporter's last error and the
 * settings' save error. Opening the menu or answering a consent item leads to refresh(), which
 * derives what is shown from those sources instead of from state kept here.
 */
#include "usage/UsageMenu.h"

#include "platform/Defaults.h"
#include "usage/ConsentAlert.h"
#include "usage/UsageConsent.h"
#include "usage/UsageReporter.h"
#include "usage/UsageSchedule.h"
#include "usage/UsageTracker.h"

#include <QAction>
#include <QMenu>

namespace vantora {

UsageMenu::UsageMenu(UsageSchedule& schedule, UsageTracker& tracker, Defaults& defaults, QObject* parent)
    : QObject(parent)
    , schedule_(schedule)
    , tracker_(tracker)
    , defaults_(defaults)
    , askItem_(new QAction(tr("Help improve Vantora\u2026"), this))
    , shareItem_(new QAction(tr("Share Usage Counts"), this))
    , errorItem_(new QAction(QString(), this))
    , storeItem_(new QAction(QString(), this))
{
    askItem_->setObjectName(QStringLiteral("helpImprove"));
    shareItem_->setObjectName(QStringLiteral("shareUsage"));
    errorItem_->setObjectName(QStringLiteral("usageError"));
    storeItem_->setObjectName(QStringLiteral("settingsUnsaved"));
    connect(askItem_, &QAction::triggered, this, &UsageMenu::askConsent);
    shareItem_->setCheckable(true);
    // triggered, unlike toggled, is not emitted by setChecked(), so refresh() can set the tick
    // without changing the consent.
    connect(shareItem_, &QAction::triggered, this, &UsageMenu::toggleShare);
    errorItem_->setEnabled(false);
    storeItem_->setEnabled(false);
}

void UsageMenu::install(QMenu* menu)
{
    // QMenu does not take ownership of an action added this way; the items remain children of this
    // object.
    menu->addAction(askItem_);
    menu->addAction(shareItem_);
    menu->addAction(errorItem_);
    menu->addAction(storeItem_);
    connect(menu, &QMenu::aboutToShow, this, &UsageMenu::menuWillOpen);
    refresh();
}

void UsageMenu::menuWillOpen()
{
    tracker_.track(UsageAction::menuOpen);
    refresh();
}

namespace {

// Without a text the item is hidden; "A & B" is set as "A && B" and so displays as written.
void showGreyed(QAction* item, const std::optional<QString>& text)
{
    // A menu reads "&" as a mnemonic mark, and the text may quote a server.
    item->setText(text.value_or(QString()).replace(QLatin1Char('&'), QStringLiteral("&&")));
    item->setVisible(text.has_value());
}

} // namespace

void UsageMenu::refresh()
{
    const UsageConsent consent = UsageConsent::current(defaults_);
    askItem_->setVisible(consent == UsageConsent::notAsked);
    shareItem_->setVisible(consent != UsageConsent::notAsked);
    shareItem_->setChecked(consent == UsageConsent::yes);
    showGreyed(errorItem_, schedule_.reporter().lastError());
    const std::optional<QString>& unsaved = defaults_.saveError();
    showGreyed(storeItem_, unsaved ? std::optional(tr("Settings cannot be saved: %1").arg(*unsaved)) : std::nullopt);
}

void UsageMenu::askConsent()
{
    // Waits for the answer and stores it before tick(), so the schedule runs with the new consent
    // in place.
    UsageConsent::set(defaults_, ConsentAlert::ask());
    refresh();
    schedule_.tick();
}

void UsageMenu::toggleShare()
{
    // The new state comes from the stored consent, not the tick, which Qt has already flipped when
    // triggered arrives. refresh() then sets the tick from what is stored.
    UsageConsent::set(defaults_,
                      UsageConsent::current(defaults_) == UsageConsent::yes ? UsageConsent::no : UsageConsent::yes);
    refresh();
    schedule_.tick();
}

} // namespace vantora
