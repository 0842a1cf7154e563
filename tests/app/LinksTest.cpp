/*
 * Checks the Halcott submenu, the alert for a link that cannot be opened, and the disabled notice
 * item of a menu. Each link action carries its address in its data, and triggering the action
 * hands that to the LinkOpener, so the tests can read the addresses without opening a page.
 * Failures are observed in two places, the text on standard error and the alerts an AlertWatcher
 * collects.
 */
#include "app/HalcottLinks.h"
#include "app/LinkOpener.h"
#include "app/MenuNotice.h"
#include "base/BuildSettings.h"
#include "support/AlertWatcher.h"

#include <QAction>
#include <QMenu>

#include <gtest/gtest.h>

#include <memory>

namespace vantora {
namespace {

TEST(HalcottLinks, EveryCallGivesAFreshSubmenuOfFiveLinksAndOneSeparator)
{
    LinkOpener opener;
    QWidget owner;
    QMenu* first = HalcottLinks::item(opener, &owner);
    QMenu* second = HalcottLinks::item(opener, &owner);
    ASSERT_NE(first, second);
    EXPECT_EQ(first->title(), QStringLiteral("Halcott"));

    const QString root = QStringLiteral("https://") + QString::fromLatin1(BuildSettings::websiteHost);
    // Text and address per row, in menu order. The row with an empty text stands for the
    // separator.
    const std::vector<std::pair<QString, QString>> expected{
        {QStringLiteral("Vantora on ") + QString::fromLatin1(BuildSettings::websiteHost), root + QStringLiteral("/vantora")},
        {QStringLiteral("Support"), root + QStringLiteral("/vantora/support")},
        {QStringLiteral("Privacy Policy"), root + QStringLiteral("/vantora/privacy")},
        {QStringLiteral("Terms"), root + QStringLiteral("/vantora/terms")},
        {QString(), QString()},
        {QStringLiteral("All Halcott apps"), root},
    };
    const QList<QAction*> actions = second->actions();
    // Fatal on purpose: the loop below indexes the actions by the expected rows, so a shorter menu
    // must stop here.
    ASSERT_EQ(actions.size(), qsizetype(expected.size()));
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const QAction* action = actions[qsizetype(i)];
        if (expected[i].first.isEmpty()) {
            EXPECT_TRUE(action->isSeparator());
            continue;
        }
        EXPECT_EQ(action->text(), expected[i].first);
        EXPECT_EQ(action->data().toString(), expected[i].second);
    }
}

TEST(LinkOpener, AnItemWithoutAUsableAddressLogsAndAlerts)
{
    LinkOpener opener;
    QWidget owner;
    QMenu* links = HalcottLinks::item(opener, &owner);
    QAction* support = links->actions().at(1);

    // Three kinds of unusable data: an empty string, no value at all, and a number. QVariant would
    // convert 42 to the string "42", so merely testing for an empty string would let that one
    // through.
    for (const QVariant& data : {QVariant(QString()), QVariant(), QVariant(42)}) {
        support->setData(data);
        // A new watcher per round, so the count of one covers this trigger alone.
        test::AlertWatcher alerts;
        testing::internal::CaptureStderr();
        support->trigger();
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "Halcott link: 'Support' has no valid link\n");
        ASSERT_EQ(alerts.seen().size(), 1u);
        EXPECT_EQ(alerts.seen()[0].text, QStringLiteral("Could not open the page"));
        EXPECT_EQ(alerts.seen()[0].informativeText, QStringLiteral("'Support' has no valid link"));
    }
}

TEST(MenuNotice, IsADisabledItemWithTheTextAndAWarningIcon)
{
    QObject owner;
    QAction* notice = MenuNotice::item(QStringLiteral("Taken by another app, use the menu: Ctrl+Alt+Super+Q"), &owner);
    EXPECT_EQ(notice->text(), QStringLiteral("Taken by another app, use the menu: Ctrl+Alt+Super+Q"));
    EXPECT_FALSE(notice->isEnabled());
    EXPECT_FALSE(notice->icon().isNull());
    // The owner is the Qt parent, so the notice is deleted with it.
    EXPECT_EQ(notice->parent(), &owner);
}

} // namespace
} // namespace vantora
