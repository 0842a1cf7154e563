#include "app/AppDelegate.h"

#include "app/AppVersion.h"
#include "app/EditionMenu.h"
#include "app/HalcottLinks.h"
#include "app/LoginItem.h"
#include "app/MenuNotice.h"
#include "app/Settings.h"
#include "app/StatusIcon.h"
#include "app/Theme.h"
#include "app/Updater.h"
#include "display/DisplayLabeler.h"
#include "hotkeys/HotKey.h"
#include "platform/Log.h"
#include "platform/Platform.h"
#include "platform/ScreenList.h"
#include "presentation/OverlayPresenter.h"
#include "usage/UsageMenu.h"
#include "usage/UsageReporter.h"
#include "usage/UsageSchedule.h"
#include "usage/UsageTracker.h"

#include <QApplication>
#include <QColorDialog>
#include <QCursor>
#include <QMenu>
#include <QPointer>
#include <QSystemTrayIcon>

namespace vantora {

namespace {

const QKeySequence identifyShortcut(Qt::CTRL | Qt::ALT | Qt::META | Qt::Key_I);
const QKeySequence quitShortcut(Qt::CTRL | Qt::ALT | Qt::META | Qt::Key_Q);

void setShownShortcut(QAction* action, const QKeySequence& shortcut)
{
    // Shown in the menu only; the global key grab does the work.
    action->setShortcut(shortcut);
    action->setShortcutContext(Qt::WidgetShortcut);
}

} // namespace

AppDelegate::AppDelegate(Platform& platform, QObject* parent)
    : QObject(parent)
    , platform_(platform)
    , labeler_(std::make_unique<DisplayLabeler>(platform.screens(), platform.pointer()))
    , overlay_(std::make_unique<OverlayPresenter>(platform.screens()))
    , hotKey_(std::make_unique<HotKey>(platform.globalKeys()))
    , usageReporter_(std::make_unique<UsageReporter>(platform.http()))
    , usageSchedule_(std::make_unique<UsageSchedule>(*usageReporter_, platform.wake()))
{
}

AppDelegate::~AppDelegate()
{
    Updater::shared().stop();
}

void AppDelegate::applicationDidFinishLaunching()
{
    createStatusItem();
    buildMenu();
    statusItem_->setContextMenu(menu_.get());
    connect(menu_.get(), &QMenu::aboutToShow, this, &AppDelegate::menuNeedsUpdate);
    statusItem_->show();
    if (launchNotice_) {
        Log::write(*launchNotice_);
        QAction* notice = MenuNotice::item(*launchNotice_, menu_.get());
        notice->setObjectName(QStringLiteral("sessionNotice"));
        menu_->insertAction(menu_->actions().value(1), notice);
    }
    labeler_->setContextMenu(menu_.get());
    Updater::shared().start(platform_.http());
    labeler_->show();
    registerHotKeys();
    usageSchedule_->start();
    connect(&platform_.screens(), &ScreenList::screensChanged, this, &AppDelegate::screensChanged);
}

void AppDelegate::registerHotKeys()
{
    struct Combination
    {
        std::uint32_t keyCode;
        QString name;
        std::function<void()> onFire;
    };
    const std::uint32_t controlOptionCommand = HotKey::controlKey | HotKey::optionKey | HotKey::cmdKey;
    const QPointer<AppDelegate> self(this);
    const Combination combinations[] = {
        {34, QStringLiteral("Ctrl+Alt+Super+I"),
         [self] {
             UsageTracker::track(UsageAction::identifyHotkey);
             if (self)
                 self->identify();
         }},
        {12, QStringLiteral("Ctrl+Alt+Super+Q"),
         [] {
             UsageTracker::track(UsageAction::quitHotkey);
             QCoreApplication::quit();
         }},
    };

    QStringList taken;
    QStringList failed;
    for (const Combination& combination : combinations) {
        switch (hotKey_->registerKey(combination.keyCode, controlOptionCommand, combination.onFire)) {
        case HotKey::Registration::registered:
            break;
        case HotKey::Registration::taken:
            taken.append(combination.name);
            break;
        case HotKey::Registration::failed:
            failed.append(combination.name);
            break;
        }
    }
    // Below the title and the launch notice, the taken ones first.
    int position = launchNotice_ ? 2 : 1;
    const auto insertNotice = [&](const QString& name, const QString& prefix, const QStringList& combinations) {
        if (combinations.isEmpty())
            return;
        QAction* notice = MenuNotice::item(prefix + combinations.join(QStringLiteral(", ")), menu_.get());
        notice->setObjectName(name);
        menu_->insertAction(menu_->actions().value(position++), notice);
    };
    insertNotice(QStringLiteral("hotKeysTaken"), QStringLiteral("Taken by another app, use the menu: "), taken);
    insertNotice(QStringLiteral("hotKeysUnavailable"), QStringLiteral("Could not set up, use the menu: "), failed);
}

void AppDelegate::createStatusItem()
{
    statusItem_ = std::make_unique<QSystemTrayIcon>(StatusIcon::make());
    statusItem_->setToolTip(QStringLiteral("Vantora"));
    // A left click opens the menu as well: the tray icon is the way in. A
    // click soon after one that opened the menu comes as a double click when
    // the menu was closed meanwhile without one (by a key, say).
    connect(statusItem_.get(), &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick)
            popUpMenu();
    });
    if (!QSystemTrayIcon::isSystemTrayAvailable())
        Log::write(QStringLiteral("no system tray is available; the hot keys and the badges' Ctrl-click menu still work."));
}

QAction* AppDelegate::addCommand(const QString& name, const QString& title, void (AppDelegate::*command)())
{
    QAction* action = menu_->addAction(title);
    action->setObjectName(name);
    connect(action, &QAction::triggered, this, command);
    return action;
}

void AppDelegate::buildMenu()
{
    menu_ = std::make_unique<QMenu>();

    const auto version = AppVersion::plist(QStringLiteral("CFBundleShortVersionString"));
    QAction* title = menu_->addAction(QStringLiteral("Vantora ")
                                      + (version ? *version : QStringLiteral("(no version in the build)")));
    title->setObjectName(QStringLiteral("title"));
    title->setEnabled(false);
    menu_->addSeparator();

    setShownShortcut(addCommand(QStringLiteral("identify"), QStringLiteral("Identify Displays"), &AppDelegate::flashNow),
                     identifyShortcut);

    badgesItem_ = addCommand(QStringLiteral("cornerBadges"), QStringLiteral("Corner Badges"), &AppDelegate::toggleBadges);
    badgesItem_->setCheckable(true);
    badgesItem_->setChecked(true);

    miniItem_ = addCommand(QStringLiteral("miniBadges"), QStringLiteral("Mini Badges (arrow only)"), &AppDelegate::toggleMini);
    miniItem_->setCheckable(true);
    miniItem_->setChecked(Settings::compactBadges());

    addCommand(QStringLiteral("activeColour"), QStringLiteral("Active Colour\u2026"), &AppDelegate::pickColour);

    loginItemItem_ = addCommand(QStringLiteral("launchAtLogin"), QStringLiteral("Launch at Login"), &AppDelegate::toggleLoginItem);
    loginItemItem_->setCheckable(true);
    loginItemItem_->setChecked(LoginItem::isEnabled());

    menu_->addSeparator();
    usageMenu().install(menu_.get());
    menu_->addSeparator();
    menu_->addMenu(HalcottLinks::item(menu_.get()))->setObjectName(QStringLiteral("links"));
    menu_->addSeparator();

    QAction* quit = menu_->addAction(QStringLiteral("Quit Vantora"));
    quit->setObjectName(QStringLiteral("quit"));
    setShownShortcut(quit, quitShortcut);
    connect(quit, &QAction::triggered, qApp, &QCoreApplication::quit);
}

UsageMenu& AppDelegate::usageMenu()
{
    if (!usageMenu_)
        usageMenu_ = std::make_unique<UsageMenu>(*usageSchedule_);
    return *usageMenu_;
}

void AppDelegate::screensChanged()
{
    labeler_->refresh();
}

void AppDelegate::menuNeedsUpdate()
{
    EditionMenu::shared().refresh(*menu_);
}

void AppDelegate::flashNow()
{
    UsageTracker::track(UsageAction::identifyMenu);
    identify();
}

void AppDelegate::toggleBadges()
{
    UsageTracker::track(UsageAction::badgesToggle);
    setBadgesShown(!badgesEnabled_);
}

void AppDelegate::identify()
{
    overlay_->flash();
}

void AppDelegate::setBadgesShown(bool shown)
{
    if (shown == badgesEnabled_)
        return;
    badgesEnabled_ = shown;
    badgesItem_->setChecked(badgesEnabled_);
    if (badgesEnabled_)
        labeler_->show();
    else
        labeler_->hide();
    Q_EMIT badgesShownChanged(badgesEnabled_);
}

void AppDelegate::popUpMenu()
{
    menu_->popup(QCursor::pos());
}

void AppDelegate::toggleMini()
{
    UsageTracker::track(UsageAction::miniToggle);
    Settings::setCompactBadges(!Settings::compactBadges());
    miniItem_->setChecked(Settings::compactBadges());
    labeler_->refresh();
}

void AppDelegate::pickColour()
{
    UsageTracker::track(UsageAction::colourPicker);
    if (!colourPanel_) {
        colourPanel_ = std::make_unique<QColorDialog>();
        colourPanel_->setWindowTitle(QStringLiteral("Active Colour"));
        colourPanel_->setOption(QColorDialog::ShowAlphaChannel);
        // No confirm step: every colour the panel shows is applied at once.
        colourPanel_->setOption(QColorDialog::NoButtons);
        connect(colourPanel_.get(), &QColorDialog::currentColorChanged, this, &AppDelegate::colourChanged);
    }
    Theme::shared().setWarnedThisPick(false);
    {
        const QSignalBlocker quiet(colourPanel_.get());
        colourPanel_->setCurrentColor(Theme::shared().active());
    }
    colourPanel_->show();
    colourPanel_->raise();
    colourPanel_->activateWindow();
}

void AppDelegate::colourChanged(const QColor& colour)
{
    Theme::shared().setActive(colour);
}

void AppDelegate::toggleLoginItem()
{
    loginItemItem_->setChecked(LoginItem::toggle());
}

} // namespace vantora
