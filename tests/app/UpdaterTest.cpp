/*
 * Tests the updater from the feed's answer to what the user sees: the remembered version or error,
 * the log line, the tagged section of the tray menu and the result dialog. The UpdaterTest fixture
 * uses a real HTTP client against a local HTTPS server with scripted answers, and catches opened
 * links. The plain Updater tests at the end use a fake client, to control when an exchange ends
 * and when its client goes away. Checks run through the event loop, so tests wait for
 * checkFinished or for a request to appear before they look at the outcome.
 */
#include "app/EditionMenu.h"
#include "app/LinkOpener.h"
#include "app/Updater.h"
#include "platform/QtHttpClient.h"
#include "support/FakeHttpClient.h"
#include "support/HttpsServer.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDesktopServices>
#include <QMenu>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace vantora {
namespace {

using test::HttpsServer;
using Answer = HttpsServer::Answer;
using namespace std::chrono_literals;

// Stands for a separator in the lists section() returns, so that an expected menu section can be
// written as plain strings.
const QString separator = QStringLiteral("---");
const QString checkTitle = QStringLiteral("Check for Updates\u2026");

// Receives what QDesktopServices would hand to the browser.
class BrowserCatcher : public QObject
{
    Q_OBJECT

public:
    QList<QUrl> opened;

public Q_SLOTS:
    // QDesktopServices calls this by the name given to setUrlHandler, so it has to remain a slot
    // called open that takes a QUrl. Q_OBJECT in a source file is also why UpdaterTest.moc is
    // included at the end.
    void open(const QUrl& url) { opened.append(url); }
};

// The top of the tray menu.
void fill(QMenu& menu)
{
    // The update section goes in below the separator added here. After refresh() the check item is
    // at index 2, where "Identify Displays" stood before, and tests fetch it by that index.
    menu.addAction(QStringLiteral("Vantora 1.4.2"))->setEnabled(false);
    menu.addSeparator();
    menu.addAction(QStringLiteral("Identify Displays"));
}

// The update section as a freshly opened menu shows it.
QStringList section(Updater& updater)
{
    QMenu menu;
    fill(menu);
    EditionMenu(updater).refresh(menu);
    QStringList titles;
    for (const QAction* action : menu.actions()) {
        // The type is tested as well as the value because toInt() converts other types too: an
        // action with no data at all would read as 0.
        if (action->data().typeId() == QMetaType::Int && action->data().toInt() == EditionMenu::tag)
            titles.append(action->isSeparator() ? separator : action->text());
    }
    return titles;
}

// Skips boxes that are closed but not yet deleted, and returns null when none is visible. With
// several visible boxes the one returned depends on Qt's order, so tests keep to one at a time.
QMessageBox* shownDialog()
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible())
            return box;
    }
    return nullptr;
}

// For checks over a real connection. Each test makes its updater as a local, so it is gone before
// the client, server and link opener held here.
class UpdaterTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // GTEST_SKIP returns from SetUp and the test body is passed over, but TearDown still runs.
        // There, unsetting a scheme that got no handler does nothing.
        if (!HttpsServer::available())
            GTEST_SKIP() << HttpsServer::unavailableReason().toStdString();
        ASSERT_TRUE(server.isListening());
        for (const QString& scheme : {QStringLiteral("https"), QStringLiteral("http"), QStringLiteral("file")})
            QDesktopServices::setUrlHandler(scheme, &browser, "open");
    }

    void TearDown() override
    {
        // The handlers point at browser, a member of this fixture, so they have to be unset before
        // it is destroyed.
        for (const QString& scheme : {QStringLiteral("https"), QStringLiteral("http"), QStringLiteral("file")})
            QDesktopServices::unsetUrlHandler(scheme);
        // close() hides the box, so each turn finds the next visible one and the loop ends when
        // none is left.
        while (QMessageBox* box = shownDialog())
            box->close();
        // Closed dialogs delete themselves later.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    Updater::Settings settings() const
    {
        Updater::Settings s;
        s.enabled = true;
        s.feed = server.url(QStringLiteral("/vantora/feed.json"));
        s.currentVersion = QStringLiteral("1.4.2");
        s.pageHost = QStringLiteral("halcott.app");
        s.firstCheckDelay = 0ms;
        // Read afresh at each call, so a test moves the updater's time by changing now. The
        // function holds this, so settings made here must not outlive the fixture.
        s.now = [this] { return now; };
        return s;
    }

    // Runs action, which starts a check, and waits for the check's end.
    static void runCheck(Updater& updater, const std::function<void()>& action)
    {
        // The spy is made before action runs, so a check that ends inside action is still counted.
        // The count is looked at first because wait() sees only a later signal. A failed ASSERT
        // here leaves this helper alone; the calling test goes on.
        QSignalSpy finished(&updater, &Updater::checkFinished);
        action();
        ASSERT_TRUE(finished.count() > 0 || finished.wait(20000)) << "the check did not end";
    }

    // The updater's clock starts at a fixed moment and stands still until a test moves it.
    QDateTime now = QDateTime::fromString(QStringLiteral("2026-03-01T09:00:00Z"), Qt::ISODate);
    // Made before any test reads standard error: a client logs once about
    // the system's network information.
    QtHttpClient http{[] { return false; }};
    HttpsServer server;
    BrowserCatcher browser;
    LinkOpener links;
};

TEST_F(UpdaterTest, AScheduledCheckRemembersAnUpdateOrAFailureForTheMenu)
{
    const QString noVersion = QStringLiteral("The update feed names no version.");
    const QString notNumbers = QStringLiteral("The update feed's version is not a version number such as 1.2.0.");
    const struct
    {
        const char* label;
        Answer answer;
        std::optional<QString> available;
        std::optional<QString> lastError; // also the log line's text
    } cases[] = {
        {"newer", Answer::http(200, R"({"version": "1.10.0", "page": "https://halcott.app/vantora/download"})"),
         QStringLiteral("1.10.0"), std::nullopt},
        {"same", Answer::http(200, R"({"version": "1.4.2.0"})"), std::nullopt, std::nullopt},
        {"older", Answer::http(200, R"({"version": "1.4.1"})"), std::nullopt, std::nullopt},
        {"version of the wrong type", Answer::http(200, R"({"version": 1.5})"), std::nullopt, noVersion},
        {"version not numeric", Answer::http(200, R"({"version": "2.0-rc1"})"), std::nullopt, notNumbers},
        {"not JSON", Answer::http(200, "<html>maintenance</html>"), std::nullopt,
         QStringLiteral("The update feed is not valid JSON.")},
        {"huge", Answer::http(200, R"({"version": "9.0", "x": ")" + QByteArray(4 << 20, 'x') + "\"}"), std::nullopt,
         QStringLiteral("The update feed is larger than 64 KB.")},
        {"page elsewhere", Answer::http(200, R"({"version": "9.0", "page": "https://example.org/setup.sh"})"),
         std::nullopt, QStringLiteral("The update feed's page is not an https address on halcott.app.")},
        {"not found", Answer::http(404, "gone"), std::nullopt,
         QStringLiteral("The update server answered with status 404.")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        server.script({c.answer});
        // The server counts requests over all cases, so each case compares with the count before
        // it.
        const std::size_t before = server.requests().size();
        // A new updater for each case, so no update or error carries over from the one before.
        Updater updater(settings(), links);

        testing::internal::CaptureStderr();
        runCheck(updater, [&] { updater.start(http); });
        const std::string log = testing::internal::GetCapturedStderr();

        ASSERT_EQ(server.requests().size(), before + 1);
        EXPECT_EQ(server.requests().back().method, "GET");
        EXPECT_EQ(server.requests().back().target, "/vantora/feed.json");
        EXPECT_EQ(updater.available(), c.available);
        EXPECT_EQ(updater.lastError(), c.lastError);
        EXPECT_EQ(log, c.lastError ? "Vantora: update check failed: " + c.lastError->toStdString() + "\n" : "");

        // The section's order: the check item, then an update or the failure, then the separator
        // that closes it.
        QStringList expected{checkTitle};
        if (c.available)
            expected.append(QStringLiteral("Update available: Vantora ") + *c.available);
        if (c.lastError)
            expected.append(QStringLiteral("Update check failed: ") + *c.lastError);
        expected.append(separator);
        EXPECT_EQ(section(updater), expected);

        // Nothing is shown or opened unless the user asks.
        EXPECT_EQ(shownDialog(), nullptr);
        EXPECT_TRUE(browser.opened.isEmpty());
    }
}

TEST_F(UpdaterTest, AFeedThatCannotBeReachedFailsTheCheckInsteadOfHanging)
{
    // The two timeouts tell the failures apart. 15 s is far more than a refused connection needs,
    // so the first error comes from the refusal; 300 ms makes the second case run out quickly.
    const struct
    {
        const char* label;
        QUrl feed;
        std::chrono::milliseconds timeout;
        QString lastError;
    } cases[] = {
        {"nothing listens",
         QUrl(QStringLiteral("https://localhost:%1/vantora/feed.json").arg(HttpsServer::unusedPort())), 15s,
         QStringLiteral("Could not reach the update server: Connection refused")},
        {"never answers", server.url(QStringLiteral("/vantora/feed.json")), 300ms,
         QStringLiteral("Could not reach the update server: The request timed out.")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // Only the second case gets as far as this server; the first one's feed is on a port where
        // nothing listens.
        server.script({Answer::silent()});
        Updater::Settings s = settings();
        s.feed = c.feed;
        s.requestTimeout = c.timeout;
        Updater updater(s, links);

        testing::internal::CaptureStderr();
        runCheck(updater, [&] { updater.start(http); });
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  "Vantora: update check failed: " + c.lastError.toStdString() + "\n");
        EXPECT_EQ(updater.lastError(), c.lastError);
        EXPECT_EQ(updater.available(), std::nullopt);
    }

    // A plain-http feed is never fetched: nothing would vouch for its answer.
    Updater::Settings s = settings();
    s.feed.setScheme(QStringLiteral("http"));
    Updater updater(s, links);
    const std::size_t before = server.requests().size();
    testing::internal::CaptureStderr();
    runCheck(updater, [&] { updater.start(http); });
    testing::internal::GetCapturedStderr();
    // Gives a request sent by mistake time to arrive before the count is compared.
    QTest::qWait(50);
    EXPECT_EQ(server.requests().size(), before);
    ASSERT_TRUE(updater.lastError());
    // Only the updater's own opening words are compared; what follows them is left open.
    EXPECT_TRUE(updater.lastError()->startsWith(QStringLiteral("Could not reach the update server: ")));
}

TEST_F(UpdaterTest, CheckForUpdatesShowsTheOutcomeAndOpensThePageOnlyWhenClicked)
{
    const QUrl page(QStringLiteral("https://halcott.app/vantora/download"));
    const QByteArray newer = R"({"version": "1.10.0", "page": "https://halcott.app/vantora/download"})";
    // One answer for each check below, in order: the check at start and the first click find
    // 1.10.0, the second click finds nothing newer, and the direct call to check() gets status
    // 500.
    server.script({Answer::http(200, newer), Answer::http(200, newer), Answer::http(200, R"({"version": "1.4.2"})"),
                   Answer::http(500)});
    Updater updater(settings(), links);
    runCheck(updater, [&] { updater.start(http); });
    EXPECT_EQ(updater.available(), QStringLiteral("1.10.0"));

    QMenu menu;
    fill(menu);
    EditionMenu edition(updater);
    edition.refresh(menu);
    QAction* check = menu.actions().at(2);
    ASSERT_EQ(check->text(), checkTitle);

    // The user looks at the update: the dialog says it, the menu line goes.
    runCheck(updater, [&] { check->trigger(); });
    QMessageBox* box = shownDialog();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), QStringLiteral("Vantora 1.10.0 is available."));
    EXPECT_EQ(box->informativeText(), QStringLiteral("You have version 1.4.2."));
    // Once the dialog has told the user, the updater no longer holds the version. The dialog has
    // to keep the page address itself for the button clicked below.
    EXPECT_EQ(updater.available(), std::nullopt);
    EXPECT_EQ(section(updater), (QStringList{checkTitle, separator}));
    EXPECT_TRUE(browser.opened.isEmpty());
    QAbstractButton* open = nullptr;
    for (QAbstractButton* button : box->buttons()) {
        if (button->text() == QStringLiteral("Open Download Page"))
            open = button;
    }
    ASSERT_NE(open, nullptr);
    open->click();
    EXPECT_EQ(browser.opened, QList<QUrl>{page});

    // Each later check replaces the dialog with its own outcome.
    edition.refresh(menu);
    // Fetched again, so the test does not depend on whether refresh() reuses its actions or makes
    // new ones.
    check = menu.actions().at(2);
    runCheck(updater, [&] { check->trigger(); });
    box = shownDialog();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->icon(), QMessageBox::Information);
    EXPECT_EQ(box->text(), QStringLiteral("Vantora is up to date."));
    EXPECT_EQ(box->informativeText(), QStringLiteral("Version 1.4.2 is the newest version."));

    testing::internal::CaptureStderr();
    runCheck(updater, [&] { updater.check(); });
    testing::internal::GetCapturedStderr();
    // Deletes the replaced dialog now, so that shownDialog() looks among current ones only.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    box = shownDialog();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->icon(), QMessageBox::Warning);
    EXPECT_EQ(box->text(), QStringLiteral("Update check failed"));
    EXPECT_EQ(box->informativeText(), QStringLiteral("The update server answered with status 500."));
    // Unlike a found update, a failure stays in the menu even after its dialog was shown.
    EXPECT_EQ(section(updater),
              (QStringList{checkTitle, QStringLiteral("Update check failed: The update server answered with status 500."),
                           separator}));
    // Still the one page from the click above: the later checks opened nothing.
    EXPECT_EQ(browser.opened.size(), 1);
}

TEST_F(UpdaterTest, ChecksAtStartThenDailyAndRetriesAFailureAnHourLater)
{
    server.script({Answer::http(200, R"({"version": "1.4.2"})"), Answer::http(503),
                   Answer::http(200, R"({"version": "1.4.2"})")});
    Updater::Settings s = settings();
    // The updater looks at the clock every 10 ms of real time, so it soon notices when the test
    // moves now ahead.
    s.pollInterval = 10ms;
    Updater updater(s, links);
    runCheck(updater, [&] { updater.start(http); });
    EXPECT_EQ(server.requests().size(), 1u);

    // Moves the clock by step and returns the total number of requests so far. The wait ends early
    // when a check finishes; running out after 300 ms is the normal result when none is due, so
    // its return value is not tested.
    const auto requestsAfter = [&](std::chrono::seconds step) {
        now = now.addSecs(step.count());
        QSignalSpy finished(&updater, &Updater::checkFinished);
        finished.wait(300);
        return server.requests().size();
    };
    // 23 h 59 min after the first check nothing is due; one more minute makes 24 h and brings the
    // second request, answered with 503. After that failure 59 minutes are too few, and the 60th
    // brings the third.
    EXPECT_EQ(requestsAfter(23h + 59min), 1u);
    testing::internal::CaptureStderr();
    EXPECT_EQ(requestsAfter(1min), 2u);
    testing::internal::GetCapturedStderr();
    EXPECT_TRUE(updater.lastError());
    EXPECT_EQ(requestsAfter(59min), 2u);
    EXPECT_EQ(requestsAfter(1min), 3u);
    EXPECT_EQ(updater.lastError(), std::nullopt);
}

TEST_F(UpdaterTest, AskingAgainWhileACheckIsUnderWayShowsThatChecksOutcome)
{
    server.script({Answer::http(200, R"({"version": "1.4.2"})")});
    Updater updater(settings(), links);
    // No event loop runs between these three calls, so they all meet in one check and one request.
    // Being asked for by check(), its outcome is shown in a dialog, which a scheduled check alone
    // would not do.
    runCheck(updater, [&] {
        updater.start(http);
        updater.check();
        updater.check();
    });
    // Time for a second request to arrive, had one been sent.
    QTest::qWait(100);
    EXPECT_EQ(server.requests().size(), 1u);
    ASSERT_NE(shownDialog(), nullptr);
    EXPECT_EQ(shownDialog()->text(), QStringLiteral("Vantora is up to date."));
}

// For checks against a fake client, which contacts nothing.
Updater::Settings fakeFeedSettings()
{
    // With current version 1.0, a feed answer of 1.0 means up to date and 2.0 an update. Fields
    // not set here keep the defaults of Updater::Settings.
    Updater::Settings s;
    s.enabled = true;
    s.feed = QUrl(QStringLiteral("https://halcott.app/vantora/feed.json"));
    s.currentVersion = QStringLiteral("1.0");
    s.firstCheckDelay = 0ms;
    return s;
}

TEST(Updater, AnExchangeThatNeverEndsIsGivenUpAndItsLateAnswerIgnored)
{
    Updater::Settings s = fakeFeedSettings();
    // The fake client does not end the exchange, so the updater has to give up by its own limit.
    s.requestTimeout = 100ms;
    LinkOpener links;
    Updater updater(s, links);
    test::FakeHttpClient http; // with nothing scripted, it never answers by itself

    QSignalSpy finished(&updater, &Updater::checkFinished);
    testing::internal::CaptureStderr();
    updater.start(http);
    ASSERT_TRUE(finished.wait(2000));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Vantora: update check failed: Could not reach the update server: The request timed out.\n");
    EXPECT_EQ(updater.lastError(), QStringLiteral("Could not reach the update server: The request timed out."));

    // The abandoned exchange can still be answered from the client's side. Version 2.0 would count
    // as an update if it were used, so the checks below show that it was dropped and that
    // checkFinished did not come twice.
    ASSERT_TRUE(http.answerNext(test::FakeHttpClient::status(200, R"({"version": "2.0"})")));
    QTest::qWait(20);
    EXPECT_EQ(finished.count(), 1);
    EXPECT_EQ(updater.available(), std::nullopt);
}

TEST(Updater, ACheckThatFindsAnUpdateLeavesAnEarlierFailureAsItWas)
{
    LinkOpener links;
    Updater updater(fakeFeedSettings(), links);
    test::FakeHttpClient http;
    // The check at start takes the 503, the one asked for by check() takes the update.
    http.script = {test::FakeHttpClient::status(503), test::FakeHttpClient::status(200, R"({"version": "2.0"})")};
    QSignalSpy finished(&updater, &Updater::checkFinished);
    testing::internal::CaptureStderr();
    updater.start(http);
    ASSERT_TRUE(finished.wait(2000));
    testing::internal::GetCapturedStderr();
    ASSERT_TRUE(updater.lastError());

    const std::optional<QString> failure = updater.lastError();
    updater.check();
    // wait() needs a signal that comes after it begins, so this relies on the fake's answer
    // arriving through the event loop and not inside check().
    ASSERT_TRUE(finished.wait(2000));
    EXPECT_EQ(updater.lastError(), failure) << "only a check that finds nothing newer clears it";
    ASSERT_NE(shownDialog(), nullptr);
    EXPECT_EQ(shownDialog()->text(), QStringLiteral("Vantora 2.0 is available."));
    // There is no TearDown in these plain tests, so each closes its own dialog, or a later
    // shownDialog() would find it.
    shownDialog()->close();
}

TEST(Updater, StartedAgainWithAnotherClientItChecksThroughThatOne)
{
    LinkOpener links;
    Updater updater(fakeFeedSettings(), links);

    // The first client goes away with its check unanswered, as a delegate's
    // platform does when a new delegate launches.
    auto first = std::make_unique<test::FakeHttpClient>();
    updater.start(*first);
    // The first check goes out from the event loop, so the client must not be destroyed until its
    // exchange exists; otherwise no check would be left unanswered.
    ASSERT_TRUE(QTest::qWaitFor([&] { return first->exchanges.size() == 1; }, 2000));
    first.reset();

    test::FakeHttpClient second;
    second.script = {test::FakeHttpClient::status(200, R"({"version": "1.0"})")};
    updater.start(second);
    QSignalSpy finished(&updater, &Updater::checkFinished);
    updater.check();
    // The request is there as soon as check() returns. Had the first client's check still counted
    // as under way, this call would have joined it and sent nothing.
    EXPECT_EQ(second.exchanges.size(), 1u);
    ASSERT_TRUE(finished.wait(2000));
    while (QMessageBox* box = shownDialog())
        box->close();
}

TEST(Updater, AfterStopNothingReachesTheClientItWasGiven)
{
    Updater::Settings s = fakeFeedSettings();
    // Long enough for stop() to come before the first check is due.
    s.firstCheckDelay = 50ms;
    LinkOpener links;
    Updater updater(s, links);
    {
        test::FakeHttpClient gone;
        updater.start(gone);
        updater.stop(); // the owner stops the updater before its client goes
    }
    // gone no longer exists here, so check() must not touch it. It does nothing and records no
    // error either.
    updater.check();
    QTest::qWait(200); // past the first check's moment
    EXPECT_FALSE(updater.lastError());

    // stop() is not final: a new start() schedules a check again, this time through the new
    // client.
    test::FakeHttpClient next;
    next.script = {test::FakeHttpClient::status(200, R"({"version": "1.0"})")};
    updater.start(next);
    ASSERT_TRUE(QTest::qWaitFor([&] { return next.exchanges.size() == 1; }, 2000));
}

} // namespace
} // namespace vantora

#include "UpdaterTest.moc"
