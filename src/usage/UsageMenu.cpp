#include "usage/UsageMenu.h"

#include "usage/ConsentAlert.h"
#include "usage/UsageConsent.h"
#include "usage/UsageReporter.h"
#include "usage/UsageSchedule.h"
#include "usage/UsageTracker.h"

#include <QAction>
#include <QMenu>

namespace vantora {

UsageMenu::UsageMenu(UsageSchedule& schedule, QObject* parent)
    : QObject(parent)
    , schedule_(schedule)
    , askItem_(new QAction(QStringLiteral("Help improve Vantora\u2026"), this))
    , shareItem_(new QAction(QStringLiteral("Share Usage Counts"), this))
    , errorItem_(new QAction(QString(), this))
{
    connect(askItem_, &QAction::triggered, this, &UsageMenu::askConsent);
    shareItem_->setCheckable(true);
    connect(shareItem_, &QAction::triggered, this, &UsageMenu::toggleShare);
    errorItem_->setEnabled(false);
}

void UsageMenu::install(QMenu* menu)
{
    menu->addAction(askItem_);
    menu->addAction(shareItem_);
    menu->addAction(errorItem_);
    connect(menu, &QMenu::aboutToShow, this, &UsageMenu::menuWillOpen);
    refresh();
}

void UsageMenu::menuWillOpen()
{
    UsageTracker::track(UsageAction::menuOpen, schedule_.clock());
    refresh();
}

void UsageMenu::refresh()
{
    const UsageConsent consent = UsageConsent::current();
    askItem_->setVisible(consent == UsageConsent::notAsked);
    shareItem_->setVisible(consent != UsageConsent::notAsked);
    shareItem_->setChecked(consent == UsageConsent::yes);
    const std::optional<QString>& lastError = schedule_.reporter().lastError();
    // A menu reads "&" as a mnemonic mark, and the text may quote a server.
    errorItem_->setText(lastError.value_or(QString()).replace(QLatin1Char('&'), QStringLiteral("&&")));
    errorItem_->setVisible(lastError.has_value());
}

void UsageMenu::askConsent()
{
    UsageConsent::set(ConsentAlert::ask());
    refresh();
    schedule_.tick();
}

void UsageMenu::toggleShare()
{
    UsageConsent::set(UsageConsent::current() == UsageConsent::yes ? UsageConsent::no : UsageConsent::yes);
    refresh();
    schedule_.tick();
}

} // namespace vantora
