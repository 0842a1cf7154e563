#include "BusConnection.h"
#include "KWinSession.h"

#include "platform/wayland/KWinPointer.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusReply>
#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace vantora {
namespace {

using e2e::KWinSession;

// The layout is 4800x900 with its origin at the top left; the global space
// has y up, so the converter flips it, as the real one does.
Point toGlobal(QPointF p)
{
    // 900 is the default output height of KWinSession::Options, so the two must change together. A
    // pointer at (4000, 50) becomes (4000, 850).
    return {p.x(), 900 - p.y()};
}

class KWinPointerTest : public testing::Test
{
protected:
    // The first dereference opens the unique_ptr, the second the BusConnection. Valid only once
    // SetUp() got past its skip.
    QDBusConnection& bus() const { return **connection_; }

    void SetUp() override
    {
        const std::string why = session_.start();
        // A skip leaves SetUp() here, before busAddress() is asked for a bus that may not have
        // been created. TearDown() still runs then, with both pointers null.
        if (!why.empty())
            GTEST_SKIP() << why;
        connection_ = std::make_unique<e2e::BusConnection>(session_.busAddress());
        ASSERT_TRUE(bus().isConnected());
    }

    void TearDown() override
    {
        // The pointer was built on this connection, so it goes first. KWin is still running at
        // this point, as session_ is destroyed later with the fixture.
        pointer_.reset();
        connection_.reset();
    }

    KWinPointer& makePointer()
    {
        pointer_ = std::make_unique<KWinPointer>(bus(), toGlobal);
        // Attached after construction and before the test calls start(), so no sample that start()
        // brings is missed.
        spy_ = std::make_unique<QSignalSpy>(pointer_.get(), &KWinPointer::changed);
        return *pointer_;
    }

    // Needs at least one recorded signal; callers check isEmpty() or the size first.
    Point last() const { return spy_->last().at(0).value<PointerSample>().position; }

    bool isScriptLoaded(const QString& name) const
    {
        // Asks KWin itself in a blocking call. An error reply counts as not loaded.
        const QDBusReply<bool> reply = bus().call(QDBusMessage::createMethodCall(
            QStringLiteral("org.kde.KWin"), QStringLiteral("/Scripting"), QStringLiteral("org.kde.kwin.Scripting"),
            QStringLiteral("isScriptLoaded")) << name);
        return reply.isValid() && reply.value();
    }

    // Moves the pointer and waits for the sample of its end point.
    bool moveTo(int x, int y)
    {
        if (!session_.input({"move", std::to_string(x), std::to_string(y)}))
            return false;
        // The comparison is exact, and the condition is tested before any waiting: if the last
        // sample is already the target, this returns at once.
        const Point wanted = toGlobal(QPointF(x, y));
        return QTest::qWaitFor([&] { return !spy_->isEmpty() && last() == wanted; }, 10000);
    }

    KWinSession session_;
    std::unique_ptr<e2e::BusConnection> connection_;
    std::unique_ptr<KWinPointer> pointer_;
    std::unique_ptr<QSignalSpy> spy_;
};

TEST_F(KWinPointerTest, FollowsThePointerWhileStartedAndLeavesNothingInKWinAfter)
{
    KWinPointer& pointer = makePointer();
    EXPECT_TRUE(pointer.knowsPosition());
    EXPECT_FALSE(pointer.knowsModifiers());
    pointer.start();
    // The script reports where the pointer is as soon as it runs.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !spy_->isEmpty(); }, 10000)) << session_.log();
    EXPECT_TRUE(isScriptLoaded(pointer.pluginName()));

    ASSERT_TRUE(moveTo(100, 200));
    ASSERT_TRUE(moveTo(4000, 50)); // on the third output
    // Outputs are 1600 wide, so x 4000 falls in the third one's 3200 to 4799, and y 50 flips to
    // 900 - 50 = 850.
    EXPECT_EQ(pointer.current().position, (Point{4000, 850}));
    EXPECT_EQ(pointer.current().modifiers, Qt::NoModifier);

    // Stopping asks KWin without waiting for it.
    pointer.stop();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !isScriptLoaded(pointer.pluginName()); }, 5000));
    // Cleared only once the script is gone, so a sample sent before the unloading does not count
    // against the silence checked next.
    spy_->clear();
    ASSERT_TRUE(session_.input({"move", "300", "300"}));
    QTest::qWait(500);
    EXPECT_TRUE(spy_->isEmpty());

    // Started again, it loads its script again.
    pointer.start();
    // Nothing moves after the restart: (300, 300) was reached while stopped, so this sample can
    // only be the script's first report.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !spy_->isEmpty() && last() == toGlobal(QPointF(300, 300)); }, 10000));
    EXPECT_TRUE(isScriptLoaded(pointer.pluginName()));
}

TEST_F(KWinPointerTest, ASweepComesAtMostOncePerIntervalEndsAtItsEndPointAndRestIsSilent)
{
    KWinPointer& pointer = makePointer();
    pointer.start();
    ASSERT_TRUE(moveTo(10, 10));
    spy_->clear();

    // 150 steps 5 ms apart: far more changes than samples may come.
    std::vector<std::string> sweep;
    // One tool run takes all 750 words: x goes from 40 to 4510 in steps of 30 at a fixed y, with
    // at least 750 ms of waits in total.
    for (int step = 1; step <= 150; ++step) {
        for (const std::string& word : {std::string("move"), std::to_string(10 + step * 30), std::string("450"),
                                        std::string("wait"), std::string("5")})
            sweep.push_back(word);
    }
    QElapsedTimer elapsed;
    elapsed.start();
    ASSERT_TRUE(session_.input(sweep));
    const Point end = toGlobal(QPointF(4510, 450));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !spy_->isEmpty() && last() == end; }, 10000));
    // Read after the end point has come, so the time covers every sample counted below.
    const qint64 took = elapsed.elapsed();
    const qsizetype samples = spy_->size();
    EXPECT_GE(samples, 2);
    EXPECT_LT(samples, 150);
    // Division drops the remainder, and the 2 leaves room for a sample at either end of the run.
    // Were the interval 50 ms, a run of 1000 ms would allow 22 samples.
    EXPECT_LE(samples, took / PointerSource::interval.count() + 2) << "in " << took << " ms";

    // Every sample lies on the sweep, in its order.
    double x = 0;
    for (const QList<QVariant>& arguments : *spy_) {
        const Point p = arguments.at(0).value<PointerSample>().position;
        // y 450 is its own mirror image, 900 - 450, so it needs no conversion here.
        EXPECT_EQ(p.y, 450);
        // Strictly greater, so a repeated position fails as well as one out of order.
        EXPECT_GT(p.x, x);
        x = p.x;
    }

    spy_->clear();
    QTest::qWait(1000);
    EXPECT_TRUE(spy_->isEmpty()) << "samples at rest";
}

TEST_F(KWinPointerTest, IgnoresCallersOtherThanKWinAndMalformedReports)
{
    KWinPointer& pointer = makePointer();
    pointer.start();
    ASSERT_TRUE(moveTo(20, 20));
    spy_->clear();

    // Another client of the bus, claiming a position.
    e2e::BusConnection other(session_.busAddress());
    // Addressed to the unique name of the test's own connection, where the pointer's object lives;
    // only the sender differs from a report by KWin.
    const QDBusMessage claim = QDBusMessage::createMethodCall(bus().baseService(), pointer.objectPath(),
                                                              KWinPointer::interfaceName(), QStringLiteral("Position"))
        << 700 << 700;
    // Not waited for in a blocking call: the receiver answers on this thread.
    QDBusPendingCall answer = other->asyncCall(claim);
    ASSERT_TRUE(QTest::qWaitFor([&] { return answer.isFinished(); }, 10000));
    EXPECT_FALSE(answer.isError()) << answer.error().message().toStdString(); // answered, and ignored
    // Longer than an interval, so a sample it caused would have come.
    QTest::qWait(300);
    EXPECT_TRUE(spy_->isEmpty()) << "a position from another caller was taken";

    // KWin itself, through a script of the test's, with positions that are
    // none, and then a real one.
    const QString script = QStringLiteral(
        "var s = '%1', p = '%2', i = '%3';\n"
        "callDBus(s, p, i, 'Position', 'ten', 20);\n"
        "callDBus(s, p, i, 'Position', NaN, 20);\n"
        "callDBus(s, p, i, 'Position', 10, Infinity);\n"
        "callDBus(s, p, i, 'Position', 1e12, 20);\n"
        "callDBus(s, p, i, 'Position', 10);\n"
        "callDBus(s, p, i, 'Position', 33, 44);\n")
        .arg(bus().baseService(), pointer.objectPath(), KWinPointer::interfaceName());
    const QString path = QString::fromStdString((session_.runtimeDir() / "malformed.js").string());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(script.toUtf8());
    file.close();

    // Capturing starts before the script is loaded, so the complaint about its first bad call is
    // caught.
    testing::internal::CaptureStderr();
    const auto scripting = [&](const QString& method) {
        return QDBusMessage::createMethodCall(QStringLiteral("org.kde.KWin"), QStringLiteral("/Scripting"),
                                              QStringLiteral("org.kde.kwin.Scripting"), method);
    };
    // loadScript only registers the script; it runs on the start call that follows.
    bus().call(scripting(QStringLiteral("loadScript")) << path << QStringLiteral("vantora-test-malformed"));
    bus().call(scripting(QStringLiteral("start")));
    // The bus keeps one sender's messages in order, so when the valid last call arrives, the five
    // bad ones before it have been handled.
    const bool arrived = QTest::qWaitFor([&] { return !spy_->isEmpty(); }, 10000);
    // Capture is ended and the script unloaded before the first assertion, which may leave the
    // test early.
    const std::string log = testing::internal::GetCapturedStderr();
    bus().call(scripting(QStringLiteral("unloadScript")) << QStringLiteral("vantora-test-malformed"));

    ASSERT_TRUE(arrived) << session_.log();
    ASSERT_EQ(spy_->size(), 1);
    EXPECT_EQ(last(), toGlobal(QPointF(33, 44)));
    const std::string line = "not one; such reports are ignored";
    ASSERT_NE(log.find(line), std::string::npos) << log;
    // The first and the last occurrence are at the same place only if the line stands there once.
    EXPECT_EQ(log.find(line), log.rfind(line)) << "logged more than once:\n" << log;
}

TEST(KWinPointerWithoutKWinTest, KnowsAtOnceThatItKnowsNothing)
{
    e2e::SessionBus sessionBus;
    e2e::BusConnection bus(sessionBus.address());
    ASSERT_TRUE(bus->isConnected());
    // Only the constructor is captured: the message has to come from there, before start() is
    // called.
    testing::internal::CaptureStderr();
    KWinPointer pointer(*bus, toGlobal);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(pointer.knowsPosition());
    EXPECT_NE(log.find("KWin is not on the session bus"), std::string::npos) << log;

    QSignalSpy changed(&pointer, &KWinPointer::changed);
    pointer.start();
    QTest::qWait(200);
    EXPECT_TRUE(changed.isEmpty());
}

// KWin's scripting as it is right after KWin takes its name: missing at
// first, then there.
class LateScripting : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.kwin.Scripting")

public:
    int loads = 0;

public Q_SLOTS:
    // Returns the count from before the call, so the first script gets id 0 and loads becomes 1.
    int loadScript(const QString&, const QString&) { return loads++; }
    void start() {}
    bool unloadScript(const QString&) { return true; }
};

TEST(KWinPointerWithoutKWinTest, WaitsForKWinsScriptingAfterKWinAppears)
{
    e2e::SessionBus sessionBus;
    e2e::BusConnection kwin(sessionBus.address());
    e2e::BusConnection bus(sessionBus.address());
    // The name alone is taken; no object answers at /Scripting yet. That is enough for
    // knowsPosition() to be true.
    ASSERT_TRUE(kwin->registerService(QStringLiteral("org.kde.KWin")));
    KWinPointer pointer(*bus, toGlobal);
    ASSERT_TRUE(pointer.knowsPosition());
    pointer.start();
    // Time for loading to be tried while the object is missing. The name's owner does not change
    // afterwards, so the pointer has to try again by itself.
    QTest::qWait(600);
    LateScripting scripting;
    ASSERT_TRUE(kwin->registerObject(QStringLiteral("/Scripting"), &scripting, QDBusConnection::ExportAllSlots));
    EXPECT_TRUE(QTest::qWaitFor([&] { return scripting.loads == 1; }, 5000));
    EXPECT_TRUE(pointer.knowsPosition());
    pointer.stop();
}

} // namespace
} // namespace vantora

#include "KWinPointerTest.moc"
