/*
 * Launches the whole delegate over a fake desktop and checks the status menu it builds: rows,
 * states, notices and names, and what the hot keys, reporting and badge commands do. Each test
 * prepares the fake platform, then calls launchWithDefaults(), which writes the settings file,
 * reloads the settings and runs the launch; later answers and key presses are fed through the
 * fakes. Opening the menu is simulated by emitting aboutToShow. Tests that launch more than once
 * call TearDown() between launches, while platform_ keeps its state for the whole test.
 */
#include "app/AppDelegate.h"
#include "base/BuildSettings.h"
#include "platform/Defaults.h"
#include "presentation/DisplayLabeler.h"
#include "presentation/OverlayPresenter.h"
#include "support/FakePlatform.h"
#include "support/FreshDefaults.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QTest>

#include <gtest/gtest.h>

namespace vantora {
namespace {

const QString separator = QStringLiteral("---");

// Gives separators a marker, so that they can be told from rows whose text is empty, such as the
// unused error row.
QStringList titles(const QMenu& menu)
{
    QStringList result;
    for (const QAction* action : menu.actions())
        result.append(action->isSeparator() ? separator : action->text());
    return result;
}

// Looks at the top level only and goes by exact text, so hidden rows are found too. Null when
// there is no match; the first of several wins.
QAction* find(const QMenu& menu, const QString& title)
{
    for (QAction* action : menu.actions()) {
        if (action->text() == title)
            return action;
    }
    return nullptr;
}

// Launches a delegate over a fake desktop with the given defaults file, as
// the user's settings folder would hold it.
class AppDelegateTest : public testing::Test
{
protected:
    void launchWithDefaults(const QByteArray& json, std::optional<QString> notice = std::nullopt)
    {
        const QString path = Defaults::standardFilePath();
        // Never the user's own settings.
        ASSERT_TRUE(path.startsWith(qEnvironmentVariable("XDG_CONFIG_HOME") + QLatin1Char('/'))) << path.toStdString();
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(json);
        file.close();
        // test::defaults() is not made anew for each launch, so it must read the new file before
        // the delegate looks at it.
        test::defaults().reload();

        delegate_ = std::make_unique<AppDelegate>(platform_, test::defaults());
        delegate_->setLaunchNotice(std::move(notice));
        testing::internal::CaptureStderr(); // the offscreen platform has no tray
        delegate_->applicationDidFinishLaunching();
        // The desktop answers the hot keys in a later turn.
        QCoreApplication::processEvents();
        launchLog_ = QString::fromStdString(testing::internal::GetCapturedStderr());
        ASSERT_NE(delegate_->menu(), nullptr);
    }

    // Also called by hand between launches. The framework's own call may then find no delegate and
    // no file, which reset() and QFile::remove() accept. The delegate goes first, so it is no
    // longer there when the settings under it are removed and reloaded.
    void TearDown() override
    {
        delegate_.reset();
        QFile::remove(Defaults::standardFilePath());
        test::defaults().reload();
    }

    test::FakePlatform platform_;
    // Declared after platform_, so it is destroyed before the platform it refers to.
    std::unique_ptr<AppDelegate> delegate_;
    QString launchLog_;
};

// Compares the complete menu of a first launch, then checks visibility, enabled state, check marks
// and shortcuts. The positions used count hidden rows and separators too: 0 is the title, 2
// Identify Displays, 9 the consent question.
TEST_F(AppDelegateTest, MenuAtLaunch)
{
    launchWithDefaults("{}");
    const QMenu& menu = *delegate_->menu();
    const QStringList items = titles(menu);

    // Fixed from the top down to the commands; later sections go between the
    // commands and "Quit Vantora".
    const QStringList top{
        QStringLiteral("Vantora ") + QString::fromLatin1(BuildSettings::version),
        separator,
        QStringLiteral("Identify Displays"),
        QStringLiteral("Corner Badges"),
        QStringLiteral("Mini Badges (arrow only)"),
        QStringLiteral("Move Badges"),
        QStringLiteral("Active Colour") + QChar(0x2026),
        QStringLiteral("Launch at Login"),
        separator,
    };
    ASSERT_GE(items.size(), top.size() + 2) << items.join(u'|').toStdString();
    EXPECT_EQ(items.mid(0, top.size()), top) << items.join(u'|').toStdString();
    // The usage section at 9 to 11: on a first launch only the question shows.
    EXPECT_EQ(items.mid(top.size()),
              (QStringList{QStringLiteral("Help improve Vantora") + QChar(0x2026), QStringLiteral("Share Usage Counts"),
                           QString(), QString(), separator, QStringLiteral("Halcott"), separator,
                           QStringLiteral("Quit Vantora")}))
        << items.join(u'|').toStdString();
    EXPECT_FALSE(menu.actions()[5]->isVisible()) << "the capture keys move the badges here";
    // The question is shown; the share switch, the last error and the line about unsaved settings
    // are hidden, and the last two have no text yet.
    EXPECT_TRUE(menu.actions()[9]->isVisible());
    EXPECT_FALSE(menu.actions()[10]->isVisible());
    EXPECT_FALSE(menu.actions()[11]->isVisible());
    EXPECT_FALSE(menu.actions()[12]->isVisible());
    EXPECT_FALSE(menu.actions()[11]->isEnabled());
    EXPECT_NE(find(menu, QStringLiteral("Halcott"))->menu(), nullptr);
    EXPECT_EQ(items.count(QStringLiteral("Quit Vantora")), 1);

    const QList<QAction*> actions = menu.actions();
    EXPECT_FALSE(actions[0]->isEnabled());
    // Leaves out 1, a separator, and 5, Move Badges, which is hidden here.
    for (const qsizetype i : {2, 3, 4, 6, 7})
        EXPECT_TRUE(actions[i]->isEnabled()) << items[i].toStdString();
    EXPECT_TRUE(actions.back()->isEnabled());

    const struct
    {
        QString title;
        bool checkable;
        bool checked;
    } states[] = {
        {items[0], false, false},
        {QStringLiteral("Identify Displays"), false, false},
        {QStringLiteral("Corner Badges"), true, true},
        {QStringLiteral("Active Colour") + QChar(0x2026), false, false},
        {QStringLiteral("Launch at Login"), true, false},
        {QStringLiteral("Quit Vantora"), false, false},
    };
    for (const auto& s : states) {
        const QAction* action = find(menu, s.title);
        ASSERT_NE(action, nullptr) << s.title.toStdString();
        EXPECT_EQ(action->isCheckable(), s.checkable) << s.title.toStdString();
        EXPECT_EQ(action->isChecked(), s.checked) << s.title.toStdString();
    }

    // QKeySequence writes the Super key as Meta, while the notices in other tests call it Super.
    EXPECT_EQ(find(menu, QStringLiteral("Identify Displays"))->shortcut(), QKeySequence(QStringLiteral("Ctrl+Alt+Meta+I")));
    EXPECT_EQ(find(menu, QStringLiteral("Quit Vantora"))->shortcut(), QKeySequence(QStringLiteral("Ctrl+Alt+Meta+Q")));
    for (const QString& title : {items[0], items[3], items[4], items[5], items[6], items[7]})
        EXPECT_TRUE(find(menu, title)->shortcut().isEmpty()) << title.toStdString();

    ASSERT_NE(delegate_->statusItem(), nullptr);
    EXPECT_EQ(delegate_->statusItem()->toolTip(), QStringLiteral("Vantora"));
    EXPECT_EQ(delegate_->statusItem()->contextMenu(), &menu);
    EXPECT_FALSE(delegate_->statusItem()->icon().isNull());
}

// Runs one launch for each stored value and reads the check mark right after it; a key that is
// absent counts as off.
TEST_F(AppDelegateTest, MiniBadgesFollowsTheStoredSetting)
{
    const struct
    {
        const char* label;
        QByteArray defaults;
        bool checked;
    } cases[] = {
        {"never set", "{}", false},
        {"stored true", R"({"compactBadges": true})", true},
        {"stored false", R"({"compactBadges": false})", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        launchWithDefaults(c.defaults);
        const QAction* mini = find(*delegate_->menu(), QStringLiteral("Mini Badges (arrow only)"));
        ASSERT_NE(mini, nullptr);
        EXPECT_TRUE(mini->isCheckable());
        EXPECT_EQ(mini->isChecked(), c.checked);
        // Corner Badges is on at every launch, whatever else is stored.
        EXPECT_TRUE(find(*delegate_->menu(), QStringLiteral("Corner Badges"))->isChecked());
        TearDown();
    }
}

const QKeyCombination identifyKeys(Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier, Qt::Key_I);
const QKeyCombination quitKeys(Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier, Qt::Key_Q);
const QString takenPrefix = QStringLiteral("Taken by another app, use the menu: ");
const QString failedPrefix = QStringLiteral("Could not set up, use the menu: ");
const QString pointerNotice = QStringLiteral(
    "This desktop does not tell programs where the pointer is; the badges show which display is which.");

// Two reasons for a refusal give two notices: keys taken by another program come first, keys that
// failed otherwise second, and each notice joins its keys with a comma, identify before quit. In
// the last case the identify failure therefore stands below the quit one, although identify comes
// first within a notice.
TEST_F(AppDelegateTest, RefusedHotKeysAreNamedInNoticesBelowTheTitleThatSayWhy)
{
    const struct
    {
        const char* label;
        QList<QKeyCombination> taken;       // by another program
        QList<QKeyCombination> unavailable; // refused for another reason
        QStringList notices;                // in menu order
    } cases[] = {
        {"none refused", {}, {}, {}},
        {"quit taken", {quitKeys}, {}, {takenPrefix + QStringLiteral("Ctrl+Alt+Super+Q")}},
        {"both taken", {identifyKeys, quitKeys}, {}, {takenPrefix + QStringLiteral("Ctrl+Alt+Super+I, Ctrl+Alt+Super+Q")}},
        {"identify not set up", {}, {identifyKeys}, {failedPrefix + QStringLiteral("Ctrl+Alt+Super+I")}},
        {"neither set up", {}, {identifyKeys, quitKeys}, {failedPrefix + QStringLiteral("Ctrl+Alt+Super+I, Ctrl+Alt+Super+Q")}},
        {"identify not set up, quit taken",
         {quitKeys},
         {identifyKeys},
         {takenPrefix + QStringLiteral("Ctrl+Alt+Super+Q"), failedPrefix + QStringLiteral("Ctrl+Alt+Super+I")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // Both lists are set in every case because platform_ outlives the launch and would carry
        // over the last case's refusals.
        platform_.keys.refused = c.taken;
        platform_.keys.unavailable = c.unavailable;
        launchWithDefaults("{}");
        // Opened once: the update section goes below the notices.
        Q_EMIT delegate_->menu()->aboutToShow();
        const QList<QAction*> actions = delegate_->menu()->actions();
        for (qsizetype i = 0; i < c.notices.size(); ++i) {
            EXPECT_EQ(actions[1 + i]->text(), c.notices[i]);
            EXPECT_FALSE(actions[1 + i]->isEnabled());
        }
        // The row after the last notice must be of another kind, which shows that there is no
        // extra notice. With two notices this is row 3, with none row 1.
        const QAction* below = actions[1 + c.notices.size()];
        EXPECT_TRUE(below->isSeparator() || below->text() == QStringLiteral("Check for Updates\u2026")) << below->text().toStdString();
        EXPECT_EQ(find(*delegate_->menu(), QStringLiteral("Identify Displays"))->isEnabled(), true);
        TearDown();
    }
}

// Follows one report from the launch to the recorded attempt, then counts openings on top of it.
// Yesterday is the newest day that can be reported, since only days before today count as
// completed.
TEST_F(AppDelegateTest, WithConsentTheLaunchReportsACompletedDayAndEveryOpeningCounts)
{
    // A fixed date would in time pass the age limit and be dropped instead of sent.
    const QString yesterday = QDate::currentDate().addDays(-1).toString(Qt::ISODate);
    launchWithDefaults(R"({"shareUsage": "yes", "usageCounts": {")" + yesterday.toUtf8()
                       + R"(": {"menu_open": 2, "badge_drag": 1}}})");
    test::FakeHttpClient& http = platform_.httpClient;
    // The request does not go out within the launch call itself: the schedule starts the cycle
    // from a zero timer, and the report waits for the settings to be saved. Five seconds is the
    // limit, not the expected time.
    ASSERT_TRUE(QTest::qWaitFor([&] { return http.exchanges.size() == 1u; }, 5000));
    const HttpRequest& request = http.exchanges[0].request;
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.url.toString(),
              QStringLiteral("https://") + BuildSettings::reportHost() + QStringLiteral("/api/usage"));
    const QJsonObject body = QJsonDocument::fromJson(request.body).object();
    EXPECT_EQ(body.value(QStringLiteral("day")).toString(), yesterday);
    // Comparing parsed objects checks the counts, not the order of the members in the sent text.
    EXPECT_EQ(body.value(QStringLiteral("counts")).toObject(),
              (QJsonObject{{QStringLiteral("badge_drag"), 1}, {QStringLiteral("menu_open"), 2}}));

    testing::internal::CaptureStderr();
    // Answering runs the rest of the chain: the day is removed, the log line written and, as no
    // other day is left, the attempt recorded.
    ASSERT_TRUE(http.answerNext(test::FakeHttpClient::status(200)));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Vantora: usage report sent for " + yesterday.toStdString() + ".\n");
    // Written only when the cycle ends as done; an offline end would leave it unset.
    EXPECT_EQ(test::defaults().string(QStringLiteral("usageLastAttempt")), QDate::currentDate().toString(Qt::ISODate));

    // The same menu opens from the tray and from a badge; each opening
    // counts, and so does a badge dropped at a new place.
    QMenu& menu = *delegate_->menu();
    Q_EMIT menu.aboutToShow();
    Q_EMIT menu.aboutToShow();
    Q_EMIT delegate_->labeler().badgeDragged();
    const QVariantMap counts = test::defaults().value(QStringLiteral("usageCounts")).toMap();
    // Yesterday's entry is gone since the server took it, and today's starts from nothing: two
    // openings and one drag.
    EXPECT_EQ(counts, (QVariantMap{{QDate::currentDate().toString(Qt::ISODate),
                                    QVariantMap{{QStringLiteral("menu_open"), qint64(2)},
                                                {QStringLiteral("badge_drag"), qint64(1)}}}}));
    const QAction* share = find(menu, QStringLiteral("Share Usage Counts"));
    ASSERT_NE(share, nullptr);
    EXPECT_TRUE(share->isVisible());
    EXPECT_TRUE(share->isChecked());
}

// A desktop that asks the user before it grants a key: the notice says so
// while it waits and goes once the key is granted.
TEST_F(AppDelegateTest, TheHotKeyNoticesFollowTheDesktopsLaterAnswers)
{
    // Keeps the fake from answering during the launch, so the test decides when each key is
    // settled.
    platform_.keys.holdAnswers = true;
    launchWithDefaults("{}");
    // Reads row 1 and gives its text only if it is a notice, that is, a disabled row that is no
    // separator; value() gives null when the menu is too short.
    const auto noticeBelowTitle = [&] {
        const QAction* row = delegate_->menu()->actions().value(1);
        return row && !row->isSeparator() && !row->isEnabled() ? row->text() : QString();
    };
    EXPECT_EQ(noticeBelowTitle(), QString()) << "no answer yet, nothing to say";

    using Kind = GlobalKeys::Answer::Kind;
    // Key 1 is the identify key and key 2 the quit key, as the notices below show.
    platform_.keys.answer(1, {Kind::waiting});
    platform_.keys.answer(2, {Kind::granted});
    EXPECT_EQ(noticeBelowTitle(), QStringLiteral("Waiting for your approval, use the menu: Ctrl+Alt+Super+I"));

    platform_.keys.answer(1, {Kind::granted});
    EXPECT_EQ(noticeBelowTitle(), QString());
    // A key that was granted can still be lost later, and the notice then appears as it would at
    // launch.
    platform_.keys.answer(2, {Kind::taken, test::FakeGlobalKeys::badAccess});
    EXPECT_EQ(noticeBelowTitle(), takenPrefix + QStringLiteral("Ctrl+Alt+Super+Q"));
}

// Brings up three notices at once to fix their order: the launch notice, then the taken keys, then
// those that could not be set up. The log is searched for the whole line with its prefix and line
// feed, and exactly one is accepted.
TEST_F(AppDelegateTest, ALaunchNoticeIsLoggedOnceAndShownBelowTheTitleAboveRefusedHotKeys)
{
    const QString words = QStringLiteral("running on XWayland; the pointer is only followed over X11 windows.");
    platform_.keys.refused = {quitKeys};
    platform_.keys.unavailable = {identifyKeys};
    launchWithDefaults("{}", words);

    EXPECT_EQ(launchLog_.count(QStringLiteral("Vantora: ") + words + QLatin1Char('\n')), 1);
    const QList<QAction*> actions = delegate_->menu()->actions();
    EXPECT_EQ(actions[1]->text(), words);
    EXPECT_FALSE(actions[1]->isEnabled());
    EXPECT_FALSE(actions[1]->icon().isNull());
    EXPECT_EQ(actions[2]->text(), takenPrefix + QStringLiteral("Ctrl+Alt+Super+Q"));
    EXPECT_EQ(actions[3]->text(), failedPrefix + QStringLiteral("Ctrl+Alt+Super+I"));
    // The menu has not been opened here, so a separator follows the notices and not the update
    // item.
    EXPECT_TRUE(actions[4]->isSeparator());
}

// Every item in the menu, submenus included, top down.
void collect(const QMenu& menu, QList<const QAction*>& into)
{
    // A submenu's items follow right after the item that opens it.
    for (const QAction* action : menu.actions()) {
        into.append(action);
        if (action->menu())
            collect(*action->menu(), into);
    }
}

// As the test framework prints it.
std::map<std::string, std::string> printable(const QMap<QString, QString>& map)
{
    std::map<std::string, std::string> result;
    for (auto it = map.begin(); it != map.end(); ++it)
        result.emplace(it.key().toStdString(), it.value().toStdString());
    return result;
}

// The end-to-end tests choose items by these names; a new item needs one.
TEST_F(AppDelegateTest, EveryItemHasANameOfItsOwn)
{
    // The refusals, the missing pointer and the launch notice make the optional rows of the
    // expected list appear, so that their names are checked too.
    platform_.keys.refused = {quitKeys};
    platform_.keys.unavailable = {identifyKeys};
    platform_.pointerSource.position = false;
    launchWithDefaults("{}", QStringLiteral("running on XWayland"));
    // Commands that rebuild parts of the menu leave one item per name.
    for (int i = 0; i < 2; ++i)
        find(*delegate_->menu(), QStringLiteral("Mini Badges (arrow only)"))->trigger();
    Q_EMIT delegate_->menu()->aboutToShow();
    QList<const QAction*> items;
    collect(*delegate_->menu(), items);

    QMap<QString, QString> textByName;
    for (const QAction* item : items) {
        if (item->isSeparator())
            continue;
        EXPECT_FALSE(item->objectName().isEmpty()) << "no name: " << item->text().toStdString();
        // A repeated name has to be caught here, since insert() replaces the earlier entry and the
        // map would hide the double.
        EXPECT_FALSE(textByName.contains(item->objectName())) << "twice: " << item->objectName().toStdString();
        textByName.insert(item->objectName(), item->text());
    }
    // Rows with nothing to say, usageError and settingsUnsaved, stay in the menu without text, and
    // a hidden row such as Move Badges is listed as well.
    const QMap<QString, QString> named{
        {QStringLiteral("title"), QStringLiteral("Vantora ") + QString::fromLatin1(BuildSettings::version)},
        {QStringLiteral("pointerNotice"), pointerNotice},
        {QStringLiteral("sessionNotice"), QStringLiteral("running on XWayland")},
        {QStringLiteral("hotKeysTaken"), takenPrefix + QStringLiteral("Ctrl+Alt+Super+Q")},
        {QStringLiteral("hotKeysUnavailable"), failedPrefix + QStringLiteral("Ctrl+Alt+Super+I")},
        {QStringLiteral("checkForUpdates"), QStringLiteral("Check for Updates\u2026")},
        {QStringLiteral("identify"), QStringLiteral("Identify Displays")},
        {QStringLiteral("cornerBadges"), QStringLiteral("Corner Badges")},
        {QStringLiteral("miniBadges"), QStringLiteral("Mini Badges (arrow only)")},
        {QStringLiteral("moveBadges"), QStringLiteral("Move Badges")},
        {QStringLiteral("activeColour"), QStringLiteral("Active Colour\u2026")},
        {QStringLiteral("launchAtLogin"), QStringLiteral("Launch at Login")},
        {QStringLiteral("helpImprove"), QStringLiteral("Help improve Vantora\u2026")},
        {QStringLiteral("shareUsage"), QStringLiteral("Share Usage Counts")},
        {QStringLiteral("usageError"), QString()},
        {QStringLiteral("settingsUnsaved"), QString()},
        {QStringLiteral("links"), QStringLiteral("Halcott")},
        {QStringLiteral("linkVantora"), QStringLiteral("Vantora on ") + QString::fromLatin1(BuildSettings::websiteHost)},
        {QStringLiteral("linkSupport"), QStringLiteral("Support")},
        {QStringLiteral("linkPrivacy"), QStringLiteral("Privacy Policy")},
        {QStringLiteral("linkTerms"), QStringLiteral("Terms")},
        {QStringLiteral("linkAllApps"), QStringLiteral("All Halcott apps")},
        {QStringLiteral("quit"), QStringLiteral("Quit Vantora")},
    };
    EXPECT_EQ(printable(textByName), printable(named));
}

TEST_F(AppDelegateTest, TheIdentifyHotKeyFlashesTheOverlays)
{
    platform_.screenList.setScreens({test::makeScreen(QStringLiteral("A"), 7, Rect{0, 0, 400, 300})});
    launchWithDefaults("{}");
    // Both keys, identify and quit, were grabbed at launch; the press below uses the first.
    ASSERT_EQ(platform_.keys.grabbed.size(), 2u);

    platform_.keys.press(1);
    EXPECT_TRUE(delegate_->overlay().windows().empty()) << "the press is handled after the event dispatch";
    QCoreApplication::processEvents();
    EXPECT_EQ(delegate_->overlay().windows().size(), 1u);
}

// Opens the menu repeatedly, with the same and with changed abilities: the notice must neither
// pile up nor stay behind once the pointer can be followed.
TEST_F(AppDelegateTest, WithoutThePointerTheMenuSaysSoOnceRightBelowTheTitle)
{
    platform_.pointerSource.position = false;
    platform_.pointerSource.modifiers = false;
    platform_.keys.refused = {quitKeys};
    launchWithDefaults("{}", QStringLiteral("running on sway"));
    EXPECT_EQ(platform_.pointerSource.starts, 0) << "nothing follows the pointer";
    QMenu& menu = *delegate_->menu();
    // Opens the menu, then compares the rows from 1 on with the expected notices. The count
    // catches a pointer notice that turns up a second time or further down.
    const auto expectNotices = [&](const QStringList& notices) {
        Q_EMIT menu.aboutToShow();
        const QStringList items = titles(menu);
        EXPECT_EQ(items.mid(1, notices.size()), notices) << items.join(u'|').toStdString();
        EXPECT_EQ(items.count(pointerNotice), notices.count(pointerNotice));
    };
    const QStringList others{QStringLiteral("running on sway"), takenPrefix + QStringLiteral("Ctrl+Alt+Super+Q")};

    expectNotices(QStringList{pointerNotice} + others);
    EXPECT_FALSE(menu.actions()[1]->isEnabled());
    EXPECT_FALSE(menu.actions()[1]->icon().isNull());
    expectNotices(QStringList{pointerNotice} + others);

    // A desktop that starts or stops telling: the menu follows at its next
    // opening.
    platform_.pointerSource.setAbilities(true, false);
    expectNotices(others);
    platform_.pointerSource.setAbilities(false, false);
    expectNotices(QStringList{pointerNotice} + others);
}

// Goes through both conditions: with modifier keys available the command is hidden; without them
// it shows, but only while Corner Badges is on. Then it checks that moving ends when the badges
// are hidden and when the screens change.
TEST_F(AppDelegateTest, MoveBadgesIsOfferedOnlyWithoutModifierKeysAndWhileBadgesAreShown)
{
    // Looks at the row as it stands after an opening. The row exists even while hidden, so finding
    // it is not enough.
    const auto offered = [&] {
        Q_EMIT delegate_->menu()->aboutToShow();
        const QAction* move = find(*delegate_->menu(), QStringLiteral("Move Badges"));
        return move && move->isVisible();
    };
    launchWithDefaults("{}");
    EXPECT_FALSE(offered());
    TearDown();

    // TearDown() does not reset platform_, so these changes hold for the second launch and the
    // rest of the test.
    platform_.pointerSource.modifiers = false;
    platform_.screenList.setScreens({test::makeScreen(QStringLiteral("A"), 7, Rect{0, 0, 400, 300})});
    launchWithDefaults("{}");
    EXPECT_TRUE(offered());
    QAction* move = find(*delegate_->menu(), QStringLiteral("Move Badges"));
    move->trigger();
    ASSERT_TRUE(delegate_->labeler().isMoving());
    // Kept to compare identity: choosing the command again must leave the same bar instead of
    // building a new one.
    const auto* bar = delegate_->labeler().moveBar();
    move->trigger();
    EXPECT_EQ(delegate_->labeler().moveBar(), bar) << "choosing it again changes nothing";

    // Corner Badges is on at launch, so the first trigger hides the badges and the second shows
    // them again.
    find(*delegate_->menu(), QStringLiteral("Corner Badges"))->trigger();
    EXPECT_FALSE(delegate_->labeler().isMoving()) << "hiding the badges ends moving";
    EXPECT_FALSE(offered());
    find(*delegate_->menu(), QStringLiteral("Corner Badges"))->trigger();
    EXPECT_TRUE(offered());

    // Uses the action found earlier, so the row has to survive the badges being switched off and
    // on.
    move->trigger();
    platform_.screenList.announceChange();
    QCoreApplication::processEvents();
    EXPECT_FALSE(delegate_->labeler().isMoving()) << "a screen change ends moving";
}

} // namespace
} // namespace vantora
