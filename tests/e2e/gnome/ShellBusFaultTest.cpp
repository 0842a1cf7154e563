/*
 * Sends calls to the extension's bus interface over a second connection, peer_, and checks three
 * things after them: the reply, what the extension shows, and how often the shell's log mentions
 * it. The calls under test go through send(), while the state is read through the separate
 * ShellTestClient, so a refused peer does not affect the checks. One test calls without holding
 * Vantora's name; the other takes the name first, so that the contents of the calls are what gets
 * judged.
 */
#include "BusConnection.h"
#include "GnomeTest.h"

#include "harness/Wait.h"

#include <QDBusMetaType>

#include <gtest/gtest.h>

#include <string>

namespace vantora::e2e {
namespace {

using Layout = GnomeSession::Layout;

const QString shellService = QStringLiteral("app.halcott.Vantora.Shell");
const QString shellPath = QStringLiteral("/app/halcott/Vantora/Shell");
const QString shellInterface = QStringLiteral("app.halcott.Vantora.Shell");

// Counts matches that do not overlap: "aa" is found once in "aaa". part must not be empty, or the
// search would stay at the same place forever.
std::size_t count(const std::string& text, const std::string& part)
{
    std::size_t n = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++n;
    return n;
}

// What the extension is told by whoever is on the bus: a stranger, or a
// peer that holds Vantora's name but sends what Vantora never would.
class ShellBusFaultTest : public GnomeTest
{
protected:
    void SetUp() override
    {
        GnomeTest::SetUp();
        // A skip or a failed ASSERT in GnomeTest::SetUp returns from that function alone, so it
        // has to be checked again here. After a skip there is no session, and session() would
        // dereference a null pointer.
        if (IsSkipped() || HasFatalFailure())
            return;
        // QtDBus has to know these types before it can put a list of maps into a message.
        qDBusRegisterMetaType<QVariantMap>();
        qDBusRegisterMetaType<QList<QVariantMap>>();
        peer_ = std::make_unique<BusConnection>(session().busAddress());
        ASSERT_TRUE((*peer_)->isConnected());
    }

    // Hands back an error reply as it is instead of throwing, unlike ShellTestClient::call,
    // because the refusal is what the tests look at.
    QDBusMessage send(const QString& method, const QVariantList& arguments)
    {
        QDBusMessage message = QDBusMessage::createMethodCall(shellService, shellPath, shellInterface, method);
        message.setArguments(arguments);
        return (*peer_)->call(message, QDBus::Block, 10000);
    }

    // The defaults form a set the extension accepts, as the last SetBadges below shows. A test
    // replaces one value, so a refusal can be traced to that value.
    static QVariantMap settings(const QString& colour = QStringLiteral("#336699"),
                                const QString& mouseOn = QStringLiteral("Mouse on %1"))
    {
        return {{QStringLiteral("shown"), true},
                {QStringLiteral("compact"), false},
                {QStringLiteral("colour"), colour},
                {QStringLiteral("mouse-on"), mouseOn}};
    }
    // Acceptable as it stands when the connector is known. The label is built from the name, so a
    // huge name makes a huge label too.
    static QVariantMap badge(const QString& connector, const QString& name = QStringLiteral("Desk"))
    {
        return {{QStringLiteral("connector"), connector},
                {QStringLiteral("name"), name},
                {QStringLiteral("label"), name + QStringLiteral(" · #1")}};
    }
    QString firstConnector() { return QString::fromStdString(session().monitors().front().connector); }

    std::unique_ptr<BusConnection> peer_;
};

TEST_P(ShellBusFaultTest, AStrangerIsRefusedAndNothingIsShown)
{
    // The arguments are well formed and peer_ has not taken Vantora's name, so the sender is the
    // reason for the refusal.
    const QDBusMessage answer
        = send(QStringLiteral("SetBadges"), {settings(), QVariant::fromValue(QList<QVariantMap>{badge(firstConnector())})});
    EXPECT_EQ(answer.type(), QDBusMessage::ErrorMessage);
    EXPECT_EQ(answer.errorName(), QStringLiteral("app.halcott.Vantora.Shell.Error.Refused"));
    EXPECT_TRUE(shell().state()["badges"].empty());
    // Said once, however often it is tried.
    ASSERT_TRUE(waitUntil([&] { return count(session().log(), "which is not Vantora") == 1; }, 3s));
    // Uses another method than the first call, so the count below also shows that the log line is
    // not repeated per method.
    const QDBusMessage again = send(QStringLiteral("ShowCards"), {QVariant::fromValue(QList<QVariantMap>{}), QVariantMap{}});
    EXPECT_EQ(again.type(), QDBusMessage::ErrorMessage);
    EXPECT_TRUE(shell().state()["cards"].empty());
    EXPECT_EQ(count(session().log(), "which is not Vantora"), 1u);
}

TEST_P(ShellBusFaultTest, WhatVantoraWouldNeverSendIsRefusedLoggedOnceAndNeverShown)
{
    ASSERT_TRUE((*peer_)->registerService(QStringLiteral("app.halcott.Vantora")));
    // The extension hears of the new owner some time after the name is registered. Without this
    // wait, a call could be refused for its sender and the cases below would pass without their
    // contents being looked at.
    ASSERT_TRUE(waitUntil([&] { return count(session().log(), "Vantora is running") >= 1; }, 5s));

    const QString huge(100000, QLatin1Char('x'));
    QVariantMap wrongType = badge(firstConnector());
    wrongType[QStringLiteral("name")] = 42;
    QVariantMap halfOffset = badge(firstConnector());
    halfOffset[QStringLiteral("offset-x")] = 10.0;
    // Each row breaks one rule and is otherwise well formed. The nested menu is valid JSON: one
    // outer list and 40 inner ones are opened and 41 are closed, so its depth is what is wrong
    // with it. The card's 1e9 ms is about eleven and a half days and still fits in a uint, so it
    // arrives as the number that was meant.
    const struct
    {
        const char* what;
        QString method;
        QVariantList arguments;
    } hostile[] = {
        {"not a colour", QStringLiteral("SetBadges"),
         {settings(QStringLiteral("red")), QVariant::fromValue(QList<QVariantMap>{badge(firstConnector())})}},
        {"a huge text", QStringLiteral("SetBadges"),
         {settings(), QVariant::fromValue(QList<QVariantMap>{badge(firstConnector(), huge)})}},
        {"a value of the wrong type", QStringLiteral("SetBadges"),
         {settings(), QVariant::fromValue(QList<QVariantMap>{wrongType})}},
        {"half an offset", QStringLiteral("SetBadges"),
         {settings(), QVariant::fromValue(QList<QVariantMap>{halfOffset})}},
        {"a line without its name", QStringLiteral("SetBadges"),
         {settings(QStringLiteral("#123456"), QStringLiteral("Mouse")), QVariant::fromValue(QList<QVariantMap>{})}},
        {"a menu that is no JSON", QStringLiteral("SetMenu"), {QStringLiteral("{\"items\": [")}},
        {"a menu nested without end", QStringLiteral("SetMenu"),
         {QStringLiteral("{\"items\":[") + QStringLiteral("{\"text\":\"a\",\"items\":[").repeated(40)
          + QStringLiteral("]}").repeated(41)}},
        {"a card that stays for days", QStringLiteral("ShowCards"),
         {QVariant::fromValue(QList<QVariantMap>{}),
          QVariantMap{{QStringLiteral("visible-ms"), uint(1e9)}, {QStringLiteral("fade-ms"), uint(100)}}}},
    };
    for (const auto& [what, method, arguments] : hostile) {
        // Names the row in a failure message. EXPECT rather than ASSERT lets the remaining rows
        // run after one fails.
        SCOPED_TRACE(what);
        const QDBusMessage answer = send(method, arguments);
        EXPECT_EQ(answer.type(), QDBusMessage::ErrorMessage) << answer.errorMessage().toStdString();
    }
    // The wrong signature never reaches the extension's code.
    EXPECT_EQ(send(QStringLiteral("SetMenu"), {42}).type(), QDBusMessage::ErrorMessage);
    // A second time is not said again.
    send(hostile[0].method, hostile[0].arguments);

    // Read once after the whole series, so anything a refused call had left on the stage would
    // show here.
    nlohmann::json state = shell().state();
    EXPECT_TRUE(state["badges"].empty()) << state["badges"].dump();
    EXPECT_TRUE(state["cards"].empty()) << state["cards"].dump();
    const std::string log = session().log();
    // The bad colour was sent twice, as the first row and again after the loop, yet may be logged
    // once.
    EXPECT_EQ(count(log, "refused SetBadges: \"colour\" is not a colour"), 1u) << log;
    // Two lines for the two bad menus, the broken JSON and the deep one. The call with a number
    // instead of a text adds none, since it is turned down before the extension's code runs.
    EXPECT_EQ(count(log, "refused SetMenu:"), 2u) << log;

    // A monitor the shell does not know is left out, the others shown; when
    // the peer goes, so does everything it showed.
    const QDBusMessage fine = send(QStringLiteral("SetBadges"),
                                   {settings(), QVariant::fromValue(QList<QVariantMap>{
                                                    badge(QStringLiteral("HDMI-A-9")), badge(firstConnector())})});
    // The unknown connector comes first in the list, so the one badge expected below also shows
    // that the extension goes on past an entry it leaves out.
    ASSERT_EQ(fine.type(), QDBusMessage::ReplyMessage) << fine.errorMessage().toStdString();
    ASSERT_TRUE(waitUntil([&] { return shell().state()["badges"].size() == 1; }, 5s)) << shell().state().dump();
    EXPECT_EQ(shell().state()["badges"][0]["connector"], firstConnector().toStdString());
    EXPECT_EQ(count(session().log(), "no monitor on connector \"HDMI-A-9\""), 1u);

    // No empty SetBadges is sent first: the badge has to go because its sender has gone, and
    // within a second.
    peer_.reset();
    EXPECT_TRUE(waitUntil([&] { return shell().state()["badges"].empty(); }, 1s));
}

// Runs in the physical layout alone. The full names take the form
// Scale1/ShellBusFaultTest.<test>/Physical.
INSTANTIATE_TEST_SUITE_P(Scale1, ShellBusFaultTest, ::testing::Values(Layout::Physical), layoutName);

} // namespace
} // namespace vantora::e2e
