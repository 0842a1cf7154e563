/*
 * Ties the tray menu, the corner badges, the identify overlay, the global hot keys, the updater
 * and the usage counts together. The constructor makes the working parts;
 * applicationDidFinishLaunching then builds the icon and the menu, and has to run before anything
 * that touches a menu item. Commands from the menu and the hot keys are mostly counted by the
 * usage tracker and then passed on to the part that does the work. Desktop changes, settings
 * edited on disk and hot key answers come in as signals or callbacks, and bring the check marks,
 * the notices and the badges up to date.
 */
#include "app/AppDelegate.h"

#include "app/EditionMenu.h"
#include "app/HalcottLinks.h"
#include "app/HotKey.h"
#include "app/LinkOpener.h"
#include "app/LoginItem.h"
#include "app/MenuNotice.h"
#include "app/StatusIcon.h"
#include "app/Updater.h"
#include "base/AppVersion.h"
#include "base/Log.h"
#include "display/PositionStore.h"
#include "platform/Defaults.h"
#include "platform/DesktopDrawing.h"
#include "platform/Platform.h"
#include "platform/PointerSource.h"
#include "platform/ScreenList.h"
#include "presentation/DisplayLabeler.h"
#include "presentation/OverlayPresenter.h"
#include "presentation/Settings.h"
#include "presentation/Theme.h"
#include "usage/UsageMenu.h"
#include "usage/UsageReporter.h"
#include "usage/UsageSchedule.h"
#include "usage/UsageTracker.h"

#include <QApplication>
#include <QColorDialog>
#include <QMenu>
#include <QPointer>
#include <QSystemTrayIcon>

namespace vantora {

namespace {

// These must name the same combinations as registerHotKeys grabs. The menu only displays them, so
// a change made in one place alone would show the user a key that does something else or nothing.
const QKeySequence identifyShortcut(Qt::CTRL | Qt::ALT | Qt::META | Qt::Key_I);
const QKeySequence quitShortcut(Qt::CTRL | Qt::ALT | Qt::META | Qt::Key_Q);

void setShownShortcut(QAction* action, const QKeySequence& shortcut)
{
    // Shown in the menu only; the global key grab does the work.
    action->setShortcut(shortcut);
    // With the widget context the shortcut does not fire application-wide, so a key press is not
    // handled a second time beside the global grab.
    action->setShortcutContext(Qt::WidgetShortcut);
}

} // namespace

// Several parts keep company with ones made before them: the updater is given the link opener, the
// edition menu the updater, the labeler the theme, the usage schedule the reporter. Members are
// initialised in the order the class declares them, not in the order of this list, so the
// declarations must keep this sequence too.
AppDelegate::AppDelegate(Platform& platform, Defaults& defaults, QObject* parent)
    : QObject(parent)
    , platform_(platform)
    , defaults_(defaults)
    , usageTracker_(std::make_unique<UsageTracker>(defaults))
    , theme_(std::make_unique<Theme>(defaults))
    , linkOpener_(std::make_unique<LinkOpener>())
    , updater_(std::make_unique<Updater>(Updater::buildSettings(), *linkOpener_))
    , editionMenu_(std::make_unique<EditionMenu>(*updater_))
    , labeler_(std::make_unique<DisplayLabeler>(platform.screens(), platform.pointer(), defaults, *theme_))
    , overlay_(std::make_unique<OverlayPresenter>(platform.screens()))
    , hotKey_(std::make_unique<HotKey>(platform.globalKeys()))
    , usageReporter_(std::make_unique<UsageReporter>(platform.http(), defaults))
    , usageSchedule_(std::make_unique<UsageSchedule>(*usageReporter_, platform.wake(), defaults))
{
    connect(labeler_.get(), &DisplayLabeler::badgeDragged, this,
            [this] { usageTracker_->track(UsageAction::badgeDrag); });
    connect(&defaults_, &Defaults::editedOnDisk, this, &AppDelegate::followEditedSettings);
    labeler_->setDrawing(platform.drawing());
    overlay_->setDrawing(platform.drawing());
}

// What the user changed by hand in the settings file takes effect as if
// chosen from the menu.
void AppDelegate::followEditedSettings(const QStringList& keys)
{
    // Rebuilt badges would take the open menu's grab and close it under the
    // user's pointer: the edit waits for the menu to close.
    if (menu_ && menu_->isVisible()) {
        // Queued, so the edit is applied from the event loop and not in the middle of the menu's
        // closing; single-shot, so later closings do not apply it again. Two edits made while the
        // menu is open leave two connections, each with its own keys. If the menu is open again
        // when the call arrives, the check above postpones it once more.
        connect(menu_.get(), &QMenu::aboutToHide, this, [this, keys] { followEditedSettings(keys); },
                Qt::ConnectionType(Qt::QueuedConnection | Qt::SingleShotConnection));
        return;
    }
    // Colours and badges are tested separately because one edit may change both. Keys that match
    // neither test have no effect here.
    if (std::any_of(keys.begin(), keys.end(), Settings::isColourKey))
        theme_->followStored();
    const bool badges = std::any_of(keys.begin(), keys.end(), [](const QString& key) {
        return Settings::isCompactKey(key) || PositionStore::isPlaceKey(key);
    });
    if (badges) {
        // The signal is connected in the constructor, so an edit can arrive before buildMenu has
        // made the item. setChecked does not emit triggered, so toggleMini does not run and flip
        // the edited value back.
        if (miniItem_)
            miniItem_->setChecked(Settings::compactBadges(defaults_));
        labeler_->refresh();
    }
}

// Defined here, where the types held by the unique_ptr members are complete, as deleting them
// requires.
AppDelegate::~AppDelegate() = default;

// The order matters: the icon and the menu must exist before they are joined, and the notices, the
// badges' context menu and the hot keys' answers all use menu_.
void AppDelegate::applicationDidFinishLaunching()
{
    // Said before anything shows, so whoever sees the icon can read why.
    if (launchNotice_)
        Log::write(*launchNotice_);
    createStatusItem();
    buildMenu();
    statusItem_->setContextMenu(menu_.get());
    connect(menu_.get(), &QMenu::aboutToShow, this, &AppDelegate::menuNeedsUpdate);
    statusItem_->show();
    if (launchNotice_) {
        // The log received the source text; the menu shows its translation, looked up by that same
        // text. The temporary UTF-8 bytes live until the end of the full expression, long enough
        // for the lookup.
        QAction* notice = MenuNotice::item(
            QCoreApplication::translate("PlatformSetup", launchNotice_->toUtf8().constData()), menu_.get());
        notice->setObjectName(QStringLiteral("sessionNotice"));
        // Index 0 is the title, so inserting before index 1 puts the notice right below it. The
        // pointer and drawing notices go in at the same index, so whichever is inserted last
        // stands highest.
        menu_->insertAction(menu_->actions().value(1), notice);
    }
    followPointerAbilities();
    showDrawingNotice();
    // Drawing support may be absent altogether. Where it exists it can come and go while the
    // program runs, and both notices and the Move Badges item depend on it.
    if (DesktopDrawing* drawing = platform_.drawing()) {
        connect(drawing, &DesktopDrawing::availabilityChanged, this, [this] {
            followPointerAbilities();
            showDrawingNotice();
        });
    }
    platform_.mirrorMenu(*menu_);
    labeler_->setContextMenu(menu_.get());
    updater_->start(platform_.http());
    // The badges start out shown, in step with the check mark that buildMenu sets.
    labeler_->show();
    registerHotKeys();
    usageSchedule_->start();
    connect(&platform_.screens(), &ScreenList::screensChanged, this, &AppDelegate::screensChanged);
}

void AppDelegate::registerHotKeys()
{
    // The key code is what gets registered, while the name is only for the notices; nothing ties
    // them together, so they must be changed as a pair.
    struct Combination
    {
        std::uint32_t keyCode;
        QString name;
        std::function<void()> onFire;
    };
    const std::uint32_t controlOptionCommand = HotKey::controlKey | HotKey::optionKey | HotKey::cmdKey;
    // Becomes null when the delegate is destroyed, so a hot key that fires afterwards finds no
    // dangling pointer.
    const QPointer<AppDelegate> self(this);
    const Combination combinations[] = {
        {34, tr("Ctrl+Alt+Super+I"),
         [self] {
             if (!self)
                 return;
             self->usageTracker_->track(UsageAction::identifyHotkey);
             self->identify();
         }},
        {12, tr("Ctrl+Alt+Super+Q"),
         [self] {
             if (self)
                 self->usageTracker_->track(UsageAction::quitHotkey);
             // Quitting does not need the delegate: without it only the usage count is skipped.
             QCoreApplication::quit();
         }},
    };

    for (const Combination& combination : combinations) {
        // The entry's place is taken before it is added, giving 0 for the first combination and 1
        // for the second. The callback keeps this index because a reference into the list could
        // dangle once the list grows. The entry is added before registerKey is called, so even an
        // answer given during that call finds it.
        const std::size_t index = hotKeyStates_.size();
        hotKeyStates_.push_back({combination.name, std::nullopt});
        hotKey_->registerKey(combination.keyCode, controlOptionCommand, combination.onFire,
                             [this, index](HotKey::Registration registration) {
                                 hotKeyStates_[index].second = registration;
                                 showHotKeyNotices();
                             });
    }
}

// The notices follow the desktop's latest answers: below the title and the
// launch notice, the taken ones first.
void AppDelegate::showHotKeyNotices()
{
    // Deleting an action also takes it out of the menu. The QPointer is null if the action has
    // already gone, and deleting null does nothing.
    for (const QPointer<QAction>& notice : hotKeyNotices_)
        delete notice.data();
    hotKeyNotices_.clear();

    QStringList waiting;
    QStringList taken;
    QStringList failed;
    for (const auto& [name, registration] : hotKeyStates_) {
        // A combination with no answer yet holds nullopt, which equals none of these values, so it
        // appears in no notice. The same goes for any answer other than these three.
        if (registration == HotKey::Registration::waiting)
            waiting.append(name);
        else if (registration == HotKey::Registration::taken)
            taken.append(name);
        else if (registration == HotKey::Registration::failed)
            failed.append(name);
    }
    // Counts the items above the hot key notices. With the title, a pointer notice and a launch
    // notice but no drawing notice, this gives 1 + 1 + 1 + 0 = 3, the index of the separator when
    // the earlier hot key notices are gone. Each insertion then moves the position on by one, so
    // the notices stand in the order of the calls below. A new kind of notice above them must be
    // added to this sum.
    int position = 1 + (pointerNotice_ ? 1 : 0) + (launchNotice_ ? 1 : 0) + (drawingNotice_ ? 1 : 0);
    const auto insertNotice = [&](const QString& name, const QString& text, const QStringList& combinations) {
        if (combinations.isEmpty())
            return;
        QAction* notice = MenuNotice::item(text.arg(combinations.join(QStringLiteral(", "))), menu_.get());
        notice->setObjectName(name);
        menu_->insertAction(menu_->actions().value(position++), notice);
        hotKeyNotices_.push_back(notice);
    };
    insertNotice(QStringLiteral("hotKeysTaken"), tr("Taken by another app, use the menu: %1"), taken);
    insertNotice(QStringLiteral("hotKeysUnavailable"), tr("Could not set up, use the menu: %1"), failed);
    insertNotice(QStringLiteral("hotKeysWaiting"), tr("Waiting for your approval, use the menu: %1"), waiting);
}

// Where the desktop could draw the badges but does not now, the user is
// told how to let it, once, below the title.
void AppDelegate::showDrawingNotice()
{
    const DesktopDrawing* drawing = platform_.drawing();
    const std::optional<QString> text = drawing ? drawing->howToEnable() : std::nullopt;
    if (!text) {
        // Covers both a desktop without drawing support and one with nothing left to enable. The
        // cleared pointer lets the notice be made, and logged, again if the need returns.
        delete drawingNotice_.data();
        return;
    }
    if (drawingNotice_)
        return;
    Log::write(*text);
    drawingNotice_ = MenuNotice::item(QCoreApplication::translate("PlatformSetup", text->toUtf8().constData()),
                                      menu_.get());
    drawingNotice_->setObjectName(QStringLiteral("drawingNotice"));
    menu_->insertAction(menu_->actions().value(1), drawingNotice_);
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
    // The choice here affects only the log: the icon is made and later shown in each case. The
    // lines tell a reader where the menu can be found.
    const DesktopDrawing* drawing = platform_.drawing();
    if (drawing && drawing->available()) {
        Log::write(QStringLiteral("the menu is in the top bar"));
    } else if (!QSystemTrayIcon::isSystemTrayAvailable()) {
        // A Ctrl-click needs the modifier keys, which not every desktop tells.
        Log::write(platform_.pointer().knowsModifiers()
                       ? QStringLiteral("no system tray is available; the hot keys and the badges' Ctrl-click menu "
                                        "still work.")
                       : QStringLiteral("no system tray is available; the hot keys still work, and "
                                        "\"vantora --show-menu\" opens the menu."));
    }
}

// Adds an item to the end of the menu, which must already exist. The object name identifies the
// item independently of its translated title. The command hangs on triggered, which a user's
// choice emits and setChecked does not, so the code can correct a check mark without running the
// command.
QAction* AppDelegate::addCommand(const QString& name, const QString& title, void (AppDelegate::*command)())
{
    QAction* action = menu_->addAction(title);
    action->setObjectName(name);
    connect(action, &QAction::triggered, this, command);
    return action;
}

// The title has to stay first with a separator after it, because the notices are placed by index
// relative to it.
void AppDelegate::buildMenu()
{
    menu_ = std::make_unique<QMenu>();

    const auto version = AppVersion::plist(QStringLiteral("CFBundleShortVersionString"));
    QAction* title = menu_->addAction(QStringLiteral("Vantora ") + (version ? *version : tr("(no version in the build)")));
    title->setObjectName(QStringLiteral("title"));
    title->setEnabled(false);
    menu_->addSeparator();

    setShownShortcut(addCommand(QStringLiteral("identify"), tr("Identify Displays"), &AppDelegate::flashNow),
                     identifyShortcut);

    badgesItem_ = addCommand(QStringLiteral("cornerBadges"), tr("Corner Badges"), &AppDelegate::toggleBadges);
    badgesItem_->setCheckable(true);
    badgesItem_->setChecked(true);

    miniItem_ = addCommand(QStringLiteral("miniBadges"), tr("Mini Badges (arrow only)"), &AppDelegate::toggleMini);
    miniItem_->setCheckable(true);
    miniItem_->setChecked(Settings::compactBadges(defaults_));

    // Where no capture key can be seen, the way to move the badges.
    moveBadgesItem_ = addCommand(QStringLiteral("moveBadges"), tr("Move Badges"), &AppDelegate::moveBadges);
    // Hidden until followPointerAbilities has asked the platform whether it is needed.
    moveBadgesItem_->setVisible(false);

    addCommand(QStringLiteral("activeColour"), tr("Active Colour\u2026"), &AppDelegate::pickColour);

    loginItemItem_ = addCommand(QStringLiteral("launchAtLogin"), tr("Launch at Login"), &AppDelegate::toggleLoginItem);
    loginItemItem_->setCheckable(true);
    loginItemItem_->setChecked(LoginItem::isEnabled());

    menu_->addSeparator();
    usageMenu().install(menu_.get());
    menu_->addSeparator();
    menu_->addMenu(HalcottLinks::item(*linkOpener_, menu_.get()))->setObjectName(QStringLiteral("links"));
    menu_->addSeparator();

    // Not made with addCommand, because its target is the application and not a method of this
    // class.
    QAction* quit = menu_->addAction(tr("Quit Vantora"));
    quit->setObjectName(QStringLiteral("quit"));
    setShownShortcut(quit, quitShortcut);
    connect(quit, &QAction::triggered, qApp, &QCoreApplication::quit);
}

// Made on first use, when buildMenu installs it; later calls return the same object.
UsageMenu& AppDelegate::usageMenu()
{
    if (!usageMenu_)
        usageMenu_ = std::make_unique<UsageMenu>(*usageSchedule_, *usageTracker_, defaults_);
    return *usageMenu_;
}

void AppDelegate::screensChanged()
{
    labeler_->refresh();
}

// Runs on aboutToShow, so what the pointer source can tell at that moment is reflected before the
// user sees the menu.
void AppDelegate::menuNeedsUpdate()
{
    followPointerAbilities();
    editionMenu_->refresh(*menu_);
}

void AppDelegate::followPointerAbilities()
{
    const PointerSource& pointer = platform_.pointer();
    const DesktopDrawing* drawing = platform_.drawing();
    // A desktop that draws the badges follows the pointer and the keys
    // itself.
    const bool desktopFollows = drawing && drawing->available();
    // Offered only while the badges are on, the desktop does not draw them itself and the modifier
    // keys are unknown. Switching the badges off therefore hides it, which is why setBadgesShown
    // calls this method.
    moveBadgesItem_->setVisible(badgesEnabled_ && !desktopFollows && !pointer.knowsModifiers());

    // The notice is made at most once while it is needed and deleted when the position becomes
    // known, so repeated calls do not stack copies in the menu.
    if (desktopFollows || pointer.knowsPosition()) {
        delete pointerNotice_.data();
    } else if (!pointerNotice_) {
        pointerNotice_ = MenuNotice::item(
            tr("This desktop does not tell programs where the pointer is; "
               "the badges show which display is which."),
            menu_.get());
        pointerNotice_->setObjectName(QStringLiteral("pointerNotice"));
        menu_->insertAction(menu_->actions().value(1), pointerNotice_);
    }
}

void AppDelegate::flashNow()
{
    usageTracker_->track(UsageAction::identifyMenu);
    identify();
}

// Goes by badgesEnabled_ and not by the item's check mark, which Qt has already flipped by the
// time the command runs.
void AppDelegate::toggleBadges()
{
    usageTracker_->track(UsageAction::badgesToggle);
    setBadgesShown(!badgesEnabled_);
}

// Counts nothing itself: the menu command and the hot key each record their own action before
// calling it.
void AppDelegate::identify()
{
    overlay_->flash();
}

void AppDelegate::setBadgesShown(bool shown)
{
    // Without a change there is nothing to do, so badgesShownChanged is emitted only when the
    // state really switches.
    if (shown == badgesEnabled_)
        return;
    // Set before the calls below, since followPointerAbilities reads it.
    badgesEnabled_ = shown;
    badgesItem_->setChecked(badgesEnabled_);
    if (badgesEnabled_)
        labeler_->show();
    else
        labeler_->hide();
    followPointerAbilities();
    Q_EMIT badgesShownChanged(badgesEnabled_);
}

void AppDelegate::popUpMenu()
{
    platform_.popUpMenu(*menu_);
}

void AppDelegate::toggleMini()
{
    usageTracker_->track(UsageAction::miniToggle);
    Settings::setCompactBadges(defaults_, !Settings::compactBadges(defaults_));
    // Read back from the settings, so the mark shows the stored value and not merely the flip that
    // the click made.
    miniItem_->setChecked(Settings::compactBadges(defaults_));
    labeler_->refresh();
}

void AppDelegate::pickColour()
{
    usageTracker_->track(UsageAction::colourPicker);
    // The panel is made once and kept, so the signal is connected a single time however often the
    // command is chosen.
    if (!colourPanel_) {
        colourPanel_ = std::make_unique<QColorDialog>();
        colourPanel_->setWindowTitle(tr("Active Colour"));
        colourPanel_->setOption(QColorDialog::ShowAlphaChannel);
        // No confirm step: every colour the panel shows is applied at once.
        colourPanel_->setOption(QColorDialog::NoButtons);
        connect(colourPanel_.get(), &QColorDialog::currentColorChanged, this, &AppDelegate::colourChanged);
    }
    theme_->setWarnedThisPick(false);
    {
        // Setting the start colour could emit currentColorChanged and store that colour as if the
        // user had picked it. The blocker ends with this scope, before the panel is shown, so real
        // choices get through.
        const QSignalBlocker quiet(colourPanel_.get());
        colourPanel_->setCurrentColor(theme_->active());
    }
    colourPanel_->show();
    // The panel may already be open behind other windows, where show alone would change nothing.
    colourPanel_->raise();
    colourPanel_->activateWindow();
}

// Called for every colour the panel passes through, so setActive may run many times during one
// pick.
void AppDelegate::colourChanged(const QColor& colour)
{
    theme_->setActive(colour);
}

void AppDelegate::moveBadges()
{
    labeler_->startMoving();
}

void AppDelegate::toggleLoginItem()
{
    // The mark follows the result of the toggle, replacing the flip Qt made on the click: if the
    // result is the old state, the mark goes back to it.
    loginItemItem_->setChecked(LoginItem::toggle(*usageTracker_));
}

} // namespace vantora
