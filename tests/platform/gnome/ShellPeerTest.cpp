/*
 * Runs the program's side of the shell extension's D-Bus interface against a FakeExtension on a
 * private bus. Calls from the program land in the fake's slots on its own thread, are stored under
 * a mutex and polled by the test; signals go the other way through emitFrom. Owning the service
 * name makes the peer present, so startExtension and stopExtension switch the extension on and
 * off. News arrives through the event loop, so a test waits with qWaitFor or a spy before it
 * checks. The last test parses monitor descriptions without a bus.
 */
#include "platform/gnome/ShellDrawing.h"
#include "platform/gnome/ShellExtension.h"
#include "platform/gnome/ShellKeys.h"
#include "platform/gnome/ShellMonitor.h"
#include "platform/gnome/ShellScreens.h"

#include "support/FakeGlobalKeys.h"
#include "support/FakeScreens.h"
#include "support/PrivateBus.h"

#include <gtest/gtest.h>

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QMutex>
#include <QTest>
#include <QThread>

#include <cmath>
#include <limits>

namespace vantora {
namespace {

const QString service = QStringLiteral("app.halcott.Vantora.Shell");
const QString path = QStringLiteral("/app/halcott/Vantora/Shell");
// Signals from emitFrom go out under this name and the fake's slots are exported under the one in
// its Q_CLASSINFO; the two texts have to stay the same.
const QString interfaceName = QStringLiteral("app.halcott.Vantora.Shell");

QVariantMap monitor(const QString& connector, uint index, QRect geometry, bool primary, QRect work = {})
{
    if (work.isNull())
        work = geometry;
    // The variants' types belong to the format: index is a uint, x and width are ints, scale is a
    // double. ShellMonitor::parse refuses a width of 1920.0.
    return {{QStringLiteral("connector"), connector}, {QStringLiteral("index"), index},
            {QStringLiteral("x"), geometry.x()},      {QStringLiteral("y"), geometry.y()},
            {QStringLiteral("width"), geometry.width()}, {QStringLiteral("height"), geometry.height()},
            {QStringLiteral("scale"), 1.0},           {QStringLiteral("refresh"), 60.0},
            {QStringLiteral("primary"), primary},     {QStringLiteral("work-x"), work.x()},
            {QStringLiteral("work-y"), work.y()},     {QStringLiteral("work-width"), work.width()},
            {QStringLiteral("work-height"), work.height()}, {QStringLiteral("display-name"), QStringLiteral("Shell name")}};
}

// The extension's side of the bus, as far as the program sees it: it owns
// the name, answers with its monitors and records what it is told. It
// answers from a thread of its own, as the shell is a process of its own:
// the program asks once at its start and waits for the answer.
class FakeExtension : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "app.halcott.Vantora.Shell")

public:
    void setMonitors(QList<QVariantMap> list)
    {
        // The test's thread uses the fake's fields while D-Bus calls use them on the fake's
        // thread; the lock covers each access, and the getters hand out copies.
        QMutexLocker lock(&mutex_);
        monitors_ = std::move(list);
    }
    QList<QVariantMap> monitors() const
    {
        QMutexLocker lock(&mutex_);
        return monitors_;
    }
    QList<QVariantMap> badges() const
    {
        QMutexLocker lock(&mutex_);
        return badges_;
    }
    QVariantMap badgeSettings() const
    {
        QMutexLocker lock(&mutex_);
        return badgeSettings_;
    }
    QList<QVariantMap> cards() const
    {
        QMutexLocker lock(&mutex_);
        return cards_;
    }
    QStringList hotKeys() const
    {
        QMutexLocker lock(&mutex_);
        return hotKeys_;
    }
    int setBadgesCalls() const
    {
        QMutexLocker lock(&mutex_);
        return setBadgesCalls_;
    }

public Q_SLOTS:
    // Takes no lock itself: monitors() does, and a QMutex locked twice by one thread would hang.
    QList<QVariantMap> GetMonitors() { return monitors(); }
    void SetBadges(const QVariantMap& settings, const QList<QVariantMap>& entries)
    {
        QMutexLocker lock(&mutex_);
        // Raised under the same lock as the stores, so a test that sees the count at 1 also reads
        // the settings and entries of that call.
        ++setBadgesCalls_;
        badgeSettings_ = settings;
        badges_ = entries;
    }
    void ShowCards(const QList<QVariantMap>& entries, const QVariantMap&)
    {
        QMutexLocker lock(&mutex_);
        cards_ = entries;
    }
    // This slot and the two menu slots do nothing but exist, so that a call to them gets a reply
    // and not an unknown-method error.
    void HideCards() {}
    void SetMenu(const QString&) {}
    void OpenMenu() {}
    void SetHotKeys(const QStringList& names)
    {
        QMutexLocker lock(&mutex_);
        hotKeys_ = names;
    }

private:
    mutable QMutex mutex_;
    QList<QVariantMap> monitors_;
    QList<QVariantMap> badges_;
    QVariantMap badgeSettings_;
    QList<QVariantMap> cards_;
    QStringList hotKeys_;
    int setBadgesCalls_ = 0;
};

class ShellPeerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Both types must be known to Qt's D-Bus marshalling before a call or signal carries a
        // list of maps.
        qDBusRegisterMetaType<QVariantMap>();
        qDBusRegisterMetaType<QList<QVariantMap>>();
        if (!bus_.isUp())
            GTEST_SKIP() << "no dbus-daemon";
        // Two connections have two unique names on the bus, so the program and the shell are as
        // separate there as two processes would be.
        program_ = bus_.connect(QStringLiteral("program"));
        shell_ = bus_.connect(QStringLiteral("shell"));
        // The primary is listed second, with a 32-pixel strip at its top kept out of the work
        // area; the tests rely on both.
        extension_.setMonitors({monitor(QStringLiteral("DP-2"), 1, {1920, 0, 1280, 1024}, false),
                                monitor(QStringLiteral("DP-1"), 0, {0, 0, 1920, 1080}, true, {0, 32, 1920, 1048})});
        // Moved before the thread starts: from then on the slots run there, so the program can
        // block on an answer in the test's thread and still get it.
        extension_.moveToThread(&thread_);
        thread_.start();
    }
    void TearDown() override
    {
        // Runs after a skip too; the thread was never started then, and both calls return at once.
        // Otherwise the thread has to be finished before the members go, as destroying a running
        // QThread aborts the process.
        thread_.quit();
        thread_.wait();
    }

    void startExtension()
    {
        // The object is there before the name: whoever sees the name appear may call GetMonitors
        // at once. stopExtension goes the other way round.
        ASSERT_TRUE(shell_.registerObject(path, &extension_, QDBusConnection::ExportAllSlots));
        ASSERT_TRUE(shell_.registerService(service));
    }
    void stopExtension()
    {
        shell_.unregisterService(service);
        shell_.unregisterObject(path);
    }
    void emitFrom(QDBusConnection& connection, const QString& name, const QVariantList& arguments)
    {
        // Built by hand, not emitted by the fake, so that any connection can send it, a stranger's
        // included.
        QDBusMessage signal = QDBusMessage::createSignal(path, interfaceName, name);
        signal.setArguments(arguments);
        connection.send(signal);
    }

    test::PrivateBus bus_;
    QThread thread_;
    QDBusConnection program_{QString()};
    QDBusConnection shell_{QString()};
    FakeExtension extension_;
};

TEST_F(ShellPeerTest, TheShellsMonitorsAreTheDisplaysInTheGlobalSpaceWithTheirEdidByConnector)
{
    // Laid out as Linux does under /sys/class/drm: a directory for each connector, with its EDID
    // in a file.
    QTemporaryDir drm;
    QDir(drm.path()).mkpath(QStringLiteral("card0-DP-1"));
    QFile edid(drm.filePath(QStringLiteral("card0-DP-1/edid")));
    QFile hex(QStringLiteral(VANTORA_TEST_FIXTURES "/edid/dell-s2418h-hx.hex"));
    ASSERT_TRUE(edid.open(QIODevice::WriteOnly) && hex.open(QIODevice::ReadOnly));
    edid.write(QByteArray::fromHex(hex.readAll().simplified().replace(' ', "")));
    edid.close();

    startExtension();
    ShellExtension peer(program_);
    test::FakeScreenList fallback({test::makeScreen(QStringLiteral("XWAYLAND0"), 1, {0, 0, 800, 600})});
    ShellScreens screens(peer, &fallback, drm.path());
    ASSERT_TRUE(QTest::qWaitFor([&] { return peer.present(); }, 5000));

    const auto& list = screens.screens();
    ASSERT_EQ(list.size(), 2u);
    // Primary first, at the origin; y up from its bottom edge.
    EXPECT_EQ(ShellScreens::connector(*list[0]), QStringLiteral("DP-1"));
    EXPECT_EQ(list[0]->frame(), (Rect{0, 0, 1920, 1080}));
    // From the top the work area starts at 32 and is 1048 high, so it ends at 1080, the bottom
    // edge. Counted upwards it therefore begins at 0.
    EXPECT_EQ(list[0]->visibleFrame(), (Rect{0, 0, 1920, 1048}));
    EXPECT_NE(list[0]->name(), QStringLiteral("Shell name")); // the EDID's
    EXPECT_NE(list[0]->numbers(), DisplayNumbers{});
    // The second monitor's top is level with the primary's and it is 1024 high, so its bottom lies
    // 1080 - 1024 = 56 above the origin.
    EXPECT_EQ(list[1]->frame(), (Rect{1920, 1080 - 1024, 1280, 1024}));
    // No EDID lies under drm for DP-2, so the name the shell gave stays.
    EXPECT_EQ(list[1]->name(), QStringLiteral("Shell name"));

    // Switched off: the fallback's displays; on again: the shell's.
    QSignalSpy changed(&screens, &ScreenList::screensChanged);
    stopExtension();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !peer.present(); }, 5000));
    EXPECT_EQ(screens.screens().size(), 1u);
    EXPECT_EQ(screens.screens()[0]->name(), QStringLiteral("XWAYLAND0"));
    startExtension();
    ASSERT_TRUE(QTest::qWaitFor([&] { return peer.present(); }, 5000));
    EXPECT_EQ(screens.screens().size(), 2u);
    EXPECT_GE(changed.count(), 2);
}

TEST_F(ShellPeerTest, OnlyTheNamesOwnerSpeaksForTheExtension)
{
    startExtension();
    ShellExtension peer(program_);
    ASSERT_TRUE(QTest::qWaitFor([&] { return peer.present(); }, 5000));
    QSignalSpy moved(&peer, &ShellExtension::badgeMoved);
    QSignalSpy changed(&peer, &ShellExtension::monitorsChanged);

    QDBusConnection stranger = bus_.connect(QStringLiteral("stranger"));
    emitFrom(stranger, QStringLiteral("BadgeMoved"), {QStringLiteral("DP-1"), 10.0, 20.0});
    emitFrom(shell_, QStringLiteral("BadgeMoved"), {QStringLiteral("DP-2"), 30.0, 40.0});
    ASSERT_TRUE(moved.wait(5000));
    // Time for the stranger's signal, should it get through late; it would raise the count to 2.
    QTest::qWait(100);
    ASSERT_EQ(moved.count(), 1);
    EXPECT_EQ(moved[0][0].toString(), QStringLiteral("DP-2"));

    // A description that does not hold is not believed: the monitors stay.
    QVariantMap broken = monitor(QStringLiteral("DP-3"), 2, {0, 0, 10, 10}, false);
    broken[QStringLiteral("width")] = QStringLiteral("wide");
    // Sent first over the same connection, which keeps the order, so the broken list has been
    // dealt with once the good one arrives. A count of 1 shows that it raised no signal.
    emitFrom(shell_, QStringLiteral("MonitorsChanged"), {QVariant::fromValue(QList<QVariantMap>{broken})});
    emitFrom(shell_, QStringLiteral("MonitorsChanged"), {QVariant::fromValue(extension_.monitors().mid(0, 1))});
    ASSERT_TRUE(changed.wait(5000));
    EXPECT_EQ(changed.count(), 1);
    ASSERT_EQ(peer.monitors().size(), 1u);
    EXPECT_EQ(peer.monitors()[0].connector, QStringLiteral("DP-2"));
}

TEST_F(ShellPeerTest, HotKeysGoToTheShellWhileItRunsAndToTheFallbackOtherwise)
{
    ShellExtension peer(program_);
    test::FakeGlobalKeys fallback;
    ShellKeys keys(peer, &fallback);
    std::vector<std::uint32_t> pressed;
    keys.installHandler([&](std::uint32_t id) { pressed.push_back(id); });
    std::vector<GlobalKeys::Answer> answers;
    keys.grab(Qt::CTRL | Qt::ALT | Qt::META | Qt::Key_I, 7, [&](GlobalKeys::Answer a) { answers.push_back(a); });
    EXPECT_EQ(fallback.grabbed.size(), 1u);

    startExtension();
    // The shell hears a name, not the key or the id. The name comes back with HotKeyState and
    // HotKeyPressed, and ShellKeys turns it into the 7 given to grab.
    ASSERT_TRUE(QTest::qWaitFor([&] { return extension_.hotKeys() == QStringList{QStringLiteral("identify-displays")}; }, 5000));
    // The fallback lets go of its key, so the key is not held in both places.
    EXPECT_EQ(fallback.released.size(), 1u);

    answers.clear();
    emitFrom(shell_, QStringLiteral("HotKeyState"),
             {QStringLiteral("identify-displays"), QStringLiteral("taken"), QStringLiteral("Screenshot")});
    ASSERT_TRUE(QTest::qWaitFor([&] { return !answers.empty(); }, 5000));
    EXPECT_EQ(answers.back().kind, GlobalKeys::Answer::Kind::taken);
    EXPECT_EQ(answers.back().key, QStringLiteral("Screenshot"));

    emitFrom(shell_, QStringLiteral("HotKeyPressed"), {QStringLiteral("identify-displays")});
    ASSERT_TRUE(QTest::qWaitFor([&] { return !pressed.empty(); }, 5000));
    EXPECT_EQ(pressed, std::vector<std::uint32_t>{7});

    answers.clear();
    stopExtension();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !answers.empty(); }, 5000));
    EXPECT_EQ(answers.back().kind, GlobalKeys::Answer::Kind::granted) << "grabbed again from the fallback";
}

TEST_F(ShellPeerTest, BadgesAndCardsAreSentByConnectorAndADropComesBackAsItsDisplay)
{
    startExtension();
    ShellExtension peer(program_);
    ShellScreens screens(peer, nullptr, QStringLiteral("/nonexistent"));
    ShellDrawing drawing(peer, screens);
    ASSERT_TRUE(QTest::qWaitFor([&] { return drawing.available(); }, 5000));
    EXPECT_FALSE(drawing.howToEnable());

    const auto& list = screens.screens();
    drawing.showBadges({true, QColor(0x12, 0x34, 0x56), QStringLiteral("Maus auf %1")},
                       {{list[0], QStringLiteral("A"), QStringLiteral("A · #1"), Point{40, 50}},
                        {list[1], QStringLiteral("B"), QStringLiteral("B · #2"), Point{std::nan(""), 1}}});
    ASSERT_TRUE(QTest::qWaitFor([&] { return extension_.setBadgesCalls() == 1; }, 5000));
    EXPECT_EQ(extension_.badgeSettings().value(QStringLiteral("colour")).toString(), QStringLiteral("#123456"));
    EXPECT_EQ(extension_.badgeSettings().value(QStringLiteral("mouse-on")).toString(), QStringLiteral("Maus auf %1"));
    const auto badges = extension_.badges();
    ASSERT_EQ(badges.size(), 2);
    EXPECT_EQ(badges[0].value(QStringLiteral("connector")).toString(), QStringLiteral("DP-1"));
    EXPECT_EQ(badges[0].value(QStringLiteral("offset-x")).toDouble(), 40.0);
    // A place that is no number is not sent: the badge goes to its corner.
    EXPECT_FALSE(badges[1].contains(QStringLiteral("offset-x")));

    drawing.showCards({{list[1], QStringLiteral("B"), QStringLiteral("ID 2"), QColor(Qt::red)}},
                      {std::chrono::milliseconds(1500), std::chrono::milliseconds(350)});
    ASSERT_TRUE(QTest::qWaitFor([&] { return extension_.cards().size() == 1; }, 5000));
    EXPECT_EQ(extension_.cards()[0].value(QStringLiteral("connector")).toString(), QStringLiteral("DP-2"));
    EXPECT_EQ(extension_.cards()[0].value(QStringLiteral("colour")).toString(), QStringLiteral("#ff0000"));

    QSignalSpy moved(&drawing, &DesktopDrawing::badgeMoved);
    // A connector with no screen raises no badgeMoved. It goes first, so the count of 1 after the
    // second signal shows that it was dropped.
    emitFrom(shell_, QStringLiteral("BadgeMoved"), {QStringLiteral("NOPE-1"), 1.0, 2.0});
    emitFrom(shell_, QStringLiteral("BadgeMoved"), {QStringLiteral("DP-2"), 16.0, 900.0});
    ASSERT_TRUE(moved.wait(5000));
    QTest::qWait(100);
    ASSERT_EQ(moved.count(), 1);
    EXPECT_EQ(moved[0][0].value<ScreenPtr>(), list[1]);
    EXPECT_EQ(moved[0][1].value<Point>(), (Point{16, 900}));

    stopExtension();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !drawing.available(); }, 5000));
    EXPECT_TRUE(drawing.howToEnable());
}

TEST(ShellMonitorTest, ADescriptionIsBelievedOnlyWhole)
{
    const QVariantMap good = monitor(QStringLiteral("DP-1"), 0, {0, 0, 1920, 1080}, true);
    ASSERT_TRUE(ShellMonitor::parse({good}));
    EXPECT_EQ(ShellMonitor::parse({good})->front().geometry, QRect(0, 0, 1920, 1080));
    EXPECT_TRUE(ShellMonitor::parse({})) << "no monitors is a description too";

    const auto with = [&](const char* key, QVariant value) {
        QVariantMap changed = good;
        // An invalid QVariant, from {}, takes the key out; QString() makes a valid variant and
        // sets an empty text. That separates the cases "no connector" and "empty connector".
        if (value.isValid())
            changed[QString::fromLatin1(key)] = value;
        else
            changed.remove(QString::fromLatin1(key));
        return changed;
    };
    const struct
    {
        const char* why;
        QVariantMap entry;
    } refused[] = {
        {"no connector", with("connector", {})},
        {"empty connector", with("connector", QString())},
        {"width of the wrong type", with("width", 1920.0)},
        {"no size", with("height", 0)},
        {"negative size", with("width", -5)},
        {"beyond any desk", with("x", std::numeric_limits<int>::max())},
        {"scale not a number", with("scale", std::nan(""))},
        {"scale zero", with("scale", 0.0)},
        {"primary not a flag", with("primary", 1)},
        {"no display name", with("display-name", {})},
    };
    // The good entry comes first in each list, so a refusal shows that one bad monitor discards
    // the whole list.
    for (const auto& [why, entry] : refused)
        EXPECT_FALSE(ShellMonitor::parse({good, entry})) << why;

    EXPECT_FALSE(ShellMonitor::parse(QList<QVariantMap>(65, good))) << "more monitors than any desk";
    // A work area beyond the monitor is cut to it.
    const auto cut = ShellMonitor::parse({with("work-height", 5000)});
    ASSERT_TRUE(cut);
    EXPECT_EQ(cut->front().workArea, QRect(0, 0, 1920, 1080));
}

} // namespace
} // namespace vantora

#include "ShellPeerTest.moc"
