/*
 * Exercises the start-at-login switch against real desktop entry files in temporary folders. The
 * fixture points XDG_CONFIG_HOME and XDG_CONFIG_DIRS at those folders, tests plant or damage
 * entries there, and LoginItem's answers are compared with what is then on disk. LoginItem::toggle
 * returns the state after the attempt, not whether the attempt worked, so a failed change gives
 * back the old state plus an alert. The last tests go to Autostart directly, for the entry's text
 * and its refusal of an unusable program path.
 */
#include "app/LoginItem.h"
#include "base/BuildSettings.h"
#include "platform/Autostart.h"
#include "platform/Defaults.h"
#include "support/AlertWatcher.h"
#include "support/FreshDefaults.h"
#include "usage/UsageConsent.h"
#include "usage/UsageStore.h"
#include "usage/UsageTracker.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

#include <unistd.h>

namespace vantora {
namespace {

// Gives an empty array both for a missing file and for an empty one. Tests that care about the
// difference ask QFile::exists.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Creates the missing parent folders first, so a test can plant an entry in a folder that does not
// exist yet. The function returns void because ASSERT_TRUE needs that, and a failure there leaves
// only this helper, not the calling test. The file is closed on return, so the bytes can be read
// back at once.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    file.write(bytes);
}

// desktop-file-validate's verdict on an entry; empty when it is clean.
QString validatorReport(const QString& path)
{
    QProcess validator;
    // Both output channels are merged, so the report holds whatever the tool prints, on either
    // one.
    validator.setProcessChannelMode(QProcess::MergedChannels);
    validator.start(QStringLiteral("desktop-file-validate"), {path});
    // False when the tool could not be started as well as when it is still running after 30
    // seconds. Either way the text returned is not empty, so the caller's comparison fails.
    if (!validator.waitForFinished(30000))
        return QStringLiteral("desktop-file-validate did not run");
    const QString output = QString::fromUtf8(validator.readAll());
    // Output that comes with exit code 0, such as a warning, is still returned and counts against
    // the entry.
    return validator.exitCode() == 0 ? output : QStringLiteral("failed: ") + output;
}

bool haveValidator()
{
    return !QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate")).isEmpty();
}

// Each test gets its own user and system configuration folders, both empty.
class LoginItemTest : public testing::Test
{
protected:
    void SetUp() override
    {
        savedHome_ = qgetenv("XDG_CONFIG_HOME");
        savedDirs_ = qgetenv("XDG_CONFIG_DIRS");
        // Must be set before LoginItem or Autostart is used, since this is what keeps the tests
        // away from the real autostart folder of whoever runs them.
        qputenv("XDG_CONFIG_HOME", home_.path().toLocal8Bit());
        qputenv("XDG_CONFIG_DIRS", system_.path().toLocal8Bit());
    }

    void TearDown() override
    {
        // A test may have left the folder read-only, and then the temporary folder could not be
        // emptied when home_ is destroyed after this method. If the folder does not exist, the
        // call fails and changes nothing.
        QFile::setPermissions(autostartFolder(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("XDG_CONFIG_HOME", savedHome_);
        qputenv("XDG_CONFIG_DIRS", savedDirs_);
        // The settings come from test::defaults() and not from the fixture, so consent given in
        // one test is withdrawn here before the next.
        UsageConsent::set(test::defaults(), UsageConsent::no);
    }

    QString autostartFolder() const { return home_.filePath(QStringLiteral("autostart")); }
    // Built from home_ directly rather than asked of LoginItem, so the tests also prove that the
    // environment variable is followed.
    QString entryPath() const { return autostartFolder() + QLatin1Char('/') + fileName(); }
    QString systemEntryPath() const { return system_.filePath(QStringLiteral("autostart/")) + fileName(); }
    // The same file name is used in the user and the system folder. That match is what lets a user
    // entry override the system one.
    static QString fileName() { return QString::fromLatin1(BuildSettings::appId) + QStringLiteral(".desktop"); }

    QTemporaryDir home_;
    QTemporaryDir system_;
    // Constructed before the test body runs, so before any consent the body gives.
    UsageTracker tracker_{test::defaults()};

private:
    QByteArray savedHome_;
    QByteArray savedDirs_;
};

TEST_F(LoginItemTest, TogglingWritesAnEntryForThisExecutableThenRemovesIt)
{
    UsageConsent::set(test::defaults(), UsageConsent::yes);
    test::AlertWatcher alerts;
    EXPECT_FALSE(LoginItem::isEnabled());
    EXPECT_EQ(LoginItem::status(), LoginItem::Status::notRegistered);

    EXPECT_TRUE(LoginItem::toggle(tracker_));
    EXPECT_TRUE(LoginItem::isEnabled());
    EXPECT_EQ(LoginItem::status(), LoginItem::Status::enabled);
    EXPECT_FALSE(LoginItem::needsApproval());
    const QByteArray entry = readFile(entryPath());
    EXPECT_TRUE(entry.startsWith("[Desktop Entry]\n")) << entry.constData();
    // The line breaks on both sides pin the whole line: nothing may precede the key or follow the
    // closing quote.
    EXPECT_TRUE(entry.contains("\nExec=\"" + QCoreApplication::applicationFilePath().toUtf8() + "\"\n")) << entry.constData();
    EXPECT_TRUE(entry.contains(QByteArray("\nIcon=") + BuildSettings::appId + "\n")) << entry.constData();
    // Written through a temporary file: nothing else is left in the folder.
    EXPECT_EQ(QDir(autostartFolder()).entryList(QDir::Files | QDir::Hidden), QStringList{fileName()});

    // False here means the item is now off, not that the call failed. The empty alert list below
    // confirms it.
    EXPECT_FALSE(LoginItem::toggle(tracker_));
    EXPECT_FALSE(QFile::exists(entryPath()));
    EXPECT_FALSE(LoginItem::isEnabled());
    EXPECT_FALSE(LoginItem::needsApproval());
    EXPECT_TRUE(alerts.seen().empty());

    qint64 counted = 0;
    // Counts are kept per day. Adding up all the days keeps the result at 2 even if midnight falls
    // between the two toggles.
    for (const UsageStore::DayCounts& day : UsageStore::all(test::defaults()))
        counted += day.value(QStringLiteral("login_item_toggle"));
    EXPECT_EQ(counted, 2);
}

TEST_F(LoginItemTest, AnEntryTheDesktopSwitchedOffIsNotEnabledAndTogglingEnablesItAgain)
{
    // The enabled column is what isEnabled must read from the text. A key counts only inside the
    // Desktop Entry group, and only the values true and false are Booleans, so Hidden=yes leaves
    // the entry switched on.
    const struct
    {
        const char* label;
        QByteArray text;
        bool enabled;
    } cases[] = {
        {"Hidden", "[Desktop Entry]\nType=Application\nExec=vantora\nHidden=true\n", false},
        {"GNOME switch", "[Desktop Entry]\nType=Application\nExec=vantora\nX-GNOME-Autostart-enabled=false\n", false},
        {"spaces around =", "[Desktop Entry]\nExec=vantora\nHidden = true\n", false},
        {"switched on", "[Desktop Entry]\nExec=vantora\nX-GNOME-Autostart-enabled=true\nHidden=false\n", true},
        {"key of another group", "[Desktop Entry]\nExec=vantora\n[Desktop Action x]\nHidden=true\n", true},
        {"value not a Boolean", "[Desktop Entry]\nExec=vantora\nHidden=yes\n", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        test::AlertWatcher alerts;
        writeFile(entryPath(), c.text);
        EXPECT_EQ(LoginItem::isEnabled(), c.enabled);

        // Toggling flips the state that was read: an entry with Hidden=true reads as off, so the
        // call returns true and rewrites it, while an enabled one is deleted and the call returns
        // false.
        EXPECT_EQ(LoginItem::toggle(tracker_), !c.enabled);
        if (c.enabled) {
            EXPECT_FALSE(QFile::exists(entryPath()));
        } else {
            const QByteArray rewritten = readFile(entryPath());
            EXPECT_FALSE(rewritten.contains("Hidden")) << rewritten.constData();
            EXPECT_FALSE(rewritten.contains("X-GNOME-Autostart-enabled")) << rewritten.constData();
        }
        EXPECT_TRUE(alerts.seen().empty());
        // Leaves no entry for the next case. After an enabled case the file is already gone and
        // the call does nothing.
        QFile::remove(entryPath());
    }
}

TEST_F(LoginItemTest, ASystemEntryIsSwitchedOffForThisUserByAHiddenEntry)
{
    writeFile(systemEntryPath(), "[Desktop Entry]\nType=Application\nExec=vantora\n");
    EXPECT_TRUE(LoginItem::isEnabled());

    // Deleting a user entry would not help here, because the system entry would still start the
    // program. Switching off therefore writes a user entry of the same name that hides it, and the
    // system file stays untouched.
    EXPECT_FALSE(LoginItem::toggle(tracker_));
    EXPECT_TRUE(readFile(entryPath()).contains("\nHidden=true\n"));
    EXPECT_TRUE(QFile::exists(systemEntryPath()));

    EXPECT_TRUE(LoginItem::toggle(tracker_));
    EXPECT_FALSE(readFile(entryPath()).contains("Hidden"));

    // A relative folder in XDG_CONFIG_DIRS would depend on the working folder;
    // it is not a place to read entries from.
    QFile::remove(entryPath());
    const QString before = QDir::currentPath();
    const QFileInfo systemFolder(system_.path());
    // The working folder becomes the parent of the system folder and the variable holds only the
    // last part of its path. With /tmp/abc that is folder /tmp and value abc, so the relative path
    // does lead to the entry, and the answer false can only come from refusing it.
    QDir::setCurrent(systemFolder.path());
    qputenv("XDG_CONFIG_DIRS", systemFolder.fileName().toLocal8Bit());
    EXPECT_FALSE(LoginItem::isEnabled());
    // The working folder belongs to the whole process, so it must be put back for the tests that
    // follow.
    QDir::setCurrent(before);
}

TEST_F(LoginItemTest, AFailedChangeIsShownInAnAlertAndTheStateIsReadBack)
{
    // A file where the folder should be stops everyone, root included.
    writeFile(autostartFolder(), "not a folder");
    {
        test::AlertWatcher alerts;
        // The attempt was to switch on. False is the state that remains, as no entry could be
        // made.
        EXPECT_FALSE(LoginItem::toggle(tracker_));
        ASSERT_EQ(alerts.seen().size(), 1u);
        EXPECT_EQ(alerts.seen()[0].text, QStringLiteral("Couldn't change Login Item"));
        EXPECT_EQ(alerts.seen()[0].informativeText,
                  QStringLiteral("Could not create the folder %1.").arg(autostartFolder()));
    }
    EXPECT_FALSE(LoginItem::isEnabled());
}

TEST_F(LoginItemTest, AFolderTheUserMayNotWriteToGivesTheAlertForBothDirections)
{
    writeFile(entryPath(), "[Desktop Entry]\nExec=vantora\nHidden=true\n");
    // Creating, renaming and deleting files needs write permission on the folder that holds them,
    // so taking it away blocks both directions.
    QFile::setPermissions(autostartFolder(), QFile::ReadOwner | QFile::ExeOwner);
    if (access(autostartFolder().toLocal8Bit().constData(), W_OK) == 0)
        GTEST_SKIP() << "permissions do not bind this user (root)";
    {
        test::AlertWatcher alerts;
        // The planted entry is hidden, so this toggle tries to enable. It fails and the item stays
        // off.
        EXPECT_FALSE(LoginItem::toggle(tracker_));
        ASSERT_EQ(alerts.seen().size(), 1u);
        EXPECT_EQ(alerts.seen()[0].informativeText,
                  QStringLiteral("Could not write %1: Permission denied").arg(entryPath()));
    }
    // Write permission comes back just long enough to plant an enabled entry for the other
    // direction.
    QFile::setPermissions(autostartFolder(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    writeFile(entryPath(), "[Desktop Entry]\nExec=vantora\n");
    QFile::setPermissions(autostartFolder(), QFile::ReadOwner | QFile::ExeOwner);
    {
        test::AlertWatcher alerts;
        // Now the toggle tries to remove the entry. True means the item is still on, since the
        // file could not be deleted.
        EXPECT_TRUE(LoginItem::toggle(tracker_));
        ASSERT_EQ(alerts.seen().size(), 1u);
        EXPECT_EQ(alerts.seen()[0].informativeText,
                  QStringLiteral("Could not remove %1: Permission denied").arg(entryPath()));
    }
}

// Receives the addresses QDesktopServices would hand to a file manager.
class UrlCatcher : public QObject
{
    Q_OBJECT

public:
    QList<QUrl> opened;

public Q_SLOTS:
    // QDesktopServices calls this by its name, given as a string, so it has to remain a slot
    // called open that takes a QUrl.
    void open(const QUrl& url) { opened.append(url); }
};

TEST_F(LoginItemTest, TheLoginItemsPaneIsTheAutostartFolder)
{
    UrlCatcher catcher;
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "open");
    LoginItem::openLoginItemsPane();
    // Unregistered before the first assertion: a fatal failure leaves the test, and the handler
    // must not outlive the catcher on this stack.
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));

    ASSERT_EQ(catcher.opened.size(), 1);
    EXPECT_EQ(catcher.opened[0], QUrl::fromLocalFile(autostartFolder()));
    // The fixture starts without this folder, so opening the pane must have created it.
    EXPECT_TRUE(QFileInfo(autostartFolder()).isDir());
}

TEST_F(LoginItemTest, AnEntryIsNeverWrittenWithoutTheProgramsPath)
{
    const Autostart autostart(fileName());
    // An empty path and a bare program name. Neither gives the absolute path that the Exec line
    // needs.
    for (const QString& path : {QString(), QStringLiteral("vantora")}) {
        const auto written = autostart.enable({QStringLiteral("Vantora"), {}, {}, path});
        ASSERT_FALSE(written);
        EXPECT_EQ(written.error().description(),
                  QStringLiteral("The program's own file was not found. Start Vantora again, then retry."));
        EXPECT_FALSE(QFile::exists(entryPath()));
    }
}

TEST(Autostart, TheExecLineQuotesThePathAsDesktopEntriesRequire)
{
    // Two layers of escaping meet here. Quoting puts a backslash before a double quote, backtick,
    // dollar sign or backslash, and the string rules of the file then double each backslash. So
    // one backslash in the path becomes two and then four in the file. A percent sign is doubled
    // because it starts a field code, and a line break becomes a backslash and an n.
    const struct
    {
        QString path;
        QString exec; // the value as the file holds it
    } cases[] = {
        {QStringLiteral("/usr/bin/vantora"), QStringLiteral("\"/usr/bin/vantora\"")},
        {QStringLiteral("/opt/My Apps/vantora"), QStringLiteral("\"/opt/My Apps/vantora\"")},
        {QStringLiteral("/tmp/a\"b`c$d/vantora"), QStringLiteral("\"/tmp/a\\\\\"b\\\\`c\\\\$d/vantora\"")},
        {QStringLiteral("/tmp/back\\slash/vantora"), QStringLiteral("\"/tmp/back\\\\\\\\slash/vantora\"")},
        {QStringLiteral("/tmp/100%/vantora"), QStringLiteral("\"/tmp/100%%/vantora\"")},
        {QStringLiteral("/tmp/it's;&|<>~*?#()/vantora"), QStringLiteral("\"/tmp/it's;&|<>~*?#()/vantora\"")},
        {QStringLiteral("/tmp/line\nbreak/vantora"), QStringLiteral("\"/tmp/line\\nbreak/vantora\"")},
    };
    QTemporaryDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        const QByteArray text = Autostart::text({QStringLiteral("Vantora"), {}, {}, c.path});
        EXPECT_TRUE(text.contains("\nExec=" + c.exec.toUtf8() + "\n")) << text.constData();
        if (haveValidator()) {
            const QString path = dir.filePath(QStringLiteral("entry.desktop"));
            writeFile(path, text);
            EXPECT_EQ(validatorReport(path), QString());
        }
    }
    // Skipped only at the end, so the Exec lines have been compared even where the tool is
    // missing.
    if (!haveValidator())
        GTEST_SKIP() << "desktop-file-validate is not installed";
}

} // namespace
} // namespace vantora

#include "LoginItemTest.moc"
