/*
 * Runs the tray menu's commands by triggering their actions, then checks the badges, the stored
 * settings and the usage counts. SetUp launches a complete AppDelegate over a fake platform with
 * two screens, and each test finds its action by the visible title. Consent is given beforehand,
 * because the tests read the counts back from the usage store. Badges are rebuilt rather than
 * altered, so the list of windows is read again after each command.
 */
#include "app/AppDelegate.h"
#include "platform/Defaults.h"
#include "presentation/DisplayLabeler.h"
#include "presentation/LabelWindow.h"
#include "presentation/Settings.h"
#include "presentation/Theme.h"
#include "support/FakePlatform.h"
#include "support/FreshDefaults.h"
#include "usage/UsageConsent.h"
#include "usage/UsageStore.h"

#include <QAction>
#include <QColorDialog>
#include <QFile>
#include <QMenu>

#include <gtest/gtest.h>

namespace vantora {
namespace {

// The commands of the tray menu, run the way the menu runs them, over a fake
// desktop with two displays and the real settings file.
class MenuCommandsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Old settings go first, then consent is stored, and only then is the delegate built on
        // them. Clearing later would wipe the consent and with it the counts the tests expect.
        test::freshDefaults();
        UsageConsent::set(test::defaults(), UsageConsent::yes);
        platform_.screenList.setScreens({test::makeScreen(QStringLiteral("A"), 1, Rect{0, 0, 800, 600}),
                                         test::makeScreen(QStringLiteral("B"), 2, Rect{800, 0, 800, 600})});
        delegate_ = std::make_unique<AppDelegate>(platform_, test::defaults());
        // gtest allows one capture at a time, so the call after the launch must end this one. Its
        // text is dropped.
        testing::internal::CaptureStderr(); // no tray on the offscreen platform
        delegate_->applicationDidFinishLaunching();
        testing::internal::GetCapturedStderr();
    }

    // Matches the exact title among the menu's own actions, not those in submenus. A title that is
    // not found is recorded as a failure by name, which unlike a fatal assertion is allowed in a
    // function that returns a value.
    QAction* item(const QString& title) const
    {
        for (QAction* action : delegate_->menu()->actions()) {
            if (action->text() == title)
                return action;
        }
        ADD_FAILURE() << "no item " << title.toStdString();
        return nullptr;
    }

    // Adds up the days of the store. A day without this action contributes 0.
    static qint64 counted(const char* action)
    {
        qint64 total = 0;
        for (const auto& day : UsageStore::all(test::defaults()))
            total += day.value(QString::fromLatin1(action));
        return total;
    }

    // The windows belong to the labeler and are destroyed on hiding or rebuilding, so don't keep a
    // pointer to one across a command.
    const std::vector<std::unique_ptr<LabelWindow>>& badges() const { return delegate_->labeler().windows(); }

    test::FakePlatform platform_;
    std::unique_ptr<AppDelegate> delegate_;
};

TEST_F(MenuCommandsTest, TheLaunchShowsABadgeOnEveryDisplay)
{
    EXPECT_TRUE(delegate_->labeler().visible());
    EXPECT_EQ(badges().size(), 2u);
    EXPECT_EQ(badges()[0]->contextMenu(), delegate_->menu());
}

TEST_F(MenuCommandsTest, CornerBadgesTwiceHidesAndShowsThemAndCountsTwice)
{
    QAction* corner = item(QStringLiteral("Corner Badges"));
    corner->trigger();
    // Badges are shown after the launch, so the first trigger unchecks the item and the second
    // checks it again.
    EXPECT_FALSE(corner->isChecked());
    EXPECT_TRUE(badges().empty());

    corner->trigger();
    EXPECT_TRUE(corner->isChecked());
    EXPECT_EQ(badges().size(), 2u);
    EXPECT_EQ(counted("badges_toggle"), 2);
}

TEST_F(MenuCommandsTest, MiniBadgesRebuildsShownBadgesAndOnlyStoresTheSettingWhileHidden)
{
    QAction* mini = item(QStringLiteral("Mini Badges (arrow only)"));
    mini->trigger();
    EXPECT_TRUE(mini->isChecked());
    EXPECT_TRUE(Settings::compactBadges(test::defaults()));
    ASSERT_EQ(badges().size(), 2u);
    EXPECT_EQ(badges()[0]->size(), QSize(42, 40)) << "shown badges are rebuilt in the new size at once";

    item(QStringLiteral("Corner Badges"))->trigger();
    // Turns the mini size off while no badge is shown: the setting changes, but no window may
    // appear because of it.
    mini->trigger();
    EXPECT_FALSE(mini->isChecked());
    EXPECT_FALSE(Settings::compactBadges(test::defaults()));
    EXPECT_TRUE(badges().empty());

    item(QStringLiteral("Corner Badges"))->trigger();
    ASSERT_EQ(badges().size(), 2u);
    EXPECT_NE(badges()[0]->size(), QSize(42, 40)) << "showing again builds from the stored setting";
    // Both triggers count, including the one made while the badges were hidden.
    EXPECT_EQ(counted("mini_toggle"), 2);
}

TEST_F(MenuCommandsTest, ActiveColourOpensANonModalPanelOnTheActiveColourThatRecoloursContinuously)
{
    // Gives the panel a known colour to open on, whatever the default is.
    delegate_->theme().setActive(QColor(48, 176, 199));
    QAction* colour = item(QStringLiteral("Active Colour\u2026"));
    colour->trigger();

    QColorDialog* panel = delegate_->colourPanel();
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->isVisible());
    EXPECT_FALSE(panel->isModal());
    EXPECT_EQ(panel->currentColor().rgb(), QColor(48, 176, 199).rgb());

    for (const QColor& c : {QColor(255, 0, 0), QColor(0, 200, 0), QColor(10, 20, 250)}) {
        // Changes the panel's current colour without accepting the dialog, so the theme has to
        // follow each change and not wait for OK.
        panel->setCurrentColor(c);
        EXPECT_EQ(delegate_->theme().active().rgb(), c.rgb());
    }
    EXPECT_EQ(Settings::loadActiveColor(test::defaults()).rgb(), QColor(10, 20, 250).rgb());
    EXPECT_EQ(counted("colour_picker"), 1) << "counted per opening, not per change";

    panel->close();
    // The same panel pointer is read again below, so closing must hide the dialog and not delete
    // it.
    colour->trigger();
    EXPECT_EQ(counted("colour_picker"), 2);
    EXPECT_EQ(panel->currentColor().rgb(), QColor(10, 20, 250).rgb());
}

TEST_F(MenuCommandsTest, IdentifyCountsAndQuitFromTheMenuCountsNothing)
{
    item(QStringLiteral("Identify Displays"))->trigger();
    EXPECT_EQ(counted("identify_menu"), 1);

    // Taken after Identify has been counted, so any difference could come only from Quit.
    const auto before = UsageStore::all(test::defaults());
    item(QStringLiteral("Quit Vantora"))->trigger();
    EXPECT_EQ(UsageStore::all(test::defaults()), before);
}

TEST_F(MenuCommandsTest, AScreenChangeRebuildsTheBadgesOnlyWhileTheyAreShown)
{
    // Keeps only the first of the two screens, so the rebuild must go from two badges to one.
    platform_.screenList.setScreens({platform_.screenList.screens()[0]});
    platform_.screenList.announceChange();
    EXPECT_EQ(badges().size(), 1u);

    item(QStringLiteral("Corner Badges"))->trigger();
    // With the badges hidden, the same announcement must not bring them back.
    platform_.screenList.announceChange();
    EXPECT_TRUE(badges().empty());
}

} // namespace
} // namespace vantora
