/*
 * Checks that Theme takes on a new colour, announces it and stores it, and that a failed save is
 * logged each time but shown in an alert once per pick. An AlertWatcher dismisses the real message
 * box while setActive() is still running.
 */
#include "platform/Defaults.h"
#include "presentation/Settings.h"
#include "presentation/Theme.h"
#include "support/AlertWatcher.h"
#include "support/FreshDefaults.h"

#include <QFile>
#include <QMessageBox>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace vantora {
namespace {

class ThemeTest : public testing::Test
{
protected:
    void SetUp() override
    {
        test::freshDefaults();
        theme.setWarnedThisPick(false);
    }

    // gtest builds a new fixture for each test, so each has its own Theme, constructed before
    // SetUp() runs.
    Theme theme{test::defaults()};
};

TEST_F(ThemeTest, ANewColourIsActiveAnnouncedAndStored)
{
    QSignalSpy changes(&theme, &Theme::activeChanged);
    const QColor teal(48, 176, 199);
    theme.setActive(teal);

    EXPECT_EQ(theme.active(), teal);
    ASSERT_EQ(changes.size(), 1);
    EXPECT_EQ(Settings::loadActiveColor(test::defaults()).rgb(), teal.rgb());
}

TEST_F(ThemeTest, UnstorableColoursStayActiveAndWarnOncePerPick)
{
    // Must exist before the first failing setActive(), whose alert would otherwise wait for an
    // answer.
    test::AlertWatcher alerts;
    QSignalSpy changes(&theme, &Theme::activeChanged);

    testing::internal::CaptureStderr();
    theme.setActive(QColor());
    theme.setActive(QColor());
    theme.setActive(QColor());
    const std::string log = testing::internal::GetCapturedStderr();

    EXPECT_EQ(changes.size(), 3) << "every change reaches the badges";
    EXPECT_FALSE(theme.active().isValid());
    // Stops the test here if no alert came, because the next lines index the first one.
    ASSERT_EQ(alerts.seen().size(), 1u);
    EXPECT_EQ(alerts.seen()[0].text, QStringLiteral("Colour not saved"));
    EXPECT_EQ(alerts.seen()[0].informativeText, Settings::ColourNotSaved{}.description());
    EXPECT_EQ(alerts.seen()[0].icon, int(QMessageBox::Warning));

    const std::string line = "Vantora: colour not saved: " + Settings::ColourNotSaved{}.description().toStdString() + "\n";
    EXPECT_EQ(log, line + line + line);

    // Opening the picker again lets the next failure warn again.
    theme.setWarnedThisPick(false);
    testing::internal::CaptureStderr();
    theme.setActive(QColor());
    testing::internal::GetCapturedStderr();
    // The watcher keeps its records, so this counts the first alert and the new one.
    EXPECT_EQ(alerts.seen().size(), 2u);
}

} // namespace
} // namespace vantora
