#pragma once

#include "app/HotKey.h"

#include <QObject>
#include <QPointer>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QAction;
class QColor;
class QColorDialog;
class QMenu;
class QSystemTrayIcon;

namespace vantora {

class Defaults;
class DisplayLabeler;
class EditionMenu;
class LinkOpener;
class OverlayPresenter;
class Platform;
class Theme;
class Updater;
class UsageMenu;
class UsageReporter;
class UsageSchedule;
class UsageTracker;

// The spine of the application: builds the tray icon and its menu once the
// event loop runs, owns the long-lived controllers, and carries out the menu
// commands.
class AppDelegate : public QObject
{
    Q_OBJECT

public:
    // The settings live in defaults, which outlives the delegate.
    AppDelegate(Platform& platform, Defaults& defaults, QObject* parent = nullptr);
    ~AppDelegate() override;

    // The launch sequence; runs once, from the event loop.
    void applicationDidFinishLaunching();
    bool isLaunched() const { return menu_ != nullptr; }

    // A line to log at launch and show, disabled, below the menu's title.
    void setLaunchNotice(std::optional<QString> text) { launchNotice_ = std::move(text); }

    QMenu* menu() const { return menu_.get(); }
    QSystemTrayIcon* statusItem() const { return statusItem_.get(); }
    OverlayPresenter& overlay() const { return *overlay_; }
    DisplayLabeler& labeler() const { return *labeler_; }
    Theme& theme() const { return *theme_; }
    QColorDialog* colourPanel() const { return colourPanel_.get(); }
    UsageSchedule& usageSchedule() const { return *usageSchedule_; }
    // Made on first use, with the schedule.
    UsageMenu& usageMenu();

    // Menu commands.
    void flashNow();
    void toggleBadges();
    void toggleMini();
    void pickColour();
    void colourChanged(const QColor& colour);
    void toggleLoginItem();
    void moveBadges();

    // What the commands do, without counting a usage action: for requests
    // that do not come from the menu or the hot keys.
    void identify();
    bool badgesShown() const { return badgesEnabled_; }
    void setBadgesShown(bool shown);
    void popUpMenu();
    void followEditedSettings(const QStringList& keys);

Q_SIGNALS:
    void badgesShownChanged(bool shown);

private:
    void screensChanged();
    void menuNeedsUpdate();
    void createStatusItem();
    void buildMenu();
    void registerHotKeys();
    void showHotKeyNotices();
    // The items that follow what the desktop tells of the pointer and keys.
    void followPointerAbilities();
    void showDrawingNotice();
    // An item of the menu, named for the tests that choose it.
    QAction* addCommand(const QString& name, const QString& title, void (AppDelegate::*command)());

    Platform& platform_;
    // Each hot key's name and the desktop's latest answer, in the order
    // they were asked for.
    std::vector<std::pair<QString, std::optional<HotKey::Registration>>> hotKeyStates_;
    std::vector<QPointer<QAction>> hotKeyNotices_;
    Defaults& defaults_;
    std::unique_ptr<UsageTracker> usageTracker_;
    std::unique_ptr<Theme> theme_;
    std::unique_ptr<LinkOpener> linkOpener_;
    std::unique_ptr<Updater> updater_;
    std::unique_ptr<EditionMenu> editionMenu_;
    std::unique_ptr<DisplayLabeler> labeler_;
    std::unique_ptr<OverlayPresenter> overlay_;
    std::unique_ptr<HotKey> hotKey_;
    std::unique_ptr<QSystemTrayIcon> statusItem_;
    std::unique_ptr<QMenu> menu_;
    std::unique_ptr<QColorDialog> colourPanel_;
    bool badgesEnabled_ = true;
    std::optional<QString> launchNotice_;
    QAction* badgesItem_ = nullptr;
    QAction* miniItem_ = nullptr;
    QAction* moveBadgesItem_ = nullptr;
    QPointer<QAction> pointerNotice_;
    QPointer<QAction> drawingNotice_;
    QAction* loginItemItem_ = nullptr;
    std::unique_ptr<UsageReporter> usageReporter_;
    std::unique_ptr<UsageSchedule> usageSchedule_;
    std::unique_ptr<UsageMenu> usageMenu_;
};

} // namespace vantora
