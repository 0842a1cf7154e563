/*
 * Drives the D-Bus interface of a running copy over a private bus and compares the effects with
 * the menu's state. One connection claims the service name and exports the interface, another
 * plays the client, and both live in this thread. Waiting therefore goes through qWaitFor, which
 * keeps the event loop running so that the server side can answer. Usage counting is allowed
 * throughout, so a count caused by a remote call would show up.
 */
#include "app/AppDelegate.h"
#include "app/RemoteControl.h"
#include "platform/Defaults.h"
#include "presentation/DisplayLabeler.h"
#include "presentation/OverlayPresenter.h"
#include "support/FakePlatform.h"
#include "support/FreshDefaults.h"
#include "support/PrivateBus.h"
#include "usage/UsageConsent.h"
#include "usage/UsageStore.h"

#include <QAction>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QFile>
#include <QMenu>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace vantora {
namespace {

class PropertyWatch : public QObject
{
    Q_OBJECT

public:
    QList<std::pair<QString, QVariantMap>> seen;

public Q_SLOTS:
    // Its parameters must match the SLOT signature used when subscribing, as Qt looks the slot up
    // by that text at run time. The third one, the names of invalidated properties, is not
    // recorded.
    void changed(const QString& interface, const QVariantMap& values, const QStringList&)
    {
        seen.append({interface, values});
    }
};

// The running copy's bus interface, driven from another connection of a
// private bus, the way `vantora --identify` or busctl drive it.
class RemoteControlTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Skipping here also skips the test body, but TearDown still runs. Resetting the two empty
        // pointers there does nothing.
        if (!bus_.isUp())
            GTEST_SKIP() << "no dbus-daemon";
        test::freshDefaults();
        UsageConsent::set(test::defaults(), UsageConsent::yes);

        platform_.screenList.setScreens({test::makeScreen(QStringLiteral("A"), 1, Rect{0, 0, 800, 600})});
        delegate_ = std::make_unique<AppDelegate>(platform_, test::defaults());
        testing::internal::CaptureStderr();
        delegate_->applicationDidFinishLaunching();
        testing::internal::GetCapturedStderr();

        server_ = bus_.connect(QStringLiteral("vantora-test-server"));
        client_ = bus_.connect(QStringLiteral("vantora-test-client"));
        // The name is claimed before the interface is exported. Both checks are fatal, since no
        // test below can work without them.
        ASSERT_EQ(RemoteControl::claim(server_), RemoteControl::Claim::owned);
        remote_ = std::make_unique<RemoteControl>(*delegate_);
        ASSERT_TRUE(remote_->exportOn(server_));
    }

    void TearDown() override
    {
        // The remote control holds a reference to the delegate, so it goes first.
        remote_.reset();
        delegate_.reset();
    }

    // Calls without blocking this thread, which also serves the interface.
    QDBusMessage callAndWait(const QString& method)
    {
        QDBusPendingCall pending = client_.asyncCall(QDBusMessage::createMethodCall(
            QString::fromLatin1(RemoteControl::serviceName), QString::fromLatin1(RemoteControl::objectPath),
            QString::fromLatin1(RemoteControl::interfaceName), method));
        // A call that gets no answer in 5 seconds is recorded as a failure under the method's
        // name.
        EXPECT_TRUE(QTest::qWaitFor([&] { return pending.isFinished(); }, 5000)) << method.toStdString();
        return pending.reply();
    }

    // Reads the property through the standard Properties interface, as an outside program would.
    // The value arrives wrapped in a D-Bus variant, hence the two steps of unwrapping. An error
    // reply holds no such variant and ends up as false.
    bool badgesShownOnTheBus()
    {
        QDBusMessage get = QDBusMessage::createMethodCall(
            QString::fromLatin1(RemoteControl::serviceName), QString::fromLatin1(RemoteControl::objectPath),
            QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
        get << QString::fromLatin1(RemoteControl::interfaceName) << QStringLiteral("BadgesShown");
        QDBusPendingCall pending = client_.asyncCall(get);
        EXPECT_TRUE(QTest::qWaitFor([&] { return pending.isFinished(); }, 5000));
        return pending.reply().arguments().value(0).value<QDBusVariant>().variant().toBool();
    }

    QAction* cornerBadges() const
    {
        for (QAction* action : delegate_->menu()->actions()) {
            if (action->text() == QStringLiteral("Corner Badges"))
                return action;
        }
        return nullptr;
    }

    test::PrivateBus bus_;
    // QDBusConnection has no default constructor, so these start as unconnected placeholders under
    // an unused name until SetUp replaces them.
    QDBusConnection server_{QStringLiteral("none")};
    QDBusConnection client_{QStringLiteral("none")};
    test::FakePlatform platform_;
    std::unique_ptr<AppDelegate> delegate_;
    std::unique_ptr<RemoteControl> remote_;
};

TEST_F(RemoteControlTest, TheNameMarksOneCopy)
{
    // The server connection has owned the name since SetUp, so a second connection must be turned
    // away.
    EXPECT_EQ(RemoteControl::claim(client_), RemoteControl::Claim::taken);
    // No socket exists at this path, so the connection fails to open. That has to be told apart
    // from a name already taken.
    const QDBusConnection nowhere = QDBusConnection::connectToBus(
        QStringLiteral("unix:path=/nonexistent/vantora-test-bus"), QStringLiteral("vantora-test-nowhere"));
    EXPECT_EQ(RemoteControl::claim(nowhere), RemoteControl::Claim::noBus);
    QDBusConnection::disconnectFromBus(QStringLiteral("vantora-test-nowhere"));
}

TEST_F(RemoteControlTest, MethodsDoWhatTheMenuDoesWithoutCounting)
{
    // Compared again at the end: the remote calls in between must leave every day's counts as they
    // were.
    const auto countsBefore = UsageStore::all(test::defaults());

    EXPECT_EQ(callAndWait(QStringLiteral("Identify")).type(), QDBusMessage::ReplyMessage);
    // One window, because the fake platform has one screen.
    EXPECT_EQ(delegate_->overlay().windows().size(), 1u);

    EXPECT_TRUE(badgesShownOnTheBus());
    callAndWait(QStringLiteral("HideBadges"));
    EXPECT_FALSE(badgesShownOnTheBus());
    EXPECT_FALSE(cornerBadges()->isChecked());
    EXPECT_TRUE(delegate_->labeler().windows().empty());

    callAndWait(QStringLiteral("HideBadges")); // already hidden: stays so
    EXPECT_FALSE(delegate_->badgesShown());
    // The badges are hidden at this point, so toggling shows them. The ShowBadges call after it
    // then finds them shown and must leave them so.
    callAndWait(QStringLiteral("ToggleBadges"));
    EXPECT_TRUE(cornerBadges()->isChecked());
    EXPECT_EQ(delegate_->labeler().windows().size(), 1u);
    callAndWait(QStringLiteral("ShowBadges"));
    EXPECT_TRUE(badgesShownOnTheBus());

    EXPECT_EQ(UsageStore::all(test::defaults()), countsBefore);
}

TEST_F(RemoteControlTest, AChangeOfTheBadgesIsAnnounced)
{
    PropertyWatch watch;
    ASSERT_TRUE(client_.connect(QString::fromLatin1(RemoteControl::serviceName),
                                QString::fromLatin1(RemoteControl::objectPath),
                                QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("PropertiesChanged"),
                                &watch, SLOT(changed(QString,QVariantMap,QStringList))));

    // From the menu as much as from the bus.
    cornerBadges()->trigger();
    // The signal arrives through the event loop, not during the trigger. The wait is fatal on
    // failure because the next lines index the list.
    ASSERT_TRUE(QTest::qWaitFor([&] { return watch.seen.size() == 1; }, 5000));
    EXPECT_EQ(watch.seen[0].first, QString::fromLatin1(RemoteControl::interfaceName));
    // The whole map is compared, so the signal may carry no property but this one.
    EXPECT_EQ(watch.seen[0].second, (QVariantMap{{QStringLiteral("BadgesShown"), false}}));

    callAndWait(QStringLiteral("ShowBadges"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return watch.seen.size() == 2; }, 5000));
    EXPECT_EQ(watch.seen[1].second, (QVariantMap{{QStringLiteral("BadgesShown"), true}}));
}

TEST_F(RemoteControlTest, ShowMenuPopsTheStatusMenuUp)
{
    callAndWait(QStringLiteral("ShowMenu"));
    // Polls for up to 2 seconds, because the reply to the call does not by itself show that the
    // menu is already open.
    EXPECT_TRUE(QTest::qWaitFor([&] { return delegate_->menu()->isVisible(); }, 2000));
    // Closes the popup so that it is not still open when the delegate is torn down.
    delegate_->menu()->close();
}

TEST_F(RemoteControlTest, NothingOutsideTheSixMethodsIsOffered)
{
    // Every QObject inherits deleteLater as a slot. Exporting all slots would let any program on
    // the bus destroy the object, so the answer must be an error.
    EXPECT_EQ(callAndWait(QStringLiteral("deleteLater")).type(), QDBusMessage::ErrorMessage);
    EXPECT_EQ(callAndWait(QStringLiteral("flashNow")).type(), QDBusMessage::ErrorMessage);
}

} // namespace
} // namespace vantora

#include "RemoteControlTest.moc"
