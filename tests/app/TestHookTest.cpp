/*
 * Launches a real AppDelegate over a fake platform and checks the JSON that TestHook gives for
 * text requests. Most requests go straight to answer() through ask(), which parses the reply; the
 * last test sends the same kind of request through a local socket. The requests read the menu,
 * choose an item by name and list the identify cards, and the tests compare the replies with the
 * delegate's own menu and labeler. The order of setup matters: defaults and screens first, then
 * the delegate, its launch, and the hook on top.
 */
#include "app/TestHook.h"

#include "app/AppDelegate.h"
#include "presentation/DisplayLabeler.h"
#include "support/FakePlatform.h"
#include "support/FreshDefaults.h"

#include <QAction>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalSocket>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace vantora {
namespace {

// The hook of a launched delegate over a fake desktop with two displays.
class TestHookTest : public testing::Test
{
protected:
    // Fresh defaults come before the delegate is built, so that settings changed by one test, such
    // as the corner badges switched off below, do not reach the next.
    void SetUp() override
    {
        test::freshDefaults();
        platform_.screenList.setScreens({test::makeScreen(QStringLiteral("Left"), 11, Rect{0, 0, 800, 600}),
                                         test::makeScreen(QStringLiteral("Right"), 12, Rect{800, 0, 800, 600})});
        delegate_ = std::make_unique<AppDelegate>(platform_, test::defaults());
        testing::internal::CaptureStderr(); // no tray on the offscreen platform
        delegate_->applicationDidFinishLaunching();
        testing::internal::GetCapturedStderr();
        hook_ = std::make_unique<TestHook>(*delegate_);
    }

    // A reply that is not a JSON object turns into an empty one. Its keys then read as undefined,
    // which toBool() gives as false and toString() as an empty string.
    QJsonObject ask(const char* request) { return QJsonDocument::fromJson(hook_->answer(request)).object(); }

    // The menu's items by name, submenus included.
    static QMap<QString, QJsonObject> itemsByName(const QJsonObject& menu)
    {
        // Recursion flattens submenus into the same map, so names have to be unique across the
        // whole menu: a later item replaces an earlier one of the same name.
        QMap<QString, QJsonObject> items;
        for (const QJsonValue& value : menu[QStringLiteral("items")].toArray()) {
            const QJsonObject item = value.toObject();
            items.insert(item[QStringLiteral("name")].toString(), item);
            if (item.contains(QStringLiteral("menu")))
                items.insert(itemsByName(item[QStringLiteral("menu")].toObject()));
        }
        return items;
    }

    // Members are destroyed in reverse order, so the hook goes before the delegate it was made
    // from, and the delegate before its platform.
    test::FakePlatform platform_;
    std::unique_ptr<AppDelegate> delegate_;
    std::unique_ptr<TestHook> hook_;
};

TEST_F(TestHookTest, ListsTheMenuByName)
{
    QJsonObject menu = ask("menu");
    EXPECT_FALSE(menu[QStringLiteral("shown")].toBool());
    auto items = itemsByName(menu);
    const QJsonObject badges = items.value(QStringLiteral("cornerBadges"));
    EXPECT_EQ(badges[QStringLiteral("text")].toString(), QStringLiteral("Corner Badges"));
    EXPECT_TRUE(badges[QStringLiteral("enabled")].toBool());
    EXPECT_TRUE(badges[QStringLiteral("checkable")].toBool());
    EXPECT_TRUE(badges[QStringLiteral("checked")].toBool());
    EXPECT_TRUE(badges[QStringLiteral("visible")].toBool());
    EXPECT_FALSE(badges.contains(QStringLiteral("rect"))) << "a place while the menu is closed";
    EXPECT_EQ(items.value(QStringLiteral("identify"))[QStringLiteral("shortcut")].toString().toStdString(),
              "Meta+Ctrl+Alt+I");
    EXPECT_FALSE(items.value(QStringLiteral("title"))[QStringLiteral("enabled")].toBool());
    EXPECT_FALSE(items.value(QStringLiteral("shareUsage"))[QStringLiteral("visible")].toBool()) << "before consent";
    EXPECT_EQ(items.value(QStringLiteral("linkSupport"))[QStringLiteral("text")].toString(), QStringLiteral("Support"));

    // Shown: the window and each visible item's place in it.
    delegate_->menu()->popup(QPoint(100, 100));
    // popup() returns at once, so the window has to be on screen before the hook is asked about
    // it.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(delegate_->menu()));
    menu = ask("menu");
    EXPECT_TRUE(menu[QStringLiteral("shown")].toBool());
    // JSON numbers are doubles, hence the cast of the window id.
    EXPECT_EQ(menu[QStringLiteral("window")].toDouble(), double(delegate_->menu()->winId()));
    items = itemsByName(menu);
    QAction* identify = delegate_->menu()->findChild<QAction*>(QStringLiteral("identify"));
    ASSERT_NE(identify, nullptr);
    // actionGeometry() gives a place relative to the menu, not the screen, and the hook has to
    // report the same.
    const QRect place = delegate_->menu()->actionGeometry(identify);
    EXPECT_EQ(items.value(QStringLiteral("identify"))[QStringLiteral("rect")].toArray(),
              (QJsonArray{place.x(), place.y(), place.width(), place.height()}));
    EXPECT_FALSE(items.value(QStringLiteral("shareUsage")).contains(QStringLiteral("rect")));
    delegate_->menu()->hide();
}

TEST_F(TestHookTest, ChoosesWhatAClickCouldAndClosesTheMenuFirst)
{
    // Each refusal has its own text, and an unknown request is echoed whole. "choose " with
    // nothing after the space looks for an item with an empty name.
    const struct
    {
        const char* request;
        const char* error;
    } refused[] = {
        {"choose nothingLikeThis", "no item named nothingLikeThis"},
        {"choose ", "no item named "},
        {"choose title", "title is disabled"},
        {"choose shareUsage", "shareUsage is hidden"},
        {"choose links", "links opens a submenu"},
        {"chose identify", "unknown request: chose identify"},
    };
    for (const auto& r : refused)
        EXPECT_EQ(ask(r.request)[QStringLiteral("error")].toString(), QString::fromLatin1(r.error)) << r.request;

    delegate_->menu()->popup(QPoint(100, 100));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(delegate_->menu()));
    EXPECT_EQ(ask("choose cornerBadges")[QStringLiteral("chosen")].toString(), QStringLiteral("cornerBadges"));
    EXPECT_FALSE(delegate_->menu()->isVisible());
    EXPECT_TRUE(delegate_->labeler().visible()) << "chosen only after the answer has gone";
    // The menu closes before ask() returns, but the choice itself takes effect only once the event
    // loop runs, which qWaitFor does.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !delegate_->labeler().visible(); }, 1000));
    EXPECT_FALSE(itemsByName(ask("menu")).value(QStringLiteral("cornerBadges"))[QStringLiteral("checked")].toBool());
}

TEST_F(TestHookTest, TellsWhatTheIdentifyCardsSay)
{
    EXPECT_EQ(ask("overlays")[QStringLiteral("overlays")].toArray(), QJsonArray());
    delegate_->identify();
    const QJsonArray overlays = ask("overlays")[QStringLiteral("overlays")].toArray();
    // Stops here on a wrong count, since the lines below index both cards.
    ASSERT_EQ(overlays.size(), 2);
    EXPECT_EQ(overlays[0].toObject()[QStringLiteral("title")].toString(), QStringLiteral("Left"));
    EXPECT_EQ(overlays[1].toObject()[QStringLiteral("title")].toString(), QStringLiteral("Right"));
    EXPECT_TRUE(overlays[1].toObject()[QStringLiteral("subtitle")].toString().startsWith(QStringLiteral("ID 12 ")));
}

TEST_F(TestHookTest, AnswersEachLineOnItsSocket)
{
    const QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("hook"));
    ASSERT_TRUE(hook_->listen(path));
    QLocalSocket client;
    client.connectToServer(path);
    ASSERT_TRUE(client.waitForConnected(2000));
    // Two requests in one write: the hook has to split them at the line breaks and answer in
    // order.
    client.write("menu\nchoose nothingLikeThis\n");
    QList<QByteArray> lines;
    // Client and hook share this thread, so the event loop has to run for the hook to accept, read
    // and answer.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            while (client.canReadLine())
                lines.append(client.readLine());
            return lines.size() == 2;
        },
        2000));
    EXPECT_TRUE(QJsonDocument::fromJson(lines[0]).object().contains(QStringLiteral("items")));
    EXPECT_EQ(lines[1], "{\"error\":\"no item named nothingLikeThis\"}\n");
}

} // namespace
} // namespace vantora
