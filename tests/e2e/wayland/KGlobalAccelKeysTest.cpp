/*
 * Checks KGlobalAccelKeys against the KGlobalAccel service of a KWin session that each test starts
 * for itself. A test grabs combinations through keys_, feeds key presses into the session, and
 * compares the ids the handler gathered in pressed_ with those it grabbed under. The connection
 * handed to keys_ also carries direct calls to the service, which stand in for another component
 * or the system settings and read back what is stored. Where no session can start, the tests are
 * skipped.
 */
#include "BusConnection.h"
#include "KWinSession.h"

#include "platform/wayland/KGlobalAccelKeys.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusReply>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace vantora {
namespace {

using e2e::KWinSession;
using Kind = GlobalKeys::Answer::Kind;

constexpr auto hyper = Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;
const QKeyCombination identifyKeys(hyper, Qt::Key_I);
const QKeyCombination quitKeys(hyper, Qt::Key_Q);

// evdev codes.
const std::vector<std::string> identifyPress{"keys", "29", "56", "125", "23"};
// The first three codes hold down hyper's modifiers and the last is the letter, so this has to
// change together with quitKeys.
const std::vector<std::string> quitPress{"keys", "29", "56", "125", "16"};
const std::vector<std::string> otherPress{"keys", "29", "56", "125", "36"}; // J

// Only builds the message: callers append the arguments with << and send it with bus().call(),
// which blocks until the reply.
QDBusMessage accelCall(const QString& method)
{
    return QDBusMessage::createMethodCall(QStringLiteral("org.kde.kglobalaccel"), QStringLiteral("/kglobalaccel"),
                                          QStringLiteral("org.kde.KGlobalAccel"), method);
}

class KGlobalAccelKeysTest : public testing::Test
{
protected:
    QDBusConnection& bus() const { return **connection_; }

    void SetUp() override
    {
        const std::string why = session_.start();
        // TearDown still runs after a skip, with keys_ and connection_ null, which reset()
        // accepts.
        if (!why.empty())
            GTEST_SKIP() << why;
        connection_ = std::make_unique<e2e::BusConnection>(session_.busAddress());
        ASSERT_TRUE(bus().isConnected());
        keys_ = std::make_unique<KGlobalAccelKeys>(
            bus(), std::vector<KGlobalAccelKeys::Action>{
                       {identifyKeys, QStringLiteral("identify"), QStringLiteral("Identify Displays")},
                       {quitKeys, QStringLiteral("quit"), QStringLiteral("Quit Vantora")}});
        ASSERT_TRUE(keys_->installHandler([this](std::uint32_t id) { pressed_.push_back(id); }));
    }

    void TearDown() override
    {
        // Done by hand because members are destroyed in reverse order: pressed_, which the handler
        // writes to, would go before keys_. The connection keys_ was given goes after it.
        keys_.reset();
        connection_.reset();
    }

    std::optional<GlobalKeys::Answer> grabAndWait(QKeyCombination combination, std::uint32_t id)
    {
        std::optional<GlobalKeys::Answer> answer;
        keys_->grab(combination, id, [&](GlobalKeys::Answer a) { answer = a; });
        EXPECT_FALSE(answer) << "answered inside grab()";
        // Waiting runs the event loop, so the answer can arrive. An empty result means none came
        // within 10 s, which is different from an answer of Kind::taken.
        return QTest::qWaitFor([&] { return answer.has_value(); }, 10000) ? answer : std::nullopt;
    }

    // Another component's action on the keys, set as the system settings do.
    QList<int> bind(const QStringList& actionId, QKeyCombination combination)
    {
        // The action is registered first, so that setShortcut has one to bind.
        bus().call(accelCall(QStringLiteral("doRegister")) << actionId);
        const QDBusReply<QList<int>> set = bus().call(accelCall(QStringLiteral("setShortcut"))
                                                      << actionId
                                                      << QVariant::fromValue(QList<int>{combination.toCombined()})
                                                      << uint(2 | 4)); // present, not autoloaded
        // An error gives an empty list, which fails the callers' comparison with the keys they
        // asked for.
        return set.isValid() ? set.value() : QList<int>{};
    }

    // Counts all presses since SetUp, not new ones: a second press is awaited with 2.
    bool waitForPresses(std::size_t count)
    {
        return QTest::qWaitFor([&] { return pressed_.size() >= count; }, 10000);
    }

    KWinSession session_;
    std::unique_ptr<e2e::BusConnection> connection_;
    std::unique_ptr<KGlobalAccelKeys> keys_;
    std::vector<std::uint32_t> pressed_;
};

TEST_F(KGlobalAccelKeysTest, GrantsAFreeCombinationAndReportsItsPresses)
{
    // Ids 7 and 8 differ from the actions' positions 0 and 1, so a reported index could not pass
    // for an id.
    const auto identify = grabAndWait(identifyKeys, 7);
    ASSERT_TRUE(identify);
    EXPECT_EQ(identify->kind, Kind::granted);
    const auto quit = grabAndWait(quitKeys, 8);
    ASSERT_TRUE(quit);
    EXPECT_EQ(quit->kind, Kind::granted);

    ASSERT_TRUE(session_.input(identifyPress));
    ASSERT_TRUE(waitForPresses(1)) << session_.log();
    ASSERT_TRUE(session_.input(quitPress));
    ASSERT_TRUE(waitForPresses(2));
    EXPECT_EQ(pressed_, (std::vector<std::uint32_t>{7, 8}));

    // Listed under the program's names for the system settings.
    const QDBusReply<QList<int>> set = bus().call(
        accelCall(QStringLiteral("shortcut"))
        << QStringList{QStringLiteral("vantora"), QStringLiteral("identify"), QStringLiteral("Vantora"),
                       QStringLiteral("Identify Displays")});
    ASSERT_TRUE(set.isValid()) << set.error().message().toStdString();
    EXPECT_EQ(set.value(), QList<int>{identifyKeys.toCombined()});
}

TEST_F(KGlobalAccelKeysTest, AnswersTakenWhereAnotherComponentHoldsTheKeys)
{
    const QStringList other{QStringLiteral("vantora-test-other"), QStringLiteral("hold"),
                            QStringLiteral("Other"), QStringLiteral("Hold")};
    ASSERT_EQ(bind(other, quitKeys), QList<int>{quitKeys.toCombined()});

    const auto quit = grabAndWait(quitKeys, 8);
    ASSERT_TRUE(quit);
    EXPECT_EQ(quit->kind, Kind::taken);
    ASSERT_TRUE(session_.input(quitPress));
    // There is no event to wait for when nothing should come, so a wrongly delivered press gets a
    // fixed time to show up.
    QTest::qWait(500);
    EXPECT_TRUE(pressed_.empty());
}

TEST_F(KGlobalAccelKeysTest, KeepsTheBindingTheUserChose)
{
    // The user moved "identify" to Ctrl+Alt+Meta+J earlier.
    const QKeyCombination chosen(hyper, Qt::Key_J);
    const QStringList identify{QStringLiteral("vantora"), QStringLiteral("identify"), QStringLiteral("Vantora"),
                               QStringLiteral("Identify Displays")};
    ASSERT_EQ(bind(identify, chosen), QList<int>{chosen.toCombined()});

    const auto answer = grabAndWait(identifyKeys, 7);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->kind, Kind::granted);
    ASSERT_TRUE(session_.input(otherPress));
    ASSERT_TRUE(waitForPresses(1));
    EXPECT_EQ(pressed_, std::vector<std::uint32_t>{7});

    // Released, the binding stays for the next run, and the keys pass.
    keys_.reset();
    const QDBusReply<QList<int>> set = bus().call(accelCall(QStringLiteral("shortcut")) << identify);
    ASSERT_TRUE(set.isValid());
    EXPECT_EQ(set.value(), QList<int>{chosen.toCombined()});
}

} // namespace
} // namespace vantora
